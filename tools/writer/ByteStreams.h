// The two ends of the writer's data path, so that an entry of any size goes
// through it in pieces: a ByteSource gives an entry's bytes, a ByteSink
// takes what a stage (packer, cipher, volume split) makes of them.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <vector>

namespace yulwriter {

// An entry's bytes, of a size known before they are read.
class ByteSource {
public:
  virtual ~ByteSource() = default;
  virtual uint64_t Size() const = 0;
  // Up to size next bytes into out: their count, 0 when none is left. A
  // source that fails returns 0 early; the writer then ends the entry there
  // and says so (EntryInfo::complete).
  virtual size_t Read(uint8_t* out, size_t size) = 0;
};

class ByteSink {
public:
  virtual ~ByteSink() = default;
  virtual void Put(const uint8_t* data, size_t size) = 0;
};

// Keeps everything put into it.
class VectorSink final : public ByteSink {
public:
  void Put(const uint8_t* data, size_t size) override {
    bytes.insert(bytes.end(), data, data + size);
  }
  std::vector<uint8_t> bytes;
};

}  // namespace yulwriter
