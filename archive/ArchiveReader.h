// The open archive of the module: a DiskFile over the module file (or a
// volume file) with the block reader's records. The block reader does all
// the reading through the ArchiveSource operations, which this class puts on
// its DiskFile through a read-ahead; the switch from one volume file to the
// next is here, since it opens files by name. The file's own position is
// not the archive's: the reading goes through the Source operations only.
#pragma once

#include "archive/BlockReader.h"
#include "archive/ReadAhead.h"
#include "platform/DiskFile.h"

class ArchiveReader : public DiskFile, public BlockReader {
public:
  // passwordBuffer: the run's password (kPasswordBufferSize bytes), or null
  // for a buffer of the reader's own, wiped when the reader goes away.
  explicit ArchiveReader(char* passwordBuffer = nullptr);
  ~ArchiveReader() override;

  // Opens the file and recognises the archive; on failure reports why and
  // leaves the file closed.
  bool OpenAndCheck(const char* name, const WideChar* wideName);

  // Closes this volume and opens the next one (asking the user when it is
  // missing), checks it and reads the header that continues the archive:
  // the next part of an entry that continues, else the first block after
  // the Main block. On true the file is at that header's packed data. On
  // false the volume is missing or is not the one that continues (both
  // reported); this volume is then open again where it was, with the
  // records it had.
  bool SwitchToNextVolume() override;

  int32_t SourceRead(void* buffer, int32_t count) override;
  void SourceSeek(int64_t position) override;
  int64_t SourceTell() override;
  int64_t SourceLength() override;
  bool SourceIsOpen() override;
  void SourceClose() override;
  int32_t SourceCloseCount() override;
  const char* SourceName() override;

private:
  struct ContinuedEntry;

  // The DiskFile's own reads and seeks, beneath the read-ahead.
  class FileBeneath final : public ReadAheadFile {
  public:
    explicit FileBeneath(DiskFile& file) : file(file) {}
    int32_t ReadHere(void* buffer, int32_t count) override { return file.Read(buffer, count); }
    void SeekHere(int64_t position) override { file.Seek(position, kSeekStart); }

  private:
    DiskFile& file;
  };

  ReadAhead& OpenFileReadAhead();

  bool OpenNextVolume(const char* current, const WideChar* currentW);
  bool ReadContinuingHeader(const ContinuedEntry& continued);
  void ReturnToVolume(const char* previous, const WideChar* previousW, int64_t blockPos,
                      uint64_t position, bool reread);

  FileBeneath beneath{*this};
  ReadAhead readAhead{beneath};
  // The close count of the file that readAhead and length belong to: a file
  // opened after a close starts afresh.
  int32_t readAheadCloseCount = 0;
  int32_t lengthCloseCount = 0;
  int64_t length = -1;  // unknown
};
