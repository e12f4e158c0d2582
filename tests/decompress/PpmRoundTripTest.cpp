// Round trips of PPM blocks through the writer's PPM stream encoder and the
// decoder: real text and binaries at every order the header carries, memory
// restarts, copies and runs, the escape byte and its change, switches
// between LZ and PPM blocks in both directions, and solid chains.
#include <gtest/gtest.h>

#include <string>

#include "MemoryFlow.h"
#include "PpmTestSupport.h"
#include "TestData.h"
#include "decompress/LzDecoder.h"
#include "tools/writer/ppm/PpmStreamEncoder.h"

using lztest::Bytes;
using ppmtest::Entry;
using ppmwriter::PpmBlockHeader;
using ppmwriter::Segment;
using ppmwriter::SegmentCoder;

namespace {

Segment Ppm(size_t length, uint32_t order = 6, uint32_t megabytes = 8, bool newModel = true) {
  Segment s;
  s.length = length;
  s.header.order = order;
  s.header.megabytes = megabytes;
  s.header.newModel = newModel;
  return s;
}

Segment Lz(size_t length) {
  Segment s;
  s.coder = SegmentCoder::kLz;
  s.length = length;
  return s;
}

// Bytes where the default escape byte is common, with runs and long copies.
Bytes EscapesRunsAndCopies(size_t size, uint32_t seed) {
  Bytes text = lztest::RealText(size);
  Bytes out;
  uint32_t x = seed;
  for (size_t i = 0; out.size() < size; i++) {
    x = x * 1103515245 + 12345;
    const uint32_t r = x >> 16;
    if (r % 29 == 0)
      out.insert(out.end(), 4 + r % 300, uint8_t(r >> 8));  // a run
    else if (r % 31 == 0 && out.size() > 70000)
      out.insert(out.end(), out.end() - 1000 - r % 60000,
                 out.end() - 1000 - r % 60000 + 32 + r % 400);
    else if (r % 7 == 0)
      out.push_back(kPpmEscapeDefault);
    else
      out.push_back(text[i % text.size()]);
  }
  out.resize(size);
  return out;
}

TEST(PpmRoundTrip, EveryOrderOnText) {
  const Bytes text = lztest::RealText(40000);
  std::vector<uint32_t> orders;
  for (uint32_t o = 2; o <= 16; o++)
    orders.push_back(o);
  for (uint32_t o = 19; o <= 64; o += 3)
    orders.push_back(o);
  ppmwriter::PpmStreamEncoder encoder;
  for (uint32_t order : orders) {
    const Bytes packed = encoder.Encode(text.data(), text.size(), false, {Ppm(0, order, 4)});
    lztest::Decoded out = lztest::Unpack(packed, text.size());
    ASSERT_EQ(out.output.size(), text.size()) << "order " << order;
    EXPECT_TRUE(out.output == text) << "order " << order;
    EXPECT_LT(packed.size(), text.size() * 2 / 5) << "order " << order;
  }
}

struct Case {
  const char* name;
  Bytes data;
  std::vector<Segment> plan;
  int32_t chunk = 1 << 30;
};

std::vector<Case> Cases() {
  std::vector<Case> c;
  const Bytes text = lztest::RealText(600000);
  const Bytes binary = lztest::RealBinary(400000);
  c.push_back({"empty", {}, {Ppm(0)}});
  c.push_back({"one byte", {'x'}, {Ppm(0)}});
  c.push_back({"the escape byte alone", {kPpmEscapeDefault}, {Ppm(0)}});
  c.push_back({"binary", binary, {Ppm(0, 8, 16)}});
  c.push_back({"random", lztest::RandomBytes(100000, 5), {Ppm(0, 4, 1)}});
  c.push_back({"text read in pieces of 7 bytes",
               Bytes(text.begin(), text.begin() + 200000),
               {Ppm(0, 5)},
               7});
  {
    Segment s = Ppm(0, 25, 1);  // order 25 in 1 MiB: the memory runs out again and again
    c.push_back({"restarts", text, {s}});
  }
  {
    Segment s = Ppm(0, 6, 4);
    s.useMatches = s.useRuns = true;
    c.push_back({"copies and runs", EscapesRunsAndCopies(400000, 1), {s}});
    s.literalEscapeCode = 200;
    c.push_back({"escape byte as code 200", EscapesRunsAndCopies(100000, 2), {s}});
    s.header.escape = 'e';
    c.push_back({"escape byte changed to e", text, {s}, 4096});
  }
  c.push_back({"LZ then PPM", text, {Lz(250000), Ppm(0)}});
  c.push_back({"PPM then LZ", text, {Ppm(250000), Lz(0)}});
  {
    Segment cont = Ppm(100000, 6, 8, false);
    cont.header.escape = 0x41;
    Segment fresh = Ppm(100000, 12, 2);
    fresh.useRuns = true;
    c.push_back({"switches in both directions",
                 EscapesRunsAndCopies(600000, 3),
                 {Ppm(80000), Lz(70000), cont, Lz(50000), fresh, Ppm(20000, 3, 1), Lz(60000), cont},
                 3000});
  }
  return c;
}

TEST(PpmRoundTrip, Streams) {
  ppmwriter::PpmStreamEncoder encoder;
  for (const Case& t : Cases()) {
    const Bytes packed = encoder.Encode(t.data.data(), t.data.size(), false, t.plan);
    lztest::Decoded out = lztest::Unpack(packed, t.data.size(), 36, t.chunk);
    ASSERT_EQ(out.output.size(), t.data.size()) << t.name;
    EXPECT_TRUE(out.output == t.data) << t.name;
    EXPECT_EQ(out.packedRead, packed.size()) << t.name;
    EXPECT_EQ(ppmtest::CheckModel(lztest::LastDecoder().ppmModel), "") << t.name;
    const ppmwriter::PpmStreamStats& s = encoder.stats();
    const std::string name = t.name;
    if (name == "restarts") {
      EXPECT_GT(s.restarts, 2u);
    }
    if (name == "copies and runs") {
      EXPECT_GT(s.matches, 20u);
      EXPECT_GT(s.runs, 20u);
      EXPECT_GT(s.escapedLiterals, 1000u);
    }
    if (name == "escape byte changed to e") {
      EXPECT_GT(s.escapedLiterals, 1000u);
    }
    if (name == "switches in both directions") {
      EXPECT_EQ(s.lzToPpm, 3u);
      EXPECT_EQ(s.ppmToLz, 3u);
      EXPECT_EQ(s.ppmToPpm, 1u);
      EXPECT_EQ(s.continuedModels, 2u);
      EXPECT_EQ(s.escapeChanges, 2u);
    }
  }
}

}  // namespace

