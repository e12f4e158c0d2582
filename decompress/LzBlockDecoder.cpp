// The decode loop of one entry: LZ symbols (literals, matches with slot-coded
// or recent distances, end-of-block and filter records) and PPM steps, into
// the window, with the periodic flush that passes the window on.
//
// The LZ symbols are decoded in bursts. Per symbol the loop must refill the
// input once the reader passes inputBorder and flush once the window is
// nearly full; a burst computes up front how many bytes it may produce
// before the flush test would fire and stops a little before either point,
// leaving the last symbols to bursts of one, so it behaves exactly like the
// per-symbol loop while keeping the bits, the window position and the match
// history in locals.
#include "decompress/LzDecoder.h"

#include <string.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "decompress/BitWindow.h"
#include "decompress/LzSlots.h"
#include "decompress/PpmDecodeSteps.h"

namespace {

inline void Copy8(uint8_t* dst, const uint8_t* src) {
  uint64_t v;
  __builtin_memcpy(&v, src, 8);
  __builtin_memcpy(dst, &v, 8);
}

inline void Copy4(uint8_t* dst, const uint8_t* src) {
  uint32_t v;
  __builtin_memcpy(&v, src, 4);
  __builtin_memcpy(dst, &v, 4);
}

inline void Copy2(uint8_t* dst, const uint8_t* src) {
  uint16_t v;
  __builtin_memcpy(&v, src, 2);
  __builtin_memcpy(dst, &v, 2);
}

// A forward copy by words of a match whose distance is at least 8: each word
// reads only bytes that are final, and the last word overlaps the one before
// instead of writing past the match (the bytes ahead of the match are the
// oldest of the window and may still be referenced).
inline void CopyFar(uint8_t* dst, const uint8_t* src, uint32_t length) {
  if (length >= 8) {
    uint32_t i = 0;
    do {
      Copy8(dst + i, src + i);
      i += 8;
    } while (i + 8 <= length);
    if (i < length)
      Copy8(dst + length - 8, src + length - 8);
  } else if (length >= 4) {
    Copy4(dst, src);
    Copy4(dst + length - 4, src + length - 4);
  } else if (length >= 2) {
    Copy2(dst, src);
    Copy2(dst + length - 2, src + length - 2);
  } else if (length == 1) {
    dst[0] = src[0];
  }
}

// A forward copy in 16-byte chunks of a match whose distance is at least
// 16: each chunk reads only bytes that are final. The first two chunks are
// copied whatever the length (most matches are shorter than 32 bytes, so
// this spares a choice by length), and the chunks may run up to 31 bytes
// past the match. The bytes there are the oldest of the window and may
// still be referenced, so they are kept aside before and put back after;
// the window must have kCopyReach bytes behind the match's end.
constexpr uint32_t kChunk = 16;
constexpr uint32_t kCopyReach = 2 * kChunk;

inline void CopyChunk(uint8_t* dst, const uint8_t* src) {
  uint8_t chunk[kChunk];
  __builtin_memcpy(chunk, src, kChunk);
  __builtin_memcpy(dst, chunk, kChunk);
}

inline void CopyChunks(uint8_t* dst, const uint8_t* src, uint32_t length) {
  uint8_t kept[kCopyReach];
  __builtin_memcpy(kept, dst + length, kCopyReach);
  CopyChunk(dst, src);
  CopyChunk(dst + kChunk, src + kChunk);
  for (uint32_t i = kCopyReach; i < length; i += kChunk)
    CopyChunk(dst + i, src + i);
  __builtin_memcpy(dst + length, kept, kCopyReach);
}

// Copies a match at window position pos (below the window size) and returns
// pos + length, the position after it before it is taken modulo the window
// size. The result equals the byte-by-byte copy, in which a distance
// shorter than the length repeats the last distance bytes.
inline uint32_t CopyInWindow(uint8_t* window, uint32_t pos, uint32_t length, uint32_t distance) {
  const uint32_t end = pos + length;
  if (distance <= pos && end <= kWindowSize - kCopyReach && distance >= kChunk) {
    CopyChunks(window + pos, window + pos - distance, length);
    return end;
  }
  if (distance <= pos && end <= kWindowSize) {
    uint8_t* dst = window + pos;
    const uint8_t* src = dst - distance;
    if (distance >= 8) {
      CopyFar(dst, src, length);
    } else if (distance == 1) {
      memset(dst, src[0], length);
    } else {
      for (uint32_t i = 0; i < length; i++)
        dst[i] = src[i];
    }
    return end;
  }
  uint32_t src = pos - distance;
  for (uint32_t i = 0; i < length; i++) {
    window[pos] = window[src & kWindowMask];
    pos = (pos + 1) & kWindowMask;
    src++;
  }
  return end;
}

}  // namespace

