// Round trips through the writer's encoder: real text and binaries, made data
// that forces each path of the decoder, solid entries, and output larger than
// the window. Each case also checks that the path it is about was taken.
#include <gtest/gtest.h>

#include <functional>

#include "MemoryFlow.h"
#include "TestData.h"
#include "decompress/LzDecoder.h"

using lztest::Bytes;
using lzwriter::LzEncodeOptions;
using lzwriter::LzEncodeStats;
using lzwriter::TableForm;

namespace {

// Uses std::all_of, so an empty range counts as true; a flags array with no entries passes.
bool All(const bool* begin, const bool* end) {
  return std::all_of(begin, end, [](bool b) { return b; });
}

// A table row: a name for SCOPED_TRACE, a maker of the input, an optional change made on top of
// the default options, and an optional check over the encoder's stats. A null tookPath skips the
// path check.
struct RoundTrip {
  const char* name;
  std::function<Bytes()> data;
  std::function<void(LzEncodeOptions&)> options;
  std::function<bool(const LzEncodeStats&)> tookPath;
};

// 3 << 20 is 3,145,728 bytes, built once on first use. Cases that slice it, such as the first
// 1,000,000 bytes, stay inside it.
const Bytes& Text() {
  static const Bytes text = lztest::RealText(3 << 20);
  return text;
}

LzEncodeOptions Defaults() { return LzEncodeOptions(); }

// The table is built once, but its lambdas only run when EveryPath calls them, so each case's
// input is made when that case is reached.
const std::vector<RoundTrip>& Cases() {
  static const std::vector<RoundTrip> cases = {
      {"empty", [] { return Bytes(); }, nullptr,
       [](const LzEncodeStats& s) { return s.blocks == 1; }},
      {"one byte", [] { return Bytes{0x5A}; }, nullptr,
       [](const LzEncodeStats& s) { return s.literals == 1; }},
      {"text", [] { return Text(); }, nullptr,
       [](const LzEncodeStats& s) {
         // Text must cover every match kind at once: long and short matches, repeat-last, each of
         // the four recent distances, low-distance coding, and every length slot for new and
         // repeated matches.
         return s.longMatches > 0 && s.shortMatches > 0 && s.repeatLast > 0 &&
                s.recentMatches[0] > 0 && s.recentMatches[1] > 0 && s.recentMatches[2] > 0 &&
                s.recentMatches[3] > 0 && s.lowDistanceCoded > 0 &&
                All(s.lengthSlots.begin(), s.lengthSlots.end()) &&
                All(s.repeatLengthSlots.begin(), s.repeatLengthSlots.end());
       }},
      {"binary", [] { return lztest::RealBinary(4 << 20); }, nullptr,
       [](const LzEncodeStats& s) { return s.longMatches > 0 && s.literals > 0; }},
      {"incompressible", [] { return lztest::RandomBytes(300000, 5); }, nullptr,
       [](const LzEncodeStats& s) { return s.lengthRuns[1] > 0; }},
      {"literals only", [] { return Bytes(Text().begin(), Text().begin() + 500000); },
       [](LzEncodeOptions& o) { o.literalsOnly = true; },
       [](const LzEncodeStats& s) { return s.literals == 500000 && s.longMatches == 0; }},
      {"slot-coded matches only", [] { return Bytes(Text().begin(), Text().begin() + 800000); },
       [](LzEncodeOptions& o) {
         // The chained assignment turns all three features off, leaving only slot-coded matches.
         // The check wants zero short, repeat-last and recent-0 matches.
         o.useRepeatLast = o.useRecentDistances = o.useShortMatches = false;
       },
       [](const LzEncodeStats& s) {
         return s.longMatches > 0 && s.shortMatches + s.repeatLast == 0 && s.recentMatches[0] == 0;
       }},
      {"the same match again", [] { return lztest::RepeatedMatches(2000, 10, 200, 3); }, nullptr,
       [](const LzEncodeStats& s) { return s.repeatLast > 1000; }},
      {"runs at distance one", [] { return Bytes(200000, 0x20); }, nullptr,
       [](const LzEncodeStats& s) { return s.longMatches + s.repeatLast > 0; }},
      {"short periods",
       [] {
         Bytes b;
         // Periods 2 to 8, 3000 bytes each, 21,000 bytes in all. Period 3 gives 0x30, 0x31, 0x32
         // repeating; because period * 16 with period under 16 gives each period its own byte
         // range, no period's bytes reappear in another.
         for (uint32_t period = 2; period < 9; period++)
           for (int i = 0; i < 3000; i++)
             b.push_back(uint8_t(i % period + period * 16));
         return b;
       },
       nullptr, [](const LzEncodeStats& s) { return s.longMatches + s.recentMatches[0] > 0; }},
      {"two-byte matches at every short distance", [] { return lztest::ShortMatches(2); }, nullptr,
       [](const LzEncodeStats& s) { return All(s.shortSlots.begin(), s.shortSlots.end()); }},
      {"every distance slot", [] { return lztest::AllDistanceSlots(11); }, nullptr,
       [](const LzEncodeStats& s) { return All(s.distanceSlots.begin(), s.distanceSlots.end()); }},
      {"repeated low distance parts", [] { return lztest::SameLowDistances(3000, 4); }, nullptr,
       [](const LzEncodeStats& s) {
         // Implicit uses must be over ten times the explicit repeats; for example, 5 repeats need
         // at least 51 implicit uses.
         return s.lowDistanceRepeats > 0 && s.lowDistanceImplicit > 10 * s.lowDistanceRepeats;
       }},
      {"several blocks, tables as changes",
       [] { return Bytes(Text().begin(), Text().begin() + 1000000); },
       [](LzEncodeOptions& o) { o.blockBytes = 60000; },
       [](const LzEncodeStats& s) { return s.blocks > 10 && s.deltaTables > 0; }},
      {"absolute tables", [] { return Bytes(Text().begin(), Text().begin() + 300000); },
       [](LzEncodeOptions& o) {
         // 50,000-byte blocks over 300,000 bytes give the more than 3 blocks the check expects.
         o.blockBytes = 50000;
         o.tableForm = TableForm::kAbsolute;
       },
       [](const LzEncodeStats& s) { return s.blocks > 3 && s.deltaTables == 0; }},
      {"delta tables after a reset", [] { return Bytes(Text().begin(), Text().begin() + 300000); },
       [](LzEncodeOptions& o) {
         o.blockBytes = 50000;
         // The check wants zero absolute tables and more than three delta ones.
         o.tableForm = TableForm::kDelta;
       },
       [](const LzEncodeStats& s) { return s.absoluteTables == 0 && s.deltaTables > 3; }},
      {"length runs of every kind",
       [] {
         // A random half followed by a text half, each as large as one block, so every one of the
         // four lengthRuns counters can become nonzero.
         Bytes b = lztest::RandomBytes(100000, 8);
         Bytes t(Text().begin(), Text().begin() + 100000);
         b.insert(b.end(), t.begin(), t.end());
         return b;
       },
       [](LzEncodeOptions& o) { o.blockBytes = 100000; },
       [](const LzEncodeStats& s) {
         return s.lengthRuns[0] > 0 && s.lengthRuns[1] > 0 && s.lengthRuns[2] > 0 &&
                s.lengthRuns[3] > 0;
       }},
      {"no length runs", [] { return Bytes(Text().begin(), Text().begin() + 200000); },
       [](LzEncodeOptions& o) { o.useLengthRuns = false; },
       [](const LzEncodeStats& s) {
         // With useLengthRuns off, all four counters must sum to zero.
         return s.lengthRuns[0] + s.lengthRuns[1] + s.lengthRuns[2] + s.lengthRuns[3] == 0;
       }},
      {"larger than the window", [] { return lztest::RealText(9 << 20); },
       [](LzEncodeOptions& o) { o.chainLength = 16; },
       [](const LzEncodeStats& s) { return s.blocks >= 9; }},
      {"best setting", [] { return Bytes(Text().begin(), Text().begin() + 1000000); },
       [](LzEncodeOptions& o) { o = LzEncodeOptions::Best(); }, nullptr},
      {"fast setting", [] { return Bytes(Text().begin(), Text().begin() + 1000000); },
       [](LzEncodeOptions& o) { o = LzEncodeOptions::Fast(); }, nullptr},
  };
  return cases;
}

// Each case is encoded as non-solid (the false argument), checked against its path, then unpacked
// with versions 29 and 36. The size is compared before the bytes, and the CRC reported by the
// unpack is compared with one computed over the input.
TEST(LzRoundTrip, EveryPath) {
  for (const RoundTrip& c : Cases()) {
    SCOPED_TRACE(c.name);
    const Bytes data = c.data();
    LzEncodeOptions o = Defaults();
    // A null options change leaves Defaults() untouched.
    if (c.options)
      c.options(o);
    lzwriter::LzEncoder encoder(o);
    const Bytes packed = encoder.Encode(data.data(), data.size(), false);
    if (c.tookPath) {
      EXPECT_TRUE(c.tookPath(encoder.stats()));
    }
    for (uint8_t version : {29, 36}) {
      lztest::Decoded out = lztest::Unpack(packed, data.size(), version);
      // An ASSERT failing inside the loop ends the whole test, so later cases are not run.
      ASSERT_EQ(out.output.size(), data.size());
      ASSERT_TRUE(out.output == data);
      EXPECT_EQ(out.crc, lztest::Crc(data));
    }
  }
}

// The fourth argument of Unpack is the read chunk. 16 and 4093 force many small and oddly sized
// refills; the chunk is printed on failure.
TEST(LzRoundTrip, ShortPackedReads) {
  const Bytes data(Text().begin(), Text().begin() + 400000);
  const Bytes packed = lztest::EncodeLzForTest(data);
  for (int32_t chunk : {1000, 4093, 16, 32768})
    EXPECT_TRUE(lztest::Unpack(packed, data.size(), 29, chunk).output == data) << chunk;
}

TEST(LzRoundTrip, RealDataCompresses) {
  const Bytes packed = lztest::EncodeLzForTest(Text());
  // A third of 3,145,728 is 1,048,576 bytes, so the packed text must be smaller than that.
  EXPECT_LT(packed.size(), Text().size() / 3);
}

// Solid entries share one decoder; each continues the previous entry's
// window, history and, when kept, its tables.
struct SolidEntry {
  Bytes data;
  // Passed both to Encode and to Decompress, so the encoder and decoder agree that this entry
  // continues the previous one.
  bool solid;
  // Becomes keepTablesForNext in this entry's encoder options.
  bool keepTables;
};

// One encoder, one MemoryFlow and one decoder serve every entry in order, so their state carries
// from entry to entry. For each entry, the options are reset to defaults apart from
// keepTablesForNext. The callback sees the index, stats and packed size before the decode.
void CheckSolidChain(const std::vector<SolidEntry>& entries,
                     const std::function<void(size_t, const LzEncodeStats&, size_t)>& check) {
  lzwriter::LzEncoder encoder;
  MemoryFlow flow;
  LzDecoder decoder(&flow);
  // Called once before the loop; entries reuse the same window.
  decoder.PrepareWindow();
  for (size_t i = 0; i < entries.size(); i++) {
    const SolidEntry& e = entries[i];
    LzEncodeOptions o;
    o.keepTablesForNext = e.keepTables;
    encoder.SetOptions(o);
    const Bytes packed = encoder.Encode(e.data.data(), e.data.size(), e.solid);
    if (check)
      check(i, encoder.stats(), packed.size());
    flow.SetPacked(packed);
    // Each entry's output is compared on its own, so the previous entry's bytes are cleared first.
    flow.ClearOutput();
    // The decoder stops after exactly this entry's size.
    decoder.outputLimit = e.data.size();
    decoder.Decompress(29, e.solid);
    // An ASSERT stops the chain here, since later entries build on this entry's state.
    ASSERT_TRUE(flow.output == e.data) << "entry " << i;
  }
}

TEST(LzRoundTrip, SolidEntriesMatchIntoThePreviousOnes) {
  Bytes a(Text().begin(), Text().begin() + 1500000);
  // The bytes from 200,000 to 900,000 lie inside a's first 1,500,000, so b can match entirely into
  // a.
  Bytes b(Text().begin() + 200000, Text().begin() + 900000);  // all of it seen before
  CheckSolidChain({{a, false, false}, {b, true, false}},
                  [&](size_t i, const LzEncodeStats& s, size_t packedSize) {
                    if (i == 1) {
                      // The bound is 700,000 / 50 = 14,000 bytes, and exactly one table may be
                      // written.
                      EXPECT_LT(packedSize, b.size() / 50);
                      EXPECT_EQ(s.absoluteTables + s.deltaTables, 1u);
                    }
                  });
}

TEST(LzRoundTrip, SolidEntriesKeepTheirTables) {
  const Bytes t1(Text().begin(), Text().begin() + 100000);
  const Bytes t2(Text().begin() + 100000, Text().begin() + 160000);
  const Bytes t3 = lztest::RandomBytes(20000, 2);
  CheckSolidChain({{t1, false, true},
                   {t2, true, true},
                   {t3, true, false},
                   {t1, true, false},
                   {Bytes(), true, true},
                   {Bytes{1, 2, 3}, true, false}},
                  [](size_t i, const LzEncodeStats& s, size_t) {
                    // Entry i continues tables when it is solid and entry i - 1 kept its tables.
                    // That holds for entries 1, 2 and 5: entry 5 follows the empty entry 4, which
                    // kept its tables. Entry 3 follows 2 and entry 4 follows 3, and neither of
                    // those kept.
                    bool continued = i == 1 || i == 2 || i == 5;
                    EXPECT_EQ(s.continuedTables, continued ? 1u : 0u) << i;
                  });
}

TEST(LzRoundTrip, SolidEntriesAcrossTheWindowEnd) {
  std::vector<SolidEntry> entries;
  // Six 1,000,000-byte slices start every 250,000 bytes, each overlapping the previous by 750,000
  // bytes. The last ends at 2,250,000, inside the text. Every slice after the first is solid, and
  // the odd ones keep their tables.
  for (int i = 0; i < 6; i++)
    entries.push_back({Bytes(Text().begin() + i * 250000, Text().begin() + i * 250000 + 1000000),
                       i > 0, i % 2 == 1});
  CheckSolidChain(entries, nullptr);
}

TEST(LzRoundTrip, NonSolidEntryAfterSolidOnes) {
  const Bytes t1(Text().begin(), Text().begin() + 100000);
  const Bytes t2(Text().begin() + 50000, Text().begin() + 120000);
  CheckSolidChain({{t1, false, true}, {t2, true, true}, {t2, false, false}, {t1, true, false}},
                  [](size_t i, const LzEncodeStats& s, size_t) {
                    // Entry 2 is not solid even though entry 1 kept its tables, so it must
                    // continue none. Entry 3 then continues from entry 2.
                    if (i == 2) {
                      EXPECT_EQ(s.continuedTables, 0u);
                    }
                  });
}

}  // namespace
