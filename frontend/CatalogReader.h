// Finding, reading and decoding the translation block of a module file. The
// reading goes through CatalogSource, which the message catalog puts on its
// DiskFile; native tests and the fuzz target put it on bytes in memory.
#pragma once

#include <stdint.h>

class CatalogSource {
public:
  virtual int64_t SourceTell() = 0;
  // Up to count bytes at the current position; the count read, 0 at the end.
  virtual int32_t SourceRead(void* buffer, int32_t count) = 0;
  virtual void SourceSeek(int64_t position) = 0;

protected:
  ~CatalogSource() = default;
};

// The file position of the block's marker, scanning from the current (start)
// position; -1 when there is none within the scan, or when the archive's
// marker comes first.
int64_t FindCatalogBlock(CatalogSource& source);

// Finds the block, reads it and decodes it: a heap buffer (FreeMemory) with
// *size bytes of text and a terminator, or null when there is no block or
// no memory for it.
char* ReadCatalogBlock(CatalogSource& source, int32_t* size);

// Decodes count bytes in place (data holds at least count + 1 bytes) and
// terminates them; returns the text's length. A NUL byte ends the block; the
// escapes \n \r \t \" and \\ become their bytes; raw CR and LF bytes become
// line breaks. Data that ends without a NUL was cut at the block's limit or
// the file's end, so its unfinished last line is dropped.
int32_t DecodeCatalogText(char* data, int32_t count);
