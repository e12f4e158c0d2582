// The extraction run: archives, blocks, and the road of one file entry from
// its header to a finished file.
#include "extract/Extractor.h"

#include <string.h>

#include <new>

#include "archive/ArchiveFormat.h"
#include "archive/ArchiveReader.h"
#include "decompress/LzDecoder.h"
#include "extract/FileServiceBlocks.h"
#include "extract/OutputFile.h"
#include "extract/OutputName.h"
#include "platform/ErrorState.h"
#include "platform/FileAttributes.h"
#include "platform/Memory.h"
#include "platform/Paths.h"
#include "platform/UiCallbacks.h"
#include "resources/MessageIds.h"

namespace {

constexpr const char kArchiveExtension[] = "yul";
constexpr const char kAntivirusBlockName[] = "AV";

// Pre-sizing: only plausible ratios, and large files only when the volume
// at hand can hold their packed data. A file below the minimum comes in a
// write or two, which place it as well as sizing first would; sizing it
// would only cost a call to the file system for every small file.
constexpr uint64_t kPresizeMaxRatio = 2048;
constexpr uint64_t kPresizeSmallFile = 100000000;
constexpr uint64_t kPresizeMinimum = 65536;

// An unpacked size stored as all ones without LargeSizes: the size is not
// known, and only the CRC can judge the data.
constexpr uint64_t kUnknownUnpackedSize = static_cast<uint64_t>(kUnknownSizeHigh) << 32;

bool HasFlag(const EntryHeader& entry, uint16_t flag) { return (entry.flags & flag) != 0; }

// The entry's times that the job restores.
OutputTimes EntryTimes(const JobSettings& job, const EntryHeader& entry) {
  return {job.modificationTimeMode != 0 ? &entry.modificationTime : nullptr,
          job.creationTimeMode != 0 ? &entry.creationTime : nullptr,
          job.accessTimeMode != 0 ? &entry.accessTime : nullptr};
}

}  // namespace

// The entry's name made safe, in both forms; narrowNamesFile tells whether
// the narrow form names the same file as the wide one (false for a wide name
// without an ANSI form, whose narrow form then serves messages only).
struct Extractor::EntryNames {
  char name[kNameBufferSize];
  WideChar nameW[kNameBufferSize];
  bool useWide;
  bool narrowNamesFile;
};

Extractor::Extractor()
    : decoder(nullptr), filesProcessed(0), selectedCount(0), allArgumentsExact(true),
      lastFileExtracted(false), lastOutputCreated(false), passwordFailed(false),
      signatureSeen(false), currentReader(nullptr) {
  archiveName[0] = '\0';
  archiveNameW[0] = 0;
  memset(password, 0, sizeof(password));
  outputName[0] = '\0';
  outputNameW[0] = 0;
  // Placed in memory of our own: a plain new is taken never to fail, so its
  // result could not be tested.
  void* memory = AllocMemory(sizeof(LzDecoder));
  if (memory == nullptr)
    gErrorState.FailOutOfMemory();
  decoder = new (memory) LzDecoder(this);
  decoder->PrepareWindow();
}

Extractor::~Extractor() {
  decoder->~LzDecoder();
  FreeMemory(decoder);
  SecureZero(password, sizeof(password));
}

void Extractor::Run(JobSettings& job) {
  passwordFailed = false;
  while (job.TakeNextArchiveName(archiveName, archiveNameW)) {
    // A password the reader stored for one archive's encrypted headers is not
    // seen by the next archive.
    char savedPassword[kPasswordBufferSize];
    memcpy(savedPassword, job.password, sizeof(savedPassword));
    ProcessArchive(job);
    memcpy(job.password, savedPassword, sizeof(savedPassword));
    SecureZero(savedPassword, sizeof(savedPassword));
  }
  if (filesProcessed == 0) {
    if (!passwordFailed)
      ReportError(archiveName, LoadText(kTextNothingExtracted));
    gErrorState.SetExitCode(kExitWarning);
  }
}

