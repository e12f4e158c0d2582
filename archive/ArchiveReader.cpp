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

ReadAhead& ArchiveReader::OpenFileReadAhead() {
  if (readAheadCloseCount != closeCount) {
    readAhead.Forget();
    readAheadCloseCount = closeCount;
  }
  return readAhead;
}

// Without an open file each operation is the DiskFile's own, which reports
// the failure as it always did.
int32_t ArchiveReader::SourceRead(void* buffer, int32_t count) {
  return IsOpen() ? OpenFileReadAhead().Read(buffer, count) : Read(buffer, count);
}

void ArchiveReader::SourceSeek(int64_t position) {
  if (IsOpen())
    OpenFileReadAhead().Seek(position);
  else
    Seek(position, kSeekStart);
}

int64_t ArchiveReader::SourceTell() {
  return IsOpen() ? OpenFileReadAhead().Tell() : static_cast<int64_t>(Tell());
}

// The archive is opened shared for reading only, so its length stays while
// it is open.
int64_t ArchiveReader::SourceLength() {
  if (!IsOpen())
    return static_cast<int64_t>(Length());
  if (length < 0 || lengthCloseCount != closeCount) {
    length = static_cast<int64_t>(Length());
    lengthCloseCount = closeCount;
  }
  return length;
}

bool ArchiveReader::SourceIsOpen() { return IsOpen(); }

void ArchiveReader::SourceClose() { Close(); }

int32_t ArchiveReader::SourceCloseCount() { return closeCount; }

const char* ArchiveReader::SourceName() { return name; }
