// The hash chains: one chain per 3-byte hash, linked through a window-sized
// array indexed by position modulo the window, so a chain entry older than a
// window is recognised by its position no longer decreasing.
#include "tools/writer/lz/MatchFinder.h"

#include <algorithm>
#include <cstring>

#include "decompress/LzFormat.h"

namespace lzwriter {

namespace {

// How many leading bytes of a and b agree, up to limit; eight at a time.
uint32_t CommonPrefix(const uint8_t* a, const uint8_t* b, uint32_t limit) {
  uint32_t n = 0;
  while (n + 8 <= limit) {
    uint64_t x, y;
    std::memcpy(&x, a + n, 8);
    std::memcpy(&y, b + n, 8);
    if (x != y)
      return n + uint32_t(__builtin_ctzll(x ^ y) >> 3);
    n += 8;
  }
  while (n < limit && a[n] == b[n])
    n++;
  return n;
}

}  // namespace

MatchFinder::MatchFinder()
    : head_(size_t(1) << kHashBits, -1), prev_(kWindowSize, -1), pairs_(65536, -1) {}

// Nothing needs resetting: every head and pair slot set so far names a
// position before the new start, which Held() refuses, and a chain reaches
// prev_ slots only through positions entered since.
void MatchFinder::Clear() {
  base_ += buf_.size();
  buf_.clear();
}

void MatchFinder::Append(const uint8_t* data, size_t size) {
  buf_.insert(buf_.end(), data, data + size);
}

void MatchFinder::DropBefore(uint64_t pos) {
  if (pos <= base_)
    return;
  buf_.erase(buf_.begin(), buf_.begin() + std::ptrdiff_t(pos - base_));
  base_ = pos;
}

void MatchFinder::Insert(uint64_t pos) {
  const uint8_t* p = At(pos);
  if (pos + 1 < End())
    pairs_[size_t(p[0]) | size_t(p[1]) << 8] = int64_t(pos);
  if (pos + 2 >= End())
    return;
  uint32_t h = Hash3(p);
  prev_[pos & kWindowMask] = head_[h];
  head_[h] = int64_t(pos);
}

uint32_t MatchFinder::MatchLength(uint64_t pos, uint32_t distance, uint32_t maxLength) const {
  if (distance == 0 || distance > pos - base_)
    return 0;
  const uint8_t* a = At(pos);
  const uint8_t* b = a - distance;
  return CommonPrefix(a, b, uint32_t(std::min<uint64_t>(maxLength, End() - pos)));
}

uint32_t MatchFinder::FindLongest(uint64_t pos, uint32_t maxLength, uint32_t maxDistance,
                                  int chainLength, uint32_t niceLength, uint32_t* distance) const {
  if (pos + 2 >= End())
    return 0;
  const uint8_t* cur = At(pos);
  uint32_t limit = uint32_t(std::min<uint64_t>(maxLength, End() - pos));
  uint32_t best = 0;
  int64_t cand = head_[Hash3(cur)];
  int64_t last = int64_t(pos);
  // Once a match is good, fewer further candidates are worth trying.
  constexpr uint32_t kGoodLength = 32;
  bool shortened = false;
  for (int tries = 0; Held(cand) && cand < last && tries < chainLength; tries++) {
    if (!shortened && best >= kGoodLength) {
      chainLength = tries + (chainLength - tries) / 4;
      shortened = true;
    }
    uint64_t d = pos - uint64_t(cand);
    if (d > maxDistance)
      break;
    const uint8_t* c = At(uint64_t(cand));
    if (c[best] == cur[best] && c[0] == cur[0]) {
      uint32_t n = CommonPrefix(c, cur, limit);
      if (n > best) {
        best = n;
        *distance = uint32_t(d);
        if (n >= niceLength || n >= limit)
          break;
      }
    }
    last = cand;
    cand = prev_[size_t(cand) & kWindowMask];
  }
  return best >= 3 ? best : 0;
}

uint32_t MatchFinder::NearestPair(uint64_t pos, uint32_t maxDistance) const {
  if (pos + 1 >= End())
    return 0;
  const uint8_t* p = At(pos);
  int64_t cand = pairs_[size_t(p[0]) | size_t(p[1]) << 8];
  if (!Held(cand) || uint64_t(cand) >= pos || pos - uint64_t(cand) > maxDistance)
    return 0;
  return uint32_t(pos - uint64_t(cand));
}

}  // namespace lzwriter
