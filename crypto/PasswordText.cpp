// PasswordToUtf16: a bounded, terminated copy of the password in, the
// converted units out, and both scratch buffers wiped.
#include "crypto/PasswordText.h"

#include "crypto/CryptoConstants.h"
#include "platform/Memory.h"

uint32_t PasswordToUtf16(const char* password, WideChar* wide, uint32_t capacity) {
  char narrow[kKdfPasswordCapacity];
  int n = 0;
  for (; n < kKdfMaxPasswordChars && password[n] != 0; n++)
    narrow[n] = password[n];
  narrow[n] = 0;

  WideChar converted[kKdfPasswordCapacity];
  uint32_t count = 0;
  if (AnsiToWide(narrow, converted, kKdfPasswordCapacity))
    for (; count < capacity && count < static_cast<uint32_t>(kKdfMaxPasswordChars) &&
           converted[count] != 0;
         count++)
      wide[count] = converted[count];

  SecureZero(narrow, sizeof(narrow));
  SecureZero(converted, sizeof(converted));
  return count;
}
