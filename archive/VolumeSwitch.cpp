// The switch from one volume file to the next: the next name under the
// archive's numbering (or the old one, or what the user gives at the
// prompt), the check that the file opened is an archive and holds the
// continuation, and the way back when it does not.
#include "archive/ArchiveReader.h"
#include "archive/VolumeName.h"
#include "platform/UiCallbacks.h"
#include "resources/MessageIds.h"

namespace {

// The next-volume prompt; the user may edit the name or browse for it.
bool PromptForVolume(char* name) { return AskNextVolume(name) != 0; }

// The names of the volume after the one named current and currentW (whose
// wide twin may be empty).
bool StepNames(const char* current, const WideChar* currentW, bool oldNumbering, char* next,
               WideChar* nextW) {
  CopyStringTruncated(next, current, kNameBufferSize);
  CopyWideTruncated(nextW, currentW, kNameBufferSize);
  return StepVolumeName(next, kNameBufferSize, oldNumbering) &&
         (nextW[0] == 0 || StepVolumeNameW(nextW, kNameBufferSize, oldNumbering));
}

// Plain equality; the module has no run-time string comparison.
template <typename Char>
bool SameName(const Char* a, const Char* b) {
  for (; *a == *b; a++, b++)
    if (*a == 0)
      return true;
  return false;
}

}  // namespace

// The entry whose data goes on in the next volume, as the last header of
// this volume left it.
struct ArchiveReader::ContinuedEntry {
  BlockType type;
  bool split;
  bool hasWideName;
  char name[kNameBufferSize];
  WideChar wideName[kNameBufferSize];
};

bool ArchiveReader::SwitchToNextVolume() {
  ContinuedEntry continued;
  continued.type = currentType;
  const EntryHeader& entry = currentType == BlockType::Service ? serviceEntry : fileEntry;
  continued.split = (currentType == BlockType::File || currentType == BlockType::Service) &&
                    (entry.flags & EntryFlags::ContinuesInNext) != 0;
  // Only File blocks decode a wide name.
  continued.hasWideName =
      currentType == BlockType::File && (entry.flags & EntryFlags::UnicodeName) != 0;
  CopyStringTruncated(continued.name, entry.name, kNameBufferSize);
  CopyWideTruncated(continued.wideName, entry.wideName, kNameBufferSize);

  char previous[kNameBufferSize];
  WideChar previousW[kNameBufferSize];
  CopyStringTruncated(previous, name, kNameBufferSize);
  CopyWideTruncated(previousW, nameW, kNameBufferSize);
  const int64_t blockPos = curBlockPos;
  const uint64_t position = static_cast<uint64_t>(SourceTell());
  Close();

  if (!OpenNextVolume(previous, previousW)) {
    ReportError(previous, LoadText(kTextVolumeAbsent));
    ReturnToVolume(previous, previousW, blockPos, position, false);
    return false;
  }
  CheckOrFail(true);
  if (!ReadContinuingHeader(continued)) {
    // Another volume of the set, or of another archive: its blocks must not
    // be taken for the rest of this entry.
    ReportError(name, LoadText(kTextVolumeAbsent));
    Close();
    ReturnToVolume(previous, previousW, blockPos, position, true);
    return false;
  }
  AnnounceArchive(name);
  if (currentType == BlockType::File) {
    NormalizeForeignAttributes();
    SourceSeek(nextBlockPos - static_cast<int64_t>(fileEntry.packSize));
  }
  return true;
}

// The next name under the archive's numbering; under the new numbering the
// old one is tried once as well. Then the user is asked until a file opens
// or the prompt is cancelled. A volume opened by its wide name has its wide
// name stepped with the narrow one, and keeps it at the prompt unless the
// user changes the name there. A next name too long for its buffer counts
// as missing.
bool ArchiveReader::OpenNextVolume(const char* current, const WideChar* currentW) {
  const bool oldNumbering = (mainHeader.flags & MainFlags::NewNumbering) == 0;
  char next[kNameBufferSize];
  WideChar nextW[kNameBufferSize];
  if (!StepNames(current, currentW, oldNumbering, next, nextW))
    return false;
  if (Open(next, WideOrNull(nextW), false, false))
    return true;
  if (!oldNumbering) {
    char old[kNameBufferSize];
    WideChar oldW[kNameBufferSize];
    if (StepNames(current, currentW, true, old, oldW) && Open(old, WideOrNull(oldW), false, false))
      return true;
  }
  for (;;) {
    char shown[kNameBufferSize];
    CopyStringTruncated(shown, next, kNameBufferSize);
    if (!PromptForVolume(next))
      return false;
    if (!SameName(shown, next))
      nextW[0] = 0;
    if (Open(next, WideOrNull(nextW), false, false))
      return true;
  }
}

// Without a split entry any block may come first. A split entry's next part
// must follow: a block of its type, marked as continued, of the same name.
// The extraction has turned the first part's narrow name into ANSI in place,
// while every later part arrives in the archive's OEM form, so the narrow
// name may match in either form.
bool ArchiveReader::ReadContinuingHeader(const ContinuedEntry& continued) {
  if (!continued.split) {
    ReadBlockHeader();
    return true;
  }
  if (FindBlockOfType(continued.type) == 0 || currentType != continued.type)
    return false;
  const EntryHeader& entry = continued.type == BlockType::Service ? serviceEntry : fileEntry;
  if ((entry.flags & EntryFlags::ContinuedFromPrevious) == 0)
    return false;
  if (continued.hasWideName && (entry.flags & EntryFlags::UnicodeName) != 0)
    return SameName(continued.wideName, entry.wideName);
  return SameName(continued.name, entry.name) ||
         SameName(continued.name, OemToAnsiScratch(entry.name));
}

// Opens the volume that was left and goes back to where it was; with
// reread, the records that the refused volume overwrote are read again
// from it: its Main block and the last header read.
void ArchiveReader::ReturnToVolume(const char* previous, const WideChar* previousW,
                                   int64_t blockPos, uint64_t position, bool reread) {
  if (!Open(previous, WideOrNull(previousW), false, false))
    return;
  if (reread && Recognize(true)) {
    SourceSeek(blockPos);
    ReadBlockHeader();
  }
  SourceSeek(static_cast<int64_t>(position));
}
