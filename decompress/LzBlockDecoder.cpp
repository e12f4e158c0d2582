// The decode loop of one entry: LZ symbols (literals, matches with slot-coded
// or recent distances, end-of-block and filter records) and PPM steps, into
// the window, with the periodic flush that passes the window on.
//
// The LZ symbols are decoded in bursts. Per symbol the loop must refill the
// input once the reader passes inputBorder and flush once the window is
// nearly full; a burst computes up front how many bytes it may produce
// before the flush test would fire and stops at whichever comes first, so it
// behaves exactly like the per-symbol loop while keeping the bit cursor and
// the window position in registers.
#include "decompress/LzDecoder.h"

#include <string.h>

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

// Copies a match at window position pos and returns the position after it.
// The result equals the byte-by-byte copy, in which a distance shorter than
// the length repeats the last distance bytes.
inline uint32_t CopyInWindow(uint8_t* window, uint32_t pos, uint32_t length, uint32_t distance) {
  if (distance <= pos && length <= kWindowSize - pos) {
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
    return (pos + length) & kWindowMask;
  }
  uint32_t src = pos - distance;
  for (uint32_t i = 0; i < length; i++) {
    window[pos] = window[src & kWindowMask];
    pos = (pos + 1) & kWindowMask;
    src++;
  }
  return pos;
}

// A new match distance becomes the most recent of the history.
inline void PushDistance(uint32_t* history, uint32_t distance) {
  for (int32_t k = kRecentDistances - 1; k > 0; k--)
    history[k] = history[k - 1];
  history[0] = distance;
}

// The most bits a match's fields take after its symbol: length extra bits,
// then the distance symbol and the distance's own extra bits (the low four
// of a far distance come from the low-distance symbol, read separately).
constexpr uint32_t kLengthExtraBits = 5;
constexpr uint32_t kDistanceExtraBits = 14;

// An n-bit field (0 to 32 bits) at the top of a wide peek.
inline uint32_t TopBits(uint64_t bits, uint32_t n) { return uint32_t((bits >> 1) >> (63 - n)); }

}  // namespace

void LzDecoder::CopyMatch(uint32_t length, uint32_t distance) {
  windowPos = CopyInWindow(window, windowPos, length, distance);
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

// The bits at the cursor, left-aligned in 64 bits, of which `count` are
// valid; a refill makes at least 56 valid, enough for any one symbol group
// (a slot-coded match takes at most 15 + 5 + 15 + 14 bits before its low
// distance symbol of up to 15).
struct BitsAhead {
  uint64_t bits = 0;
  uint32_t count = 0;
  const uint8_t* in;
  uint32_t cursor;

  void Ensure(uint32_t n) {
    if (count < n) {
      bits = BitReader::PeekWide(in, cursor);
      count = 56;
    }
  }
  void Consume(uint32_t n) {
    bits <<= n;
    count -= n;
    cursor += n;
  }
  uint32_t Take(uint32_t n) {
    uint32_t v = TopBits(bits, n);
    Consume(n);
    return v;
  }
  uint32_t Decode(const DecodeTable& table) {
    uint32_t length;
    uint32_t symbol = table.Decode(uint32_t(bits >> 48), &length);
    Consume(length);
    return symbol;
  }
};

}  // namespace

