// Loading the message catalog from the module file: the file named (or the
// module's own folder for a bare name, or the wide path where the module
// keeps one) is opened shared, its translation
// block found, read and decoded by CatalogReader on the DiskFile, and the
// direction decided once.
#include "frontend/MessageCatalog.h"

#include <string.h>

#include "frontend/CatalogReader.h"
#include "frontend/FrontendState.h"
#include "platform/DiskFile.h"
#include "platform/Text.h"

MessageCatalog gMessageCatalog;

namespace {

// The block's reads on the file object, whose failures end the process.
class CatalogFile : public DiskFile, public CatalogSource {
public:
  int64_t SourceTell() override { return static_cast<int64_t>(Tell()); }
  int32_t SourceRead(void* buffer, int32_t count) override { return Read(buffer, count); }
  void SourceSeek(int64_t position) override { Seek(position, kSeekStart); }
};

// The file of the block: the name as given when it has a folder, else the
// name in the module's own folder; false when the path does not fit.
bool ResolveBlockFile(const char* fileName, char* path) {
  const size_t nameLength = strlen(fileName);
  if (FindCharDbcs(gLeadByteTable, fileName, '\\') != nullptr) {
    if (nameLength >= static_cast<size_t>(kPathSize))
      return false;
    memcpy(path, fileName, nameLength + 1);
    return true;
  }
  const DWORD length = GetModuleFileNameA(nullptr, path, kPathSize);
  if (length == 0 || length >= static_cast<DWORD>(kPathSize))
    return false;
  char* lastSeparator = FindLastCharDbcs(gLeadByteTable, path, '\\');
  if (lastSeparator == nullptr)
    return false;
  char* namePart = lastSeparator + 1;
  if (static_cast<size_t>(namePart - path) + nameLength >= static_cast<size_t>(kPathSize))
    return false;
  memcpy(namePart, fileName, nameLength + 1);
  return true;
}

}  // namespace

void MessageCatalog::Load(const char* moduleFileName, const WideChar* moduleFileNameW) {
  ReadBlock(moduleFileName, moduleFileNameW);
  DetectDirection();
}

void MessageCatalog::ReadBlock(const char* fileName, const WideChar* wideName) {
  char path[kPathSize];
  if (wideName != nullptr)
    CopyStringTruncated(path, fileName, sizeof path);
  else if (!ResolveBlockFile(fileName, path))
    return;
  CatalogFile file;
  if (!file.Open(path, wideName, true, false))
    return;
  int32_t length = 0;
  if (char* block = ReadCatalogBlock(file, &length))
    Attach(block, length);
}

void MessageCatalog::DetectDirection() {
  rightToLeft =
      FindResourceA(gModuleInstance, kRightToLeft, RT_DIALOG) != nullptr || ProbeRightToLeft();
}
