// The PPM model's learning after each symbol: the symbol's frequency in the
// suffix context, the new states of the longer contexts that did not know
// it, the successor contexts built from the text, and the halving of a
// context's frequencies once one of them grows too large. When the memory
// runs out the model restarts, which is part of the format.
#include "decompress/PpmModel.h"

namespace {

constexpr uint32_t kSuffixRaiseBelow = kPpmMaxFreq / 4;  // 31: a rarer symbol raises its suffix
constexpr uint32_t kSuffixFreqCap = kPpmMaxFreq - 9;     // 115
constexpr uint32_t kBinarySuffixCap = 32;
constexpr uint32_t kBinaryGrowDouble = kPpmMaxFreq / 4 - 1;  // 30
constexpr uint32_t kBinaryGrowFreq = kPpmMaxFreq - 4;        // 120

}  // namespace

[[gnu::cold]] void PpmModel::Restart() {
  RestartModel();
  // Stamp 0 makes UpdateAndUnmask clear the mask and set the stamp back to 1.
  maskStamp = 0;  // the decoding clears the mask before it returns
}

void PpmModel::UpdateAndUnmask() {
  UpdateAfterSymbol();
  if (maskStamp == 0) {
    maskStamp = 1;
    memset(symbolMask, 0, sizeof(symbolMask));
  }
}

uint32_t PpmModel::FindSymbol(uint32_t c, uint32_t symbol) const {
  const uint32_t n = StatsCount(c);
  const uint32_t list = Stats(c);
  if (!ValidList(list, n))
    return 0;
  const uint8_t* const first = At(list);
  for (const uint8_t *p = first, *end = first + kStateSize * n; p != end; p += kStateSize)
    if (p[0] == symbol)
      return list + uint32_t(p - first);
  return 0;
}

