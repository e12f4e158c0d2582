// Building filtered entries and their records.
#include "tools/writer/filter/FilterStream.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "tools/writer/filter/FilterCodes.h"
#include "tools/writer/filter/ForwardFilters.h"

namespace filterwriter {

// Empties the mirror of the decoder's state; the next record must define its code anew.
void FilterStreamWriter::Reset() {
  definitions_.clear();
  oldLengths_.clear();
  lastNumber_ = 0;
}

std::vector<uint8_t> FilterStreamWriter::RecordFor(const FilterStep& step, uint32_t start,
                                                   uint32_t blockLength) {
  RecordFields f;
  f.start = start;
  f.startAhead = start >= kStartAheadBias;
  f.numberForm = step.numberForm;
  f.lengthForm = step.lengthForm;
  f.padTo = step.padTo;
  f.registerMask = step.registerMask;
  std::copy(step.registers, step.registers + 7, f.registers);
  f.globalData = step.globalData;

  // Definitions are matched by their exact code bytes, and n is the index of the match. With no
  // match, n equals definitions_.size(), the index the new definition will take.
  auto known = std::find(definitions_.begin(), definitions_.end(), step.code);
  uint32_t n = uint32_t(known - definitions_.begin());
  if (known == definitions_.end() && n > kMaxFilterNumber) {
    // Number 0 clears the decoder's filters, pending ones included: only
    // before the entry's first record is nothing pending.
    if (recordsInEntry_ != 0) {
      std::fprintf(stderr, "filter stream: more than 1,025 codes in one entry\n");
      std::abort();
    }
    Reset();
    n = 0;
    f.number = 0;
  } else if (n != lastNumber_ || step.explicitNumber) {
    f.number = n + 1;
  }
  // A new definition carries its code in the record. Its remembered length starts at 0, so the
  // first block length is written unless it is 0.
  const bool isNew = n == definitions_.size();
  if (isNew) {
    f.code = step.code;
    definitions_.push_back(step.code);
    oldLengths_.push_back(0);
  }
  // The length is left out when it equals the last length recorded for this definition, unless the
  // step forces it.
  if (blockLength != oldLengths_[n] || step.explicitLength)
    f.blockLength = blockLength;
  oldLengths_[n] = blockLength;
  lastNumber_ = n;
  recordsInEntry_++;
  return FrameRecord(f);
}

// Works backwards from the final output: step k's input is what step k - 1 must produce, and
// inputs[0] is what goes into the window. A failure at any step abandons the whole use.
std::optional<std::vector<Bytes>> FilterStreamWriter::ForwardInputs(const FilterUse& use,
                                                                    const Bytes& output) {
  // Inputs of each step, from the last step's output backwards.
  std::vector<Bytes> inputs(use.steps.size());
  Bytes current = output;
  for (size_t k = use.steps.size(); k-- > 0;) {
    // Every step gets the block's start in the entry as its file position.
    std::optional<Bytes> in = use.steps[k].forward(current, uint32_t(use.start));
    if (!in)
      return std::nullopt;
    current = inputs[k] = std::move(*in);
  }
  return inputs;
}

// Produces one record per step in run order, all with the same start. Each record's block length
// is that step's input size.
std::vector<std::vector<uint8_t>> FilterStreamWriter::RecordsFor(const FilterUse& use,
                                                                 const std::vector<Bytes>& inputs,
                                                                 uint32_t start) {
  std::vector<std::vector<uint8_t>> records;
  for (size_t k = 0; k < use.steps.size(); k++)
    records.push_back(RecordFor(use.steps[k], start, uint32_t(inputs[k].size())));
  return records;
}

// Bytes between uses are copied into the window as they are; each use's block is replaced by its
// first step's input.
FilteredStream FilterStreamWriter::Build(const Bytes& data, const std::vector<FilterUse>& uses) {
  FilteredStream s;
  StartEntry();
  uint64_t copied = 0;
  for (const FilterUse& use : uses) {
    if (use.start < copied || use.start + use.length > data.size()) {
      std::fprintf(stderr, "filter stream: uses out of order or outside the data\n");
      std::abort();
    }
    s.window.insert(s.window.end(), data.begin() + long(copied), data.begin() + long(use.start));
    const Bytes output(data.begin() + long(use.start), data.begin() + long(use.start + use.length));
    copied = use.start + use.length;
    const std::optional<std::vector<Bytes>> inputs = ForwardInputs(use, output);
    if (!inputs) {
      s.window.insert(s.window.end(), output.begin(), output.end());
      continue;
    }
    const uint64_t blockPos = s.window.size();
    // Records are never placed before the previous use's records, so record positions never
    // decrease. For example, blockPos 1000, recordsAhead 300 and previous records at 800 give at =
    // 800 and a start of 200.
    const uint64_t earliest = s.records.empty() ? 0 : s.records.back().at;
    const uint64_t at =
        std::max(earliest, blockPos - std::min<uint64_t>(use.recordsAhead, blockPos));
    for (std::vector<uint8_t>& record : RecordsFor(use, *inputs, uint32_t(blockPos - at)))
      s.records.push_back({at, std::move(record)});
    s.window.insert(s.window.end(), (*inputs)[0].begin(), (*inputs)[0].end());
    // Only uses whose transforms succeeded are counted; failed ones were copied unchanged above.
    s.filtered++;
  }
  s.window.insert(s.window.end(), data.begin() + long(copied), data.end());
  return s;
}

namespace {

// A step with the standard code and default record forms; forward is left for the caller to set.
FilterStep Standard(StandardFilter filter) {
  FilterStep step;
  step.code = StandardCode(filter);
  return step;
}

// Mask 1 writes R0 alone.
FilterStep WithR0(FilterStep step, uint32_t r0) {
  step.registerMask = 1;
  step.registers[0] = r0;
  return step;
}

// The filters that write their output after the block give none of their
// own from kMaxOutputAfterBlock bytes on: such blocks stay unfiltered.
template <typename Transform>
void SetAfterBlockForward(FilterStep& step, Transform transform) {
  // The check runs on the output size before the transform, so oversized blocks never reach it.
  step.forward = [transform](const Bytes& out, uint32_t) -> std::optional<Bytes> {
    if (out.size() >= kMaxOutputAfterBlock)
      return std::nullopt;
    return transform(out);
  };
}

}  // namespace

FilterStep E8Step(bool withE9) {
  FilterStep step = Standard(withE9 ? StandardFilter::E8E9 : StandardFilter::E8);
  // Transforms a copy of the output. The whole step fails when some call or jump operand has no
  // stored value that the decoder would turn back into it.
  step.forward = [withE9](const Bytes& out, uint32_t filePos) -> std::optional<Bytes> {
    Bytes in = out;
    if (!ForwardE8(in, filePos, withE9))
      return std::nullopt;
    return in;
  };
  return step;
}

FilterStep ItaniumStep() {
  FilterStep step = Standard(StandardFilter::Itanium);
  step.forward = [](const Bytes& out, uint32_t filePos) -> std::optional<Bytes> {
    Bytes in = out;
    ForwardItanium(in, filePos);
    return in;
  };
  return step;
}

FilterStep DeltaStep(uint32_t channels) {
  FilterStep step = WithR0(Standard(StandardFilter::Delta), channels);
  SetAfterBlockForward(step, [channels](const Bytes& out) { return ForwardDelta(out, channels); });
  return step;
}

FilterStep RgbStep(uint32_t stride, uint32_t colourStart) {
  // R0 gets stride + 3; mask 3 writes R0 and R1, with R1 holding the colour start.
  FilterStep step = WithR0(Standard(StandardFilter::Rgb), stride + 3);
  step.registerMask = 3;
  step.registers[1] = colourStart;
  SetAfterBlockForward(step, [stride, colourStart](const Bytes& out) {
    return ForwardRgb(out, stride, colourStart);
  });
  return step;
}

FilterStep AudioStep(uint32_t channels) {
  FilterStep step = WithR0(Standard(StandardFilter::Audio), channels);
  SetAfterBlockForward(step, [channels](const Bytes& out) { return ForwardAudio(out, channels); });
  return step;
}

FilterStep UpCaseStep() {
  FilterStep step = Standard(StandardFilter::UpCase);
  step.forward = [](const Bytes& out, uint32_t) -> std::optional<Bytes> {
    Bytes in = ForwardUpCase(out);
    // A block grown to the size limit would pass undecoded.
    if (in.size() >= kMaxOutputAfterBlock && in != out)
      return std::nullopt;
    return in;
  };
  return step;
}

// Splits the entry into consecutive uses. For example, size 10 with blockSize 4 gives 0/4, 4/4 and
// 8/2; size 0 gives no uses.
std::vector<FilterUse> EveryBlock(uint64_t size, uint32_t blockSize, const FilterStep& step) {
  std::vector<FilterUse> uses;
  for (uint64_t at = 0; at < size; at += blockSize) {
    FilterUse use;
    use.start = at;
    use.length = std::min<uint64_t>(blockSize, size - at);
    use.steps = {step};
    uses.push_back(use);
  }
  return uses;
}

}  // namespace filterwriter