void LzDecoder::CopyMatch(uint32_t length, uint32_t distance) {
  windowPos = CopyInWindow(window, windowPos, length, distance) & kWindowMask;
}

bool LzDecoder::WindowNearlyFull() const {
  return windowPos != flushedPos && ((flushedPos - windowPos) & kWindowMask) < kFlushMargin;
}

void LzDecoder::DecodeStream(bool solid) {
  BuildDistanceSlots();
  ResetState(solid);
  if (!RefillInput())
    return;
  if ((!solid || !tablesRead) && !ReadTables())
    return;
  for (;;) {
    windowPos &= kWindowMask;
    if (bitReader.bytePos > inputBorder && !RefillInput())
      break;
    if (WindowNearlyFull() && !FlushFullWindow())
      return;
    StepResult step = blockMode == kBlockPpm ? DecodePpmStep() : DecodeLzSymbols();
    if (step == StepResult::kStop)
      break;
  }
  FlushWindow();
}

bool LzDecoder::ReadEndOfBlock() {
  uint32_t head = bitReader.Peek16();
  if (head & kEndOfBlockNewTablesFlag) {
    bitReader.Skip(1);
    tablesRead = false;
    return ReadTables();
  }
  // The second bit tells whether the next solid entry starts with tables.
  tablesRead = (head & kEndOfBlockNextTablesFlag) == 0;
  bitReader.Skip(2);
  return false;
}

namespace {

// The literal bits of a burst that may take no second literal.
[[maybe_unused]] const uint8_t kNoLiteralBits[1 << DecodeTable::kFastBits] = {};

// Extra bits after the codes, for the refills: of a length slot, of a
// distance slot (less a far one's low part), of a short distance. A main
// entry takes its code and its extra bits at once, a literal its code alone.
constexpr uint32_t kLengthExtraBits = 5;
constexpr uint32_t kDistanceExtraBits = 14;
constexpr uint32_t kShortDistanceExtraBits = 6;
constexpr uint32_t kAfterSymbol = kMaxCodeLength + kShortDistanceExtraBits;
constexpr uint32_t kAfterLiteral = kMaxCodeLength;
static_assert(kAfterSymbol <= BitWindow::kRefilled, "a refill holds a main entry's bits");
static_assert(!kLiteralPairs || BitWindow::kRefilled >= kAfterLiteral + kMaxCodeLength,
              "a refill holds the codes of two literals");

// The main lookup's entry for the next bits, with the bits it takes from
// the table beside it: kLongCodeEntry stands for the codes longer than the
// lookup.
inline uint32_t MainEntry(const DecodeTable& codes, const uint8_t* entryBits, const BitWindow& in,
                          uint32_t* bits) {
  const uint32_t index = in.Peek16() >> (16 - DecodeTable::kFastBits);
  *bits = entryBits[index];
  return codes.fast[index];
}

// The base of the field after a match symbol, from its lookup entry.
inline uint32_t FieldBase(uint32_t entry) { return DecodeTable::Value(entry) >> kMainSymbolBits; }

// The match history of a burst, held in locals: the window stores could
// otherwise alias the decoder's fields and force a reload after each.
// Where SSE2 is part of the instruction set the recent distances are also
// one vector, so that a new distance or one moved to the front is a shift
// and a blend of it rather than a load and a store for each.
struct MatchHistory {
#if defined(__SSE2__)
  union {
    uint32_t distances[kRecentDistances];
    __m128i recent;
  };
#else
  uint32_t distances[kRecentDistances];
#endif
  uint32_t lastDistance;
  uint32_t lastLength;
  int32_t previousLow;
  int32_t lowRepeat;
};

#if defined(__SSE2__)
// For each entry k, the lanes of the distances a move of it to the front
// replaces: its own and those before it.
alignas(16) const uint32_t kFrontLanes[kRecentDistances][kRecentDistances] = {
    {~0u, 0, 0, 0}, {~0u, ~0u, 0, 0}, {~0u, ~0u, ~0u, 0}, {~0u, ~0u, ~0u, ~0u}};
#endif

// A new match distance becomes the most recent; the oldest is dropped.
inline void PushDistance(MatchHistory& h, uint32_t distance) {
#if defined(__SSE2__)
  h.recent = _mm_or_si128(_mm_slli_si128(h.recent, 4), _mm_cvtsi32_si128(int32_t(distance)));
#else
  for (uint32_t i = kRecentDistances - 1; i > 0; i--)
    h.distances[i] = h.distances[i - 1];
  h.distances[0] = distance;
#endif
}

// Entry k moves to the front and the distances before it one place up;
// returns it. The choices are masks or indexes rather than branches: which
// recent distance a symbol takes is as unpredictable as the data.
inline uint32_t MoveToFront(MatchHistory& h, uint32_t k) {
  const uint32_t distance = h.distances[k];
#if defined(__SSE2__)
  const __m128i lanes = _mm_load_si128(reinterpret_cast<const __m128i*>(kFrontLanes[k]));
  const __m128i moved = _mm_and_si128(_mm_slli_si128(h.recent, 4), lanes);
  h.recent = _mm_or_si128(_mm_or_si128(moved, _mm_andnot_si128(lanes, h.recent)),
                          _mm_cvtsi32_si128(int32_t(distance)));
#else
  for (uint32_t i = kRecentDistances - 1; i > 0; i--)
    h.distances[i] = h.distances[i - uint32_t(k >= i)];
  h.distances[0] = distance;
#endif
  return distance;
}

}  // namespace

