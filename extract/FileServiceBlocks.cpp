// Security descriptors and alternate streams from Service blocks; see
// FileServiceBlocks.h.
#include "extract/FileServiceBlocks.h"

#include <string.h>

#include "archive/ArchiveReader.h"
#include "extract/JobSettings.h"
#include "extract/OutputFile.h"
#include "extract/StreamName.h"
#include "platform/ErrorState.h"
#include "platform/FileSecurity.h"
#include "platform/FileSystem.h"
#include "platform/UiCallbacks.h"
#include "resources/MessageIds.h"

namespace {

constexpr char kSecurityBlockName[] = "ACL";
constexpr char kStreamBlockName[] = "STM";

// Stream data goes to the stream's file, never into memory.
constexpr uint32_t kNoMemoryOutput = 0;

bool IsBlock(const EntryHeader& entry, const char (&name)[4]) {
  return memcmp(entry.name, name, sizeof(name)) == 0;
}

void ApplySecurityBlock(ArchiveReader& reader, const ServiceBlockTarget& target) {
  ByteBuffer descriptor;
  if (!reader.ReadServiceData(&descriptor, nullptr, kMaxSecurityDescriptorSize, target.password))
    return;
  if (ApplyFileSecurity(target.name, target.wideName, descriptor.data,
                        static_cast<uint32_t>(descriptor.count)))
    return;
  ReportError(reader.SourceName(), LoadText(kTextSecurityNotApplied), target.name);
  gErrorState.AlertUser();
  gErrorState.SetExitCode(kExitWarning);
}

// The stream's path from the target's and the block's stream name; false
// for a name that is no stream of the target or a path that does not fit.
bool StreamPath(const EntryHeader& block, const ServiceBlockTarget& target, WideChar* path) {
  WideChar base[kNameBufferSize];
  if (target.wideName != nullptr)
    CopyWideTruncated(base, target.wideName, kNameBufferSize);
  else if (!AnsiToWide(target.name, base, kNameBufferSize))
    return false;
  WideChar streamName[kNameBufferSize];
  return DecodeStreamName(block.serviceData.data, static_cast<uint32_t>(block.serviceData.count),
                          streamName) &&
         IsSafeStreamName(streamName) && MakeStreamPath(base, streamName, path);
}

// Writes the stream; a stream whose data fails its check goes at once,
// while the target can still lose it: a stream of a read-only file cannot
// be deleted.
void WriteStreamData(ArchiveReader& reader, const ServiceBlockTarget& target,
                     const WideChar* pathW) {
  char path[kNameBufferSize];
  WideToAnsi(pathW, path, kNameBufferSize);
  OutputFile stream;
  if (!stream.CreateOrReport(path, pathW))
    return;
  if (reader.ReadServiceData(nullptr, &stream, kNoMemoryOutput, target.password))
    stream.Close();
  else
    stream.CloseAndDelete();
}

void WriteStreamBlock(ArchiveReader& reader, const ServiceBlockTarget& target) {
  WideChar pathW[kNameBufferSize];
  if (!StreamPath(reader.serviceEntry, target, pathW)) {
    gErrorState.SetExitCode(kExitCrcError);
    return;
  }
  // Writing a stream changes the file's times and needs it writable: what
  // it had is put back afterwards.
  FoundEntry found;
  const bool foundTarget = FindSingleFile(target.name, target.wideName, &found);
  if (foundTarget && (found.attributes & kAttributeReadOnly) != 0)
    SetAttributes(target.name, target.wideName, found.attributes & ~kAttributeReadOnly);
  WriteStreamData(reader, target, pathW);
  if (foundTarget) {
    SetFoundTimes(target.name, target.wideName, found);
    SetAttributes(target.name, target.wideName, found.attributes);
  }
}

}  // namespace

void ApplyFileServiceBlock(const ExtractionSettings& settings, ArchiveReader& reader,
                           const ServiceBlockTarget& target) {
  if (GetNtMajorVersion() == 0)
    return;
  const EntryHeader& block = reader.serviceEntry;
  if (IsBlock(block, kSecurityBlockName) && settings.restoreSecurity && target.createdByRun)
    ApplySecurityBlock(reader, target);
  else if (IsBlock(block, kStreamBlockName))
    WriteStreamBlock(reader, target);
}
