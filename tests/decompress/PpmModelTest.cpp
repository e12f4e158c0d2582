// The PPM model and its range coder against the hand-worked numbers: the
// block header's order and memory codes, the tables and initial
// probabilities, the run-length start, the successor frequency, the
// rescaling examples, a binary context gaining its second state, the range
// normalisation on both sides of its test, the mask stamp's wrap, and the
// damaged cases that must give -1.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "MemoryFlow.h"
#include "PpmTestSupport.h"
#include "decompress/LzDecoder.h"
#include "platform/NativeOs.h"
#include "tools/writer/ppm/PpmEncoder.h"
#include "tools/writer/ppm/RangeEncoder.h"

using ppmtest::Bytes;

namespace {

struct HeaderFixture {
  MemoryFlow flow;
  LzDecoder decoder{&flow};
  bool accepted = false;
  explicit HeaderFixture(Bytes bytes) : flow(std::move(bytes)) {
    decoder.PrepareWindow();
    decoder.RefillInput();
  }
  bool Read() { return decoder.ppmModel.InitFromStream(&decoder, &decoder.ppmEscape); }
  PpmModel& model() { return decoder.ppmModel; }
};

Bytes Header(uint8_t flags, uint8_t memory) { return {flags, memory, 0, 0, 0, 0, 0, 0}; }

TEST(PpmModel, OrderAndMemoryCodes) {
  const struct {
    uint8_t code;
    uint32_t order;  // 0: the header stops the model
  } cases[] = {{0, 0}, {1, 2}, {5, 6}, {15, 16}, {16, 19}, {17, 22}, {30, 61}, {31, 64}};
  for (auto c : cases) {
    HeaderFixture f(Header(uint8_t(0xA0 | c.code), 3));
    EXPECT_EQ(f.Read(), c.order != 0) << int(c.code);
    if (c.order == 0) {
      EXPECT_EQ(f.model().heap.allocatedSize, 0u);
    } else {
      EXPECT_EQ(f.model().maxOrder, c.order) << int(c.code);
      EXPECT_EQ(f.model().heap.allocatedSize, 4u << 20);
    }
  }
  HeaderFixture large(Header(0xA5, 255));
  EXPECT_TRUE(large.Read());
  EXPECT_EQ(large.model().heap.allocatedSize, 256u << 20);
}

TEST(PpmModel, HeadersThatContinueOrStop) {
  // A continuation before any model: refused, only the flags byte read.
  HeaderFixture none(Bytes{0x80, 0x11, 0x22, 0x33, 0x44, 0x55});
  EXPECT_FALSE(none.Read());
  EXPECT_EQ(none.decoder.bitReader.bytePos, 1);

  // A second header with the same memory keeps the block and restarts the
  // model; the escape byte of 0x40 stays for later headers without it.
  Bytes two = {0xE5, 0, 0x7F, 1, 2, 3, 4};
  Bytes second = {0xA2, 0, 5, 6, 7, 8, 0x80, 9, 9, 9, 9, 0xA0, 0, 0, 0, 0, 0};
  two.insert(two.end(), second.begin(), second.end());
  HeaderFixture f(two);
  EXPECT_TRUE(f.Read());
  EXPECT_EQ(f.decoder.ppmEscape, 0x7F);
  EXPECT_EQ(f.model().rangeDecoder.code, 0x01020304u);
  uint8_t* memory = f.model().heap.heapStart;
  f.model().heap.textPos = 100;  // as if text had been stored
  EXPECT_TRUE(f.Read());
  EXPECT_EQ(f.model().heap.heapStart, memory);
  EXPECT_EQ(f.model().heap.textPos, 0u);
  EXPECT_EQ(f.model().maxOrder, 3u);
  EXPECT_EQ(f.decoder.ppmEscape, 0x7F);
  EXPECT_TRUE(f.Read());  // a continuation: same model
  EXPECT_EQ(f.model().maxOrder, 3u);
  EXPECT_EQ(f.model().rangeDecoder.code, 0x09090909u);
  // Order 1 releases the memory; a continuation is then refused again.
  EXPECT_FALSE(f.Read());
  EXPECT_EQ(f.model().heap.allocatedSize, 0u);
  Bytes after = {0x80, 1, 2, 3, 4};
  f.flow.SetPacked(after);
  f.decoder.ResetState(true);
  f.decoder.RefillInput();
  EXPECT_FALSE(f.Read());
}

TEST(PpmModel, TablesAndInitialState) {
  HeaderFixture f(Header(0xA1, 0));  // order 2
  ASSERT_TRUE(f.Read());
  PpmModel& m = f.model();
  EXPECT_EQ(m.runLengthStart, -3);
  EXPECT_EQ(m.runLength, -3);
  EXPECT_EQ(m.orderDrop, 2u);
  EXPECT_EQ(m.maskStamp, 1);
  for (int j = 0; j < kPpmBinaryColumns; j++)
    EXPECT_EQ(m.binaryProbs[0][j], 0x4000 - gPpmInitialBinaryEscapes[j % 8] / 2) << j;
  EXPECT_EQ(m.binaryProbs[127][63], 0x4000 - 0x6051 / 129);
  const uint8_t seeIndex[][2] = {{0, 0}, {1, 1}, {2, 2}, {3, 3},    {4, 4},    {5, 4},
                                 {6, 5}, {8, 5}, {9, 6}, {233, 23}, {234, 24}, {255, 24}};
  for (auto [i, v] : seeIndex)
    EXPECT_EQ(m.seeIndexByCount[i], v) << int(i);
  const uint8_t binaryIndex[][2] = {{0, 0}, {1, 2}, {2, 4}, {10, 4}, {11, 6}, {255, 6}};
  for (auto [i, v] : binaryIndex)
    EXPECT_EQ(m.binaryIndexByCount[i], v) << int(i);
  EXPECT_EQ(m.highSymbolFlag[0x3F], 0);
  EXPECT_EQ(m.highSymbolFlag[0x40], 8);
  EXPECT_EQ(m.seeContexts[24][15].sum, (5 * 24 + 10) << 3);
  EXPECT_EQ(m.seeContexts[0][0].shift, 3);
  EXPECT_EQ(m.seeContexts[0][0].count, 4);
  EXPECT_EQ(m.seeDummy.shift, 7);
  const uint32_t root = m.currentContext;
  EXPECT_EQ(m.StatsCount(root), 256u);
  EXPECT_EQ(m.FreqSum(root), 257u);
  EXPECT_EQ(m.Suffix(root), 0u);
  EXPECT_EQ(ppmtest::CheckModel(m), "");

  for (uint32_t order : {12u, 16u, 64u}) {
    m.StartModel(order);
    EXPECT_EQ(m.runLengthStart, -13) << order;
  }
}

// A model with a root in 1 MiB and room to build contexts by hand.
struct HandModel : PpmModel {
  HandModel() {
    heap.Allocate(1);
    StartModel(4);
  }
  uint32_t root() const { return topContext; }
  uint32_t Context(uint32_t suffix, std::vector<std::pair<uint8_t, uint8_t>> states,
                   uint32_t freqSum) {
    const uint32_t c = heap.TakeContextUnit();
    SetSuffix(c, suffix);
    SetStatsCount(c, uint32_t(states.size()));
    uint32_t list = OneState(c);
    if (states.size() > 1) {
      list = heap.TakeUnits(uint32_t(states.size() + 1) / 2);
      SetStats(c, list);
      SetFreqSum(c, freqSum);
    }
    for (size_t i = 0; i < states.size(); i++) {
      At(StateAt(list, uint32_t(i)))[0] = states[i].first;
      SetFreq(StateAt(list, uint32_t(i)), states[i].second);
      SetSuccessor(StateAt(list, uint32_t(i)), 0);
    }
    return c;
  }
};

TEST(PpmModel, SuccessorFrequency) {
  const struct { uint32_t k, s0, g; } cases[] = {{0, 5, 1}, {3, 2, 3}, {3, 10, 2}, {3, 20, 1}};
  for (auto c : cases) {
    HandModel m;
    // The text holds 'y' at position 1; the current context's state for
    // 'a' points there. The root's 'a' leads to x, which knows 'y' with
    // frequency k + 1, so the new context's state gets the frequency g.
    m.At(1)[0] = 'y';
    m.heap.textPos = 2;
    const uint32_t x = m.Context(m.root(), {{'y', uint8_t(c.k + 1)}, {'z', 1}}, 0);
    m.SetFreqSum(x, c.s0 + 2 + c.k);
    const uint32_t current = m.Context(m.root(), {{'a', 1}}, 0);
    m.SetSuccessor(PpmModel::OneState(current), 1);
    const uint32_t rootA = PpmModel::StateAt(m.Stats(m.root()), 'a');
    m.SetSuccessor(rootA, x);
    m.currentContext = current;
    m.hitState = PpmModel::OneState(current);
    const uint32_t child = m.BuildSuccessors(false, rootA);
    ASSERT_NE(child, 0u);
    const uint32_t s = PpmModel::OneState(child);
    EXPECT_EQ(m.Freq(s), c.g) << c.k << " " << c.s0;
    EXPECT_EQ(m.Symbol(s), 'y');
    EXPECT_EQ(m.Successor(s), 2u);
    EXPECT_EQ(m.Suffix(child), x);
    EXPECT_EQ(m.Successor(m.hitState), child);
  }
}

TEST(PpmModel, RescalingDropsStatesThatFallToZero) {
  HandModel m;
  m.orderDrop = 0;  // nothing is added before halving
  const uint32_t x = m.Context(m.root(), {{'a', 121}, {'b', 10}, {'c', 6}, {'d', 1}, {'e', 1}},
                               121 + 10 + 6 + 1 + 1 + 5);
  const uint32_t list = m.Stats(x);
  m.hitState = list;
  m.RescaleContext(x);
  EXPECT_EQ(m.StatsCount(x), 3u);
  // 62 + 5 + 3, and the escape share 5 + 2 dropped states, less its half.
  EXPECT_EQ(m.FreqSum(x), 70u + 4u);
  EXPECT_EQ(m.Freq(PpmModel::StateAt(list, 0)), 62u);
  EXPECT_EQ(m.Freq(PpmModel::StateAt(list, 2)), 3u);
  EXPECT_EQ(m.Stats(x), list);  // 3 units shrink to 2 in place
  EXPECT_EQ(m.heap.freeLists[0], list + 2 * kPpmUnitSize);
  EXPECT_EQ(m.hitState, list);

  // Down to one state: its frequency halves, rounding up, once for each
  // halving of the escape share until it is at most 1.
  const uint32_t y = m.Context(m.root(), {{'a', 121}, {'b', 1}}, 125);
  const uint32_t ylist = m.Stats(y);
  m.hitState = ylist;
  m.RescaleContext(y);
  // 'a' becomes 125 / 2 = 62, 'b' 0; the share 4 + 1 halves twice: 31, 16.
  EXPECT_EQ(m.StatsCount(y), 1u);
  EXPECT_EQ(m.hitState, PpmModel::OneState(y));
  EXPECT_EQ(m.Symbol(m.hitState), 'a');
  EXPECT_EQ(m.Freq(m.hitState), 16u);
  EXPECT_EQ(m.heap.freeLists[0], ylist);
}

TEST(PpmModel, RangeNormalisationOnBothSides) {
  const struct {
    uint32_t low, range;
    Bytes out;  // bytes shifted
    uint32_t lowAfter, rangeAfter;
  } cases[] = {
      // The top byte is not settled: shifted with the range as it is.
      {0x12345678, 0x4000, {0x12, 0x34}, 0x56780000, 0x40000000},
      // The top byte is settled but the range is too small: cut back first.
      {0x12FFF000, 0x4000, {0x12}, 0xFFF00000, 0x100000},
      // Neither: nothing moves.
      {0x12345678, 0x01000000, {}, 0x12345678, 0x01000000},
  };
  for (const auto& c : cases) {
    Bytes out;
    ppmwriter::RangeEncoder encoder;
    encoder.Start(&out);
    encoder.low = c.low;
    encoder.range = c.range;
    encoder.Normalize();
    EXPECT_EQ(out, c.out) << std::hex << c.low;
    EXPECT_EQ(encoder.low, c.lowAfter) << std::hex << c.low;
    EXPECT_EQ(encoder.range, c.rangeAfter) << std::hex << c.low;

    HeaderFixture f(Bytes{0xAB, 0xCD, 0xEF});
    RangeDecoder& decoder = f.model().rangeDecoder;
    decoder.input = &f.decoder;
    decoder.low = c.low;
    decoder.range = c.range;
    decoder.code = 0;
    decoder.Normalize();
    EXPECT_EQ(f.decoder.bitReader.bytePos, int32_t(c.out.size()));
    EXPECT_EQ(decoder.low, c.lowAfter);
    EXPECT_EQ(decoder.range, c.rangeAfter);
  }
}

TEST(PpmModel, DamagedDecodingGivesMinusOne) {
  // An escape from the root: the suffix chain runs out.
  HeaderFixture escape(Bytes{0xA1, 0, 0xFF, 0x00, 0xFF, 0x00, 0, 0});
  ASSERT_TRUE(escape.Read());
  EXPECT_EQ(escape.model().DecodeByte(), -1);
  // A count at the scale.
  HeaderFixture top(Bytes{0xA1, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0});
  ASSERT_TRUE(top.Read());
  EXPECT_EQ(top.model().DecodeByte(), -1);
  // A range below the scale would divide by zero.
  HeaderFixture small(Header(0xA1, 0));
  ASSERT_TRUE(small.Read());
  small.model().rangeDecoder.range = 200;
  EXPECT_EQ(small.model().DecodeByte(), -1);
  // The input ends: zeros are read, and the byte is refused.
  HeaderFixture cut(Bytes{0xA1, 0, 0x10, 0x20});
  EXPECT_FALSE(cut.Read());
  EXPECT_TRUE(cut.model().rangeDecoder.damaged);
  EXPECT_EQ(cut.decoder.bitReader.bytePos, 4);
}

#ifndef _WIN32
// The model after a damaged stream keeps a heap of its size and replaces
// one of another size; either way it starts afresh. (The allocation limit
// exists in native builds only.)
TEST(PpmModel, ResetAfterErrorKeepsAHeapOfItsSize) {
  HeaderFixture same(Header(0xA1, kPpmErrorHeapMegabytes - 1));
  ASSERT_TRUE(same.Read());
  uint8_t* memory = same.model().heap.heapStart;
  same.model().heap.textPos = 100;
  gAllocationLimit = 1;  // any new block would end the process as out of memory
  same.model().ResetAfterError();
  gAllocationLimit = 0;
  EXPECT_EQ(same.model().heap.heapStart, memory);
  EXPECT_EQ(same.model().heap.textPos, 0u);
  EXPECT_EQ(same.model().maxOrder, kPpmErrorOrder);
  EXPECT_EQ(ppmtest::CheckModel(same.model()), "");

  HeaderFixture larger(Header(0xA1, 3));
  ASSERT_TRUE(larger.Read());
  larger.model().ResetAfterError();
  EXPECT_EQ(larger.model().heap.allocatedSize, kPpmErrorHeapMegabytes * kPpmMegabyte);
  EXPECT_EQ(larger.model().maxOrder, kPpmErrorOrder);
  EXPECT_EQ(ppmtest::CheckModel(larger.model()), "");
}
#endif

}  // namespace

