// Streams with filter records: the writer places filters chosen from the
// input's first bytes over blocks of the rest (every standard filter, the
// record forms, chains, solid continuation), packs them in LZ blocks or in
// a PPM block and decodes them: the output must be the input again. Then the packed stream is
// damaged at a few chosen bits and decoded once more, which must end cleanly.
// A damaged stream that starts a new PPM model there gets 1 MiB of memory,
// as in the PPM target: a larger model decodes the same way, but under the
// sanitizer every model of another size costs fresh pages. Filter programs
// get a small amount of work per entry (FilterWorkBound.h), far more than
// the standard filters of the written streams take.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

#include "decompress/LzDecoder.h"
#include "fuzz/decompress/FilterWorkBound.h"
#include "fuzz/decompress/PpmMemoryBound.h"
#include "tests/decompress/MemoryFlow.h"
#include "tools/writer/filter/FilterStream.h"
#include "tools/writer/lz/LzEncoder.h"
#include "tools/writer/ppm/PpmStreamEncoder.h"

namespace {

using Bytes = std::vector<uint8_t>;
using filterwriter::FilterStep;

FilterStep PickStep(std::mt19937& rng) {
  FilterStep step;
  switch (rng() % 7) {
    case 0:
      step = filterwriter::E8Step(rng() % 2 == 0);
      break;
    case 1:
      step = filterwriter::ItaniumStep();
      break;
    case 2:
      step = filterwriter::DeltaStep(1 + rng() % 8);
      break;
    case 3:
      step = filterwriter::RgbStep(3 * (1 + rng() % 40), rng() % 4);
      break;
    case 4:
      step = filterwriter::AudioStep(1 + rng() % 6);
      break;
    default:
      step = filterwriter::UpCaseStep();
      break;
  }
  step.explicitNumber = rng() % 4 == 0;
  step.explicitLength = rng() % 4 == 0;
  step.numberForm = filterwriter::NumberForm(rng() % 6);
  step.lengthForm =
      rng() % 3 == 0 ? filterwriter::LengthForm::kWord : filterwriter::LengthForm::kAuto;
  step.padTo = rng() % 5 == 0 ? rng() % 300 : 0;
  return step;
}

std::vector<filterwriter::FilterUse> PickUses(std::mt19937& rng, size_t size) {
  std::vector<filterwriter::FilterUse> uses;
  uint64_t at = 0;
  while (uses.size() < 8 && at < size) {
    filterwriter::FilterUse use;
    use.start = at + rng() % 64;
    if (use.start >= size)
      break;
    use.length = 1 + rng() % std::min<uint64_t>(size - use.start, 4096);
    const size_t steps = rng() % 5 == 0 ? 2 : 1;
    for (size_t i = 0; i < steps; i++)
      use.steps.push_back(PickStep(rng));
    use.recordsAhead = rng() % 3 == 0 ? uint32_t(rng() % 400) : 0;
    at = use.start + use.length;
    uses.push_back(use);
  }
  return uses;
}

// One PPM block with a small model, a new one for a non-solid entry.
std::vector<ppmwriter::Segment> PpmPlan(bool solid) {
  ppmwriter::Segment ppm;
  ppm.header.order = 4;
  ppm.header.megabytes = 1;
  ppm.header.newModel = !solid;
  ppm.useMatches = ppm.useRuns = true;
  return {ppm};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4)
    return 0;
  static MemoryFlow flow;
  static LzDecoder decoder(&flow);
  static lzwriter::LzEncoder encoder(lzwriter::LzEncodeOptions::Fast());
  static ppmwriter::PpmStreamEncoder ppmEncoder(lzwriter::LzEncodeOptions::Fast());
  static filterwriter::FilterStreamWriter writer;
  if (decoder.window == nullptr) {
    decoder.filterWorkLimit = kFuzzFilterWorkPerEntry;
    decoder.PrepareWindow();
  }

  std::mt19937 rng(uint32_t(data[0]) | uint32_t(data[1]) << 8 | uint32_t(data[2]) << 16);
  // One entry, or two with the second solid (splitting the input); both
  // in LZ blocks or both in PPM blocks.
  const bool ppm = data[3] & 2;
  const Bytes input(data + 4, data + size);
  const size_t split = data[3] & 1 ? input.size() / 2 : input.size();
  const Bytes entries[2] = {Bytes(input.begin(), input.begin() + long(split)),
                            Bytes(input.begin() + long(split), input.end())};
  Bytes packed;
  for (int i = 0; i < (split < input.size() ? 2 : 1); i++) {
    const bool solid = i == 1;
    if (!solid)
      writer.Reset();
    const filterwriter::FilteredStream s =
        writer.Build(entries[i], PickUses(rng, entries[i].size()));
    if (ppm) {
      packed =
          ppmEncoder.Encode(s.window.data(), s.window.size(), solid, PpmPlan(solid), s.records);
    } else {
      lzwriter::LzEncodeOptions o = lzwriter::LzEncodeOptions::Fast();
      o.filterRecords = s.records;
      encoder.SetOptions(o);
      packed = encoder.Encode(s.window.data(), s.window.size(), solid);
    }
    flow.SetPacked(packed);
    flow.ClearOutput();
    decoder.outputLimit = entries[i].size();
    decoder.Decompress(29, solid);
    if (flow.output != entries[i])
      abort();
  }

  // The last stream damaged, as a new entry: any ending but a crash.
  for (int i = 0; i < 3 && !packed.empty(); i++)
    packed[rng() % packed.size()] ^= uint8_t(1u << (rng() % 8));
  BoundNewPpmModel(packed, 0);
  flow.SetPacked(packed);
  flow.ClearOutput();
  decoder.outputLimit = input.size() + (data[3] >> 2) * 1000;
  decoder.Decompress(29, false);
  if (flow.output.size() > decoder.outputLimit)
    abort();
  return 0;
}
