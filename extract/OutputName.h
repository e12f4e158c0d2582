// The last checks on an entry's output name, after it was made relative.
//
// A name that is empty or still holds a "." or ".." component would reach
// the destination folder itself or a folder above it, so nothing may be
// created or changed under it. Components of dots and spaces count as dots,
// since the file system trims trailing dots and spaces from them.
//
// A ':' anywhere in a relative name would make it name a stream of another
// file or folder ("readme.txt:s", "sub:s", ":s" of the destination itself,
// "..:s" of the folder above it). Names from other systems carry ':' as an
// ordinary character ("12:30 notes.txt"), so such a name is never tried,
// only repaired: the repair turns ':' into '_' like every other character
// that Windows refuses in names.
#pragma once

#include "platform/Text.h"

// Narrow names are walked by characters, so a trail byte is never taken for
// a separator, a dot or a colon.
bool IsSafeOutputName(const char* name);
bool IsSafeOutputNameW(const WideChar* name);

bool HasStreamSeparator(const char* name);
bool HasStreamSeparatorW(const WideChar* name);

// Replaces with '_' every character a file name may not hold (? * < > | "
// and control characters), every ':', and a space before a separator.
void RepairOutputName(char* name);
void RepairOutputNameW(WideChar* name);

// True when the repair would change the name.
bool OutputNameNeedsRepair(const char* name);
bool OutputNameNeedsRepairW(const WideChar* name);
