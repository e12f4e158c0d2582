// The decoding of one PPM symbol, as templates over the coder: the binary
// context, the first context and the masked contexts below it.
//
// A coder answers three questions and does the arithmetic:
//   PicksBinary(b, symbol)  the single state of a binary context, whose
//                           probability is b on a scale of 2^14, is the symbol;
//   Scale(scale)            sets the scale of the next choice; false ends the
//                           symbol as damaged;
//   Picks(high, symbol)     the state that ends at cumulative frequency high
//                           is the symbol;
//   Consume(low, high), and Normalize(), false once the input has failed.
// The range decoder answers from the code it reads; the writer's encoder
// answers from the symbol it is given and codes the same intervals.
#pragma once

#include "decompress/PpmModel.h"

// The range decoder as the coder of the decoding steps: each choice is made
// by the count that the code gives on the step's scale. It works on copies
// of the decoder's low, code and range, which the compiler keeps in
// registers across a run of symbols (stores into the model's bytes could
// alias the originals); Store puts them back. The byte input and its damage
// mark stay in the decoder: only a shift reads them.
class RangeDecodingCoder {
public:
  explicit RangeDecodingCoder(RangeDecoder& rc)
      : home_(&rc), low_(rc.low), code_(rc.code), range_(rc.range) {}
  void Store() const {
    home_->low = low_;
    home_->code = code_;
    home_->range = range_;
  }

  // The count on a scale of 2^14 lies below b: the count's division
  // becomes a product, which stays below 2^32 since b < 2^14.
  bool PicksBinary(uint32_t b, uint32_t) {
    range_ >>= kPpmBinaryScaleBits;
    return code_ - low_ < b * range_;
  }
  // The count of the next symbol on the given scale. False when the range
  // left is smaller than the scale (a damaged stream: the division would be
  // by zero) or when the count lies outside the scale.
  bool Scale(uint32_t scale) {
    range_ /= scale;
    if (range_ == 0)
      return false;
    count_ = (code_ - low_) / range_;
    return count_ < scale;
  }
  bool Picks(uint32_t high, uint32_t) const { return count_ < high; }
  void Consume(uint32_t low, uint32_t high) {
    low_ += range_ * low;
    range_ *= high - low;
  }
  // False once the input has failed. Most symbols shift nothing.
  bool Normalize() {
    if (__builtin_expect(RangeDecoder::Normalized(low_, range_), 1))
      return true;
    Store();
    const bool ok = home_->Normalize();
    low_ = home_->low;
    code_ = home_->code;
    range_ = home_->range;
    return ok;
  }

private:
  RangeDecoder* home_;
  uint32_t low_;
  uint32_t code_;
  uint32_t range_;
  uint32_t count_ = 0;
};

// The hot path (a binary or first context that knows the symbol, and a
// successor context already built) stays inline; escapes and the update are
// calls.
template <class Coder>
int32_t PpmModel::DecodeWith(Coder& coder) {
  const uint32_t x = currentContext;
  if (!ValidContext(x))
    return -1;
  const uint32_t n = StatsCount(x);
  if (n != 1) {
    if (!ValidList(Stats(x), n) || !DecodeFirst(coder))
      return -1;
  } else if (!DecodeBinary(coder)) {
    return -1;
  }
  if (hitState == 0) {
    // The coder goes by value, so that its own address never leaves.
    coder = DecodeEscapes(coder);
    if (hitState == 0)
      return -1;
  }
  const int32_t symbol = Symbol(hitState);
  const uint32_t successor = Successor(hitState);
  if (orderDrop == 0 && IsContext(successor))
    currentContext = topContext = successor;
  else
    UpdateAndUnmask();
  return coder.Normalize() ? symbol : -1;
}

// The shorter contexts after an escape, until one of them knows the symbol;
// hitState stays 0 for a damaged stream.
template <class Coder>
Coder PpmModel::DecodeEscapes(Coder coder) {
  while (hitState == 0) {
    if (!coder.Normalize())
      return coder;
    do {
      orderDrop++;
      currentContext = Suffix(currentContext);
      if (!ValidContext(currentContext))
        return coder;
    } while (StatsCount(currentContext) == maskedCount);
    if (!DecodeMasked(coder))
      return coder;
  }
  return coder;
}

// A context with one state: the state's probability sits in a cell chosen by
// its frequency and by what came before (the previous symbol's high flag,
// whether it was a hit, the suffix's size, a run in progress). Everything is
// read before the first store into the model's memory.
template <class Coder>
bool PpmModel::DecodeBinary(Coder& coder) {
  const uint32_t x = currentContext;
  const uint32_t suffix = Suffix(x);
  if (hitState == 0 || !ValidContext(suffix))
    return false;
  uint8_t* const state = At(OneState(x));
  Prefetch(Successor(OneState(x)));
  const uint32_t symbol = state[0];
  const uint32_t freq = state[1];
  const uint8_t highBits = highSymbolFlag[Symbol(hitState)];
  highBitsFlag = highBits;
  const uint32_t column = lastWasHit + binaryIndexByCount[(StatsCount(suffix) - 1) & 0xFF] +
                          highBits + 2u * highSymbolFlag[symbol] +
                          (runLength < 0 ? kPpmBinaryRunColumn : 0);
  uint16_t* const cell = &binaryProbs[(freq - 1) & (kPpmBinaryRows - 1)][column];
  const uint32_t b = *cell;
  if (coder.PicksBinary(b, symbol)) {
    coder.Consume(0, b);
    *cell = uint16_t(b + kPpmInterval - ((b + 32u) >> kPpmIntervalBits));
    state[1] = uint8_t(freq + (freq < kPpmStateFreqCap));
    hitState = OneState(x);
    lastWasHit = 1;
    runLength = int32_t(uint32_t(runLength) + 1);
    return true;
  }
  coder.Consume(b, kPpmBinaryScale);
  const uint32_t lowered = b - ((b + 32u) >> kPpmIntervalBits);
  *cell = uint16_t(lowered);
  escapeEstimate = gPpmEscapeRow[lowered >> 10];
  maskedCount = 1;
  symbolMask[symbol] = maskStamp;
  lastWasHit = 0;
  hitState = 0;
  return true;
}

