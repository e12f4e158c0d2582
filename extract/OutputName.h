// The last check on an entry's output name, after it was made relative: a
// name that is empty or still holds a "." or ".." component would reach the
// destination folder itself or a folder above it, so nothing may be created
// or changed under it. Components of dots and spaces count as dots, since
// the file system trims trailing dots and spaces from them.
#pragma once

#include "platform/Text.h"

// Narrow names are walked by characters, so a trail byte is never taken for
// a separator or a dot.
bool IsSafeOutputName(const char* name);
bool IsSafeOutputNameW(const WideChar* name);
