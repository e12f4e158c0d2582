// Packing one filtered entry, a block at a time.
#include "tools/writer/filter/FilterPacker.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "tools/writer/filter/BytecodeFilters.h"

namespace filterwriter {

namespace {
// The method byte that Format reports for every entry this packer writes, alongside the version
// given to the constructor.
constexpr uint8_t kMethodNormal = 0x33;
}

// E8Step(true) is the E8E9 standard filter, so E9 jumps are converted along with E8 calls.
FilterPlan ExecutablePlan(uint32_t blockSize) { return {E8Step(true), blockSize}; }

FilterPlan BytecodeDeltaPlan(uint32_t channels, uint32_t blockSize) {
  return {BytecodeDeltaStep(channels), blockSize};
}

FilterPacker::FilterPacker(FilterPlan plan, uint8_t version,
                           const lzwriter::LzEncodeOptions& options)
    : plan_(std::move(plan)), version_(version), encoder_(options) {}

yulwriter::PackFormat FilterPacker::Format() const { return {version_, kMethodNormal}; }

// A non-solid entry clears the mirrored filter definitions, matching a decoder that starts with
// none; a solid one keeps them, so later records can name earlier definitions. Positions restart
// at 0 for each entry in both cases.
void FilterPacker::Begin(uint64_t size, bool solid, yulwriter::ByteSink& out) {
  if (!solid)
    stream_.Reset();
  stream_.StartEntry();
  encoder_.BeginEntry(solid);
  encoder_.BeginSegment(lzwriter::LzEncoder::SegmentEnd::kEntryEnd, out);
  size_ = size;
  blockStart_ = windowPos_ = 0;
  block_.clear();
}

void FilterPacker::Feed(const uint8_t* data, size_t size) {
  while (size > 0) {
    // The current block runs for blockSize bytes or up to the entry's declared end, whichever
    // comes first. For example, with size 0x50000 and blockSize 0x30000, the blocks are 0x30000
    // and then 0x20000. A length of 0 means blockStart_ has reached size_, so the caller fed more
    // than it declared.
    const uint64_t length = std::min<uint64_t>(plan_.blockSize, size_ - blockStart_);
    if (length == 0) {
      std::fprintf(stderr, "filter packer: more bytes than the entry's size\n");
      std::abort();
    }
    // Take only what completes the current block; any rest of data goes round the loop into the
    // next block.
    const size_t take = size_t(std::min<uint64_t>(size, length - block_.size()));
    block_.insert(block_.end(), data, data + take);
    data += take;
    size -= take;
    if (block_.size() == length)
      PassBlockOn();
  }
}

// block_ is still non-empty here only when fewer bytes were fed than Begin declared, so that
// partial block is filtered too.
void FilterPacker::End() {
  if (!block_.empty())
    PassBlockOn();
  encoder_.EndSegment();
}

// Each block is one use with a single step. Its start in the entry is the file position the
// forward transform sees, and its records sit at windowPos_ with start 0, directly before the
// block.
void FilterPacker::PassBlockOn() {
  FilterUse use;
  use.start = blockStart_;
  use.length = block_.size();
  use.steps = {plan_.step};
  const std::optional<std::vector<Bytes>> inputs = FilterStreamWriter::ForwardInputs(use, block_);
  // When the transform fails, the block goes into the window unchanged with no record.
  const Bytes& window = inputs ? (*inputs)[0] : block_;
  if (inputs)
    for (std::vector<uint8_t>& record : stream_.RecordsFor(use, *inputs, 0))
      encoder_.AddRecord({windowPos_, std::move(record)});
  encoder_.FeedSegment(window.data(), window.size());
  // windowPos_ counts the bytes actually sent to the encoder. These can differ from blockStart_
  // when a filter's input is longer than its output.
  windowPos_ += window.size();
  blockStart_ += block_.size();
  block_.clear();
}

}  // namespace filterwriter
