// Arbitrary filter programs over blocks of an entry whose header declares a
// size of the input's choosing, decoded with the decoder's own bound on
// filter work: what the other decoding targets cap (FilterWorkBound.h) runs
// here in full, so a program or a stream of records that makes the bound
// grow with the declared size, or faster than the entry's data, shows as a
// slow input. Nothing may crash, and the output stays within the declared
// size.
//
// Byte 0: the declared size, as the true size shifted left by the low six
// bits (up to the largest value), and bit 6 a second, solid entry that
// reuses the first one's definitions; byte 1: the number of programs (low
// three bits, plus one) and how many times the data is repeated (the high
// five bits, plus one), so that long matches code most of it; bytes 2 and 3
// seed the placing of the blocks. Then each program: a length byte (one to
// 64 after masking) and its code, whose first byte is made its check byte.
// The rest is the data.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <random>
#include <vector>

#include "decompress/LzDecoder.h"
#include "tests/decompress/MemoryFlow.h"
#include "tools/writer/filter/FilterCodes.h"
#include "tools/writer/filter/FilterStream.h"
#include "tools/writer/lz/LzEncoder.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr size_t kHeader = 4;
constexpr uint32_t kSizeShiftMask = 63;
constexpr uint8_t kSecondEntry = 0x40;
constexpr uint32_t kProgramCountMask = 7;
constexpr uint32_t kRepeatShift = 3;
constexpr uint32_t kCodeLengthMask = 63;
constexpr size_t kMaxUses = 64;
constexpr uint64_t kMaxBlock = 4096;
constexpr uint64_t kMaxGap = 64;

uint64_t Declared(uint64_t size, uint32_t shift) {
  if (size != 0 && shift > uint32_t(__builtin_clzll(size)))
    return UINT64_MAX;
  return size << shift;
}

filterwriter::FilterStep StepFor(const Bytes& code) {
  filterwriter::FilterStep step;
  step.code = code;
  step.forward = [](const Bytes& out, uint32_t) -> std::optional<Bytes> { return out; };
  return step;
}

// Blocks of up to kMaxBlock bytes with small gaps, each under one of the
// programs.
std::vector<filterwriter::FilterUse> PlaceBlocks(std::mt19937& rng, const std::vector<Bytes>& codes,
                                                 uint64_t size) {
  std::vector<filterwriter::FilterUse> uses;
  for (uint64_t at = rng() % kMaxGap; uses.size() < kMaxUses && at < size; at += rng() % kMaxGap) {
    filterwriter::FilterUse use;
    use.start = at;
    use.length = 1 + rng() % std::min(size - at, kMaxBlock);
    use.steps = {StepFor(codes[rng() % codes.size()])};
    at += use.length;
    uses.push_back(use);
  }
  return uses;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < kHeader)
    return 0;
  static MemoryFlow flow;
  static LzDecoder decoder(&flow);
  static lzwriter::LzEncoder encoder(lzwriter::LzEncodeOptions::Fast());
  static filterwriter::FilterStreamWriter writer;
  if (decoder.window == nullptr)
    decoder.PrepareWindow();

  std::vector<Bytes> codes;
  size_t at = kHeader;
  const uint32_t programs = (data[1] & kProgramCountMask) + 1;
  while (codes.size() < programs && at < size) {
    const size_t length = std::min<size_t>((data[at] & kCodeLengthMask) + 1, size - at - 1);
    at++;
    if (length == 0)
      break;
    Bytes code(data + at, data + at + length);
    filterwriter::SetCheckByte(code);
    codes.push_back(code);
    at += length;
  }
  if (codes.empty())
    return 0;
  Bytes input;
  for (uint32_t r = 0; r <= uint32_t(data[1] >> kRepeatShift); r++)
    input.insert(input.end(), data + at, data + size);

  std::mt19937 rng(uint32_t(data[2]) | uint32_t(data[3]) << 8);
  const bool two = data[0] & kSecondEntry;
  const size_t split = two ? input.size() / 2 : input.size();
  const Bytes entries[2] = {Bytes(input.begin(), input.begin() + long(split)),
                            Bytes(input.begin() + long(split), input.end())};
  writer.Reset();
  for (int i = 0; i < (two ? 2 : 1); i++) {
    const bool solid = i == 1;
    const filterwriter::FilteredStream s =
        writer.Build(entries[i], PlaceBlocks(rng, codes, entries[i].size()));
    lzwriter::LzEncodeOptions o = lzwriter::LzEncodeOptions::Fast();
    o.filterRecords = s.records;
    encoder.SetOptions(o);
    flow.SetPacked(encoder.Encode(s.window.data(), s.window.size(), solid));
    flow.ClearOutput();
    decoder.outputLimit = Declared(entries[i].size(), data[0] & kSizeShiftMask);
    decoder.Decompress(29, solid);
    if (flow.output.size() > decoder.outputLimit)
      abort();
  }
  return 0;
}
