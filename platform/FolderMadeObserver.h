// What folder creation tells a caller that wants to know which folders it
// made (not the ones that stood already): the extraction keeps them, so that
// what only this run's own folders may receive goes to no other.
#pragma once

#include "platform/Text.h"

class FolderMadeObserver {
public:
  // name and its wide twin (null when the folder was made by the narrow
  // name) as they were given to the system.
  virtual void FolderMade(const char* name, const WideChar* nameW) = 0;

protected:
  ~FolderMadeObserver() = default;
};
