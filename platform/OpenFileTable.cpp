// The open-file table and the fatal exit's sweep over it.
#include "platform/OpenFileTable.h"

#include <stddef.h>

DiskFile* gOpenFiles[kOpenFileSlots];

void RegisterOpenFile(DiskFile* file) {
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

void CloseAllFiles() {}
