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

// prev_ needs no clearing: a chain starts at a head entered since, and every
// position on it had its prev_ slot written when it was entered. A head or
// pair slot was set only from the bytes still in buf_ (Trim cut the others'
// slots to -1), so after a short entry only those slots are reset instead
// of the whole 2.5 MiB of tables.
void MatchFinder::Clear() {
  if (buf_.size() < head_.size() / 8) {
    for (size_t pos = 0; pos + 1 < buf_.size(); pos++) {
      pairs_[size_t(buf_[pos]) | size_t(buf_[pos + 1]) << 8] = -1;
      if (pos + 2 < buf_.size())
        head_[Hash3(buf_.data() + pos)] = -1;
    }
  } else {
    std::fill(head_.begin(), head_.end(), -1);
    std::fill(pairs_.begin(), pairs_.end(), -1);
  }
  buf_.clear();
}

void MatchFinder::Append(const uint8_t* data, size_t size) {
  buf_.insert(buf_.end(), data, data + size);
}

void MatchFinder::Trim() {
  if (buf_.size() < 2 * size_t(kWindowSize))
    return;
  // Dropping a multiple of the window keeps every position's slot in prev_.
  size_t drop = (buf_.size() - kWindowSize) / kWindowSize * kWindowSize;
  buf_.erase(buf_.begin(), buf_.begin() + int64_t(drop));
  auto rebase = [drop](std::vector<int64_t>& v) {
    for (int64_t& p : v)
      p = p >= int64_t(drop) ? p - int64_t(drop) : -1;
  };
  rebase(head_);
  rebase(prev_);
  rebase(pairs_);
}

void MatchFinder::Insert(size_t pos) {
  const uint8_t* p = buf_.data() + pos;
  if (pos + 1 < buf_.size())
    pairs_[size_t(p[0]) | size_t(p[1]) << 8] = int64_t(pos);
  if (pos + 2 >= buf_.size())
    return;
  uint32_t h = Hash3(p);
  prev_[pos & kWindowMask] = head_[h];
  head_[h] = int64_t(pos);
}

uint32_t MatchFinder::MatchLength(size_t pos, uint32_t distance, uint32_t maxLength) const {
  if (distance == 0 || distance > pos)
    return 0;
  const uint8_t* a = buf_.data() + pos;
  const uint8_t* b = a - distance;
  return CommonPrefix(a, b, uint32_t(std::min<size_t>(maxLength, buf_.size() - pos)));
}

uint32_t MatchFinder::FindLongest(size_t pos, uint32_t maxLength, uint32_t maxDistance,
                                  int chainLength, uint32_t niceLength, uint32_t* distance) const {
  if (pos + 2 >= buf_.size())
    return 0;
  const uint8_t* cur = buf_.data() + pos;
  uint32_t limit = uint32_t(std::min<size_t>(maxLength, buf_.size() - pos));
  uint32_t best = 0;
  int64_t cand = head_[Hash3(cur)];
  int64_t last = int64_t(pos);
  // Once a match is good, fewer further candidates are worth trying.
  constexpr uint32_t kGoodLength = 32;
  bool shortened = false;
  for (int tries = 0; cand >= 0 && cand < last && tries < chainLength; tries++) {
    if (!shortened && best >= kGoodLength) {
      chainLength = tries + (chainLength - tries) / 4;
      shortened = true;
    }
    uint64_t d = pos - size_t(cand);
    if (d > maxDistance)
      break;
    const uint8_t* c = buf_.data() + cand;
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

uint32_t MatchFinder::NearestPair(size_t pos, uint32_t maxDistance) const {
  if (pos + 1 >= buf_.size())
    return 0;
  const uint8_t* p = buf_.data() + pos;
  int64_t cand = pairs_[size_t(p[0]) | size_t(p[1]) << 8];
  if (cand < 0 || size_t(cand) >= pos || pos - size_t(cand) > maxDistance)
    return 0;
  return uint32_t(pos - size_t(cand));
}

}  // namespace lzwriter
