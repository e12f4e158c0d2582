// The password as the key derivation hashes it: the narrow password
// converted from the ANSI code page to UTF-16 by the platform layer's
// AnsiToWide, the one step of the cryptography that depends on the system.
#pragma once

#include <stdint.h>

#include "platform/Text.h"

// Converts the terminated password (at most kKdfMaxPasswordChars bytes are
// read) into at most capacity UTF-16 code units, writes no terminator, and
// returns the count written: 0 when the conversion fails.
uint32_t PasswordToUtf16(const char* password, WideChar* wide, uint32_t capacity);
