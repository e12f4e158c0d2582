// Canonical Huffman decoder for one alphabet of the LZ format.
//
// The table keeps the format's canonical description (left-aligned 16-bit
// limits per code length, the first symbol index of each length, the symbols
// ordered by length and value) and, beside it, a first-level lookup over the
// top kFastBits bits. The width of the lookup is the table's own: alphabets
// whose codes are mostly short take a smaller one, which stays in the
// first-level cache beside the others. A lookup entry holds a symbol's fields and its code
// length when every 16-bit value with that prefix resolves to the same symbol
// and length; otherwise it is zero and the value is resolved through the
// limits. Both ways give exactly what the limits alone give, also for damaged
// (over-full or incomplete) code lengths.
//
// A symbol's fields are its value and the count of extra bits that follow its
// code. A plain table's value is the symbol itself with no extra bits; the
// decode loop's tables take theirs from a per-symbol list, so that a match's
// length or distance base and its extra bits come with the lookup instead of
// from a second, dependent load. An entry's bit count covers its code and
// the extra bits after it: the decode loop takes both with one shift, and
// reads the extra bits' value from the bits before it, off the chain of
// shifts that the next lookup waits for.
#pragma once

#include <stdint.h>
#include <string.h>

#include "decompress/LzFormat.h"

// The canonical description of one code, with the lookup-independent parts
// of its decoding.
struct CanonicalCode {
  static constexpr int32_t kMaxCount = kMainSymbols;

  // An entry: the bits it takes (its code and extra bits) in the low bits,
  // the extra bit count above them, the value above that.
  static constexpr uint32_t kBitsMask = 0x1F;
  static constexpr uint32_t kExtraShift = 5;
  static constexpr uint32_t kExtraMask = 0x1F;
  static constexpr uint32_t kValueShift = 10;

  // A symbol's fields as they stand in an entry, its extra bits counted in
  // the bits it takes; the entry adds the code length.
  static constexpr uint32_t Fields(uint32_t value, uint32_t extraBits) {
    return (value << kValueShift) | (extraBits << kExtraShift) | extraBits;
  }
  static uint32_t EntryBits(uint32_t entry) { return entry & kBitsMask; }
  static uint32_t ExtraBits(uint32_t entry) { return (entry >> kExtraShift) & kExtraMask; }
  static uint32_t CodeLength(uint32_t entry) { return EntryBits(entry) - ExtraBits(entry); }
  static uint32_t Value(uint32_t entry) { return entry >> kValueShift; }

  // The format's decoding of a 16-bit value f with its lowest bit cleared.
  uint32_t Resolve(uint32_t f, uint32_t* length) const;
  // The entry the limits give for the next 16 input bits (left-aligned).
  uint32_t ResolvedEntry(uint32_t next16) const {
    uint32_t length;
    const uint32_t symbol = Resolve(next16 & 0xFFFE, &length);
    return SymbolFields(symbol) + length;
  }

  int32_t count;
  uint32_t limits[16];
  uint32_t bases[16];
  uint32_t symbols[kMaxCount];
  const uint32_t* symbolFields;  // null for a plain table

protected:
  // The description from count code lengths (taken modulo 16).
  void BuildCode(const uint8_t* lengths, int32_t count, const uint32_t* fields);
  void ClearCode(const uint32_t* fields);
  // Fills a first-level lookup over the top fastBits bits.
  void FillLookup(uint32_t* fast, uint32_t fastBits) const;
  uint32_t SymbolFields(uint32_t symbol) const {
    return symbolFields != nullptr ? symbolFields[symbol] : Fields(symbol, 0);
  }

private:
  uint32_t RawPosition(uint32_t f, uint32_t length) const {
    return bases[length] + ((f - limits[length - 1]) >> (16 - length));
  }
};

template <int32_t kBits>
struct DecodeTableOf : CanonicalCode {
  static constexpr int32_t kFastBits = kBits;

  // Builds the table from count code lengths (taken modulo 16); fields,
  // when given, lists each symbol's fields (made by Fields).
  void Build(const uint8_t* lengths, int32_t symbolCount, const uint32_t* fields = nullptr) {
    BuildCode(lengths, symbolCount, fields);
    FillLookup(fast, kFastBits);
  }
  // The cleared table: every value decodes as symbol 0 with 15 bits, with
  // symbol 0's fields.
  void Clear(const uint32_t* fields = nullptr) {
    ClearCode(fields);
    memset(fast, 0, sizeof(fast));
  }

  // The entry for the next 16 input bits (left-aligned).
  uint32_t Lookup(uint32_t next16) const {
    const uint32_t entry = fast[next16 >> (16 - kFastBits)];
    return entry != 0 ? entry : ResolvedEntry(next16);
  }

  // The symbol of a plain table for the next 16 input bits; sets *length
  // to the bits its code takes.
  uint32_t Decode(uint32_t next16, uint32_t* length) const {
    uint32_t entry = Lookup(next16);
    *length = CodeLength(entry);
    return Value(entry);
  }

  uint32_t fast[1 << kFastBits];  // symbol fields + code length, or 0
};

using DecodeTable = DecodeTableOf<11>;
