// The decoding fuzz targets give each entry's filter programs a small amount
// of work, as the filter machine target gives each run: the decoder sets an
// entry's work (the machine's command limit plus a share per output byte)
// before its first packed read, and this flow lowers it there. Mutated
// programs mostly loop until their work is used up; with the decoder's own
// amount that took nearly all of these targets' time. Every command and the
// path of an entry whose filters have used up their work are still reached,
// only sooner; a standard filter costs one command, so a well-formed stream
// never comes near the bound.
#pragma once

#include <cstdint>

#include "decompress/DataFlowPort.h"
#include "decompress/FilterVm.h"
#include "tests/decompress/MemoryFlow.h"

constexpr uint64_t kFuzzFilterWorkPerEntry = 100000;

class FilterWorkBoundFlow final : public DataFlowPort {
public:
  explicit FilterWorkBoundFlow(MemoryFlow* inner) : inner_(inner) {}
  void Bind(FilterVm* vm) { vm_ = vm; }

  int32_t ReadPacked(uint8_t* buffer, int32_t size) override {
    // Nothing read yet: the decoder has just set up the entry.
    if (inner_->packedRead() == 0 && vm_ != nullptr && vm_->workLeft > kFuzzFilterWorkPerEntry)
      vm_->workLeft = kFuzzFilterWorkPerEntry;
    return inner_->ReadPacked(buffer, size);
  }
  void WriteUnpacked(const uint8_t* data, int32_t size) override {
    inner_->WriteUnpacked(data, size);
  }

private:
  MemoryFlow* inner_;
  FilterVm* vm_ = nullptr;
};
