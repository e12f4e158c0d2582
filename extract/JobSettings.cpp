// Job and extraction settings, and the test that selects entries by mask.
#include "extract/JobSettings.h"

#include <string.h>

#include "archive/BlockRecords.h"
#include "platform/Masks.h"
#include "platform/Memory.h"

void ExtractionSettings::SetDefaults() {
  // Zeroing the whole record clears the password and leaves every time mode except modification at
  // zero.
  memset(static_cast<void*>(this), 0, sizeof(ExtractionSettings));
  modificationTimeMode = kDefaultTimeMode;
}

ExtractionSettings::~ExtractionSettings() { SecureZero(this, sizeof(ExtractionSettings)); }

JobSettings::JobSettings() { command[0] = '\0'; }

int32_t JobSettings::MatchFileArgument(const EntryHeader& entry, bool* exact) {
  // The list keeps a read position, so rewinding makes each call start from the first mask.
  fileArguments.Rewind();
  int32_t position = 1;
  for (const char* mask; (mask = fileArguments.GetNext()) != nullptr; position++) {
    // The first matching mask wins: with masks "*.txt" then "a.txt", entry a.txt gives 1 and sets
    // exact to false.
    if (MatchMaskToName(mask, entry.name)) {
      if (exact != nullptr)
        *exact = CompareNamesNoCase(mask, entry.name) == 0;
      return position;
    }
  }
  return 0;
}

void JobSettings::AppendArchiveName(const char* name, const WideChar* wideName) {
  archiveNames.AddWithWide(name, wideName);
}

bool JobSettings::TakeNextArchiveName(char* name, WideChar* wideName) {
  return archiveNames.GetNextCopy(name, wideName, kNameBufferSize);
}
