// Damaged PPM streams: truncated and bit-flipped data must end the entry
// with a data error, never a crash or a hang. The model's heap is one
// allocation addressed by offsets, so a sanitizer cannot see an overrun
// inside it: after every damaged entry the model must pass the consistency
// walk, and the solid entries that follow must decode exactly as a fresh
// decoder decodes them.
#include <gtest/gtest.h>

#include <random>

#include "MemoryFlow.h"
#include "PpmTestSupport.h"
#include "TestData.h"
#include "decompress/LzDecoder.h"
#include "tools/writer/ppm/PpmStreamEncoder.h"

using lztest::Bytes;
using ppmtest::Entry;
using ppmwriter::Segment;
using ppmwriter::SegmentCoder;

namespace {

struct Stream {
  const char* name;
  Bytes data;
  Bytes packed;
};

std::vector<Stream> Streams() {
  std::vector<Stream> out;
  auto add = [&](const char* name, Bytes data, std::vector<Segment> plan) {
    ppmwriter::PpmStreamEncoder encoder;
    Bytes packed = encoder.Encode(data.data(), data.size(), false, plan);
    out.push_back({name, std::move(data), std::move(packed)});
  };
  Segment text;
  text.header.order = 8;
  text.header.megabytes = 2;
  text.useMatches = text.useRuns = true;
  add("text", lztest::RealText(60000), {text});
  Segment small;
  small.header.order = 16;
  small.header.megabytes = 1;
  add("binary", lztest::RealBinary(80000), {small});
  Segment lz;
  lz.coder = SegmentCoder::kLz;
  lz.length = 15000;
  Segment part = text;
  part.length = 15000;
  Segment more = part;
  more.header.newModel = false;
  more.header.escape = 'e';
  add("mixed", lztest::RealText(60000), {part, lz, more, lz});
  return out;
}

// What a fresh decoder makes of the entry.
Bytes Fresh(const Entry& e) {
  MemoryFlow flow;
  LzDecoder decoder(&flow);
  decoder.PrepareWindow();
  return ppmtest::DecodeChain(decoder, {e})[0];
}

struct Check {
  MemoryFlow flow;
  LzDecoder decoder{&flow};
  Entry next;          // a solid entry with a model of its own
  Entry continuation;  // a solid entry going on with the model a reset leaves
  Bytes nextOut, continuationOut;
  int compared = 0, continued = 0;

  Check() {
    decoder.PrepareWindow();
    const Bytes data = lztest::RealText(20000);
    Segment own;
    own.header.order = 5;
    own.header.megabytes = 1;
    own.useRuns = true;
    ppmwriter::PpmStreamEncoder a;
    next = {a.Encode(data.data(), data.size(), false, {own}), data.size()};
    nextOut = Fresh(next);
    EXPECT_EQ(nextOut, data);
    // The encoder's model as the decoder's reset leaves it.
    ppmwriter::PpmStreamEncoder b;
    b.ppm().model().ResetAfterError();
    Segment goOn;
    goOn.header.newModel = false;
    continuation = {b.Encode(data.data(), data.size(), false, {goOn}), data.size()};
    continuationOut = data;
  }