void PpmModel::UpdateAfterSymbol() {
  const uint32_t symbol = Symbol(hitState);
  const uint32_t freq = Freq(hitState);
  uint32_t successor = Successor(hitState);
  uint32_t p = 0;
  const uint32_t suffix = Suffix(currentContext);
  // Only a symbol with a frequency below 31 in this context raises its state in the suffix. That
  // state becomes p, which BuildSuccessors then uses without a search.
  if (freq < kSuffixRaiseBelow && suffix != 0) {
    if (StatsCount(suffix) != 1) {
      p = Stats(suffix);
      if (Symbol(p) != symbol) {
        p = FindSymbol(suffix, symbol);
        if (p == 0)
          return Restart();
        // p is not the first state here, so its predecessor exists, and a tie also moves it one
        // place forward.
        if (Freq(p) >= Freq(p - kStateSize)) {
          SwapStates(p, p - kStateSize);
          p -= kStateSize;
        }
      }
      if (Freq(p) < kSuffixFreqCap) {
        SetFreq(p, Freq(p) + 2);
        SetFreqSum(suffix, FreqSum(suffix) + 2);
      }
    } else {
      p = OneState(suffix);
      if (Freq(p) < kBinarySuffixCap)
        SetFreq(p, Freq(p) + 1);
    }
  }

  // Once orderDrop has counted down to 0, no text byte is stored. The successors are built at once
  // from the suffix, and a 0 from the build restarts the model.
  if (orderDrop == 0) {
    const uint32_t r = BuildSuccessors(true, p);
    SetSuccessor(hitState, r);
    currentContext = topContext = r;
    if (r == 0)
      Restart();
    return;
  }

  At(heap.textPos)[0] = uint8_t(symbol);
  heap.textPos++;
  uint32_t target = heap.textPos;
  // A text area that reaches the units restarts the model. target is the text position just after
  // the stored byte.
  if (heap.textPos >= heap.unitsStart)
    return Restart();
  if (successor != 0) {
    if (!IsContext(successor)) {
      successor = BuildSuccessors(false, p);
      if (successor == 0)
        return Restart();
    }
    // When orderDrop reaches 0, the new states point at the successor context. The stored byte is
    // taken back if longer contexts escaped.
    if (--orderDrop == 0) {
      target = successor;
      if (topContext != currentContext)
        heap.textPos--;
    }
  } else {
    // A state that was never followed points at the text, and the next symbol starts from the same
    // context.
    SetSuccessor(hitState, target);
    successor = currentContext;
  }

  // The longer contexts that escaped learn the symbol. A binary current
  // context has no frequency sum: its state's symbol and frequency are read
  // in its place, as the format has it.
  const uint32_t ns = StatsCount(currentContext);
  // s0 is the context's escape share: freqSum 20, 3 states and freq 5 give 20 - 3 - 4 = 13.
  const uint32_t s0 = FreqSum(currentContext) - ns - (freq - 1);
  for (uint32_t c = topContext; c != currentContext; c = Suffix(c)) {
    if (!ValidContext(c))
      return Restart();
    const uint32_t n = StatsCount(c);
    if (n != 1) {
      // Two states fill a unit, so only an even count needs one more unit: 4 states in 2 units
      // grow to 3 units.
      if ((n & 1) == 0) {
        const uint32_t grown = heap.GrowBlock(Stats(c), n >> 1);
        if (grown == 0)
          return Restart();
        SetStats(c, grown);
      }
      const uint32_t sum = FreqSum(c);
      // With n = 2, ns = 10 and sum 12, the sum grows by 1 + 2 = 3.
      SetFreqSum(c, sum + (2 * n < ns) + 2 * ((4 * n <= ns) & (sum <= 8 * n)));
    } else {
      // A binary context moves its state into a one-unit list. The state's frequency doubles below
      // 30 and becomes 120 from there.
      const uint32_t q = heap.TakeUnits(1);
      if (q == 0)
        return Restart();
      CopyState(q, OneState(c));
      SetStats(c, q);
      SetFreq(q, Freq(q) < kBinaryGrowDouble ? 2 * Freq(q) : kBinaryGrowFreq);
      SetFreqSum(c, Freq(q) + escapeEstimate + (ns > 3));
    }
    const uint32_t cf = 2 * freq * (FreqSum(c) + 6);
    const uint32_t sf = s0 + FreqSum(c);
    uint32_t newFreq;
    // freq 5, sum 10 and s0 13 give cf = 160 and sf = 23. 160 is not below 138, so newFreq is 4
    // and the sum grows by 4.
    if (cf < 6 * sf) {
      newFreq = 1 + (cf > sf) + (cf >= 4 * sf);
      SetFreqSum(c, FreqSum(c) + 3);
    } else {
      newFreq = 4 + (cf >= 9 * sf) + (cf >= 12 * sf) + (cf >= 15 * sf);
      SetFreqSum(c, FreqSum(c) + newFreq);
    }
    const uint32_t s = StateAt(Stats(c), n);
    At(s)[0] = uint8_t(symbol);
    SetFreq(s, newFreq);
    SetSuccessor(s, target);
    SetStatsCount(c, n + 1);
  }
  currentContext = topContext = successor;
}

uint32_t PpmModel::BuildSuccessors(bool skip, uint32_t p1) {
  // The walk collects, from ever shorter contexts, the states of the symbol whose successor is
  // still the hit state's text position. The first state that points elsewhere gives c, the
  // context the new chain hangs on.
  const uint32_t upBranch = Successor(hitState);  // a text position
  const uint32_t symbol = Symbol(hitState);
  uint32_t c = currentContext;
  uint32_t pending[kPpmMaxOrder];
  uint32_t count = 0;
  if (!skip)
    pending[count++] = hitState;
  if (skip || Suffix(c) != 0) {
    uint32_t p = p1;
    for (;;) {
      c = Suffix(c);
      if (p == 0) {
        if (!ValidContext(c))
          return 0;
        p = StatsCount(c) != 1 ? FindSymbol(c, symbol) : OneState(c);
        if (p == 0)
          return 0;
      }
      if (Successor(p) != upBranch) {
        c = Successor(p);
        break;
      }
      // More than the largest order would be a damaged model.
      if (count == kPpmMaxOrder)
        return 0;
      pending[count++] = p;
      if (Suffix(c) == 0)
        break;
      p = 0;
    }
  }
  if (count == 0)
    return c;
  if (c > heap.heapEnd || upBranch > heap.heapEnd)
    return 0;

  const uint32_t newSymbol = At(upBranch)[0];
  const uint32_t newSuccessor = upBranch + 1;
  uint32_t newFreq;
  if (StatsCount(c) != 1) {
    if (!IsContext(c))
      return 0;
    const uint32_t q = FindSymbol(c, newSymbol);
    if (q == 0)
      return 0;
    const uint32_t k = Freq(q) - 1;
    const uint32_t s0 = FreqSum(c) - StatsCount(c) - k;
    // k = 10 and s0 = 6 give 1 + 37 / 12 = 4, while k = 2 and s0 = 9 give 2.
    if (2 * k <= s0)
      newFreq = 1 + (5 * k > s0);
    else if (s0 != 0)
      newFreq = 1 + (2 * k + 3 * s0 - 1) / (2 * s0);
    else
      return 0;  // no escape share: a damaged model
  } else {
    newFreq = Freq(OneState(c));
  }

  // pending is emptied from its end, shortest context first, so each new one-state context is the
  // suffix of the next. The last one built, for the longest context, is returned.
  while (count > 0) {
    const uint32_t child = heap.TakeContextUnit();
    if (child == 0)
      return 0;
    SetStatsCount(child, 1);
    const uint32_t s = OneState(child);
    At(s)[0] = uint8_t(newSymbol);
    SetFreq(s, newFreq);
    SetSuccessor(s, newSuccessor);
    SetSuffix(child, c);
    SetSuccessor(pending[--count], child);
    c = child;
  }
  return c;
}

