// The filter tests' machine and round trips.
#include "FilterTestSupport.h"

#include <cstring>

namespace filtertest {

// Memory is set up once here. workLeft starts at its largest value, so a run ends by the program
// or the command limit unless a test lowers workLeft itself, as WorkLeftBoundsARun does.
Machine::Machine() {
  vm.EnsureMemory();
  vm.workLeft = UINT32_MAX;
}

void Machine::Load(const Bytes& code) {
  vm.ParseProgram(code.data(), int32_t(code.size()), &program);
}

void Machine::Prepare(const Bytes& block, const std::array<uint32_t, 7>& registers,
                      uint32_t registerMask, uint32_t written) {
  // An empty block skips the copy and leaves memory as the last run left it; register 4 still gets
  // 0.
  if (!block.empty())
    vm.SetMemory(0, block.data(), uint32_t(block.size()));
  SetRegisters(uint32_t(block.size()), registers, registerMask, written);
}

void Machine::Place(const Bytes& block, const std::array<uint32_t, 7>& registers,
                    uint32_t registerMask, uint32_t written) {
  // Unlike Prepare, the block goes to PlaceBlock even when it is empty.
  vm.PlaceBlock(block.data(), uint32_t(block.size()));
  SetRegisters(uint32_t(block.size()), registers, registerMask, written);
}

void Machine::SetRegisters(uint32_t blockSize, const std::array<uint32_t, 7>& registers,
                           uint32_t registerMask, uint32_t written) {
  // Registers 3, 4 and 6 get the global base, the block size and the written count, and the rest
  // get zero. Then each bit k set in registerMask replaces register k with registers[k]: mask 0x10
  // overrides only register 4, while 0x7F overrides all seven.
  uint32_t* r = program.initialRegisters;
  std::memset(r, 0, 7 * sizeof(uint32_t));
  r[3] = kVmGlobalBase;
  r[4] = blockSize;
  r[6] = written;
  for (int k = 0; k < 7; k++)
    if (registerMask >> k & 1)
      r[k] = registers[size_t(k)];
  // Resizing to exactly the fixed size and zeroing it drops whatever a previous run kept beyond
  // that area. The seven register values then fill the words at offsets 0 to 24.
  program.globalData.Resize(int32_t(kVmGlobalFixedSize));
  std::memset(program.globalData.data, 0, kVmGlobalFixedSize);
  for (int k = 0; k < 7; k++)
    FilterVm::SetValue(program.globalData.data + 4 * k, r[k]);
  FilterVm::SetValue(program.globalData.data + kGlobalBlockLength, blockSize);
  FilterVm::SetValue(program.globalData.data + kGlobalWrittenLow, written);
}

Bytes Machine::Run() {
  // filteredData points into the machine's memory, so the output is copied before a later Prepare
  // can overwrite it.
  vm.RunProgram(&program);
  return Bytes(program.filteredData, program.filteredData + program.filteredSize);
}

uint32_t Machine::Word(uint32_t address) const {
  uint32_t v;
  // memcpy reads four bytes at any alignment in host byte order; address plus 4 must stay inside
  // vm.memory.
  std::memcpy(&v, vm.memory + address, 4);
  return v;
}

const char* CoderName(Coder coder) {
  switch (coder) {
    case Coder::kLz:
      return "LZ";
    case Coder::kPpm:
      return "PPM";
    case Coder::kMixed:
      return "PPM and LZ";
  }
  // Reached only for a value outside the three enumerators.
  return "";
}

// The flow and its decoder live behind a pointer, so the address of flow given to the decoder at
// construction stays fixed if the RoundTrip is moved.
RoundTrip::RoundTrip(lzwriter::LzEncodeOptions options, Coder coder)
    : options_(options), coder_(coder), encoder_(options), ppm_(options), decoder_(new Decoder) {}

namespace {

// Blocks of the mixed coder, a PPM block first: the records of the tests
// fall into both kinds.
constexpr size_t kMixedSegment = 10000;

std::vector<ppmwriter::Segment> PpmPlan(Coder coder, size_t size, bool solid) {
  // The first block is always PPM of order 6 with 1 megabyte, and it starts a new model unless the
  // entry is solid. With kPpm the plan is this one block at its default length. With kMixed,
  // blocks of kMixedSegment alternate PPM and LZ until they cover size: for 25000 bytes, covered
  // goes 10000, 20000, 30000, which gives PPM, LZ, PPM.
  ppmwriter::Segment ppm;
  ppm.header.order = 6;
  ppm.header.megabytes = 1;
  ppm.header.newModel = !solid;
  ppm.useMatches = ppm.useRuns = true;
  std::vector<ppmwriter::Segment> plan{ppm};
  if (coder == Coder::kMixed) {
    plan[0].length = kMixedSegment;
    ppmwriter::Segment lz;
    lz.coder = ppmwriter::SegmentCoder::kLz;
    lz.length = kMixedSegment;
    // plan[0] was copied before this line, so only the later PPM blocks continue the model.
    ppm.header.newModel = false;
    for (size_t covered = kMixedSegment; covered < size; covered += kMixedSegment)
      plan.push_back(plan.size() % 2 ? lz : ppm);
  }
  return plan;
}

}  // namespace

uint64_t RoundTrip::recordsWritten() {
  // For the PPM coders, records in LZ blocks are counted by the PPM encoder's own LZ coder, so
  // both counts are summed.
  return coder_ == Coder::kLz ? encoder_.stats().filterRecords
                              : ppm_.stats().filterRecords + ppm_.lz().stats().filterRecords;
}

Bytes RoundTrip::Pack(const Bytes& data, const std::vector<FilterUse>& uses, bool solid) {
  // A non-solid entry resets the filter writer so that nothing from earlier entries carries into
  // it; stream_ keeps the result for stream().
  if (!solid)
    writer_.Reset();
  stream_ = writer_.Build(data, uses);
  if (coder_ != Coder::kLz)
    return ppm_.Encode(stream_.window.data(), stream_.window.size(), solid,
                       PpmPlan(coder_, stream_.window.size(), solid), stream_.records);
  // The options are copied so that each Pack sets filterRecords from this stream without changing
  // options_.
  lzwriter::LzEncodeOptions o = options_;
  o.filterRecords = stream_.records;
  encoder_.SetOptions(o);
  return encoder_.Encode(stream_.window.data(), stream_.window.size(), solid);
}

Bytes RoundTrip::Unpack(const Bytes& packed, uint64_t size, bool solid) {
  decoder_->flow.SetPacked(packed);
  // Output is cleared so it holds only this entry, and outputLimit stops decoding after size
  // bytes.
  decoder_->flow.ClearOutput();
  decoder_->decoder.outputLimit = size;
  decoder_->decoder.Decompress(29, solid);
  return decoder_->flow.output;
}

Bytes RoundTrip::Through(const Bytes& data, const std::vector<FilterUse>& uses, bool solid) {
  return Unpack(Pack(data, uses, solid), data.size(), solid);
}

FilterUse Use(uint64_t start, uint64_t length, filterwriter::FilterStep step) {
  FilterUse use;
  use.start = start;
  use.length = length;
  use.steps = {std::move(step)};
  return use;
}

}  // namespace filtertest
