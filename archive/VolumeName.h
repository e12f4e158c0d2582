// The name of the next volume of a volume set, under the two numbering
// schemes:
//   new numbering: the last number of the name counts up in decimal
//                  (name.part1.exe, name.part2.yul, ..., name.part10.yul);
//   old numbering: the first volume is the module itself or name.yul, and
//                  the extension counts on (name.y00, ..., name.y99,
//                  name.z00).
// Either way an empty extension, "exe" or "sfx", becomes "yul" first, and a
// name without an extension gets ".yul".
#pragma once

#include <stddef.h>

#include "platform/Text.h"

// Changes name, held in a buffer of size characters, into the next volume's
// name. False when that name would not fit in the buffer (it can be longer
// than the current one); the name is then left as it was.
bool StepVolumeName(char* name, size_t size, bool oldNumbering);
// The same for the wide twin of a name.
bool StepVolumeNameW(WideChar* name, size_t size, bool oldNumbering);
