// Numbers as the user's locale groups them, for the file sizes of the
// file-exists prompt.
#pragma once

#include <stdint.h>

// Room for the largest 64-bit value with a separator between every digit
// group, and the terminator.
constexpr int kNumberTextSize = 32;

// The first character of the locale's thousand separator.
char GetThousandSeparator();

// value in decimal, grouped by three with the locale's thousand separator,
// into out (kNumberTextSize characters); the plain digits when the locale
// cannot format it or gives nothing. Always terminated.
void FormatNumber(uint64_t value, char* out);
