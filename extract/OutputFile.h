// Output files of the extraction: the file object the data flow writes, and
// the creation of a file under a name that may already be taken (8.3
// short-name clashes, the file-exists prompt and its answers, read-only
// files and missing folders).
#pragma once

#include <stdint.h>

#include "archive/OutputSink.h"
#include "platform/DiskFile.h"
#include "platform/FolderMadeObserver.h"
#include "platform/Text.h"
#include "platform/TimeRecord.h"

// The times a finished file or folder gets; null for a time not restored.
struct OutputTimes {
  const TimeRecord* modification;
  const TimeRecord* creation;
  const TimeRecord* access;
};

class OutputFile : public DiskFile, public OutputSink {
public:
  void SinkWrite(const uint8_t* data, uint32_t count) override {
    Write(data, static_cast<int32_t>(count));
  }
};

// Creates file under name (with a file object), or deletes the file that
// holds the place of a folder (without one). name (kNameBufferSize bytes)
// and wideName change in place when the user renames; a rename empties
// wideName. *reject is true only when the user chose not to replace.
// madeFolders, when given, is told of every folder made on the way.
bool CreateOutputFile(DiskFile* file, char* name, uint32_t dosTime, uint64_t size, bool* reject,
                      WideChar* wideName, FolderMadeObserver* madeFolders = nullptr);

// Creates the folders of a repaired name and the file under it; wideName
// may be null. madeFolders, when given, is told of every folder made.
bool CreateRepairedOutputFile(DiskFile* file, char* name, WideChar* wideName, uint32_t dosTime,
                              uint64_t size, FolderMadeObserver* madeFolders = nullptr);

// The folder of a folder entry, made with its attributes, or, where a folder
// of that name stands already, given them; a file in its place goes only
// with the user's consent. Then the times (none for a name the narrow calls
// cannot reach). False when no folder stands there in the end. madeFolders,
// when given, is told of the folder and its parents where they were made.
bool CreateOutputFolder(char* name, WideChar* wideName, uint32_t attributes, uint32_t dosTime,
                        uint64_t size, const OutputTimes& times,
                        FolderMadeObserver* madeFolders = nullptr);

// True when an existing file answered to name only through its 8.3 short
// name and was given another one, so that name is free now.
bool ResolveShortNameClash(const char* name, const WideChar* wideName);
