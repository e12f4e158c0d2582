// The passes over the module's own archive. Each starts with a reset of the
// error state, so the codes of one pass do not leak into the next: the
// exit code is that of the extraction.
#include "frontend/ArchivePasses.h"

#include "archive/ArchiveReader.h"
#include "extract/Extractor.h"
#include "extract/JobSettings.h"
#include "platform/ErrorState.h"

namespace {

constexpr int32_t kRestoreAllTimes = 4;

}  // namespace

// The archive is opened and checked here, so a damaged module reports so
// before Install. Its main comment is not read yet: there is no script.
void ReadArchiveComment(const char* archiveName, char**, int32_t*) {
  InitProcessState();
  ArchiveReader reader;
  reader.OpenAndCheck(archiveName, nullptr);
}

void ExtractOwnArchive(const char* archiveName) {
  InitProcessState();
  JobSettings job;
  CopyStringTruncated(job.command, "X", sizeof job.command);
  job.fileArguments.Add("*");
  job.AppendArchiveName(archiveName, nullptr);
  job.restoreSecurity = true;
  job.modificationTimeMode = kRestoreAllTimes;
  job.creationTimeMode = kRestoreAllTimes;
  job.accessTimeMode = kRestoreAllTimes;
  Extractor extractor;
  extractor.Run(job);
}
