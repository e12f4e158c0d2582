// The PPM model's block header, its start and restart, the reset after a
// damaged stream, and the decoding of one byte with the range decoder.
#include "decompress/PpmModel.h"

#include "decompress/LzDecoder.h"
#include "decompress/PpmDecodeSteps.h"

namespace {

// Orders 1 to 16 one by one, then 19, 22, ... 64.
uint32_t OrderFromCode(uint32_t flags) {
  // The five low bits plus one give the order, and above 16 each step counts three: code 20 gives
  // 21, then 16 + 5 x 3 = 31, and code 31 gives 64.
  uint32_t order = (flags & kPpmOrderMask) + 1;
  if (order > kPpmOrderFine)
    order = kPpmOrderFine + (order - kPpmOrderFine) * kPpmOrderStep;
  return order;
}

}  // namespace

[[gnu::cold]] bool PpmModel::InitFromStream(LzDecoder* decoder, int32_t* escape) {
  rangeDecoder.input = decoder;
  rangeDecoder.damaged = false;
  const uint32_t flags = rangeDecoder.NextByte();
  uint32_t megabytes = 0;
  // A memory byte of 0 to 255 asks for 1 to 256 MiB. Without a new model the block continues the
  // model already held, so it needs memory.
  if (flags & kPpmFlagNewModel)
    megabytes = rangeDecoder.NextByte() + 1;
  else if (heap.allocatedSize == 0)
    return false;
  if (flags & kPpmFlagEscape)
    *escape = int32_t(rangeDecoder.NextByte());
  rangeDecoder.Start(decoder);
  if (flags & kPpmFlagNewModel) {
    const uint32_t order = OrderFromCode(flags);
    // Order code 0 gives order 1, which frees the memory and clears the contexts. A later block
    // without a new model then fails, since allocatedSize is 0.
    if (order == kPpmStopOrder) {
      heap.Release();
      currentContext = topContext = hitState = 0;
      return false;
    }
    heap.Allocate(megabytes);
    StartModel(order);
  }
  return currentContext != 0 && !rangeDecoder.damaged;
}

int32_t PpmModel::DecodeByte() {
  // DecodeWith expects a range decoder that is not damaged yet, so -1 is returned before any step
  // of the model runs.
  if (rangeDecoder.damaged)
    return -1;
  RangeDecodingCoder coder(rangeDecoder);
  const int32_t c = DecodeWith(coder);
  coder.Store();
  return c;
}

// A heap of the error model's size is kept (Allocate replaces one of any
// other size), so a run of damaged entries does not free and allocate the
// same block for each of them.
[[gnu::cold]] void PpmModel::ResetAfterError() {
  heap.Allocate(kPpmErrorHeapMegabytes);
  StartModel(kPpmErrorOrder);
}

[[gnu::cold]] void PpmModel::StartModel(uint32_t order) {
  maskStamp = 1;
  maxOrder = order;
  RestartModel();
  // Binary row by count: 0 gives 0, 1 gives 2, 2 to 10 give 4, and 11 to 255 give 6.
  binaryIndexByCount[0] = 0;
  binaryIndexByCount[1] = 2;
  memset(binaryIndexByCount + 2, 4, 9);
  memset(binaryIndexByCount + 11, 6, kPpmSymbols - 11);
  for (uint32_t i = 0; i < 3; i++)
    seeIndexByCount[i] = uint8_t(i);
  // From 3 on, each value v fills v - 2 entries.
  for (uint32_t i = 3, value = 3, left = 1; i < kPpmSymbols; i++) {
    seeIndexByCount[i] = uint8_t(value);
    if (--left == 0)
      left = ++value - 2;
  }
  memset(highSymbolFlag, 0, kPpmHighSymbol);
  memset(highSymbolFlag + kPpmHighSymbol, kPpmHighFlag, kPpmSymbols - kPpmHighSymbol);
  seeDummy.shift = kPpmSeePeriodBits;
}

[[gnu::cold]] void PpmModel::RestartModel() {
  memset(symbolMask, 0, sizeof(symbolMask));
  heap.Reset();
  runLengthStart = -int32_t(maxOrder < kPpmRunOrderCap ? maxOrder : kPpmRunOrderCap) - 1;

  const uint32_t root = heap.TakeContextUnit();
  currentContext = topContext = root;
  SetSuffix(root, 0);
  orderDrop = maxOrder;
  SetStatsCount(root, kPpmSymbols);
  SetFreqSum(root, kPpmSymbols + 1);
  const uint32_t list = heap.TakeUnits(kPpmSymbols / 2);
  SetStats(root, list);
  hitState = list;
  for (uint32_t i = 0; i < kPpmSymbols; i++) {
    const uint32_t s = StateAt(list, i);
    At(s)[0] = uint8_t(i);
    SetFreq(s, 1);
    SetSuccessor(s, 0);
  }
  runLength = runLengthStart;
  lastWasHit = 0;

  for (int i = 0; i < kPpmBinaryRows; i++)
    for (int j = 0; j < kPpmBinaryColumns; j++)
      binaryProbs[i][j] = uint16_t(kPpmBinaryScale - gPpmInitialBinaryEscapes[j % 8] / (i + 2));
  for (int i = 0; i < kPpmSeeRows; i++) {
    for (int k = 0; k < kPpmSeeColumns; k++) {
      seeContexts[i][k].shift = kPpmSeeInitialShift;
      // The sum starts at (5i + 10) x 8 with shift 3, so the first Mean of row 0 returns 10.
      seeContexts[i][k].sum = uint16_t((5 * i + 10) << kPpmSeeInitialShift);
      seeContexts[i][k].count = kPpmSeeInitialCount;
    }
  }
}

SeeContext* PpmModel::EscapeEstimate(uint32_t x, uint32_t d, uint32_t* scale) {
  const uint32_t n = StatsCount(x);
  // A context holding all 256 symbols gets scale 1 and the dummy, whose shift at the period makes
  // its Update change nothing.
  if (n == kPpmSymbols) {
    *scale = 1;
    return &seeDummy;
  }
  const uint32_t suffix = Suffix(x);
  if (!ValidContext(suffix))
    return nullptr;
  const int32_t suffixExtra = int32_t(StatsCount(suffix)) - int32_t(n);
  // The column adds 1 when d is below the suffix's extra states, 2 for a small frequency sum, 4
  // when more symbols are masked than d, and then highBitsFlag. The difference is signed, so a
  // suffix with fewer states sets no bit.
  const uint32_t column = (int32_t(d) < suffixExtra) + 2u * (FreqSum(x) < 11 * n) +
                          4u * (maskedCount > d) + highBitsFlag;
  SeeContext* see = &seeContexts[seeIndexByCount[d - 1]][column];
  *scale = see->Mean();
  return see;
}
