// The platform boundary for native builds (tests, fuzzers, benchmarks),
// which have no Win32 underneath: the heap on the C run-time (large blocks
// guarded by pages of their own under AddressSanitizer), the process
// end on _exit, an empty open-file sweep (file objects exist only in the
// Windows builds), and a fixed single-byte code page in which ANSI and OEM
// are both ISO 8859-1 and case folds in ASCII only. The real code pages are
// tested under Wine.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "platform/Memory.h"
#include "platform/NativeGuardedBlocks.h"
#include "platform/OpenFileTable.h"
#include "platform/ProcessExit.h"
#include "platform/Text.h"
#include "platform/NativeOs.h"

void (*gOnProcessEnd)(uint32_t exitCode);

size_t gAllocationLimit;

namespace {

bool Refused(size_t size) { return gAllocationLimit != 0 && size > gAllocationLimit; }

}  // namespace

void* AllocMemory(size_t size) {
  if (Refused(size))
    return nullptr;
  void* guarded = AllocGuardedBlock(size);
  return guarded != nullptr ? guarded : malloc(size == 0 ? 1 : size);
}

// A guarded block is a fresh mapping, which reads zero.
void* AllocZeroedMemory(size_t size) {
  if (Refused(size))
    return nullptr;
  void* guarded = AllocGuardedBlock(size);
  return guarded != nullptr ? guarded : calloc(size == 0 ? 1 : size, 1);
}

// A guarded block moves to a new block of the new size; the others stay on
// the C run-time's heap.
void* ResizeMemory(void* block, size_t size) {
  if (Refused(size))
    return nullptr;
  const size_t old = GuardedBlockSize(block);
  if (old == 0)
    return realloc(block, size == 0 ? 1 : size);
  void* moved = AllocMemory(size);
  if (moved == nullptr)
    return nullptr;
  memcpy(moved, block, old < size ? old : size);
  FreeGuardedBlock(block);
  return moved;
}

void FreeMemory(void* block) {
  if (!FreeGuardedBlock(block))
    free(block);
}

// Like ExitProcess: no unwinding, no destructors of the caller's frames.
void EndProcess(uint32_t exitCode) {
  if (gOnProcessEnd != nullptr)
    gOnProcessEnd(exitCode);
  fflush(nullptr);
  _exit(static_cast<int>(exitCode));
}

void CloseAllFiles() {}

// ---------------------------------------------------------------------------
// The code page: ISO 8859-1 for both ANSI and OEM
// ---------------------------------------------------------------------------

void FillLeadByteTable(uint8_t* table) {
  for (int i = 0; i < kLeadByteTableSize; i++)
    table[i] = 0;
}

void AnsiToOem(const char* source, char* destination) {
  if (destination != source)
    strcpy(destination, source);
}

void OemToAnsi(const char* source, char* destination) {
  if (destination != source)
    strcpy(destination, source);
}

const char* OemToAnsiScratch(const char* source) {
  static char scratch[kNameBufferSize];
  strncpy(scratch, source, sizeof scratch - 1);
  return scratch;
}

// Units above 0xFF have no form here and become '?', as the default
// character does; a surrogate pair is one character.
bool WideToAnsi(const WideChar* source, char* destination, int size) {
  if (size <= 0)
    return false;
  int length = 0;
  for (const WideChar* p = source;; p++) {
    if (length == size) {
      destination[0] = '\0';
      return false;
    }
    WideChar unit = *p;
    if (unit >= 0xD800 && unit <= 0xDBFF && p[1] >= 0xDC00 && p[1] <= 0xDFFF)
      p++;
    destination[length++] = unit <= 0xFF ? static_cast<char>(unit) : '?';
    if (unit == 0)
      return true;
  }
}

bool AnsiToWide(const char* source, WideChar* destination, int size) {
  if (size <= 0)
    return false;
  for (int i = 0;; i++) {
    if (i == size) {
      destination[0] = 0;
      return false;
    }
    destination[i] = static_cast<uint8_t>(source[i]);
    if (source[i] == '\0')
      return true;
  }
}

uint8_t UpperCaseAnsiChar(uint8_t c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; }
uint8_t UpperCaseOemChar(uint8_t c) { return UpperCaseAnsiChar(c); }

int CompareNoCaseN(const char* a, const char* b, size_t n) {
  for (size_t i = 0; i < n; i++) {
    const uint8_t x = UpperCaseAnsiChar(static_cast<uint8_t>(a[i]));
    const uint8_t y = UpperCaseAnsiChar(static_cast<uint8_t>(b[i]));
    if (x != y)
      return x < y ? -1 : 1;
    if (x == 0)
      break;
  }
  return 0;
}

int CompareNoCase(const char* a, const char* b) { return CompareNoCaseN(a, b, SIZE_MAX); }
