// One block header as read from the archive: the bytes made available so far
// (decrypted first when headers are encrypted) and a read position within
// them. Reads past the available bytes give zeros and do not move, so a short
// or hostile header decodes to zeros and then fails its CRC check; nothing is
// ever read outside the buffer.
#pragma once

#include <stdint.h>

#include "platform/GrowableArray.h"

class ArchiveSource;
class Decryptor;

class HeaderBuffer {
public:
  explicit HeaderBuffer(ArchiveSource* source)
      : source(source), size(0), position(0), cipher(nullptr) {}

  // Makes n more header bytes available (see the .cpp for the cipher rules).
  void FillFromArchive(int n);

  uint8_t ReadU8();
  uint16_t ReadU16();
  uint32_t ReadU32();
  // Copies the next n bytes; n zero bytes when fewer remain.
  void ReadBytes(void* out, int n);

  // The CRC-32 register (not inverted) over the bytes from offset 2 to the
  // read position (partial) or to the end of the available bytes.
  uint32_t ComputeCrc(bool partial) const;

  // Bytes read but not made available: the padding of an encrypted header.
  int PaddingBytes() const { return data.count - size; }

  ByteBuffer data;
  ArchiveSource* source;
  int size;
  int position;
  Decryptor* cipher;

private:
  bool Has(int n) const { return n <= size - position; }
};
