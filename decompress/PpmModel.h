// The PPM model of one LZ decoder: prediction by partial matching with
// information inheritance, secondary escape estimation and binary contexts,
// driven by a range coder. It is kept across PPM blocks and solid entries.
//
// Contexts and state lists live in the PpmHeap and are addressed by 32-bit
// offsets (0 is null). A context is one 12-byte unit:
//   statsCount (16 bits), then either freqSum (16 bits) and the offset of
//   its state list (32 bits), or for a single state that state itself;
//   then the offset of its suffix, the context one order shorter.
// A state is 6 bytes: symbol, freq, successor (32 bits). A successor above
// the heap's textPos is a context; at or below it, it is a position in the
// text area where the context is still to be built.
//
// The decoding steps are templates over the coder, so that the writer's
// encoder runs exactly these steps with a coder that knows the symbol: one
// model, whose every step, constant and tie-break is part of the format.
// The state walks are bounded by the list lengths, and every context and
// list the decoder follows is checked against the heap first, so a damaged
// stream ends with -1 and never leaves the memory.
#pragma once

#include <stdint.h>
#include <string.h>

#include "decompress/PpmFormat.h"
#include "decompress/PpmHeap.h"
#include "decompress/RangeDecoder.h"

class LzDecoder;

// Secondary escape estimation: an adaptive escape frequency.
struct SeeContext {
  uint16_t sum;
  uint8_t shift;
  uint8_t count;

  uint32_t Mean() {
    uint32_t r = uint32_t(sum >> shift);
    sum = uint16_t(sum - r);
    return r + (r == 0);
  }
  void Update() {
    if (shift < kPpmSeePeriodBits && --count == 0) {
      sum = uint16_t(sum + sum);
      count = uint8_t(3 << shift++);
    }
  }
};

class PpmModel {
public:
  PpmModel() = default;

  // Reads a PPM block header from the decoder's input and prepares
  // decoding; true when DecodeByte may be called. escape is the LZ
  // decoder's escape byte, which the header may change.
  bool InitFromStream(LzDecoder* decoder, int32_t* escape);
  // The next byte, or -1 for a damaged stream. After -1 the caller must
  // call ResetAfterError before anything else.
  int32_t DecodeByte();
  // A fresh order-2 model in 1 MiB, after a damaged stream.
  void ResetAfterError();
  void StartModel(uint32_t order);
  void RestartModel();

  // The decoding of one symbol with any coder (see PpmDecodeSteps.h),
  // inlined into the caller's byte loop. A damage of the input is seen
  // when a symbol shifts bytes in: the caller makes sure the range decoder
  // is not damaged already.
  template <class Coder>
  [[gnu::always_inline]] inline int32_t DecodeWith(Coder& coder);

  // The update after a symbol, the successor contexts and the rescaling.
  void UpdateAfterSymbol();
  // The update, then a fresh mask once the stamp has wrapped to 0.
  void UpdateAndUnmask();
  uint32_t BuildSuccessors(bool skip, uint32_t p1);
  void RescaleContext(uint32_t x);

  // Field access by offset.
  uint8_t* At(uint32_t offset) const { return heap.At(offset); }
  uint8_t Symbol(uint32_t s) const { return At(s)[0]; }
  uint32_t Freq(uint32_t s) const { return At(s)[1]; }
  void SetFreq(uint32_t s, uint32_t f) { At(s)[1] = uint8_t(f); }
  uint32_t Successor(uint32_t s) const { return Load32(s + 2); }
  void SetSuccessor(uint32_t s, uint32_t v) { Store32(s + 2, v); }
  uint32_t StatsCount(uint32_t c) const { return Load16(c); }
  void SetStatsCount(uint32_t c, uint32_t n) { Store16(c, n); }
  uint32_t FreqSum(uint32_t c) const { return Load16(c + 2); }
  void SetFreqSum(uint32_t c, uint32_t v) { Store16(c + 2, v); }
  uint32_t Stats(uint32_t c) const { return Load32(c + 4); }
  void SetStats(uint32_t c, uint32_t v) { Store32(c + 4, v); }
  uint32_t Suffix(uint32_t c) const { return Load32(c + 8); }
  void SetSuffix(uint32_t c, uint32_t v) { Store32(c + 8, v); }
  static uint32_t OneState(uint32_t c) { return c + 2; }
  static uint32_t StateAt(uint32_t list, uint32_t i) { return list + kStateSize * i; }
  void CopyState(uint32_t to, uint32_t from) { memmove(At(to), At(from), kStateSize); }
  void SwapStates(uint32_t a, uint32_t b) {
    uint8_t t[kStateSize];
    memcpy(t, At(a), kStateSize);
    memcpy(At(a), At(b), kStateSize);
    memcpy(At(b), t, kStateSize);
  }

