// Filtered entries: from an entry's bytes and the filters chosen for blocks
// of it, the bytes that go into the window (each block replaced by its
// forward transform) and the filter records that make the decoder undo them.
//
// The writer keeps a copy of the decoder's filter state (definitions by
// their code, the last filter number, the last block length per number), so
// a record names an existing definition instead of repeating its code,
// leaves out the number and length when the decoder already has them, and
// solid entries go on using the definitions of the entries before them.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "tools/writer/filter/FilterRecord.h"
#include "tools/writer/filter/FilterWriterFormat.h"
#include "tools/writer/lz/LzEncoder.h"

namespace filterwriter {

using Bytes = std::vector<uint8_t>;

// One filter run: its program, what the record passes it, and the forward
// transform that gives the run's input from its output.
struct FilterStep {
  Bytes code;
  std::optional<uint8_t> registerMask;
  uint32_t registers[7] = {};
  std::optional<Bytes> globalData;
  // From the run's output and the file position of the block to the run's
  // input; nullopt when the output cannot be represented.
  std::function<std::optional<Bytes>(const Bytes& output, uint32_t filePos)> forward;
  // Record forms: always write the number or the length, the number form,
  // the length form, padding.
  bool explicitNumber = false;
  bool explicitLength = false;
  NumberForm numberForm = NumberForm::kAuto;
  LengthForm lengthForm = LengthForm::kAuto;
  size_t padTo = 0;
};

// Filters over one block of the entry's bytes: steps[0] runs on the block
// in the window, each later step on the output of the one before, and the
// last output is the entry's bytes from start on for length bytes.
struct FilterUse {
  uint64_t start = 0;
  uint64_t length = 0;
  std::vector<FilterStep> steps;
  // The records come this many window bytes before the block (at most the
  // distance back to the previous records).
  uint32_t recordsAhead = 0;
};

struct FilteredStream {
  Bytes window;  // what the LZ encoder packs
  std::vector<lzwriter::LzFilterRecord> records;
  size_t filtered = 0;  // uses whose forward transforms succeeded
};

class FilterStreamWriter {
public:
  // A non-solid entry: the decoder starts with no filters.
  void Reset();
  // The uses must be in increasing order of start and must not overlap.
  FilteredStream Build(const Bytes& data, const std::vector<FilterUse>& uses);

  // The same a use at a time, for entries in pieces: StartEntry, then for
  // each use the inputs of its steps from its block's bytes (none when a
  // forward transform fails, and the block stays as it is); when there are
  // some, the framed records that come start window bytes before the block,
  // one a step, and the first input goes into the window for the block.
  void StartEntry() { recordsInEntry_ = 0; }
  static std::optional<std::vector<Bytes>> ForwardInputs(const FilterUse& use, const Bytes& output);
  std::vector<std::vector<uint8_t>> RecordsFor(const FilterUse& use,
                                               const std::vector<Bytes>& inputs, uint32_t start);

private:
  std::vector<uint8_t> RecordFor(const FilterStep& step, uint32_t start, uint32_t blockLength);

  std::vector<Bytes> definitions_;
  std::vector<uint32_t> oldLengths_;
  uint32_t lastNumber_ = 0;
  size_t recordsInEntry_ = 0;
};

// Steps of the standard filters with their forward transforms.
FilterStep E8Step(bool withE9);
FilterStep ItaniumStep();
FilterStep DeltaStep(uint32_t channels);
FilterStep RgbStep(uint32_t stride, uint32_t colourStart);
FilterStep AudioStep(uint32_t channels);
FilterStep UpCaseStep();

// One step on every block of blockSize bytes (the last one shorter).
std::vector<FilterUse> EveryBlock(uint64_t size, uint32_t blockSize, const FilterStep& step);

}  // namespace filterwriter
