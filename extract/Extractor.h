// The extraction run: opens every archive of a job, walks its blocks, and for
// each selected file entry builds a safe output name below the current
// folder, creates the folder or the output file, sends the entry's data
// through the data flow and the decoder, checks it and gives the file its
// times and attributes. Service blocks that follow a completely extracted
// file or folder apply to it: its security descriptor and its streams.
//
// The Extractor is itself the data flow of the file entries, so the decoder
// and the volume switch reach it wherever they expect a DataFlow.
#pragma once

#include <stdint.h>

#include "archive/DataFlow.h"
#include "extract/CreatedFolders.h"
#include "extract/JobSettings.h"
#include "platform/Text.h"

class ArchiveReader;
struct EntryHeader;
class LzDecoder;
class OutputFile;

class Extractor : public DataFlow {
public:
  // Creates the decoder with its window; running out of memory ends the
  // process (exit code 8).
  Extractor();
  ~Extractor();

  void Run(JobSettings& job);
  void ProcessArchive(JobSettings& job);
  void BeginArchive(JobSettings& job, ArchiveReader& reader);
  // Handles the block whose header was just read (headerSize is what the
  // read returned); true: read the next block, false: stop this archive.
  bool HandleBlock(JobSettings& job, ArchiveReader& reader, int headerSize);

  LzDecoder* decoder;
  int32_t filesProcessed;
  int32_t selectedCount;
  bool allArgumentsExact;
  char archiveName[kNameBufferSize];
  WideChar archiveNameW[kNameBufferSize];
  char password[kPasswordBufferSize];
  bool lastFileExtracted;
  // The last file or folder is one this run created or replaced: only then
  // may a security descriptor from the archive go to it.
  bool lastOutputCreated;
  char outputName[kNameBufferSize];
  WideChar outputNameW[kNameBufferSize];
  bool passwordFailed;
  bool signatureSeen;

protected:
  bool OpenNextVolume() override;

private:
  // The working values of one file entry.
  struct EntryNames;
  // What becomes of a file entry: passed over by its sizes, decoded without
  // output (a solid archive's entry that is not extracted), or extracted.
  enum class EntryAction { Skip, DecodeOnly, Extract };

  bool SwitchVolume(ArchiveReader& reader);
  bool HandleFileEntry(JobSettings& job, ArchiveReader& reader);
  static void MakeEntryNames(const EntryHeader& entry, EntryNames& names);
  static bool IsSafe(const EntryNames& names);
  static void ReportUnsafeName(ArchiveReader& reader, bool useWide);
  void ExtractDirectory(JobSettings& job, ArchiveReader& reader, bool narrowNamesFile);
  bool CreateEntryFile(ArchiveReader& reader, OutputFile& output, bool narrowNamesFile);
  bool OutputHasStreamSeparator() const;
  bool RepairOutputNames(bool narrowNamesFile);
  bool OutputNeedsRepair(bool narrowNamesFile) const;
  bool DataIsIntact(const EntryHeader& entry) const;
  static bool MethodIsKnown(ArchiveReader& reader, const char* name);
  void ExtractData(JobSettings& job, ArchiveReader& reader, OutputFile& output, const char* name,
                   bool decodeOnly);

  ArchiveReader* currentReader;
  CreatedFolders createdFolders;
};
