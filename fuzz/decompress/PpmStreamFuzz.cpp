// Arbitrary bytes behind a PPM block header, as the packed data of one or
// two entries (the second solid). Nothing may crash or hang, and after each
// entry the model must pass the consistency walk: the model's memory is one
// allocation, inside which a sanitizer sees no overrun.
//
// Byte 0: the order code (bits 0-4), a new escape byte (bit 5), a second
// solid entry (bit 6), version 36 (bit 7); byte 1 is not used. The rest is
// the range-coded data, split in the middle when there are two entries.
//
// A new model at an entry's start gets 1 MiB of memory, whatever its memory
// byte says: the size decides only where the memory ends, and a smaller
// model runs out and restarts sooner. 1 MiB is also the size of the model
// after a damaged stream, which keeps its memory for the next input; under
// the sanitizer every model of another size costs a fresh allocation, whose
// page faults made this target crawl. Headers inside the stream keep their
// sizes. Filter records framed in the PPM data get the small amount of
// filter work of the other decoding targets (FilterWorkBound.h).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "decompress/LzDecoder.h"
#include "fuzz/decompress/FilterWorkBound.h"
#include "fuzz/decompress/PpmMemoryBound.h"
#include "tests/decompress/MemoryFlow.h"
#include "tests/decompress/PpmTestSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2)
    return 0;
  static MemoryFlow flow;
  static LzDecoder decoder(&flow);
  if (decoder.window == nullptr) {
    decoder.filterWorkLimit = kFuzzFilterWorkPerEntry;
    decoder.PrepareWindow();
  }

  const uint8_t options = data[0];
  const bool twoEntries = options & 0x40;
  std::vector<uint8_t> first = {uint8_t(0xA0 | (options & 0x1F) | (options & 0x20 ? 0x40 : 0)), 0};
  const size_t split = twoEntries ? 2 + (size - 2) / 2 : size;
  first.insert(first.end(), data + 2, data + split);
  std::vector<uint8_t> entries[2] = {first, std::vector<uint8_t>(data + split, data + size)};
  // The second entry may start a new PPM block of its own: bounded alike.
  BoundNewPpmModel(entries[1], 0);
  for (int i = 0; i < (twoEntries ? 2 : 1); i++) {
    flow.SetPacked(entries[i]);
    flow.ClearOutput();
    decoder.outputLimit = 1 << 14;
    decoder.Decompress(options & 0x80 ? 36 : 29, i == 1);
    if (!ppmtest::CheckModel(decoder.ppmModel).empty())
      abort();
  }
  return 0;
}
