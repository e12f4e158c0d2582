// The open-file table and the fatal exit's sweep over it.
#include "platform/OpenFileTable.h"

#include "platform/DiskFile.h"

DiskFile* gOpenFiles[kOpenFileSlots];

void RegisterOpenFile(DiskFile* file) {
  if (!file->IsOpen())
    return;
  for (DiskFile*& slot : gOpenFiles) {
    if (slot == nullptr) {
      slot = file;
      return;
    }
  }
}

void UnregisterOpenFile(DiskFile* file) {
  for (DiskFile*& slot : gOpenFiles) {
    if (slot == file) {
      slot = nullptr;
      return;
    }
  }
}

// With reports off, a close or delete that fails here cannot start the
// fatal path a second time.
void CloseAllFiles() {
  for (DiskFile* file : gOpenFiles) {
    if (file == nullptr)
      continue;
    file->reportErrors = false;
    if (file->newFile) {
      file->CloseAndDelete();
    } else {
      file->Close();
    }
  }
}
