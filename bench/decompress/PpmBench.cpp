// Decoding speed of PPM blocks beside liblzma's decoding of the same text
// (xz preset 6), in one run, with the packed sizes of both. The corpus is
// the first 4 MiB of the mingw-w64 Windows headers in sorted path order.
// Both sides decode into memory and compute the CRC-32 of the output as the
// extraction's data flow does, in turn within one benchmark (DecodeInTurn).
// PPM works symbol by symbol, so it is slower than LZ by nature; the goal is
// at least a quarter of liblzma's speed.
#include <benchmark/benchmark.h>
#include <lzma.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bench/decompress/BenchCorpus.h"
#include "bench/decompress/BenchSupport.h"
#include "decompress/LzDecoder.h"
#include "platform/Crc32.h"
#include "tools/writer/ppm/PpmStreamEncoder.h"

using benchcorpus::Bytes;

namespace {

// Two settings: the faster order 4, and order 8 that packs about as small
// as xz does.
constexpr uint32_t kPpmOrders[] = {4, 8};
constexpr uint32_t kPpmMegabytes = 16;

struct Corpus {
  Bytes data, xz;
  std::vector<Bytes> ppm;  // by setting
};

const Corpus& TheCorpus() {
  static const Corpus c = [] {
    Corpus k;
    k.data = benchcorpus::WindowsHeaders();
    for (uint32_t order : kPpmOrders) {
      ppmwriter::PpmBlockHeader header;
      header.order = order;
      header.megabytes = kPpmMegabytes;
      k.ppm.push_back(ppmwriter::EncodePpm(k.data.data(), k.data.size(), header));
    }
    k.xz.resize(lzma_stream_buffer_bound(k.data.size()));
    size_t pos = 0;
    lzma_easy_buffer_encode(6, LZMA_CHECK_NONE, nullptr, k.data.data(), k.data.size(), k.xz.data(),
                            &pos, k.xz.size());
    k.xz.resize(pos);
    return k;
  }();
  return c;
}

// liblzma's decoding of the whole xz stream into memory, with the CRC-32 of
// the output; false when it fails.
bool XzDecode(const Bytes& packed, Bytes& out) {
  uint64_t memlimit = UINT64_MAX;
  size_t inPos = 0, outPos = 0;
  const bool ok =
      lzma_stream_buffer_decode(&memlimit, 0, nullptr, packed.data(), &inPos, packed.size(),
                                out.data(), &outPos, out.size()) == LZMA_OK;
  benchmark::DoNotOptimize(UpdateCrc32(0xFFFFFFFF, out.data(), uint32_t(out.size())));
  return ok;
}

void Decode(benchmark::State& state, size_t setting) {
  const Corpus& c = TheCorpus();
  OurDecoder ours(c.ppm[setting], c.data);
  Bytes unpacked(c.data.size());
  bool xzOk = true;
  DecodeInTurn(
      state, c.data.size(), [&] { ours.Decode(); },
      [&] { xzOk = XzDecode(c.xz, unpacked) && xzOk; });
  if (!ours.Matches())
    state.SkipWithError("decoded bytes differ");
  if (!xzOk || unpacked != c.data)
    state.SkipWithError("xz decoded bytes differ");
}

}  // namespace

int main(int argc, char** argv) {
  BuildCrcTable();
  for (size_t i = 0; i < std::size(kPpmOrders); i++)
    benchmark::RegisterBenchmark(("decode/ppm-o" + std::to_string(kPpmOrders[i])).c_str(), Decode,
                                 i)
        ->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);

  const Corpus& c = TheCorpus();
  std::printf("\nmingw-w64 headers, %zu bytes; PPM with %u MiB\n", c.data.size(), kPpmMegabytes);
  std::printf("%-10s %10s %10s %7s | %10s %10s\n", "setting", "ppm MB/s", "xz MB/s", "ratio",
              "ppm size", "xz-6 size");
  for (size_t i = 0; i < std::size(kPpmOrders); i++) {
    const std::string name = "o" + std::to_string(kPpmOrders[i]);
    const double ours = reporter.speeds["decode/ppm-" + name + "/ours"];
    const double xz = reporter.speeds["decode/ppm-" + name + "/peer"];
    std::printf("%-10s %10.1f %10.1f %7.2f | %10zu %10zu\n", ("order " + name.substr(1)).c_str(),
                ours, xz, xz > 0 ? ours / xz : 0.0, c.ppm[i].size(), c.xz.size());
  }
  return 0;
}