LzDecoder::StepResult LzDecoder::DecodeLzSymbols() {
  uint8_t* const win = window;
  const DecodeTable& mainCodes = mainTable;
  BitWindow in(bitReader.buffer, bitReader.bytePos, bitReader.bitPos);
  MatchHistory h;
  memcpy(h.distances, oldDistances, sizeof(h.distances));
  h.lastDistance = lastDistance;
  h.lastLength = lastLength;
  h.previousLow = previousLowDistance;
  h.lowRepeat = lowDistanceRepeat;
  // The per-symbol loop refills the input once the reader passes
  // inputBorder, and flushes once pos passes posLimit: positions up to it
  // are also before the window end, so that they need no modulo inside the
  // burst (a symbol that starts at most kMaxLzMatch bytes before the end may
  // run past it; its copy wraps). The burst goes on while the next two
  // symbols surely start before either point: while pos is below posLimit
  // and the byte the reader's word loads next lies more than a byte before
  // the one after the border (the position lies at most a word before that
  // byte, and a literal takes at most 15 bits). The symbols after that are
  // left to bursts of one, each after the per-symbol loop's own tests, and
  // those take no second literal. A short input has a negative border: the
  // burst stops after each symbol.
  uint32_t pos = windowPos;
  const uint32_t room = pos == flushedPos ? kWindowSize : (flushedPos - pos) & kWindowMask;
  const int32_t budget = int32_t(room) - int32_t(kFlushMargin);
  const int32_t toWindowEnd = int32_t(kWindowSize - kMaxLzMatch) - 1 - int32_t(pos);
  const int32_t posLimit = int32_t(pos) + (budget < toWindowEnd ? budget : toWindowEnd);
  const int32_t stopByte = inputBorder < 0 ? 0 : inputBorder + 1;
  const uint8_t* const pairStop = bitReader.buffer + (stopByte > 0 ? stopByte - 1 : 0);
  const auto burstEnds = [&] { return in.Next() >= pairStop || int32_t(pos) >= posLimit; };
  uint32_t record = 0;  // the end-of-block or filter symbol that ended the burst

  // The entry of the next symbol is looked up before its code is taken: a
  // match looks it up before its copy, so that the table load and the
  // choice of symbol type that waits for it run beside the copy.
  in.Refill();
  [[maybe_unused]] const uint8_t* const pairBits = burstEnds() ? kNoLiteralBits : literalBits;
  uint32_t bits;
  uint32_t entry = MainEntry(mainCodes, entryBits, in, &bits);
  for (;;) {
    const BitWindow::Word before = in.Bits();
    in.Consume(bits);
    uint32_t symbol = DecodeTable::Value(entry) & kMainSymbolMask;

    if (symbol < kLiteralSymbols) {
      win[pos++] = uint8_t(symbol);
      // A word that holds two codes after a refill takes a second literal
      // without one, and without a branch: whether the next symbol is a
      // literal is as unpredictable as the data. When it is not, its code
      // stays unread and the byte at pos is written back as it was (it is
      // the oldest of the window). The bits it takes come from a table of
      // their own, loaded beside the entry, so that the lookup after it
      // does not wait for the test of the entry's symbol.
      if constexpr (kLiteralPairs) {
        const uint32_t index = in.Peek16() >> (16 - DecodeTable::kFastBits);
        const uint32_t taken = pairBits[index];
        const uint32_t take = 0u - uint32_t(taken != 0);
        const uint32_t old = win[pos];
        win[pos] = uint8_t(old ^ ((old ^ DecodeTable::Value(mainCodes.fast[index])) & take));
        pos -= take;
        in.Consume(taken);
      }
    } else if (symbol >= kSymbolLongMatch) {
      constexpr uint32_t kAfterSlot = BitWindow::AfterFields(kAfterSymbol, kDistanceExtraBits);
      uint32_t matchLength = FieldBase(entry) + BitWindow::ExtraValue(before, entry);
      uint32_t high;
      const uint32_t slot = in.DecodeFields<kAfterSymbol, kDistanceExtraBits>(distanceTable, &high);
      uint32_t distance = DecodeTable::Value(slot);
      if (distance <= kLowDistanceSlotValue) {
        distance += high;
      } else {
        distance += high << kLowDistanceBits;
        if (h.lowRepeat > 0) {
          h.lowRepeat--;
          distance += uint32_t(h.previousLow);
        } else {
          in.Prepare<kAfterSlot, kMaxCodeLength>();
          uint32_t low = in.Decode(lowDistanceTable);
          if (low == kLowDistanceRepeatSymbol) {
            h.lowRepeat = kLowDistanceRepeatCount;
            distance += uint32_t(h.previousLow);
          } else {
            distance += low;
            h.previousLow = int32_t(low);
          }
        }
      }
      matchLength += uint32_t(distance >= kLongerMatchDistance1);
      matchLength += uint32_t(distance >= kLongerMatchDistance2);
      PushDistance(h, distance);
      h.lastDistance = distance;
      h.lastLength = matchLength;
      in.Refill();
      entry = MainEntry(mainCodes, entryBits, in, &bits);
      pos = CopyInWindow(win, pos, matchLength, distance);
      if (burstEnds())
        break;
      continue;
    } else if (symbol >= kSymbolShortDistance) {
      uint32_t distance = FieldBase(entry) + BitWindow::ExtraValue(before, entry);
      PushDistance(h, distance);
      h.lastDistance = distance;
      h.lastLength = 2;
      in.Refill();
      entry = MainEntry(mainCodes, entryBits, in, &bits);
      pos = CopyInWindow(win, pos, 2, distance);
      if (burstEnds())
        break;
      continue;
    } else if (symbol >= kSymbolRecentDistance) {
      const uint32_t distance = MoveToFront(h, symbol - kSymbolRecentDistance);
      // The entry mostly took the length code and its extra bits too
      // (JoinRecentLengths); a plain one has no length base.
      uint32_t matchLength;
      if (FieldBase(entry) != 0) {
        matchLength = FieldBase(entry) + BitWindow::ExtraValue(before, entry);
      } else {
        uint32_t extra;
        const uint32_t slot =
            in.DecodeFields<kAfterSymbol, kLengthExtraBits>(repeatLengthTable, &extra);
        matchLength = DecodeTable::Value(slot) + extra;
      }
      h.lastDistance = distance;
      h.lastLength = matchLength;
      in.Refill();
      entry = MainEntry(mainCodes, entryBits, in, &bits);
      pos = CopyInWindow(win, pos, matchLength, distance);
      if (burstEnds())
        break;
      continue;
    } else if (symbol == kSymbolRepeatLast) {
      in.Refill();
      entry = MainEntry(mainCodes, entryBits, in, &bits);
      if (h.lastLength != 0)
        pos = CopyInWindow(win, pos, h.lastLength, h.lastDistance);
      if (burstEnds())
        break;
      continue;
    } else if (entry == kLongCodeEntry) {
      // It took no bits: the code is resolved and taken as any other.
      entry = mainCodes.ResolvedEntry(in.Peek16());
      bits = DecodeTable::EntryBits(entry);
      continue;
    } else {
      // End of block or filter record: read through the bit reader, with
      // the decoder's state written back first.
      record = symbol;
      break;
    }

    // After literals: with a word that holds two codes after a refill, at
    // most two codes were taken since it and the next 16 bits are valid
    // before the next refill, which then stays off the lookup's path.
    if (burstEnds())
      break;
    if constexpr (BitWindow::kRefilled >= 2 * kAfterLiteral + 16) {
      entry = MainEntry(mainCodes, entryBits, in, &bits);
      in.Refill();
    } else {
      in.Refill();
      entry = MainEntry(mainCodes, entryBits, in, &bits);
    }
  }

  memcpy(oldDistances, h.distances, sizeof(h.distances));
  lastDistance = h.lastDistance;
  lastLength = h.lastLength;
  previousLowDistance = h.previousLow;
  lowDistanceRepeat = h.lowRepeat;
  windowPos = pos & kWindowMask;
  uint32_t cursor = in.Position();
  bitReader.bytePos = int32_t(cursor >> 3);
  bitReader.bitPos = int32_t(cursor & 7);
  if (record == 0)
    return StepResult::kGoOn;
  bool goOn = record == kSymbolEndOfBlock ? ReadEndOfBlock() : ReadLzFilterRecord();
  return goOn ? StepResult::kGoOn : StepResult::kStop;
}

