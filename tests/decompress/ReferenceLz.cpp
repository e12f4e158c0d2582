// The reference decoder. It repeats the format's rules in the most direct
// form on purpose and shares no code with the real decoder, so that a fault
// in one of them shows up as a difference.
#include "ReferenceLz.h"

#include <algorithm>
#include <cstring>

namespace {
// The window is 4 MiB and every window position is masked with kMask, so positions and copy
// sources wrap around its end.
constexpr uint32_t kWindow = 1u << 22;
constexpr uint32_t kMask = kWindow - 1;
constexpr int kInput = 32768;
constexpr uint32_t kMargin = 288;  // longest copy (287) plus one
const uint32_t kLenBase[28] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  10,  12,  14,  16,  20,
                               24, 28, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224};
const uint32_t kLenBits[28] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2,
                               2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5};
const uint32_t kShortBase[8] = {0, 4, 8, 16, 32, 64, 128, 192};
const uint32_t kShortBits[8] = {2, 2, 3, 4, 5, 6, 6, 6};
}  // namespace

// in_ has 64 spare bytes past kInput so that Peek16 may read past fillEnd_ without leaving the
// buffer. Distance slots get 0, 0, 0, 0 extra bits, then two slots each of 1 to 15 bits, fourteen
// of 16 bits and the rest of 18, 60 in all. Each slot's base is the sum of the ranges before it:
// slot 4 has base 4 and 1 bit, so with the +1 in Decode it gives distances 5 or 6.
ReferenceLz::ReferenceLz() : in_(kInput + 64, 0), window_(kWindow, 0) {
  int slot = 0;
  for (int i = 0; i < 4; i++)
    distBits_[slot++] = 0;
  for (uint32_t b = 1; b <= 15; b++) {
    distBits_[slot++] = b;
    distBits_[slot++] = b;
  }
  for (int i = 0; i < 14; i++)
    distBits_[slot++] = 16;
  while (slot < 60)
    distBits_[slot++] = 18;
  uint32_t base = 0;
  for (int i = 0; i < 60; i++) {
    distBase_[i] = base;
    base += 1u << distBits_[i];
  }
}

// Builds a canonical code: limits[l] is the left-aligned 16-bit end of the codes of length l, and
// bases[l] is how many symbols have shorter codes. With lengths {1,2,2}, limits[1] = 32768,
// limits[2] is capped at 65535, and symbols becomes {0,1,2}.
void ReferenceLz::Table::Build(const uint8_t* lengths, int n) {
  int counts[16] = {};
  for (int i = 0; i < n; i++)
    counts[lengths[i] & 15]++;
  // Unused symbols (length 0) take no code space.
  counts[0] = 0;
  uint64_t code = 0;
  int next[16];
  limits[0] = bases[0] = 0;
  for (int l = 1; l < 16; l++) {
    code = 2 * (code + counts[l]);
    uint64_t v = code << (15 - l);
    limits[l] = v > 65535 ? 65535 : uint32_t(v);
    bases[l] = bases[l - 1] + counts[l - 1];
    next[l] = int(bases[l]);
  }
  std::fill(symbols.begin(), symbols.end(), 0);
  for (int i = 0; i < n; i++)
    if (lengths[i] & 15)
      symbols[next[lengths[i] & 15]++] = uint32_t(i);
  count = n;
}

// Three bytes cover 16 bits at any bitPos_ from 0 to 7.
uint32_t ReferenceLz::Peek16() const {
  uint32_t v =
      (uint32_t(in_[bytePos_]) << 16) | (uint32_t(in_[bytePos_ + 1]) << 8) | in_[bytePos_ + 2];
  return (v >> (8 - bitPos_)) & 0xFFFF;
}

void ReferenceLz::Skip(int n) {
  bitPos_ += n;
  bytePos_ += bitPos_ / 8;
  bitPos_ %= 8;
}

uint32_t ReferenceLz::Bits(int n) {
  if (n == 0)
    return 0;
  uint32_t v = Peek16() >> (16 - n);
  Skip(n);
  return v;
}

// Returns false once reading has run past the filled data, or when the flow reports -1. Compaction
// happens only after 16384 consumed bytes, so that refills near the end stay cheap.
bool ReferenceLz::Refill() {
  int kept = fillEnd_ - bytePos_;
  if (kept < 0)
    return false;
  // Every byte past fillEnd_ reads zero between refills; only what a refill
  // moves or lets the flow touch is cleared again, since near the input's
  // end a refill comes at every symbol.
  if (bytePos_ > 16384) {
    std::memmove(in_.data(), in_.data() + bytePos_, size_t(kept));
    std::fill(in_.begin() + kept, in_.begin() + fillEnd_, 0);
    dropped_ += uint64_t(bytePos_);
    bytePos_ = 0;
    fillEnd_ = kept;
  }
  int n = (kInput - fillEnd_) / 16 * 16;
  int got = flow_->ReadPacked(in_.data() + fillEnd_, n);
  // The flow may change its count rounded up to whole cipher blocks, and on
  // a failure anything it was offered.
  int touched = got < 0 ? n : std::min(n, (got + 15) / 16 * 16);
  int valid = got > 0 ? got : 0;
  std::fill(in_.begin() + fillEnd_ + valid, in_.begin() + fillEnd_ + touched, 0);
  fillEnd_ += valid;
  return got != -1;
}

