// Damaged streams: truncated, bit-flipped and random packed data must end the
// entry without a crash, with exactly the bytes the plain reference decoder
// produces (up to a PPM block that damage opens, where the reference stops),
// and (for real damage) with a CRC that does not match.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

#include "MemoryFlow.h"
#include "ReferenceLz.h"
#include "TestData.h"
#include "decompress/LzDecoder.h"

using lztest::Bytes;

namespace {

// Decodes the entries (the first non-solid, the rest solid) with the real
// and the reference decoder and expects the same output for each, up to a
// filter record that damage made.
void ExpectSameAsReference(const std::vector<Bytes>& entries, uint64_t limit, const char* what) {
  // One pair for all checks: both windows go through the same streams.
  static MemoryFlow realFlow, referenceFlow;
  static LzDecoder real(&realFlow);
  static ReferenceLz reference;
  if (real.window == nullptr)
    real.PrepareWindow();
  for (size_t i = 0; i < entries.size(); i++) {
    realFlow.SetPacked(entries[i]);
    realFlow.ClearOutput();
    referenceFlow.SetPacked(entries[i]);
    referenceFlow.ClearOutput();
    real.outputLimit = limit;
    real.Decompress(29, i > 0);
    reference.Decode(&referenceFlow, limit, i > 0);
    if (reference.reachedPpm() || reference.stoppedAtFilterRecord()) {
      // Damage opened a PPM block or made a filter record, where the
      // reference stops: its output comes first, and from here on the
      // windows are made equal again.
      ASSERT_GE(realFlow.output.size(), referenceFlow.output.size()) << what << " entry " << i;
      ASSERT_TRUE(std::equal(referenceFlow.output.begin(), referenceFlow.output.end(),
                             realFlow.output.begin()))
          << what << " entry " << i;
      memset(real.window, 0, kWindowSize);
      reference.ClearWindow();
      return;
    }
    ASSERT_EQ(realFlow.output.size(), referenceFlow.output.size()) << what << " entry " << i;
    ASSERT_TRUE(realFlow.output == referenceFlow.output) << what << " entry " << i;
  }
}

struct Stream {
  const char* name;
  Bytes data;
  Bytes packed;
};

std::vector<Stream> Streams() {
  std::vector<Stream> s;
  auto add = [&](const char* name, Bytes data, lzwriter::LzEncodeOptions o) {
    Bytes packed = lzwriter::EncodeLz(data.data(), data.size(), o);
    s.push_back({name, std::move(data), std::move(packed)});
  };
  lzwriter::LzEncodeOptions blocks;
  blocks.blockBytes = 30000;
  add("text in blocks", lztest::RealText(150000), blocks);
  add("low distance repeats", lztest::SameLowDistances(800, 6), {});
  add("binary", lztest::RealBinary(120000), {});
  add("incompressible", lztest::RandomBytes(40000, 12), {});
  return s;
}

TEST(LzDamage, TruncatedStreamsStopCleanly) {
  for (const Stream& s : Streams()) {
    std::mt19937 rng(1);
    for (int i = 0; i < 12; i++) {
      size_t cut = i == 0 ? 0 : i == 1 ? s.packed.size() - 9 : rng() % s.packed.size();
      Bytes truncated(s.packed.begin(), s.packed.begin() + int64_t(cut));
      lztest::Decoded out = lztest::Unpack(truncated, s.data.size());
      EXPECT_NE(out.crc, lztest::Crc(s.data)) << s.name << " cut at " << cut;
      ExpectSameAsReference({truncated}, s.data.size(), s.name);
    }
  }
}

TEST(LzDamage, FlippedBitsMatchTheReference) {
  for (const Stream& s : Streams()) {
    std::mt19937 rng(2);
    int mismatches = 0;
    const int rounds = 40;
    for (int i = 0; i < rounds; i++) {
      Bytes damaged = s.packed;
      // Half of the flips land in the tables at the start.
      size_t at = i % 2 ? rng() % std::min<size_t>(damaged.size(), 120) : rng() % damaged.size();
      damaged[at] ^= uint8_t(1u << (rng() % 8));
      if (lztest::Unpack(damaged, s.data.size()).crc != lztest::Crc(s.data))
        mismatches++;
      ExpectSameAsReference({damaged}, s.data.size(), s.name);
    }
    EXPECT_GT(mismatches, rounds * 3 / 4) << s.name;
  }
}

TEST(LzDamage, RandomStreamsMatchTheReference) {
  std::mt19937 rng(3);
  for (int i = 0; i < 300; i++) {
    Bytes packed = lztest::RandomBytes(1 + rng() % 3000, rng());
    packed[0] &= 0x7F;  // an LZ block start, so the tables are read
    if (i % 3 == 0)
      packed[0] &= 0xBF;
    uint64_t limit = i % 4 == 0 ? 100 : 1 << 20;
    ExpectSameAsReference({packed}, limit, "random");
  }
}

TEST(LzDamage, DamagedSolidEntryAfterAValidOne) {
  const Bytes text = lztest::RealText(200000);
  lzwriter::LzEncodeOptions keep;
  keep.keepTablesForNext = true;
  const Bytes first = lzwriter::EncodeLz(text.data(), text.size(), keep);
  std::mt19937 rng(4);
  for (int i = 0; i < 20; i++)
    ExpectSameAsReference({first, lztest::RandomBytes(500 + rng() % 5000, rng())}, 1 << 20,
                          "solid garbage");
}

}  // namespace
