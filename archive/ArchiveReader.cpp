// The archive reader on its DiskFile; see ArchiveReader.h.
#include "archive/ArchiveReader.h"

#include "platform/ErrorState.h"
#include "platform/UiCallbacks.h"
#include "resources/MessageIds.h"

ArchiveReader::ArchiveReader(char* passwordBuffer) : BlockReader(passwordBuffer) {}

// The entries' service data goes with the block reader, then the DiskFile
// closes the file.
ArchiveReader::~ArchiveReader() = default;

bool ArchiveReader::OpenAndCheck(const char* archiveName, const WideChar* wideName) {
  if (!OpenOrReport(archiveName, wideName))
    return false;
  if (!Recognize(false)) {
    ReportError(name, LoadText(kTextUnknownFormat));
    Close();
    return false;
  }
  return true;
}

int32_t ArchiveReader::SourceRead(void* buffer, int32_t count) { return Read(buffer, count); }

void ArchiveReader::SourceSeek(int64_t position) { Seek(position, kSeekStart); }

int64_t ArchiveReader::SourceTell() { return static_cast<int64_t>(Tell()); }

int64_t ArchiveReader::SourceLength() { return static_cast<int64_t>(Length()); }

bool ArchiveReader::SourceIsOpen() { return IsOpen(); }

void ArchiveReader::SourceClose() { Close(); }

int32_t ArchiveReader::SourceCloseCount() { return closeCount; }

const char* ArchiveReader::SourceName() { return name; }
