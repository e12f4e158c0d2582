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
//   Consume(low, high), Normalize(), Damaged().
// The range decoder answers from the code it reads; the writer's encoder
// answers from the symbol it is given and codes the same intervals.
#pragma once

#include "decompress/PpmModel.h"

template <class Coder>
int32_t PpmModel::DecodeWith(Coder& coder) {
  if (!ValidContext(currentContext))
    return -1;
  if (StatsCount(currentContext) != 1) {
    if (!ValidList(Stats(currentContext), StatsCount(currentContext)) || !DecodeFirst(coder))
      return -1;
  } else if (!DecodeBinary(coder)) {
    return -1;
  }
  while (hitState == 0) {
    coder.Normalize();
    do {
      orderDrop++;
      currentContext = Suffix(currentContext);
      if (!ValidContext(currentContext))
        return -1;
    } while (StatsCount(currentContext) == maskedCount);
    if (!DecodeMasked(coder))
      return -1;
  }
  const int32_t symbol = Symbol(hitState);
  if (orderDrop == 0 && IsContext(Successor(hitState))) {
    currentContext = topContext = Successor(hitState);
  } else {
    UpdateAfterSymbol();
    if (maskStamp == 0) {
      maskStamp = 1;
      memset(symbolMask, 0, sizeof(symbolMask));
    }
  }
  coder.Normalize();
  return coder.Damaged() ? -1 : symbol;
}

// A context with one state: the state's probability sits in a cell chosen by
// its frequency and by what came before (the previous symbol's high flag,
// whether it was a hit, the suffix's size, a run in progress).
template <class Coder>
bool PpmModel::DecodeBinary(Coder& coder) {
  const uint32_t x = currentContext;
  const uint32_t suffix = Suffix(x);
  if (hitState == 0 || !ValidContext(suffix))
    return false;
  highBitsFlag = highSymbolFlag[Symbol(hitState)];
  const uint32_t s = OneState(x);
  const uint32_t symbol = Symbol(s);
  const uint32_t row = (Freq(s) - 1) & (kPpmBinaryRows - 1);
  const uint32_t column = lastWasHit + binaryIndexByCount[(StatsCount(suffix) - 1) & 0xFF] +
                          highBitsFlag + 2u * highSymbolFlag[symbol] +
                          (runLength < 0 ? kPpmBinaryRunColumn : 0);
  uint16_t& b = binaryProbs[row][column];
  if (coder.PicksBinary(b, symbol)) {
    coder.Consume(0, b);
    hitState = s;
    if (Freq(s) < kPpmStateFreqCap)
      SetFreq(s, Freq(s) + 1);
    b = uint16_t(b + kPpmInterval - ((b + 32u) >> kPpmIntervalBits));
    lastWasHit = 1;
    runLength = int32_t(uint32_t(runLength) + 1);
  } else {
    coder.Consume(b, kPpmBinaryScale);
    b = uint16_t(b - ((b + 32u) >> kPpmIntervalBits));
    escapeEstimate = gPpmEscapeRow[b >> 10];
    maskedCount = 1;
    symbolMask[symbol] = maskStamp;
    lastWasHit = 0;
    hitState = 0;
  }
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
  uint32_t high = Freq(list);
  if (coder.Picks(high, Symbol(list))) {
    coder.Consume(0, high);
    RaiseFirst(x, list, scale);
    return true;
  }
  if (hitState == 0)
    return false;
  lastWasHit = 0;
  for (uint32_t i = 1; i < n; i++) {
    const uint32_t p = StateAt(list, i);
    high += Freq(p);
    if (coder.Picks(high, Symbol(p))) {
      coder.Consume(high - Freq(p), high);
      RaiseLater(x, p);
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

// A shorter context reached by an escape: only its unmasked states compete,
// against an escape frequency from secondary estimation.
template <class Coder>
bool PpmModel::DecodeMasked(Coder& coder) {
  const uint32_t x = currentContext;
  const uint32_t n = StatsCount(x);
  const uint32_t list = Stats(x);
  if (n <= maskedCount || !ValidList(list, n))
    return false;
  const uint32_t d = n - maskedCount;
  uint32_t scale;
  SeeContext* see = EscapeEstimate(x, d, &scale);
  if (see == nullptr)
    return false;
  uint32_t states[kPpmSymbols];
  uint32_t found = 0;
  uint32_t total = 0;
  for (uint32_t i = 0; i < n && found < d; i++) {
    const uint32_t s = StateAt(list, i);
    if (symbolMask[Symbol(s)] != maskStamp) {
      states[found++] = s;
      total += Freq(s);
    }
  }
  if (found < d)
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
