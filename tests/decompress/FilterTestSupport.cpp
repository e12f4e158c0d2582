// The filter tests' machine and round trips.
#include "FilterTestSupport.h"

#include <cstring>

namespace filtertest {

Machine::Machine() {
  vm.EnsureMemory();
  vm.workLeft = UINT64_MAX;
}

void Machine::Load(const Bytes& code) {
  vm.ParseProgram(code.data(), int32_t(code.size()), &program);
}

void Machine::Prepare(const Bytes& block, const std::array<uint32_t, 7>& registers,
                      uint32_t registerMask, uint32_t written) {
  if (!block.empty())
    vm.SetMemory(0, block.data(), uint32_t(block.size()));
  uint32_t* r = program.initialRegisters;
  std::memset(r, 0, 7 * sizeof(uint32_t));
  r[3] = kVmGlobalBase;
  r[4] = uint32_t(block.size());
  r[6] = written;
  for (int k = 0; k < 7; k++)
    if (registerMask >> k & 1)
      r[k] = registers[size_t(k)];
  program.globalData.Resize(int32_t(kVmGlobalFixedSize));
  std::memset(program.globalData.data, 0, kVmGlobalFixedSize);
  for (int k = 0; k < 7; k++)
    FilterVm::SetValue(program.globalData.data + 4 * k, r[k]);
  FilterVm::SetValue(program.globalData.data + kGlobalBlockLength, uint32_t(block.size()));
  FilterVm::SetValue(program.globalData.data + kGlobalWrittenLow, written);
}

Bytes Machine::Run() {
  vm.RunProgram(&program);
  return Bytes(program.filteredData, program.filteredData + program.filteredSize);
}

uint32_t Machine::Word(uint32_t address) const {
  uint32_t v;
  std::memcpy(&v, vm.memory + address, 4);
  return v;
}

RoundTrip::RoundTrip(lzwriter::LzEncodeOptions options)
    : options_(options), encoder_(options), decoder_(new Decoder) {}

Bytes RoundTrip::Pack(const Bytes& data, const std::vector<FilterUse>& uses, bool solid) {
  if (!solid)
    writer_.Reset();
  stream_ = writer_.Build(data, uses);
  lzwriter::LzEncodeOptions o = options_;
  o.filterRecords = stream_.records;
  encoder_.SetOptions(o);
  return encoder_.Encode(stream_.window.data(), stream_.window.size(), solid);
}

Bytes RoundTrip::Unpack(const Bytes& packed, uint64_t size, bool solid) {
  decoder_->flow.SetPacked(packed);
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
