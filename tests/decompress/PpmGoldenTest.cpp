// Golden PPM streams: packed data kept as fixtures, so that a change to the
// model (shared by the writer's encoder and the decoder, where a misreading
// shared by both would still round-trip) shows as a changed stream. Each
// fixture must decode to its input, and the encoder must still write it
// byte for byte. YUL_WRITE_FIXTURES=1 writes them anew.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "PpmTestSupport.h"
#include "TestData.h"
#include "tools/writer/ppm/PpmStreamEncoder.h"

using lztest::Bytes;
using ppmwriter::Segment;
using ppmwriter::SegmentCoder;

namespace {

// Text of made-up words, the same on every machine.
Bytes MadeText(size_t size, uint32_t seed) {
  static const char* const kWords[] = {"the", "model", "of",    "a",      "context", "escape",
                                       "run", "copy",  "order", "symbol", "heap",    "unit",
                                       "\n",  "list",  "range", "code",   "state",   "frequency"};
  Bytes out;
  uint32_t x = seed;
  while (out.size() < size) {
    x = x * 1664525 + 1013904223;
    const char* w = kWords[(x >> 24) % (sizeof(kWords) / sizeof(kWords[0]))];
    out.insert(out.end(), w, w + strlen(w));
    out.push_back((x >> 8) % 11 == 0 ? '\x02' : ' ');
  }
  out.resize(size);
  return out;
}

struct Golden {
  const char* file;
  Bytes data;
  std::vector<Segment> plan;
};

std::vector<Golden> Goldens() {
  Segment order4;
  order4.header.order = 4;
  order4.header.megabytes = 1;
  Segment order64 = order4;
  order64.header.order = 64;
  Segment copies = order4;
  copies.header.order = 10;
  copies.useMatches = copies.useRuns = true;
  Segment lz;
  lz.coder = SegmentCoder::kLz;
  lz.length = 5000;
  Segment goOn = copies;
  goOn.header.newModel = false;
  goOn.header.escape = 'o';
  goOn.length = 5000;
  copies.length = 8000;
  return {
      {"ppm-order4.bin", MadeText(20000, 1), {order4}},
      {"ppm-order64-1mib.bin", MadeText(400000, 2), {order64}},
      {"ppm-mixed.bin", MadeText(40000, 3), {copies, lz, goOn, lz, order4}},
  };
}

std::string FixturePath(const std::string& name) {
  return lztest::HostPath(std::string(YUL_SOURCE_DIR) + "/tests/decompress/fixtures/" + name);
}

TEST(PpmGolden, StreamsStayTheSame) {
  const bool write = std::getenv("YUL_WRITE_FIXTURES") != nullptr;
  for (const Golden& g : Goldens()) {
    ppmwriter::PpmStreamEncoder encoder;
    const Bytes packed = encoder.Encode(g.data.data(), g.data.size(), false, g.plan);
    if (write)
      std::ofstream(FixturePath(g.file), std::ios::binary)
          .write(reinterpret_cast<const char*>(packed.data()), std::streamsize(packed.size()));
    const Bytes fixture = lztest::ReadFile(FixturePath(g.file));
    ASSERT_FALSE(fixture.empty()) << g.file;
    EXPECT_TRUE(lztest::Unpack(fixture, g.data.size()).output == g.data) << g.file;
    EXPECT_TRUE(packed == fixture) << g.file;
    if (std::string(g.file) == "ppm-order64-1mib.bin") {
      EXPECT_GT(encoder.stats().restarts, 0u);
    }
  }
}

}  // namespace