uint32_t ReferenceLz::Symbol(const Table& t) {
  // Clearing bit 0 keeps f below a capped limit of 65535, so the search always ends within 15
  // lengths.
  uint32_t f = Peek16() & 0xFFFE;
  int l = 1;
  while (l < 15 && f >= t.limits[l])
    l++;
  Skip(l);
  uint32_t pos = t.bases[l] + ((f - t.limits[l - 1]) >> (16 - l));
  // A damaged code can point past the table; it then decodes as symbols[0].
  if (pos >= uint32_t(t.count))
    pos = 0;
  return t.symbols[pos];
}

bool ReferenceLz::ReadTables() {
  // 25 bytes cover the bit-length table and its header.
  if (bytePos_ > fillEnd_ - 25 && !Refill())
    return false;
  Skip((8 - bitPos_) % 8);
  uint32_t head = Peek16();
  if (head & 0x8000) {
    reachedPpm_ = true;
    return false;
  }
  prevLow_ = lowRepeat_ = 0;
  // With bit 14 clear, the new lengths are not deltas from the previous table's.
  if (!(head & 0x4000))
    std::memset(prevLengths_, 0, sizeof(prevLengths_));
  Skip(2);
  uint8_t bl[20];
  for (int i = 0; i < 20;) {
    uint32_t l = Bits(4);
    // A 15 followed by 0 means the length 15; any other z means z + 2 zero lengths, for example z
    // = 3 gives five.
    if (l == 15) {
      uint32_t z = Bits(4);
      if (z == 0) {
        bl[i++] = 15;
      } else {
        for (uint32_t k = 0; k < z + 2 && i < 20; k++)
          bl[i++] = 0;
      }
    } else {
      bl[i++] = uint8_t(l);
    }
  }
  bitLen_.Build(bl, 20);
  uint8_t len[404];
  for (int i = 0; i < 404;) {
    if (bytePos_ > fillEnd_ - 5 && !Refill())
      return false;
    uint32_t s = Symbol(bitLen_);
    if (s < 16) {
      // Lengths are coded as a change to the previous table's length, mod 16.
      len[i] = uint8_t((s + prevLengths_[i]) & 15);
      i++;
    } else if (s < 18) {
      uint32_t n = s == 16 ? 3 + Bits(3) : 11 + Bits(7);
      if (i == 0)
        return false;
      for (; n > 0 && i < 404; n--, i++)
        len[i] = len[i - 1];
    } else {
      uint32_t n = s == 18 ? 3 + Bits(3) : 11 + Bits(7);
      for (; n > 0 && i < 404; n--)
        len[i++] = 0;
    }
  }
  tablesRead_ = true;
  // Bits read past fillEnd_ were zero padding, so no tables are built from them.
  if (bytePos_ > fillEnd_)
    return false;
  // The 404 lengths are split 299 + 60 + 17 + 28 over the four tables.
  main_.Build(len, 299);
  dist_.Build(len + 299, 60);
  low_.Build(len + 359, 17);
  rep_.Build(len + 376, 28);
  std::memcpy(prevLengths_, len, 404);
  return true;
}

void ReferenceLz::Put(uint8_t b) {
  window_[windowPos_] = b;
  // dirtyEnd_ lets ClearWindow zero only the part of the window that was ever written.
  if (windowPos_ >= dirtyEnd_)
    dirtyEnd_ = windowPos_ + 1;
  windowPos_ = (windowPos_ + 1) & kMask;
}

void ReferenceLz::Copy(uint32_t length, uint32_t distance) {
  // Copying byte by byte makes overlapping copies repeat recent output: distance 1, length 4
  // writes the last byte four times.
  for (uint32_t i = 0; i < length; i++)
    Put(window_[(windowPos_ - distance) & kMask]);
}

void ReferenceLz::Write(const uint8_t* p, uint32_t n) {
  // written_ counts every byte, but only the part below limit_ is passed on: with limit 10,
  // written 8 and n = 5, two bytes go out and written_ becomes 13.
  if (written_ < limit_) {
    uint64_t m = std::min<uint64_t>(n, limit_ - written_);
    flow_->WriteUnpacked(p, int32_t(m));
  }
  written_ += n;
}

