// Feeds arbitrary bytes as an archive through the data path of the
// extraction: every File block's data goes through the data flow, capped by
// the header's sizes, decrypted with a password when the entry says so,
// copied or decoded into a bounded memory output, and checked. Hostile sizes
// must never make the flow read or write outside its buffers, and nothing
// may crash or hang.
//
// The first input byte selects the password bit (as the archive target
// does) and whether the marker is put in front of the rest.
#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "decompress/LzDecoder.h"
#include "archive/DataFlow.h"
#include "fuzz/SilentUi.h"
#include "platform/ErrorState.h"
#include "tests/archive/MemoryArchive.h"

namespace {

constexpr uint8_t kGivePassword = 1;
constexpr uint8_t kPrependMarker = 2;
constexpr uint32_t kOutputRoom = 1 << 20;
const uint8_t kMarker[] = {'Y', 'u', 'l', '!', 0x1A, 0x07, 0x00};

// A flow for one volume: a switch finds no next one.
class SingleVolumeFlow : public DataFlow {
public:
  ~SingleVolumeFlow() = default;

protected:
  bool OpenNextVolume() override { return false; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0)
    return 0;
  gErrorState.exitCode = 0;
  gFuzzGivesPassword = (data[0] & kGivePassword) != 0;
  std::vector<uint8_t> bytes;
  if (data[0] & kPrependMarker)
    bytes.assign(kMarker, kMarker + sizeof(kMarker));
  bytes.insert(bytes.end(), data + 1, data + size);

  char password[] = "pw";
  MemoryArchive archive(std::move(bytes));
  if (!archive.Recognize(true))
    return 0;
  static std::vector<uint8_t> output(kOutputRoom);
  // One flow and one decoder for every input, as the extraction keeps them
  // for every archive of a run (a new window would cost 4 MiB of fresh
  // pages). The decoder's state is reset as a new one's is; its window keeps
  // the last input's bytes, as the extraction's keeps the last archive's.
  static SingleVolumeFlow flow;
  static LzDecoder decoder(&flow);
  decoder.PrepareWindow();
  while (archive.ReadBlockHeader() != 0) {
    const EntryHeader& entry = archive.fileEntry;
    if (archive.currentType != BlockType::File || archive.EntryIsDirectory()) {
      archive.SkipToNextBlock();
      continue;
    }
    archive.SourceSeek(archive.nextBlockPos - static_cast<int64_t>(entry.packSize));
    flow.Reset();
    flow.DirectOutputToMemory(output.data(), kOutputRoom);
    flow.BeginEntry(&archive, entry, entry.packSize, gFuzzGivesPassword ? password : "");
    if (entry.method == kMethodStored) {
      flow.CopyStored(entry.unpSize);
    } else {
      decoder.outputLimit = entry.unpSize;
      decoder.Decompress(entry.unpVersion, (entry.flags & EntryFlags::Solid) != 0);
    }
    if (!archive.SourceIsOpen() || flow.nextVolumeMissing)
      break;
    archive.SkipToNextBlock();
  }
  return 0;
}