  // A context or list the model may follow: above the text, inside the heap.
  // One unsigned test: textPos never passes heapEnd.
  bool ValidContext(uint32_t c) const { return c - heap.textPos - 1 < heap.heapEnd - heap.textPos; }
  bool ValidList(uint32_t list, uint32_t n) const {
    return list > heap.textPos && n <= kPpmSymbols &&
           list + kStateSize * n <= heap.heapEnd + kPpmUnitSize;
  }
  bool IsContext(uint32_t successor) const { return successor > heap.textPos; }
  // Starts loading the context a state leads to, while the symbol is still
  // being decoded: most symbols are the first state of their context, and
  // the next symbol begins with that context.
  void Prefetch(uint32_t successor) const {
    __builtin_prefetch(At(successor < heap.heapEnd ? successor : 0));
  }

  static constexpr uint32_t kStateSize = 6;

  PpmHeap heap;
  RangeDecoder rangeDecoder;
  SeeContext seeContexts[kPpmSeeRows][kPpmSeeColumns] = {};
  SeeContext seeDummy = {};
  // The two contexts are not neighbours: stored together as a pair, they
  // would go through a vector register at every symbol.
  uint32_t currentContext = 0;
  uint32_t hitState = 0;  // the state of the symbol just decoded; 0 while escaping
  uint32_t topContext = 0;
  uint32_t maskedCount = 0;
  uint32_t escapeEstimate = 0;
  uint32_t orderDrop = 0;
  uint32_t maxOrder = 0;
  // Wraps instead of overflowing; only its sign is used.
  int32_t runLength = 0;
  int32_t runLengthStart = 0;
  uint8_t symbolMask[kPpmSymbols] = {};
  uint8_t seeIndexByCount[kPpmSymbols] = {};
  uint8_t binaryIndexByCount[kPpmSymbols] = {};
  uint8_t highSymbolFlag[kPpmSymbols] = {};
  uint8_t maskStamp = 0;
  uint8_t lastWasHit = 0;
  uint8_t highBitsFlag = 0;
  uint16_t binaryProbs[kPpmBinaryRows][kPpmBinaryColumns] = {};

private:
  // The first two are inlined into DecodeWith: they decode most symbols.
  template <class Coder>
  [[gnu::always_inline]] inline bool DecodeBinary(Coder& coder);
  template <class Coder>
  [[gnu::always_inline]] inline bool DecodeFirst(Coder& coder);
  template <class Coder>
  Coder DecodeEscapes(Coder coder);
  template <class Coder>
  bool DecodeMasked(Coder& coder);
  void RaiseFirst(uint32_t x, uint32_t p, uint32_t scale);
  void RaiseLater(uint32_t x, uint32_t p);
  SeeContext* EscapeEstimate(uint32_t x, uint32_t d, uint32_t* scale);
  void Restart();
  uint32_t FindSymbol(uint32_t c, uint32_t symbol) const;

  // Little-endian: a binary context's frequency sum is read from its
  // state's symbol and frequency bytes, in this order.
  uint32_t Load16(uint32_t offset) const {
    const uint8_t* p = At(offset);
    return uint32_t(p[0]) | uint32_t(p[1]) << 8;
  }
  void Store16(uint32_t offset, uint32_t v) {
    uint8_t* p = At(offset);
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
  }
  uint32_t Load32(uint32_t offset) const {
    uint32_t v;
    memcpy(&v, At(offset), sizeof(v));
    return v;
  }
  void Store32(uint32_t offset, uint32_t v) { memcpy(At(offset), &v, sizeof(v)); }
};
