// Bit output, most significant bit first, as the decoder's bit reader reads.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/writer/ByteStreams.h"

namespace lzwriter {

class BitWriter {
public:
  void Write(uint32_t value, int bits) {
    for (int i = bits - 1; i >= 0; i--) {
      acc_ = (acc_ << 1) | ((value >> i) & 1);
      if (++count_ == 8) {
        out_.push_back(uint8_t(acc_));
        acc_ = 0;
        count_ = 0;
      }
    }
  }
  // Pads with zero bits to the next byte boundary.
  void Align() {
    if (count_ != 0)
      Write(0, 8 - count_);
  }
  // Bits written and not yet drained.
  uint64_t BitCount() const { return uint64_t(out_.size()) * 8 + count_; }
  // Passes the whole bytes written so far on; the bits of a byte still
  // being filled stay.
  void DrainTo(yulwriter::ByteSink& sink) {
    if (out_.empty())
      return;
    sink.Put(out_.data(), out_.size());
    out_.clear();
  }
  std::vector<uint8_t> Finish() {
    Align();
    return std::move(out_);
  }

private:
  std::vector<uint8_t> out_;
  uint32_t acc_ = 0;
  int count_ = 0;
};

}  // namespace lzwriter