void ReferenceLz::Flush() {
  if (flushedPos_ <= windowPos_) {
    Write(window_.data() + flushedPos_, windowPos_ - flushedPos_);
  } else {
    Write(window_.data() + flushedPos_, kWindow - flushedPos_);
    Write(window_.data(), windowPos_);
  }
  flushedPos_ = windowPos_;
}

void ReferenceLz::ClearWindow() {
  std::fill(window_.begin(), window_.begin() + dirtyEnd_, 0);
  dirtyEnd_ = 0;
  reachedPpm_ = false;
}

void ReferenceLz::Decode(DataFlowPort* flow, uint64_t limit, bool solid) {
  flow_ = flow;
  limit_ = limit;
  // A solid entry keeps the window, the tables and the old distances; the input state is reset
  // either way.
  if (!solid) {
    tablesRead_ = false;
    std::memset(old_, 0, sizeof(old_));
    lastDist_ = lastLen_ = 0;
    std::memset(prevLengths_, 0, sizeof(prevLengths_));
    main_ = dist_ = low_ = rep_ = bitLen_ = Table();
    windowPos_ = flushedPos_ = 0;
  }
  bytePos_ = bitPos_ = 0;
  dropped_ = 0;
  written_ = 0;
  fillEnd_ = 0;
  stoppedAtFilterRecord_ = false;
  std::fill(in_.begin(), in_.end(), 0);
  if (!Refill())
    return;
  if ((!solid || !tablesRead_) && !ReadTables())
    return;
  for (;;) {
    if (bytePos_ > fillEnd_ - 30 && !Refill())
      break;
    // The masked difference is the free room before unflushed bytes would be overwritten. Flushing
    // below kMargin keeps one full copy from overwriting them.
    if (windowPos_ != flushedPos_ && ((flushedPos_ - windowPos_) & kMask) < kMargin) {
      Flush();
      if (written_ > limit_)
        return;
    }
    uint32_t s = Symbol(main_);
    if (s < 256) {
      Put(uint8_t(s));
    } else if (s == 256) {
      // After 256, bit 15 set means new tables follow. Otherwise the entry ends, and bit 14 clear
      // lets the next solid entry keep these tables.
      if (Peek16() & 0x8000) {
        Skip(1);
        tablesRead_ = false;
        if (!ReadTables())
          break;
      } else {
        tablesRead_ = !(Peek16() & 0x4000);
        Skip(2);
        break;
      }
    } else if (s == 257) {
      stoppedAtFilterRecord_ = true;  // filters are not modelled here
      break;
    } else if (s == 258) {
      if (lastLen_ != 0)
        Copy(lastLen_, lastDist_);
    } else if (s < 263) {
      // Symbols 259 to 262 reuse old_[k] and move it to the front. The length comes from rep_ plus
      // 2.
      int k = int(s - 259);
      uint32_t d = old_[k];
      for (int i = k; i > 0; i--)
        old_[i] = old_[i - 1];
      old_[0] = d;
      uint32_t m = Symbol(rep_);
      uint32_t len = kLenBase[m] + 2 + Bits(int(kLenBits[m]));
      lastDist_ = d;
      lastLen_ = len;
      Copy(len, d);
    } else if (s < 271) {
      int k = int(s - 263);
      // For s = 265, k = 2 and d = 8 + 1 + Bits(3), which is 9 to 16.
      uint32_t d = kShortBase[k] + 1 + Bits(int(kShortBits[k]));
      old_[3] = old_[2], old_[2] = old_[1], old_[1] = old_[0], old_[0] = d;
      lastDist_ = d;
      lastLen_ = 2;
      Copy(2, d);
    } else {
      int k = int(s - 271);
      uint32_t len = kLenBase[k] + 3 + Bits(int(kLenBits[k]));
      uint32_t slot = Symbol(dist_);
      uint32_t d = distBase_[slot] + 1;
      uint32_t b = distBits_[slot];
      if (b > 0 && slot <= 9) {
        d += Bits(int(b));
      } else if (b > 0) {
        if (b > 4)
          d += Bits(int(b - 4)) << 4;
        if (lowRepeat_ > 0) {
          lowRepeat_--;
          d += uint32_t(prevLow_);
        } else {
          uint32_t l = Symbol(low_);
          if (l == 16) {
            lowRepeat_ = 15;
            d += uint32_t(prevLow_);
          } else {
            d += l;
            prevLow_ = int(l);
          }
        }
      }
      // Far distances add one to the length at 8192 and one more at 262144.
      if (d >= 8192)
        len++;
      if (d >= 262144)
        len++;
      old_[3] = old_[2], old_[2] = old_[1], old_[1] = old_[0], old_[0] = d;
      lastDist_ = d;
      lastLen_ = len;
      Copy(len, d);
    }
  }
  // Passes on what the last symbols left in the window.
  Flush();
}
