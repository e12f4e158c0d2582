// The folders this run created, whether for a folder entry or on the way to
// a file inside them. A folder entry often comes after the files in its
// folder, which made it: the set tells such a folder, a folder of this run,
// from one that stood there before.
//
// Paths are kept in their wide form and compare with '/' and '\' alike and
// ASCII letters without regard to case. Two names that differ otherwise
// count as two folders; where the file system holds them to be one, the
// folder is only taken for one that stood there before.
#pragma once

#include <stdint.h>

#include "platform/FolderMadeObserver.h"
#include "platform/GrowableArray.h"
#include "platform/Text.h"

class CreatedFolders final : public FolderMadeObserver {
public:
  CreatedFolders() : entries_(0) {}
  CreatedFolders(const CreatedFolders&) = delete;
  CreatedFolders& operator=(const CreatedFolders&) = delete;

  void FolderMade(const char* name, const WideChar* nameW) override;
  // The wide name decides when it is given and not empty.
  bool Contains(const char* name, const WideChar* nameW) const;

private:
  uint32_t FindSlot(const WideChar* key, uint32_t hash) const;
  void Rehash(uint32_t slotCount);

  WideBuffer keys_;  // every key with its terminator, one after another
  IntArray slots_;   // a power of two of them: a key's offset + 1, or 0
  int32_t entries_;
};