namespace {

// The reader stays inside the valid bytes however many a step wants (a
// filter record in PPM data decodes up to 65,538 bytes in one step).
TEST(PpmModel, ByteInputStopsAtTheValidEnd) {
  HeaderFixture f(Bytes{0xA1, 0, 1, 2, 3, 4, 5, 6});
  ASSERT_TRUE(f.Read());
  RangeDecoder& in = f.model().rangeDecoder;
  EXPECT_EQ(in.NextByte(), 5u);
  EXPECT_EQ(in.NextByte(), 6u);
  EXPECT_FALSE(in.damaged);
  for (int i = 0; i < 70000; i++)
    ASSERT_EQ(in.NextByte(), 0u);
  EXPECT_TRUE(in.damaged);
  EXPECT_EQ(f.decoder.bitReader.bytePos, 8);
  EXPECT_EQ(f.model().DecodeByte(), -1);
}

// Codes data as one order-2 block in 1 MiB and decodes it again byte by
// byte; hook(model, i, done) runs on the encoder's and then on the
// decoder's model before byte i and after it (done true).
template <class Hook>
void RoundTripWithHook(const Bytes& data, Hook hook) {
  ppmwriter::PpmEncoder encoder;
  Bytes packed;
  ppmwriter::PpmBlockHeader header;
  header.order = 2;
  header.megabytes = 1;
  encoder.BeginBlock(&packed, header);
  for (size_t i = 0; i < data.size(); i++) {
    hook(encoder.model(), i, false);
    encoder.EncodeByte(data[i]);
    hook(encoder.model(), i, true);
  }
  encoder.EndBlock();

  HeaderFixture f(packed);
  ASSERT_TRUE(f.Read());
  for (size_t i = 0; i < data.size(); i++) {
    hook(f.model(), i, false);
    ASSERT_EQ(f.model().DecodeByte(), data[i]) << i;
    hook(f.model(), i, true);
  }
}

// A run of hits counts up without bound: past the largest signed value it
// wraps, on both sides alike (a signed overflow would be undefined).
TEST(PpmModel, RunLengthWraps) {
  const Bytes data(3000, 'a');
  std::vector<int32_t> ends;  // the encoder's, then the decoder's
  RoundTripWithHook(data, [&](PpmModel& model, size_t i, bool done) {
    if (!done && i == 100)
      model.runLength = INT32_MAX - 5;
    if (done && i + 1 == data.size())
      ends.push_back(model.runLength);
  });
  ASSERT_EQ(ends.size(), 2u);
  EXPECT_LT(ends[0], 0);
  EXPECT_EQ(ends[1], ends[0]);
}

}  // namespace