void PpmModel::RescaleContext(uint32_t x) {
  const uint32_t m = StatsCount(x);
  const uint32_t list = Stats(x);
  if (hitState < list || hitState >= StateAt(list, m) || (hitState - list) % kStateSize != 0)
    return;  // not a state of x: a damaged model, left for the walks to stop
  for (uint32_t p = hitState; p != list; p -= kStateSize)
    SwapStates(p, p - kStateSize);

  SetFreq(list, Freq(list) + 4);
  SetFreqSum(x, FreqSum(x) + 4);
  int32_t escape = int32_t(FreqSum(x)) - int32_t(Freq(list));
  // While orderDrop is nonzero the halving rounds up, so no frequency reaches 0. Otherwise a
  // frequency of 1 drops to 0.
  const uint32_t adder = orderDrop != 0;
  SetFreq(list, (Freq(list) + adder) >> 1);
  uint32_t sum = Freq(list);
  for (uint32_t i = 1; i < m; i++) {
    const uint32_t p = StateAt(list, i);
    escape -= int32_t(Freq(p));
    SetFreq(p, (Freq(p) + adder) >> 1);
    sum += Freq(p);
    if (Freq(p) > Freq(p - kStateSize)) {
      uint8_t moving[kStateSize];
      memcpy(moving, At(p), kStateSize);
      uint32_t q = p;
      do {
        CopyState(q, q - kStateSize);
        q -= kStateSize;
      } while (q != list && moving[1] > Freq(q - kStateSize));
      memcpy(At(q), moving, kStateSize);
    }
  }
  SetFreqSum(x, sum);

  uint32_t last = StateAt(list, m - 1);
  // Zero frequencies sit at the end of the sorted list, and each one adds 1 to the escape.
  if (Freq(last) == 0) {
    uint32_t zeros = 0;
    do {
      zeros++;
      last -= kStateSize;
    } while (last != list && Freq(last) == 0);
    escape += int32_t(zeros);
    SetStatsCount(x, m - zeros);
    // With one state left, its frequency and the escape are halved together until the escape is at
    // most 1; escape 20 halves four times. The list is then freed and the state moves into the
    // context.
    if (m - zeros == 1) {
      uint8_t only[kStateSize];
      memcpy(only, At(list), kStateSize);
      do {
        only[1] = uint8_t(only[1] - (only[1] >> 1));
        escape >>= 1;
      } while (escape > 1);
      heap.FreeBlock(list, (m + 1) >> 1);
      memcpy(At(OneState(x)), only, kStateSize);
      hitState = OneState(x);
      return;
    }
  }
  // The escape is halved rounding up, 7 to 4, and added to the new sum.
  escape -= escape >> 1;
  SetFreqSum(x, FreqSum(x) + uint32_t(escape));
  const uint32_t oldUnits = (m + 1) >> 1;
  // 5 states use 3 units, and dropping to 3 states needs only 2, so the list shrinks.
  const uint32_t newUnits = (StatsCount(x) + 1) >> 1;
  if (oldUnits != newUnits)
    SetStats(x, heap.ShrinkBlock(list, oldUnits, newUnits));
  hitState = Stats(x);
}
