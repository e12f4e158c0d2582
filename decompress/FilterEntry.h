// One filter definition or one pending filter instance of the filter stage.
//
// A definition (indexed by its filter number) owns the parsed commands, the
// static data of its code and, in globalData, the data its last run kept.
// An instance covers a block of the window: it shares its definition's
// commands through altCommands, owns a copy of the static data and its own
// global data and registers, and after its run points at its output.
#pragma once

#include <stdint.h>

#include "decompress/VmProgram.h"

struct FilterEntry {
  uint32_t blockStart = 0;   // window position of the block's first byte
  uint32_t blockLength = 0;  // block bytes
  // Definition: records that used it since the one that created it;
  // instance: the definition's count at its record.
  uint32_t execCount = 0;
  // The block starts beyond the bytes not yet passed on, after the window
  // wraps: the next flush passes the instance over once.
  bool nextWindow = false;
  uint32_t filterNumber = 0;
  VmProgram program;
};

// A fresh entry from the heap (running out of memory ends the process), and
// its release; null is allowed.
FilterEntry* NewFilterEntry();
void DeleteFilterEntry(FilterEntry* entry);