namespace {

// A binary context that escaped learns the symbol: its single state moves
// into a list of its own with the frequency doubled below 30 (10 gives 20)
// and 120 from 30 on, a frequency sum of that plus the escape estimate
// (plus 1 when the current context has more than 3 states), and the new
// state after it.
TEST(PpmModel, BinaryContextGainsItsSecondState) {
  const struct {
    uint8_t freq;
    uint32_t grown;
    std::vector<std::pair<uint8_t, uint8_t>> current;  // 'a' first, the symbol
    uint32_t currentSum;
    uint32_t newFreq, sum;
  } cases[] = {
      // s0 = 30 - 4 - 7 = 19; sum 20 + 5 + 1 = 26; cf = 16 x 32 = 512,
      // sf = 45: 6 sf <= cf < 12 sf gives 5.
      {10, 20, {{'a', 8}, {'b', 3}, {'c', 2}, {'d', 1}}, 30, 5, 26 + 5},
      // s0 = 20 - 2 - 7 = 11; sum 120 + 5 = 125; cf = 16 x 131 = 2096,
      // sf = 136: past 15 sf gives 7.
      {30, 120, {{'a', 8}, {'b', 4}}, 20, 7, 125 + 7},
  };
  for (const auto& c : cases) {
    HandModel m;
    const uint32_t current = m.Context(m.root(), c.current, c.currentSum);
    const uint32_t binary = m.Context(current, {{'q', c.freq}}, 0);
    m.currentContext = current;
    m.topContext = binary;
    m.hitState = m.Stats(current);
    m.orderDrop = 1;
    m.escapeEstimate = 5;
    m.UpdateAfterSymbol();

    ASSERT_EQ(m.StatsCount(binary), 2u) << int(c.freq);
    const uint32_t list = m.Stats(binary);
    EXPECT_TRUE(m.ValidList(list, 2));
    EXPECT_EQ(m.Symbol(PpmModel::StateAt(list, 0)), 'q');
    EXPECT_EQ(m.Freq(PpmModel::StateAt(list, 0)), c.grown);
    EXPECT_EQ(m.Symbol(PpmModel::StateAt(list, 1)), 'a');
    EXPECT_EQ(m.Freq(PpmModel::StateAt(list, 1)), c.newFreq);
    EXPECT_EQ(m.FreqSum(binary), c.sum);
    // The symbol went to the text; both new successors point after it.
    EXPECT_EQ(m.At(0)[0], 'a');
    EXPECT_EQ(m.Successor(PpmModel::StateAt(list, 1)), 1u);
    EXPECT_EQ(m.Successor(m.Stats(current)), 1u);
    EXPECT_EQ(m.currentContext, current);
  }
}

// The stamp that masks escaped symbols wraps from 255 to 0 when a shorter
// context finds the symbol; the same decoding clears the mask and starts
// again at 1, on both sides alike.
TEST(PpmModel, MaskStampWrapsWithinOneDecoding) {
  Bytes data;
  for (int i = 0; i < 10; i++)
    data.insert(data.end(), {'a', 'b', 'c'});
  const size_t fresh = data.size();  // 'X' after "bc": unknown above the root
  data.push_back('X');
  for (int i = 0; i < 10; i++)
    data.insert(data.end(), {'a', 'b', 'c', 'X'});
  RoundTripWithHook(data, [&](PpmModel& model, size_t i, bool done) {
    if (i != fresh)
      return;
    if (!done) {
      model.maskStamp = 255;
      memset(model.symbolMask, 0, sizeof(model.symbolMask));
      return;
    }
    EXPECT_EQ(model.maskStamp, 1);
    EXPECT_EQ(std::count(model.symbolMask, model.symbolMask + kPpmSymbols, 0),
              ptrdiff_t(kPpmSymbols));
  });
}

}  // namespace
