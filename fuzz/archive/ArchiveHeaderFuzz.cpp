// Feeds arbitrary bytes to the block reader as an archive: the marker search,
// the Main block check, the comment scan and then every block header the way
// the extraction walks them, including the name decoding and, with a
// password, the encrypted-header path. Nothing may crash, hang or read
// outside a buffer.
//
// The first input byte selects: bit 0 gives a password for encrypted headers
// (else the prompt is refused), bit 1 puts the marker in front of the rest so
// that the fuzzer reaches the headers without having to find it.
#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "fuzz/SilentUi.h"
#include "platform/ErrorState.h"
#include "tests/archive/MemoryArchive.h"

namespace {
constexpr uint8_t kGivePassword = 1;
constexpr uint8_t kPrependMarker = 2;
const uint8_t kMarker[] = {'Y', 'u', 'l', '!', 0x1A, 0x07, 0x00};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0)
    return 0;
  // exitOnBreak stays clear, so a refused password returns instead of ending
  // the fuzzer's process; the other fatal paths cannot occur on memory.
  gErrorState.exitCode = 0;
  gFuzzGivesPassword = (data[0] & kGivePassword) != 0;
  std::vector<uint8_t> bytes;
  if (data[0] & kPrependMarker)
    bytes.assign(kMarker, kMarker + sizeof(kMarker));
  bytes.insert(bytes.end(), data + 1, data + size);

  MemoryArchive archive(std::move(bytes));
  if (!archive.Recognize(true))
    return 0;
  archive.AfterOpenHook();
  const int64_t firstBlock = archive.SourceTell();
  while (archive.ReadBlockHeader() != 0) {
    if (archive.currentType == BlockType::File) {
      archive.NormalizeForeignAttributes();
      (void)archive.EntryIsDirectory();
      (void)archive.EntryIsVolumeLabel();
    }
    archive.SkipToNextBlock();
  }
  // The searches of the comment reader and the volume switch.
  archive.SourceSeek(firstBlock);
  archive.FindServiceBlock("CMT");
  archive.SourceSeek(firstBlock);
  archive.FindBlockOfType(BlockType::End);
  return 0;
}