void Extractor::ProcessArchive(JobSettings& job) {
  ArchiveReader reader(job.password);
  if (!reader.OpenOrReport(archiveName, WideOrNull(archiveNameW))) {
    gErrorState.SetExitCode(kExitOpenError);
    return;
  }
  if (!reader.Recognize(true)) {
    if (HasExtension(archiveName, kArchiveExtension))
      gErrorState.SetExitCode(kExitWarning);
    return;
  }
  if (!reader.SourceIsOpen())
    return;
  currentReader = &reader;
  BeginArchive(job, reader);
  reader.AfterOpenHook();
  if (reader.SourceIsOpen()) {
    while (HandleBlock(job, reader, reader.ReadBlockHeader())) {
    }
  }
  archive = nullptr;
  currentReader = nullptr;
}

void Extractor::BeginArchive(JobSettings& job, ArchiveReader& reader) {
  archiveLength = static_cast<uint64_t>(reader.SourceLength());
  selectedCount = 0;
  if (job.password[0] != '\0')
    memcpy(password, job.password, sizeof(password));
  continuesInNext = false;
  lastFileExtracted = false;
  signatureSeen = false;
  allArgumentsExact = true;
}

// A switch between blocks: at an End block that names a next volume, or at
// the end of a volume while an entry continues. A missing volume ends the
// archive with a warning. The progress of the blocks that follow is that of
// the new volume.
bool Extractor::SwitchVolume(ArchiveReader& reader) {
  if (!reader.SwitchToNextVolume()) {
    gErrorState.SetExitCode(kExitWarning);
    return false;
  }
  archiveLength = static_cast<uint64_t>(reader.SourceLength());
  signatureSeen = false;
  return true;
}

// A switch inside an entry's packed data; the flow does its own half.
bool Extractor::OpenNextVolume() { return currentReader->SwitchToNextVolume(); }

bool Extractor::HandleBlock(JobSettings& job, ArchiveReader& reader, int headerSize) {
  if (headerSize <= 0) {
    if (!continuesInNext || !SwitchVolume(reader))
      return false;
  }
  switch (reader.currentType) {
    case BlockType::File:
      return HandleFileEntry(job, reader);
    case BlockType::OldSignature:
    case BlockType::Signature:
      signatureSeen = true;
      reader.SkipToNextBlock();
      return true;
    case BlockType::Service:
      if (memcmp(reader.serviceEntry.name, kAntivirusBlockName, sizeof(kAntivirusBlockName)) == 0)
        signatureSeen = true;
      // The blocks that follow a completely extracted file or folder belong
      // to it.
      if (lastFileExtracted)
        ApplyFileServiceBlock(job, reader,
                              {outputName, WideOrNull(outputNameW), lastOutputCreated, password});
      reader.SkipToNextBlock();
      return true;
    case BlockType::End:
      if ((reader.endHeader.flags & EndFlags::NextVolume) == 0 || !SwitchVolume(reader))
        return false;
      reader.SourceSeek(reader.curBlockPos);
      return true;
    default:
      reader.SkipToNextBlock();
      return true;
  }
}

// The name as the archive gives it, not as it was made safe: that is the
// name the user can recognise.
void Extractor::ReportUnsafeName(ArchiveReader& reader, bool useWide) {
  char shown[kNameBufferSize];
  if (!useWide || !WideToAnsi(reader.fileEntry.wideName, shown, kNameBufferSize))
    CopyStringTruncated(shown, reader.fileEntry.name, kNameBufferSize);
  ReportError(reader.SourceName(), LoadText(kTextFileHeaderCorrupt), shown);
  gErrorState.SetExitCode(kExitCrcError);
}

bool Extractor::IsSafe(const EntryNames& names) {
  return IsSafeOutputName(names.name) && (!names.useWide || IsSafeOutputNameW(names.nameW));
}