namespace {

// A solid chain through every hand-over: a PPM entry, one going on with its
// model and changing the escape byte, an LZ entry after PPM, one keeping its
// tables, a PPM entry after kept tables (an LZ block start first) with
// copies into the earlier entries, and a non-solid entry, where the escape
// byte returns to its default and the model goes on.
TEST(PpmRoundTrip, SolidChain) {
  const Bytes text = lztest::RealText(500000);
  auto part = [&](size_t from, size_t n) {
    return Bytes(text.begin() + int64_t(from), text.begin() + int64_t(from + n));
  };
  const std::vector<Bytes> inputs = {part(0, 60000),      part(60000, 50000), part(110000, 40000),
                                     part(150000, 40000), part(0, 70000),     part(190000, 30000)};
  Segment first = Ppm(0, 8, 4);
  Segment goOn = Ppm(0, 8, 4, false);
  goOn.header.escape = 'e';
  Segment copies = Ppm(0, 8, 4, false);
  copies.useMatches = true;
  Segment cont = Ppm(0, 8, 4, false);
  const std::vector<std::vector<Segment>> plans = {{first}, {goOn},   {Lz(0)},
                                                   {Lz(0)}, {copies}, {cont}};
  ppmwriter::PpmStreamEncoder encoder;
  std::vector<ppmtest::Entry> entries;
  for (size_t i = 0; i < inputs.size(); i++) {
    lzwriter::LzEncodeOptions o;
    o.keepTablesForNext = i == 3;
    encoder.lz().SetOptions(o);
    const bool solid = i > 0 && i < 5;
    entries.push_back(
        {encoder.Encode(inputs[i].data(), inputs[i].size(), solid, plans[i]), inputs[i].size()});
    if (i == 1) {
      EXPECT_EQ(encoder.stats().escapeChanges, 1u);
    }
    if (i == 4) {
      EXPECT_EQ(encoder.stats().lzToPpm, 1u);
      EXPECT_GT(encoder.stats().matches, 100u);
      EXPECT_GT(encoder.stats().escapedLiterals, 100u);
    }
  }
  MemoryFlow flow;
  LzDecoder decoder(&flow);
  decoder.PrepareWindow();
  for (size_t i = 0; i < entries.size(); i++) {
    flow.SetPacked(entries[i].packed);
    flow.ClearOutput();
    decoder.outputLimit = entries[i].size;
    decoder.Decompress(29, i > 0 && i < 5);
    EXPECT_TRUE(flow.output == inputs[i]) << "entry " << i;
    EXPECT_EQ(decoder.ppmEscape, i == 0 ? 2 : i < 5 ? 'e' : 2) << "entry " << i;
  }
  EXPECT_EQ(ppmtest::CheckModel(decoder.ppmModel), "");
}

}  // namespace
