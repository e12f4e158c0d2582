// Hash-chain match finder over a sliding buffer of the bytes seen so far:
// the earlier entries' data (at least a window of it) and the current one.
// Positions are absolute, counted from the finder's construction, so that
// dropping old bytes moves nothing in the tables.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace lzwriter {

class MatchFinder {
public:
  MatchFinder();

  // Appends data to the buffer at position End().
  void Append(const uint8_t* data, size_t size);
  // Drops the bytes before pos (which must not lie beyond End()); no later
  // call may ask for them.
  void DropBefore(uint64_t pos);
  // Forgets every byte: matches start afresh at End().
  void Clear();

  // The first position still held, and the position after the last byte.
  uint64_t Begin() const { return base_; }
  uint64_t End() const { return base_ + buf_.size(); }
  // The bytes from pos (held) to End().
  const uint8_t* At(uint64_t pos) const { return buf_.data() + (pos - base_); }

  // Enters position pos into the chains: its pair when one byte follows it
  // in the buffer, its 3-byte hash when two do.
  void Insert(uint64_t pos);
  // Longest match for pos over at most chainLength candidates within
  // maxDistance, no longer than maxLength; 0 when none reaches minLength.
  uint32_t FindLongest(uint64_t pos, uint32_t maxLength, uint32_t maxDistance, int chainLength,
                       uint32_t niceLength, uint32_t* distance) const;
  // The nearest earlier position with the same two bytes, within maxDistance.
  uint32_t NearestPair(uint64_t pos, uint32_t maxDistance) const;
  // How many bytes at pos equal those at pos - distance, up to maxLength.
  uint32_t MatchLength(uint64_t pos, uint32_t distance, uint32_t maxLength) const;

private:
  static constexpr int kHashBits = 18;
  static uint32_t Hash3(const uint8_t* p) {
    uint32_t v = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
    return (v * 2654435761u) >> (32 - kHashBits);
  }
  // A table entry names a byte still held; older ones, and -1, name none.
  bool Held(int64_t pos) const { return pos >= int64_t(base_); }

  std::vector<uint8_t> buf_;
  uint64_t base_ = 0;           // the position of buf_[0]
  std::vector<int64_t> head_;   // latest position of each hash, or -1
  std::vector<int64_t> prev_;   // previous position with the same hash, by position mod window
  std::vector<int64_t> pairs_;  // latest position of each two-byte value, or -1
};

}  // namespace lzwriter