  void Damaged(const Stream& s, const Bytes& packed, const std::string& what) {
    std::vector<Bytes> out = ppmtest::DecodeChain(decoder, {{packed, s.data.size()}});
    ASSERT_EQ(ppmtest::CheckModel(decoder.ppmModel), "") << s.name << " " << what;
    const PpmModel& m = decoder.ppmModel;
    const bool reset =
        m.maxOrder == kPpmErrorOrder && m.heap.allocatedSize == kPpmMegabyte && m.heap.textPos == 0;
    // The damage may end in an LZ block that keeps its tables, or after a
    // header that changed the escape byte: the next entries were written
    // for neither.
    if (decoder.tablesRead || decoder.ppmEscape != kPpmEscapeDefault)
      return;
    if (reset) {
      ASSERT_EQ(ppmtest::DecodeChain(decoder, {continuation}, true)[0], continuationOut)
          << s.name << " " << what;
      continued++;
    } else {
      ASSERT_EQ(ppmtest::DecodeChain(decoder, {next}, true)[0], nextOut) << s.name << " " << what;
      compared++;
    }
  }
};

TEST(PpmDamage, TruncatedStreams) {
  Check check;
  for (const Stream& s : Streams()) {
    std::mt19937 rng(7);
    int mismatches = 0;
    const int rounds = 25;
    for (int i = 0; i < rounds; i++) {
      size_t cut = i == 0 ? 1 : i == 1 ? s.packed.size() - 1 : rng() % s.packed.size();
      Bytes truncated(s.packed.begin(), s.packed.begin() + int64_t(cut));
      // A cut that loses only the end record still has all the data.
      mismatches += lztest::Unpack(truncated, s.data.size()).crc != lztest::Crc(s.data);
      check.Damaged(s, truncated, "cut at " + std::to_string(cut));
    }
    EXPECT_GT(mismatches, rounds * 3 / 4) << s.name;
  }
  // A cut inside a PPM block ends with -1, which leaves the reset model.
  EXPECT_GT(check.continued, 50);
}

TEST(PpmDamage, FlippedBits) {
  Check check;
  for (const Stream& s : Streams()) {
    std::mt19937 rng(8);
    int mismatches = 0;
    const int rounds = 40;
    for (int i = 0; i < rounds; i++) {
      Bytes damaged = s.packed;
      size_t at = i % 4 == 0 ? rng() % 8 : rng() % damaged.size();
      damaged[at] ^= uint8_t(1u << (rng() % 8));
      mismatches += lztest::Unpack(damaged, s.data.size()).crc != lztest::Crc(s.data);
      check.Damaged(s, damaged, "flip at " + std::to_string(at));
    }
    EXPECT_GT(mismatches, rounds * 3 / 4) << s.name;
  }
  EXPECT_GT(check.compared + check.continued, 80);
}

// Random bytes behind a PPM block header of every order and a small heap.
TEST(PpmDamage, RandomData) {
  Check check;
  std::mt19937 rng(9);
  for (int i = 0; i < 200; i++) {
    Bytes packed = lztest::RandomBytes(2 + rng() % 4000, rng());
    packed[0] = uint8_t(0xA0 | (packed[0] & 0x5F));
    packed[1] = uint8_t(rng() % 3);
    Stream s{"random", Bytes(1 << 20), {}};
    check.Damaged(s, packed, "round " + std::to_string(i));
  }
}

}  // namespace

namespace {

// Streams cut inside the escape sequences of copies and runs: whichever
// byte of a sequence fails, the model is reset at once, so nothing of the
// half-decoded escape (no hit state, stale masks) reaches the next entry.
TEST(PpmDamage, CutInsideEscapeSequences) {
  Bytes data;
  const Bytes text = lztest::RealText(3000);
  for (int i = 0; i < 40; i++) {
    data.insert(data.end(), text.begin() + i * 50, text.begin() + i * 50 + 60);
    data.insert(data.end(), 20 + i, uint8_t('a' + i % 20));        // a run
    data.insert(data.end(), text.begin(), text.begin() + 40 + i);  // a copy
  }
  Segment s;
  s.header.order = 4;
  s.header.megabytes = 1;
  s.useMatches = s.useRuns = true;
  ppmwriter::PpmStreamEncoder encoder;
  const Bytes packed = encoder.Encode(data.data(), data.size(), false, {s});
  ASSERT_GT(encoder.stats().matches, 30u);
  ASSERT_GT(encoder.stats().runs, 30u);
  MemoryFlow flow;
  LzDecoder decoder(&flow);
  decoder.PrepareWindow();
  for (size_t cut = packed.size() / 2; cut < packed.size(); cut++) {
    ppmtest::DecodeChain(decoder,
                         {{Bytes(packed.begin(), packed.begin() + int64_t(cut)), data.size()}});
    ASSERT_EQ(ppmtest::CheckModel(decoder.ppmModel), "") << cut;
    ASSERT_EQ(decoder.ppmModel.maxOrder, kPpmErrorOrder) << cut;
    ASSERT_EQ(decoder.blockMode, kBlockLz) << cut;
  }
}

}  // namespace