// The stored narrow name is converted to ANSI; a wide name, when there is
// one, decides and the narrow form is derived from it, so that the prompt,
// the log and the narrow-only calls never act on another file than the wide
// calls do.
void Extractor::MakeEntryNames(const EntryHeader& entry, EntryNames& names) {
  CopyStringTruncated(names.name, entry.name, kNameBufferSize);
  names.nameW[0] = 0;
  names.useWide = HasFlag(entry, EntryFlags::UnicodeName);
  names.narrowNamesFile = true;
  if (names.useWide) {
    GetSafeRelativePathW(entry.wideName, names.nameW);
    names.narrowNamesFile = WideToExactAnsi(names.nameW, names.name);
  }
  GetSafeRelativePath(names.name, names.name);
}

bool Extractor::HandleFileEntry(JobSettings& job, ArchiveReader& reader) {
  EntryHeader& entry = reader.fileEntry;
  lastFileExtracted = false;
  lastOutputCreated = false;
  if (signatureSeen)
    return false;
  if (job.fileArguments.count <= selectedCount && allArgumentsExact)
    return false;

  OemToAnsi(entry.name, entry.name);
  bool exact = false;
  bool selected = job.MatchFileArgument(entry, &exact) != 0;
  if (selected && !exact)
    allArgumentsExact = false;
  EntryNames names;
  MakeEntryNames(entry, names);

  // A label, a folder or any entry we do not extract may still carry packed
  // data: every skip goes by the header's sizes, so that data is never read
  // as headers.
  if (reader.EntryIsVolumeLabel()) {
    reader.SkipToNextBlock();
    return true;
  }
  if (HasFlag(entry, EntryFlags::HasVersion) && !exact)
    selected = false;
  reader.NormalizeForeignAttributes();
  continuesInNext = HasFlag(entry, EntryFlags::ContinuesInNext);
  nextVolumeMissing = false;
  reader.SourceSeek(reader.nextBlockPos - static_cast<int64_t>(entry.packSize));

  // What becomes of the entry; a step that fails below can only lower it.
  // In a solid archive an entry that is not extracted is still decoded,
  // without output, for the entries after it.
  const EntryAction notExtracted = reader.solid ? EntryAction::DecodeOnly : EntryAction::Skip;
  EntryAction action = EntryAction::Extract;
  if (!selected) {
    action = notExtracted;
  } else if (!HasFlag(entry, EntryFlags::ContinuedFromPrevious) && !IsSafe(names)) {
    // Nothing may be made of a name that still reaches the destination
    // itself or above it.
    ReportUnsafeName(reader, names.useWide);
    action = notExtracted;
  }
  if (action == EntryAction::Skip) {
    if (selected)
      selectedCount++;
    reader.SkipToNextBlock();
    return true;
  }
  if (!AnnounceFile(names.name, action == EntryAction::DecodeOnly))
    return false;
  if (HasFlag(entry, EntryFlags::Encrypted) && password[0] == '\0' &&
      !AskPassword(kPasswordForFile, names.name, password, kPasswordBufferSize)) {
    LogError(nullptr);
    LogError(LoadText(kTextWrongPassword), names.name);
    passwordFailed = true;
    return false;
  }

  CopyStringTruncated(outputName, names.name, kNameBufferSize);
  outputNameW[0] = 0;
  if (names.useWide)
    CopyWideTruncated(outputNameW, names.nameW, kNameBufferSize);
  // Reported also for an entry that is only decoded or continues one.
  if (!MethodIsKnown(reader, names.name) || HasFlag(entry, EntryFlags::ContinuedFromPrevious))
    action = notExtracted;

  if (reader.EntryIsDirectory()) {
    if (action == EntryAction::Extract)
      ExtractDirectory(job, reader, names.narrowNamesFile);
    reader.SkipToNextBlock();
    return true;
  }

  OutputFile output;
  if (action == EntryAction::Extract && !CreateEntryFile(reader, output, names.narrowNamesFile))
    action = notExtracted;
  if (action != EntryAction::Skip)
    ExtractData(job, reader, output, names.name, action == EntryAction::DecodeOnly);
  outputFile = nullptr;

  if (selected)
    selectedCount++;
  if (nextVolumeMissing || !reader.SourceIsOpen())
    return false;
  if (action == EntryAction::Skip)
    reader.SkipToNextBlock();
  return true;
}