LzDecoder::StepResult LzDecoder::DecodeLzSymbols() {
  uint8_t* win = window;
  BitsAhead ahead;
  ahead.in = bitReader.buffer;
  ahead.cursor = uint32_t(bitReader.bytePos) * 8 + uint32_t(bitReader.bitPos);
  uint32_t pos = windowPos;
  const uint32_t start = pos;
  // Bytes that may be produced before the flush test would fire.
  uint32_t room = pos == flushedPos ? kWindowSize : (flushedPos - pos) & kWindowMask;
  const int32_t budget = int32_t(room) - int32_t(kFlushMargin);

  for (;;) {
    ahead.Ensure(kMaxCodeLength);
    uint32_t symbol = ahead.Decode(mainTable);

    if (symbol < kLiteralSymbols) {
      win[pos] = uint8_t(symbol);
      pos = (pos + 1) & kWindowMask;
    } else if (symbol >= kSymbolLongMatch) {
      ahead.Ensure(kLengthExtraBits + kMaxCodeLength + kDistanceExtraBits);
      uint32_t slot = symbol - kSymbolLongMatch;
      uint32_t matchLength = gLengthBases[slot] + 3u + ahead.Take(gLengthBits[slot]);
      uint32_t distSlot = ahead.Decode(distanceTable);
      uint32_t distance = gDistanceBases[distSlot] + 1;
      uint32_t extra = gDistanceBits[distSlot];
      if (extra > 0) {
        if (distSlot < kLowDistanceFirstSlot) {
          distance += ahead.Take(extra);
        } else {
          if (extra > 4)
            distance += ahead.Take(extra - 4) << 4;
          if (lowDistanceRepeat > 0) {
            lowDistanceRepeat--;
            distance += uint32_t(previousLowDistance);
          } else {
            ahead.Ensure(kMaxCodeLength);
            uint32_t low = ahead.Decode(lowDistanceTable);
            if (low == kLowDistanceRepeatSymbol) {
              lowDistanceRepeat = kLowDistanceRepeatCount;
              distance += uint32_t(previousLowDistance);
            } else {
              distance += low;
              previousLowDistance = int32_t(low);
            }
          }
        }
      }
      if (distance >= kLongerMatchDistance1) {
        matchLength++;
        if (distance >= kLongerMatchDistance2)
          matchLength++;
      }
      PushDistance(oldDistances, distance);
      lastDistance = distance;
      lastLength = matchLength;
      pos = CopyInWindow(win, pos, matchLength, distance);
    } else if (symbol >= kSymbolShortDistance) {
      ahead.Ensure(8);
      uint32_t slot = symbol - kSymbolShortDistance;
      uint32_t distance = gShortDistanceBases[slot] + 1u + ahead.Take(gShortDistanceBits[slot]);
      PushDistance(oldDistances, distance);
      lastDistance = distance;
      lastLength = 2;
      pos = CopyInWindow(win, pos, 2, distance);
    } else if (symbol >= kSymbolRecentDistance) {
      ahead.Ensure(kMaxCodeLength + 5);
      uint32_t k = symbol - kSymbolRecentDistance;
      uint32_t distance = oldDistances[k];
      for (; k > 0; k--)
        oldDistances[k] = oldDistances[k - 1];
      oldDistances[0] = distance;
      uint32_t slot = ahead.Decode(repeatLengthTable);
      uint32_t matchLength = gLengthBases[slot] + 2u + ahead.Take(gLengthBits[slot]);
      lastDistance = distance;
      lastLength = matchLength;
      pos = CopyInWindow(win, pos, matchLength, distance);
    } else if (symbol == kSymbolRepeatLast) {
      if (lastLength != 0)
        pos = CopyInWindow(win, pos, lastLength, lastDistance);
    } else {
      // End of block or filter record: read through the bit reader.
      windowPos = pos;
      bitReader.bytePos = int32_t(ahead.cursor >> 3);
      bitReader.bitPos = int32_t(ahead.cursor & 7);
      bool goOn = symbol == kSymbolEndOfBlock ? ReadEndOfBlock() : ReadLzFilterRecord();
      return goOn ? StepResult::kGoOn : StepResult::kStop;
    }

    if (int32_t(ahead.cursor >> 3) > inputBorder)
      break;
    if (int32_t((pos - start) & kWindowMask) > budget)
      break;
  }
  windowPos = pos;
  bitReader.bytePos = int32_t(ahead.cursor >> 3);
  bitReader.bitPos = int32_t(ahead.cursor & 7);
  return StepResult::kGoOn;
}

// A PPM byte for the decode loop or a filter record. A damaged stream
// resets the model at once, whichever byte of a step failed: a half-decoded
// escape would leave the model without a hit state and with stale masks
// for the next solid entry.
int32_t LzDecoder::DecodePpmByte() {
  RangeDecodingCoder coder{ppmModel.rangeDecoder};
  int32_t c = ppmModel.DecodeWith(coder);
  if (c < 0)
    ResetPpmModel();
  return c;
}

void LzDecoder::ResetPpmModel() {
  ppmModel.ResetAfterError();
  blockMode = kBlockLz;
}

// Literals are decoded in a burst that stops where the per-symbol loop's
// refill or flush test would fire; an escape ends the burst with its code.
LzDecoder::StepResult LzDecoder::DecodePpmStep() {
  const uint32_t room =
      windowPos == flushedPos ? kWindowSize : (flushedPos - windowPos) & kWindowMask;
  const uint32_t budget = room - kFlushMargin;
  RangeDecodingCoder coder{ppmModel.rangeDecoder};
  uint8_t* const win = window;
  uint32_t pos = windowPos;
  int32_t c;
  for (uint32_t produced = 0;;) {
    c = ppmModel.DecodeWith(coder);
    if (c < 0 || c == ppmEscape)
      break;
    win[pos] = uint8_t(c);
    pos = (pos + 1) & kWindowMask;
    if (++produced > budget || bitReader.bytePos > inputBorder)
      break;
  }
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
