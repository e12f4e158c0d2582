// The compact encoding of a wide (UTF-16) file name that follows the narrow
// name and a zero byte in the name field of a File block. A high byte shared
// by many characters, then groups of a flag byte and up to four opcodes: a
// character with high byte 0, one with the shared high byte, a full 16-bit
// character, or a run that widens the narrow name's bytes at the same
// positions (optionally shifted and given the shared high byte).
#pragma once

#include <stdint.h>

#include "platform/Text.h"

class NameDecoder {
public:
  NameDecoder() : flagByte(0), flagBits(0) {}

  // narrow: the name field as read (fieldSize bytes), the reference of the
  // runs; bytes at positions beyond it count as 0. encoded: the bytes after
  // the zero byte, encodedSize of them (0 or more; none are read beyond).
  // Writes at most capacity - 1 characters to out and always a terminator.
  void Decode(const uint8_t* narrow, int fieldSize, const uint8_t* encoded, int encodedSize,
              WideChar* out, int capacity);

private:
  uint8_t flagByte;  // the current flag byte, its next opcode in bits 7-6
  int flagBits;      // bits of flagByte not yet used: 8, 6, 4, 2, 0
};