// The packing method and the key: an unknown version of packed data is
// reported, and so is encryption older than the first key derivation, which
// has no key here: its data is refused, never passed on undecrypted or
// through a key of another entry.
bool Extractor::MethodIsKnown(ArchiveReader& reader, const char* name) {
  const EntryHeader& entry = reader.fileEntry;
  const bool packedKnown = entry.method == kMethodStored || entry.unpVersion == kPackVersion29 ||
                           entry.unpVersion == kPackVersion36;
  const bool encryptedWithoutKey = HasFlag(entry, EntryFlags::Encrypted) &&
                                   entry.unpVersion < kFirstEncryptedVersion &&
                                   !reader.EntryIsDirectory();
  if (packedKnown && !encryptedWithoutKey)
    return true;
  ReportError(reader.SourceName(), LoadText(kTextUnknownMethod), name);
  gErrorState.SetExitCode(kExitWarning);
  return false;
}

void Extractor::ExtractDirectory(JobSettings& job, ArchiveReader& reader, bool narrowNamesFile) {
  const EntryHeader& entry = reader.fileEntry;
  filesProcessed++;
  if (OutputHasStreamSeparator()) {
    gErrorState.ReportCreateErrorIn(reader.SourceName(), outputName);
    gErrorState.SetExitCode(kExitCreateError);
    narrowNamesFile = RepairOutputNames(narrowNamesFile);
  }
  // Folder times go by the narrow name alone.
  const OutputTimes times = narrowNamesFile ? EntryTimes(job, entry) : OutputTimes{};
  if (CreateOutputFolder(outputName, outputNameW, entry.attributes, entry.dosTime, entry.unpSize,
                         times, &createdFolders)) {
    lastFileExtracted = true;
    lastOutputCreated = createdFolders.Contains(outputName, WideOrNull(outputNameW));
    return;
  }
  ReportError(reader.SourceName(), LoadText(kTextCannotCreateFolder), outputName);
  gErrorState.AlertUser();
  gErrorState.SetExitCode(kExitCreateError);
}

// Creates the output file under outputName, asking about an existing one.
// A refusal at the prompt is no error; any other failure is reported, and a
// name the file system cannot take is retried once repaired. A name with a
// stream separator is never tried: it fails as if the system had refused it.
bool Extractor::CreateEntryFile(ArchiveReader& reader, OutputFile& output, bool narrowNamesFile) {
  const EntryHeader& entry = reader.fileEntry;
  if (!OutputHasStreamSeparator()) {
    bool reject = false;
    if (CreateOutputFile(&output, outputName, entry.dosTime, entry.unpSize, &reject,
                         WideOrNull(outputNameW), &createdFolders))
      return true;
    if (reject)
      return false;
  }
  gErrorState.ReportCreateErrorIn(reader.SourceName(), outputName);
  gErrorState.SetExitCode(kExitCreateError);
  if (!OutputNeedsRepair(narrowNamesFile))
    return false;
  ReportError(reader.SourceName(), LoadText(kTextInvalidFileName), outputName);
  RepairOutputNames(narrowNamesFile);
  if (CreateRepairedOutputFile(&output, outputName, WideOrNull(outputNameW), entry.dosTime,
                               entry.unpSize, &createdFolders))
    return true;
  gErrorState.ReportCreateErrorIn(reader.SourceName(), outputName);
  return false;
}

bool Extractor::OutputHasStreamSeparator() const {
  return HasStreamSeparator(outputName) || HasStreamSeparatorW(outputNameW);
}