// The context of the current position with two or more states.
template <class Coder>
bool PpmModel::DecodeFirst(Coder& coder) {
  const uint32_t x = currentContext;
  const uint32_t scale = FreqSum(x);
  if (!coder.Scale(scale))
    return false;
  const uint32_t n = StatsCount(x);
  const uint32_t list = Stats(x);
  const uint8_t* const states = At(list);
  Prefetch(Successor(list));
  uint32_t high = states[1];
  if (coder.Picks(high, states[0])) {
    coder.Consume(0, high);
    RaiseFirst(x, list, scale);
    return true;
  }
  if (hitState == 0)
    return false;
  lastWasHit = 0;
  for (uint32_t i = 1; i < n; i++) {
    const uint8_t* const p = states + kStateSize * i;
    high += p[1];
    if (coder.Picks(high, p[0])) {
      coder.Consume(high - p[1], high);
      RaiseLater(x, StateAt(list, i));
      return true;
    }
  }
  highBitsFlag = highSymbolFlag[Symbol(hitState)];
  coder.Consume(high, scale);
  for (uint32_t i = 0; i < n; i++)
    symbolMask[Symbol(StateAt(list, i))] = maskStamp;
  maskedCount = n;
  hitState = 0;
  return true;
}

inline void PpmModel::RaiseFirst(uint32_t x, uint32_t p, uint32_t scale) {
  uint8_t* const state = At(p);
  const uint32_t freq = state[1];
  const uint32_t sum = FreqSum(x);
  lastWasHit = 2 * freq > scale;
  runLength = int32_t(uint32_t(runLength) + lastWasHit);
  hitState = p;
  state[1] = uint8_t(freq + 4);
  SetFreqSum(x, sum + 4);
  if (freq + 4 > kPpmMaxFreq)
    RescaleContext(x);
}

// A later state of the first context: raised, and moved one place forward
// when it now outweighs the state before it.
inline void PpmModel::RaiseLater(uint32_t x, uint32_t p) {
  hitState = p;
  SetFreq(p, Freq(p) + 4);
  SetFreqSum(x, FreqSum(x) + 4);
  const uint32_t before = p - kStateSize;
  if (Freq(p) > Freq(before)) {
    SwapStates(p, before);
    hitState = before;
    if (Freq(before) > kPpmMaxFreq)
      RescaleContext(x);
  }
}

// A shorter context reached by an escape: only its unmasked states compete,
// against an escape frequency from secondary estimation.
template <class Coder>
bool PpmModel::DecodeMasked(Coder& coder) {
  const uint32_t x = currentContext;
  const uint32_t n = StatsCount(x);
  const uint32_t list = Stats(x);
  if (n <= maskedCount || !ValidList(list, n))
    return false;
  // The list is fetched while the estimate waits for the suffix.
  Prefetch(list);
  const uint32_t d = n - maskedCount;
  uint32_t scale;
  SeeContext* see = EscapeEstimate(x, d, &scale);
  if (see == nullptr)
    return false;
  // The unmasked states in list order, gathered without a branch on the
  // mask: each state is written, and kept only when it is unmasked.
  uint32_t states[kPpmSymbols];
  uint32_t found = 0;
  uint32_t total = 0;
  const uint8_t* p = At(list);
  const uint8_t* const end = p + kStateSize * n;
  const uint8_t mask = maskStamp;
  for (uint32_t offset = list; p != end; p += kStateSize, offset += kStateSize) {
    const uint32_t open = symbolMask[p[0]] != mask;
    states[found] = offset;
    found += open;
    total += p[1] & (0u - open);
  }
  if (found != d)
    return false;
  scale += total;
  if (!coder.Scale(scale))
    return false;
  uint32_t high = 0;
  for (uint32_t i = 0; i < d; i++) {
    const uint32_t p = states[i];
    high += Freq(p);
    if (coder.Picks(high, Symbol(p))) {
      coder.Consume(high - Freq(p), high);
      see->Update();
      hitState = p;
      SetFreq(p, Freq(p) + 4);
      SetFreqSum(x, FreqSum(x) + 4);
      if (Freq(p) > kPpmMaxFreq)
        RescaleContext(x);
      maskStamp++;
      runLength = runLengthStart;
      return true;
    }
  }
  coder.Consume(total, scale);
  for (uint32_t i = 0; i < d; i++)
    symbolMask[Symbol(states[i])] = maskStamp;
  see->sum = uint16_t(see->sum + scale);
  maskedCount = n;
  return true;
}
