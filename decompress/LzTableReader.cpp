// Block starts: the choice between a PPM block and an LZ block, and the code
// lengths of the four LZ tables, themselves coded with a 20-symbol table.
#include "decompress/LzDecoder.h"

#include <string.h>

#include "decompress/LzSlots.h"

uint32_t LzDecoder::DecodeSymbol(const DecodeTable& table) {
  uint32_t length;
  uint32_t symbol = table.Decode(bitReader.Peek16(), &length);
  bitReader.Skip(int32_t(length));
  return symbol;
}

// An entry of the main lookup leaves the lookup's bits after its code
// unread. They determine the length code that follows when that code is no
// longer than they are: a code is resolved by its own bits alone, so the
// entry stands for whatever bits come after. The joined entry takes the
// length's extra bits too, wherever they end.
[[gnu::cold]] void JoinRecentLengths(DecodeTable& mainCodes,
                                     const DecodeTableOf<kRepeatLengthLookupBits>& lengthCodes) {
  constexpr uint32_t kMainBits = DecodeTable::kFastBits;
  constexpr uint32_t kLengthBits = kRepeatLengthLookupBits;
  for (uint32_t i = 0; i < (1u << kMainBits); i++) {
    const uint32_t entry = mainCodes.fast[i];
    const uint32_t symbol = DecodeTable::Value(entry) & kMainSymbolMask;
    if (entry == 0 || symbol - kSymbolRecentDistance >= uint32_t(kRecentDistances))
      continue;
    const uint32_t used = DecodeTable::CodeLength(entry);
    const uint32_t known = kMainBits - used;
    // The known bits left-aligned in a length lookup index, zeros below.
    const uint32_t next = ((i << used) & ((1u << kMainBits) - 1)) >> (kMainBits - kLengthBits);
    const uint32_t slot = lengthCodes.fast[next];
    if (slot == 0 || DecodeTable::CodeLength(slot) > known)
      continue;
    const uint32_t value = symbol | (DecodeTable::Value(slot) << kMainSymbolBits);
    mainCodes.fast[i] = DecodeTable::Fields(value, DecodeTable::ExtraBits(slot)) + used +
                        DecodeTable::CodeLength(slot);
  }
}

[[gnu::cold]] void MarkLiteralBits(const DecodeTable& mainCodes, uint8_t* literalBits) {
  for (uint32_t i = 0; i < (1u << DecodeTable::kFastBits); i++) {
    const uint32_t entry = mainCodes.fast[i];
    const bool literal = entry != 0 && DecodeTable::Value(entry) < kLiteralSymbols;
    literalBits[i] = uint8_t(literal ? DecodeTable::CodeLength(entry) : 0);
  }
}

[[gnu::cold]] void MarkLongCodes(DecodeTable& mainCodes) {
  for (uint32_t& entry : mainCodes.fast)
    if (entry == 0)
      entry = kLongCodeEntry;
}

[[gnu::cold]] void MarkEntryBits(const DecodeTable& mainCodes, uint8_t* entryBits) {
  for (uint32_t i = 0; i < (1u << DecodeTable::kFastBits); i++)
    entryBits[i] = uint8_t(DecodeTable::EntryBits(mainCodes.fast[i]));
}

// What the decode loop keeps beside the main lookup, once the tables are
// built or cleared: the recent-distance entries joined with their lengths,
// the bits of the literals and of every entry, and kLongCodeEntry in the
// lookup's gaps (after the literal bits, which see the gaps as zero).
[[gnu::cold]] void LzDecoder::FinishMainLookup() {
  JoinRecentLengths(mainTable, repeatLengthTable);
  if constexpr (kLiteralPairs)
    MarkLiteralBits(mainTable, literalBits);
  MarkLongCodes(mainTable);
  MarkEntryBits(mainTable, entryBits);
}

// The 20 code lengths of the bit-length table, 4 bits each; 15 escapes
// either a real 15 or a run of zero lengths.
static void ReadBitLengthLengths(BitReader& in, uint8_t* lengths) {
  for (int32_t i = 0; i < kBitLengthSymbols;) {
    uint32_t len = in.ReadBits(4);
    if (len != kBitLengthEscape) {
      lengths[i++] = uint8_t(len);
      continue;
    }
    uint32_t zeros = in.ReadBits(4);
    if (zeros == 0) {
      lengths[i++] = uint8_t(kBitLengthEscape);
      continue;
    }
    for (uint32_t n = zeros + 2; n > 0 && i < kBitLengthSymbols; n--)
      lengths[i++] = 0;
  }
}

// The 404 code lengths: changes to the previous lengths (which are all zero
// for an absolute table) and runs of repeated or zero lengths.
[[gnu::cold]] bool LzDecoder::ReadCodeLengths(uint8_t* lengths) {
  for (int32_t i = 0; i < kTableLengths;) {
    if (bitReader.bytePos > inputFillEnd - kLengthReadMargin && !RefillInput())
      return false;
    uint32_t symbol = DecodeSymbol(bitLengthTable);
    if (symbol < 16) {
      lengths[i] = uint8_t((symbol + previousLengths[i]) & 0xF);
      i++;
      continue;
    }
    uint32_t run;
    if (symbol == kLengthRepeatShort || symbol == kLengthZerosShort)
      run = 3 + bitReader.ReadBits(3);
    else
      run = 11 + bitReader.ReadBits(7);
    uint8_t value = 0;
    if (symbol == kLengthRepeatShort || symbol == kLengthRepeatLong) {
      // A repeat needs a length before it; as the first one the
      // block start is damaged.
      if (i == 0)
        return false;
      value = lengths[i - 1];
    }
    for (; run > 0 && i < kTableLengths; run--)
      lengths[i++] = value;
  }
  return true;
}

[[gnu::cold]] bool LzDecoder::ReadTables() {
  if (bitReader.bytePos > inputFillEnd - kTableReadMargin && !RefillInput())
    return false;
  bitReader.Skip((8 - bitReader.bitPos) & 7);

  uint32_t head = bitReader.Peek16();
  if (head & kBlockStartPpmFlag) {
    blockMode = kBlockPpm;
    return ppmModel.InitFromStream(this, &ppmEscape);
  }
  blockMode = kBlockLz;
  previousLowDistance = 0;
  lowDistanceRepeat = 0;
  if (!(head & kBlockStartDeltaFlag))
    memset(previousLengths, 0, sizeof(previousLengths));
  bitReader.Skip(2);

  uint8_t bitLengths[kBitLengthSymbols];
  ReadBitLengthLengths(bitReader, bitLengths);
  bitLengthTable.Build(bitLengths, kBitLengthSymbols);

  uint8_t lengths[kTableLengths];
  if (!ReadCodeLengths(lengths))
    return false;
  tablesRead = true;
  if (bitReader.bytePos > inputFillEnd)
    return false;

  const uint8_t* p = lengths;
  mainTable.Build(p, kMainSymbols, gMainFields);
  p += kMainSymbols;
  distanceTable.Build(p, kDistanceSymbols, gDistanceFields);
  p += kDistanceSymbols;
  lowDistanceTable.Build(p, kLowDistanceSymbols);
  p += kLowDistanceSymbols;
  repeatLengthTable.Build(p, kRepeatLengthSymbols, gRepeatLengthFields);
  FinishMainLookup();
  memcpy(previousLengths, lengths, sizeof(previousLengths));
  return true;
}