// The repair goes by the form that names the file: the narrow one alone
// (the wide twin is dropped) when it is the wide name's exact form or there
// is no wide name, else the wide one, whose narrow form then serves messages
// only. True when the narrow form names the repaired file.
bool Extractor::RepairOutputNames(bool narrowNamesFile) {
  if (narrowNamesFile || outputNameW[0] == 0) {
    outputNameW[0] = 0;
    RepairOutputName(outputName);
    return true;
  }
  RepairOutputNameW(outputNameW);
  return WideToExactAnsi(outputNameW, outputName);
}

bool Extractor::OutputNeedsRepair(bool narrowNamesFile) const {
  if (narrowNamesFile || outputNameW[0] == 0)
    return OutputNameNeedsRepair(outputName);
  return OutputNameNeedsRepairW(outputNameW);
}

// Decodes the entry's data into output, or, decodeOnly, nowhere (for the
// solid entries after it), then checks it and finishes the file.
void Extractor::ExtractData(JobSettings& job, ArchiveReader& reader, OutputFile& output,
                            const char* name, bool decodeOnly) {
  const EntryHeader& entry = reader.fileEntry;
  if (!decodeOnly) {
    if (output.IsDevice()) {
      ReportError(reader.SourceName(), LoadText(kTextOutputIsDevice), outputName);
      gErrorState.FailWriteError(reader.SourceName(), outputName);
    }
    filesProcessed++;
  }

  BeginEntry(&reader, entry, entry.packSize, password);
  outputFile = &output;
  noOutput = skipCrc = decodeOnly;

  // Compared by division: packSize x 2048 may not fit in 64 bits.
  if (!decodeOnly && !reader.brokenHeader && entry.unpSize >= kPresizeMinimum &&
      entry.unpSize / kPresizeMaxRatio < entry.packSize &&
      (entry.unpSize < kPresizeSmallFile ||
       static_cast<uint64_t>(reader.SourceLength()) > entry.packSize))
    output.Preallocate(entry.unpSize);

  if (!HasFlag(entry, EntryFlags::ContinuedFromPrevious)) {
    if (entry.method == kMethodStored) {
      CopyStored(entry.unpSize);
    } else {
      decoder->outputLimit = entry.unpSize;
      decoder->Decompress(entry.unpVersion, HasFlag(entry, EntryFlags::Solid));
    }
  }
  if (reader.SourceIsOpen())
    reader.SkipToNextBlock();

  // After a volume switch the record holds the last part's header, whose CRC
  // is that of the whole unpacked data.
  const EntryHeader& last = reader.fileEntry;
  bool crcFailed = false;
  if (!decodeOnly && !DataIsIntact(last)) {
    ReportError(
        reader.SourceName(),
        LoadText(HasFlag(last, EntryFlags::Encrypted) ? kTextEncryptedCrcFailed : kTextCrcFailed),
        name);
    crcFailed = true;
    gErrorState.SetExitCode(kExitCrcError);
    OnErrorReported();
  }
  // A failed file stays open, and its object deletes it.
  if (decodeOnly || crcFailed)
    return;
  const OutputTimes times = EntryTimes(job, last);
  output.ApplyTimes(times.modification, times.creation, times.access);
  output.Close();
  // A file made anew has the attributes of a plain file already: setting
  // them again would open it by name once more.
  if (output.replacedFile || last.attributes != kAttributeArchive)
    output.SetAttributes(last.attributes);
  lastFileExtracted = true;
  lastOutputCreated = true;  // created, or replaced with the user's consent
}

// The data must match the stored CRC and be as long as the entry says: a
// stream that ends short is damaged even where its bytes happen to match.
bool Extractor::DataIsIntact(const EntryHeader& entry) const {
  if (~unpackedCrc != entry.fileCrc)
    return false;
  return entry.unpSize == kUnknownUnpackedSize || unpackedWritten == entry.unpSize;
}