// A PPM byte for the decode loop or a filter record. A damaged stream
// resets the model at once, whichever byte of a step failed: a half-decoded
// escape would leave the model without a hit state and with stale masks
// for the next solid entry.
int32_t LzDecoder::DecodePpmByte() {
  int32_t c = -1;
  if (!ppmModel.rangeDecoder.damaged) {
    RangeDecodingCoder coder(ppmModel.rangeDecoder);
    c = ppmModel.DecodeWith(coder);
    coder.Store();
  }
  if (c < 0)
    ResetPpmModel();
  return c;
}

void LzDecoder::ResetPpmModel() {
  ppmModel.ResetAfterError();
  blockMode = kBlockLz;
}

// Literals are decoded in a burst that stops where the per-symbol loop's
// flush test would fire; an escape ends the burst with its code. The range
// decoder refills the input itself, so the burst does not stop for it.
LzDecoder::StepResult LzDecoder::DecodePpmStep() {
  if (ppmModel.rangeDecoder.damaged) {
    ResetPpmModel();
    return StepResult::kStop;
  }
  const uint32_t room =
      windowPos == flushedPos ? kWindowSize : (flushedPos - windowPos) & kWindowMask;
  RangeDecodingCoder coder(ppmModel.rangeDecoder);
  uint8_t* const win = window;
  uint32_t pos = windowPos;
  int32_t c;
  for (uint32_t left = room - kFlushMargin + 1;;) {
    c = ppmModel.DecodeWith(coder);
    if (c < 0 || c == ppmEscape)
      break;
    win[pos] = uint8_t(c);
    pos = (pos + 1) & kWindowMask;
    if (--left == 0)
      break;
  }
  coder.Store();
  windowPos = pos;
  if (c < 0) {
    ResetPpmModel();
    return StepResult::kStop;
  }
  if (c != ppmEscape)
    return StepResult::kGoOn;
  int32_t code = DecodePpmByte();
  switch (code) {
    case kPpmCodeNewTables:
      return ReadTables() ? StepResult::kGoOn : StepResult::kStop;
    case kPpmCodeEndOfData:
    case -1:
      return StepResult::kStop;
    case kPpmCodeFilterRecord:
      return ReadPpmFilterRecord() ? StepResult::kGoOn : StepResult::kStop;
    case kPpmCodeMatch: {
      uint32_t distance = 0;
      for (int32_t i = 0; i < 3; i++) {
        int32_t b = DecodePpmByte();
        if (b < 0)
          return StepResult::kStop;
        distance = (distance << 8) | uint32_t(b);
      }
      int32_t length = DecodePpmByte();
      if (length < 0)
        return StepResult::kStop;
      CopyMatch(uint32_t(length) + kPpmMatchMinLength, distance + kPpmMatchMinDistance);
      return StepResult::kGoOn;
    }
    case kPpmCodeRun: {
      int32_t length = DecodePpmByte();
      if (length < 0)
        return StepResult::kStop;
      CopyMatch(uint32_t(length) + kPpmRunMinLength, 1);
      return StepResult::kGoOn;
    }
    default:
      WriteByte(uint8_t(ppmEscape));
      return StepResult::kGoOn;
  }
}
