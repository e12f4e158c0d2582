// The only operations a decoder performs on the data flow of an entry:
// read packed bytes from the archive and hand over unpacked bytes.
// The extraction layer's data flow derives from this port, so the decoders
// never depend on extraction code and build with no operating system.
#pragma once

#include <stdint.h>

class DataFlowPort {
public:
  // Reads up to size packed bytes into buffer. Returns the count read,
  // 0 at the end of the entry's packed data, or -1 on a read error.
  virtual int32_t ReadPacked(uint8_t* buffer, int32_t size) = 0;
  // Takes size unpacked bytes of the entry's output.
  virtual void WriteUnpacked(const uint8_t* data, int32_t size) = 0;

protected:
  ~DataFlowPort() = default;
};
