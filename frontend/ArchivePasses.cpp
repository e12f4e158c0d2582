// The passes over the module's own archive. Each starts with a reset of the
// error state, so the codes of one pass do not leak into the next: the
// exit code is that of the extraction.
#include "frontend/ArchivePasses.h"

#include <string.h>

#include "archive/ArchiveReader.h"
#include "extract/Extractor.h"
#include "extract/JobSettings.h"
#include "frontend/KeepAlive.h"
#include "platform/ErrorState.h"
#include "platform/Memory.h"

namespace {

constexpr int32_t kRestoreAllTimes = 4;

}  // namespace

// The archive is opened and checked here, so a damaged module reports so
// before Install. Without memory for the copy there is no script.
void ReadArchiveComment(const char* archiveName, const WideChar* archiveNameW, char** text,
                        int32_t* length) {
  StartupScan scan;
  InitProcessState();
  ArchiveReader reader;
  if (!reader.OpenAndCheck(archiveName, WideOrNull(archiveNameW)))
    return;
  ByteBuffer comment;
  if (!reader.ReadMainComment(comment))
    return;
  char* copy = static_cast<char*>(AllocMemory(static_cast<size_t>(comment.count) + 1));
  if (copy == nullptr)
    return;
  memcpy(copy, comment.data, static_cast<size_t>(comment.count));
  copy[comment.count] = '\0';
  *text = copy;
  *length = comment.count;
}

void ExtractOwnArchive(const char* archiveName, const WideChar* archiveNameW) {
  InitProcessState();
  JobSettings job;
  CopyStringTruncated(job.command, "X", sizeof job.command);
  job.fileArguments.Add("*");
  job.AppendArchiveName(archiveName, WideOrNull(archiveNameW));
  job.restoreSecurity = true;
  job.modificationTimeMode = kRestoreAllTimes;
  job.creationTimeMode = kRestoreAllTimes;
  job.accessTimeMode = kRestoreAllTimes;
  Extractor extractor;
  extractor.Run(job);
}
