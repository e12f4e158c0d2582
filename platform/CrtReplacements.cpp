// The few run-time routines the compiler and the C++ language call, for the
// module, which links no C run-time: memory and string primitives, and
// operator new and delete on the process heap. Test programs use the real
// run-time instead and never link this file. It is built with -fno-builtin
// so that the loops below are not turned back into calls of themselves.
#include <stddef.h>
#include <stdint.h>

#include "platform/Memory.h"

extern "C" {

void* memcpy(void* destination, const void* source, size_t size) {
  auto* d = static_cast<unsigned char*>(destination);
  const auto* s = static_cast<const unsigned char*>(source);
  for (; size >= sizeof(uintptr_t); size -= sizeof(uintptr_t)) {
    uintptr_t word;
    __builtin_memcpy(&word, s, sizeof word);  // a single unaligned load
    __builtin_memcpy(d, &word, sizeof word);
    d += sizeof word;
    s += sizeof word;
  }
  while (size-- > 0)
    *d++ = *s++;
  return destination;
}

void* memmove(void* destination, const void* source, size_t size) {
  auto* d = static_cast<unsigned char*>(destination);
  const auto* s = static_cast<const unsigned char*>(source);
  if (d <= s || d >= s + size)
    return memcpy(destination, source, size);
  while (size-- > 0)
    d[size] = s[size];
  return destination;
}

void* memset(void* destination, int value, size_t size) {
  auto* d = static_cast<unsigned char*>(destination);
  while (size-- > 0)
    *d++ = static_cast<unsigned char>(value);
  return destination;
}

int memcmp(const void* a, const void* b, size_t size) {
  const auto* x = static_cast<const unsigned char*>(a);
  const auto* y = static_cast<const unsigned char*>(b);
  for (; size > 0; size--, x++, y++) {
    if (*x != *y)
      return *x < *y ? -1 : 1;
  }
  return 0;
}

size_t strlen(const char* text) {
  const char* end = text;
  while (*end != '\0')
    end++;
  return static_cast<size_t>(end - text);
}

char* strchr(const char* text, int c) {
  for (;; text++) {
    if (*text == static_cast<char>(c))
      return const_cast<char*>(text);
    if (*text == '\0')
      return nullptr;
  }
}

char* strpbrk(const char* text, const char* accept) {
  for (; *text != '\0'; text++) {
    for (const char* a = accept; *a != '\0'; a++) {
      if (*text == *a)
        return const_cast<char*>(text);
    }
  }
  return nullptr;
}

void __cxa_pure_virtual() { __builtin_trap(); }

}  // extern "C"

void* operator new(size_t size) { return AllocMemory(size); }
void* operator new[](size_t size) { return AllocMemory(size); }
void operator delete(void* block) noexcept { FreeMemory(block); }
void operator delete[](void* block) noexcept { FreeMemory(block); }
void operator delete(void* block, size_t) noexcept { FreeMemory(block); }
void operator delete[](void* block, size_t) noexcept { FreeMemory(block); }
