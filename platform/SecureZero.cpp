// SecureZero: a zeroing that survives optimisation. Stores through a volatile
// pointer are observable behaviour, so the compiler keeps every one of them
// even when the memory is freed right afterwards.
#include "platform/Memory.h"

void SecureZero(void* data, size_t size) {
  volatile unsigned char* bytes = static_cast<volatile unsigned char*>(data);
  while (size-- > 0)
    *bytes++ = 0;
}
