// The settings of one extraction run: the option block that the archive
// reader is also given (password, security, which file times to restore) and
// the job around it (command, the masks that select entries, the archives to
// process). Both wipe themselves on destruction so that no password survives
// in freed or reused memory.
#pragma once

#include <stdint.h>

#include "platform/NameList.h"
#include "platform/Text.h"

struct EntryHeader;

constexpr int32_t kDefaultTimeMode = 4;  // only zero versus non-zero matters

// A plain record: the archive reader keeps a pointer to it (or to a default
// block of its own) and stores the password it asks for encrypted headers in
// it.
struct ExtractionSettings {
  char password[kPasswordBufferSize];
  bool restoreSecurity;
  int32_t modificationTimeMode;
  int32_t creationTimeMode;
  int32_t accessTimeMode;

  ExtractionSettings() { SetDefaults(); }
  ~ExtractionSettings();
  ExtractionSettings(const ExtractionSettings&) = delete;
  ExtractionSettings& operator=(const ExtractionSettings&) = delete;

  // Every byte zero, then the modification time on.
  void SetDefaults();
};

class JobSettings : public ExtractionSettings {
public:
  JobSettings();

  // The 1-based position of the first mask that selects the entry's narrow
  // name, or 0. When a mask matched and exact is given, *exact tells whether
  // the mask equals the name without regard to case; otherwise *exact is
  // left alone.
  int32_t MatchFileArgument(const EntryHeader& entry, bool* exact);

  void AppendArchiveName(const char* name, const WideChar* wideName);
  // The next archive name and its twin (empty when it has none), at most
  // 1023 characters each; false when the list is exhausted.
  bool TakeNextArchiveName(char* name, WideChar* wideName);

  char command[kNameBufferSize];  // its first letter is the command: "X"
  NameList fileArguments;
  NameList archiveNames;
};
