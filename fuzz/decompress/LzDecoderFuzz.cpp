// Arbitrary bytes as the packed data of one or two entries (the second solid),
// decoded with a bounded output limit. The output must equal the plain
// reference decoder's, byte for byte, up to a PPM block or a filter record
// where the reference stops; nothing may crash or hang.
//
// Byte 0: bit 0 the packing version (29 or 36), bit 1 a second solid entry;
// byte 1: the output limit in KiB (0 means 4 MiB). The rest is packed data,
// split in the middle when there are two entries. A new PPM model gets
// 1 MiB of memory where the LZ data hands over to a PPM block (at an
// entry's start or behind an LZ block, wherever the reference decoder
// stops at one), as in the PPM target: a larger model decodes the same way,
// but under the sanitizer each allocation of another size than the last
// costs fresh pages and made this target crawl (1 MiB is also the size of
// the model after a damaged stream, which keeps its memory). Headers inside
// the PPM data keep their sizes. Filter programs get a small amount of
// work per entry (FilterWorkBound.h); the reference stops at the first
// filter record, so that changes nothing it compares.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "decompress/LzDecoder.h"
#include "fuzz/decompress/FilterWorkBound.h"
#include "fuzz/decompress/PpmMemoryBound.h"
#include "tests/decompress/MemoryFlow.h"
#include "tests/decompress/ReferenceLz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2)
    return 0;
  static MemoryFlow realFlow, referenceFlow;
  static LzDecoder real(&realFlow);
  static ReferenceLz reference;
  if (real.window == nullptr) {
    real.filterWorkLimit = kFuzzFilterWorkPerEntry;
    real.PrepareWindow();
  }

  const uint8_t version = data[0] & 1 ? 36 : 29;
  const bool twoEntries = data[0] & 2;
  const uint64_t limit = data[1] == 0 ? uint64_t(4) << 20 : uint64_t(data[1]) << 10;
  const uint8_t* packed = data + 2;
  const size_t packedSize = size - 2;
  const size_t split = twoEntries ? packedSize / 2 : packedSize;

  std::vector<uint8_t> entries[2] = {std::vector<uint8_t>(packed, packed + split),
                                     std::vector<uint8_t>(packed + split, packed + packedSize)};
  for (int i = 0; i < (twoEntries ? 2 : 1); i++) {
    // The reference reads nothing past a PPM block's start, so bounding
    // the block's memory changes none of its output.
    referenceFlow.SetPacked(entries[i]);
    referenceFlow.ClearOutput();
    reference.Decode(&referenceFlow, limit, i == 1);
    if (reference.reachedPpm())
      BoundNewPpmModel(entries[i], size_t(reference.ppmBlockOffset()));
    realFlow.SetPacked(entries[i]);
    realFlow.ClearOutput();
    real.outputLimit = limit;
    real.Decompress(version, i == 1);
    if (reference.reachedPpm() || reference.stoppedAtFilterRecord()) {
      // The reference stops at a PPM block or a filter record: its output
      // comes first, and the windows are made equal again for the next
      // input.
      if (realFlow.output.size() < referenceFlow.output.size() ||
          !std::equal(referenceFlow.output.begin(), referenceFlow.output.end(),
                      realFlow.output.begin()))
        abort();
      memset(real.window, 0, kWindowSize);
      reference.ClearWindow();
      break;
    }
    if (realFlow.output != referenceFlow.output)
      abort();
  }
  return 0;
}
