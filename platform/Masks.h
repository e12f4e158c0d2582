// Wildcard and mask matching: which archived names an extraction mask
// selects. Masks are narrow strings; every comparison ignores case.
#pragma once

#include <stddef.h>

// Whether the whole name matches the whole mask: '*' any run, '?' one
// character, and a '.' in the mask also matches the end of the name
// ("abc." matches "abc"; "*." matches names without an extension).
bool MatchWildcard(const char* mask, const char* name);

// Whether the entry with this name is selected by the mask: a mask naming a
// folder selects everything below it; a wildcard mask applies in its folder
// and every folder below; names whose name part starts with the reserved
// "__yul_" are selected only by a mask that names them.
bool MatchMaskToName(const char* mask, const char* name);

// 0 when equal without regard to case (over the first n characters).
int CompareNames(const char* a, const char* b);
int CompareNamesN(const char* a, const char* b, size_t n);
