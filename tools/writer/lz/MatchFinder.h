// Hash-chain match finder over a buffer that holds the earlier entries'
// data (at most two windows of it) followed by the current entry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace lzwriter {

class MatchFinder {
public:
  MatchFinder();

  // Appends data to the buffer; positions of older data stay valid until
  // Trim drops them.
  void Append(const uint8_t* data, size_t size);
  // Drops whole windows of old data so at most two windows remain before
  // the current entry, keeping at least one window of history.
  void Trim();
  void Clear();

  const uint8_t* data() const { return buf_.data(); }
  size_t size() const { return buf_.size(); }

  // Enters position pos (which needs two bytes after it) into the chains.
  void Insert(size_t pos);
  // Longest match for pos over at most chainLength candidates within
  // maxDistance, no longer than maxLength; 0 when none reaches minLength.
  uint32_t FindLongest(size_t pos, uint32_t maxLength, uint32_t maxDistance, int chainLength,
                       uint32_t niceLength, uint32_t* distance) const;
  // The nearest earlier position with the same two bytes, within maxDistance.
  uint32_t NearestPair(size_t pos, uint32_t maxDistance) const;
  // How many bytes at pos equal those at pos - distance, up to maxLength.
  uint32_t MatchLength(size_t pos, uint32_t distance, uint32_t maxLength) const;

private:
  static constexpr int kHashBits = 18;
  static uint32_t Hash3(const uint8_t* p) {
    uint32_t v = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
    return (v * 2654435761u) >> (32 - kHashBits);
  }
  std::vector<uint8_t> buf_;
  std::vector<int64_t> head_;   // latest position of each hash, or -1
  std::vector<int64_t> prev_;   // previous position with the same hash, by position mod window
  std::vector<int64_t> pairs_;  // latest position of each two-byte value, or -1
};

}  // namespace lzwriter
