// The bit input of the LZ decode loop's bursts: the next bits of the packed
// buffer, most significant first, left-aligned in one machine word.
//
// The word is the machine's own (32 bits on i686, 64 on x86-64), so that
// shifts stay single-register. A refill has no branch: it ORs the next word
// of the buffer in below the valid bits and advances by whole bytes, which
// leaves at least kRefilled bits valid (56 or 24). The bits it ORs in past
// the valid ones are the stream's own next bits, so ORing them again at the
// next refill changes nothing. A load ends at most 15 bytes past the
// consumed position: within the buffer's zero spare bytes.
#pragma once

#include <stdint.h>

#include "decompress/DecodeTable.h"

class BitWindow {
public:
  using Word = uintptr_t;
  static constexpr uint32_t kWordBits = sizeof(Word) * 8;
  static constexpr uint32_t kRefilled = kWordBits - 8;

  // Starts at bit `bitPos` of byte `bytePos` of `buffer`.
  BitWindow(const uint8_t* buffer, int32_t bytePos, int32_t bitPos)
      : base_(buffer), next_(buffer + bytePos) {
    Refill();
    Consume(uint32_t(bitPos));
  }

  void Refill() {
    bits_ |= LoadBigEndian(next_) >> count_;
    next_ += (kWordBits - 1 - count_) >> 3;
    count_ |= kWordBits - 8;
  }

  // Refills when kUsed bits taken since the last refill and the kMore
  // about to be taken could exceed what a refill guarantees; decided at
  // compile time for the machine's word.
  template <uint32_t kUsed, uint32_t kMore>
  void Prepare() {
    if constexpr (kUsed + kMore > kRefilled)
      Refill();
  }
  // The bits taken since the last refill after Prepare<kUsed, kMore> and
  // the kMore bits.
  static constexpr uint32_t After(uint32_t used, uint32_t more) {
    return used + more > kRefilled ? more : used + more;
  }

  void Consume(uint32_t n) {
    bits_ <<= n;
    count_ -= n;
  }
  // An n-bit field, 0 to 16 bits.
  uint32_t Take(uint32_t n) {
    uint32_t v = uint32_t((bits_ >> 1) >> (kWordBits - 1 - n));
    Consume(n);
    return v;
  }
  // The next 16 bits, not consumed.
  uint32_t Peek16() const { return uint32_t(bits_ >> (kWordBits - 16)); }
  // The valid bits, left-aligned, for ExtraValue once an entry is taken.
  Word Bits() const { return bits_; }
  // The value of the extra bits of an entry that began at the top of
  // `before`: the last of the bits it takes.
  static uint32_t ExtraValue(Word before, uint32_t entry) {
    const uint32_t taken = uint32_t(before >> (kWordBits - DecodeTable::EntryBits(entry)));
    return taken & ((1u << DecodeTable::ExtraBits(entry)) - 1);
  }
  // The value of the next code (the symbol of a plain table).
  template <typename Table>
  uint32_t Decode(const Table& table) {
    uint32_t entry = table.Lookup(Peek16());
    Consume(DecodeTable::EntryBits(entry));
    return DecodeTable::Value(entry);
  }
  // A table's entry for the next code with up to kMaxExtra extra bits, kUsed
  // bits having been taken since the last refill; *extra is their value.
  // Where a refill cannot hold the code and its extra bits together, the
  // extra bits are taken after a second refill.
  template <uint32_t kUsed, uint32_t kMaxExtra, typename Table>
  uint32_t DecodeFields(const Table& table, uint32_t* extra) {
    if constexpr (kMaxCodeLength + kMaxExtra <= kRefilled) {
      Prepare<kUsed, kMaxCodeLength + kMaxExtra>();
      const uint32_t entry = table.Lookup(Peek16());
      *extra = ExtraValue(bits_, entry);
      Consume(DecodeTable::EntryBits(entry));
      return entry;
    } else {
      Prepare<kUsed, kMaxCodeLength>();
      const uint32_t entry = table.Lookup(Peek16());
      Consume(DecodeTable::CodeLength(entry));
      Refill();
      *extra = Take(DecodeTable::ExtraBits(entry));
      return entry;
    }
  }
  // The bits taken since the last refill after DecodeFields<kUsed, kMaxExtra>.
  static constexpr uint32_t AfterFields(uint32_t used, uint32_t maxExtra) {
    return kMaxCodeLength + maxExtra <= kRefilled ? After(used, kMaxCodeLength + maxExtra)
                                                  : maxExtra;
  }

  // The byte the next refill loads from; the consumed position lies less
  // than a word before it.
  const uint8_t* Next() const { return next_; }
  // The bits consumed since the buffer's start.
  uint32_t Position() const { return uint32_t(next_ - base_) * 8 - count_; }

private:
  static Word LoadBigEndian(const uint8_t* p) {
    Word v;
    __builtin_memcpy(&v, p, sizeof(v));
    if constexpr (sizeof(Word) == 8)
      return Word(__builtin_bswap64(uint64_t(v)));
    else
      return Word(__builtin_bswap32(uint32_t(v)));
  }

  const uint8_t* base_;
  const uint8_t* next_;
  Word bits_ = 0;
  uint32_t count_ = 0;
};
