// Decoding speed of the LZ decoder beside zlib's inflate, on the same bytes:
// the fixed text and binary corpora of BenchCorpus.h, and the binary corpus
// (PE binaries) packed with the E8E9 filter beside zlib inflating the same
// unfiltered bytes. Both decode into memory and compute the CRC-32 of the
// output as the extraction's data flow does, in turn within one benchmark
// (DecodeInTurn). The writer's best setting is measured beside zlib level 6.
//
// After the runs a summary prints each side's MB/s, the speed ratio and the
// packed sizes.
#include <benchmark/benchmark.h>
#include <zlib.h>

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
#include "tools/writer/filter/FilterPacker.h"
#include "tools/writer/lz/LzEncoder.h"

using benchcorpus::Bytes;

namespace {

struct Corpus {
  std::string name;
  Bytes data;
  Bytes ours;  // the writer's best setting (with E8E9 for the PE corpus)
  Bytes zlib;  // raw deflate of the unfiltered bytes, level 6
  bool e8e9 = false;
};

Bytes PackOurs(const Corpus& c) {
  if (!c.e8e9)
    return lzwriter::EncodeLz(c.data.data(), c.data.size(), lzwriter::LzEncodeOptions::Best());
  filterwriter::FilterPacker packer(filterwriter::ExecutablePlan(), 29,
                                    lzwriter::LzEncodeOptions::Best());
  return packer.Pack(c.data.data(), c.data.size(), false).packed;
}

Bytes DeflateRaw(const Bytes& data, int level) {
  z_stream z{};
  deflateInit2(&z, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
  Bytes out(deflateBound(&z, uLong(data.size())));
  z.next_in = const_cast<Bytef*>(data.data());
  z.avail_in = uInt(data.size());
  z.next_out = out.data();
  z.avail_out = uInt(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

std::vector<Corpus>& Corpora() {
  static std::vector<Corpus> corpora = [] {
    std::vector<Corpus> c(3);
    c[0].name = "text";
    c[0].data = benchcorpus::WindowsHeaders();
    c[1].name = "binary";
    c[1].data = benchcorpus::WineDlls();
    c[2].name = "pe-e8e9";
    c[2].data = c[1].data;
    c[2].e8e9 = true;
    for (Corpus& k : c) {
      k.ours = PackOurs(k);
      k.zlib = DeflateRaw(k.data, 6);
    }
    return c;
  }();
  return corpora;
}

// zlib's raw inflate of a whole stream into memory, with the CRC-32 of the
// output.
void Inflate(const Bytes& packed, Bytes& out) {
  z_stream z{};
  inflateInit2(&z, -15);
  z.next_in = const_cast<Bytef*>(packed.data());
  z.avail_in = uInt(packed.size());
  z.next_out = out.data();
  z.avail_out = uInt(out.size());
  inflate(&z, Z_FINISH);
  inflateEnd(&z);
  benchmark::DoNotOptimize(UpdateCrc32(0xFFFFFFFF, out.data(), uint32_t(out.size())));
}

void Decode(benchmark::State& state, size_t which) {
  const Corpus& c = Corpora()[which];
  OurDecoder ours(c.ours, c.data);
  Bytes inflated(c.data.size());
  DecodeInTurn(
      state, c.data.size(), [&] { ours.Decode(); }, [&] { Inflate(c.zlib, inflated); });
  if (!ours.Matches())
    state.SkipWithError("decoded bytes differ");
  if (inflated != c.data)
    state.SkipWithError("inflated bytes differ");
}

void OurEncode(benchmark::State& state, size_t which) {
  const Corpus& c = Corpora()[which];
  for (auto _ : state)
    benchmark::DoNotOptimize(PackOurs(c));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(c.data.size()));
}

void ZlibDeflate6(benchmark::State& state, size_t which) {
  const Corpus& c = Corpora()[which];
  for (auto _ : state)
    benchmark::DoNotOptimize(DeflateRaw(c.data, 6));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(c.data.size()));
}

}  // namespace

int main(int argc, char** argv) {
  BuildCrcTable();
  for (size_t i = 0; i < Corpora().size(); i++) {
    const std::string n = Corpora()[i].name;
    benchmark::RegisterBenchmark(("decode/" + n).c_str(), Decode, i)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("encode/ours-best/" + n).c_str(), OurEncode, i)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(2);
    benchmark::RegisterBenchmark(("encode/zlib-6/" + n).c_str(), ZlibDeflate6, i)
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::Initialize(&argc, argv);
  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);

  std::printf("\n%-8s %10s | %12s %12s %7s | %12s %12s | %10s %10s\n", "corpus", "bytes",
              "ours MB/s", "zlib MB/s", "ratio", "enc ours", "enc zlib-6", "ours", "zlib-6");
  for (const Corpus& c : Corpora()) {
    double ours = reporter.speeds["decode/" + c.name + "/ours"];
    double zlib = reporter.speeds["decode/" + c.name + "/peer"];
    double encOurs = reporter.speeds["encode/ours-best/" + c.name + "/iterations:2"];
    double encZlib = reporter.speeds["encode/zlib-6/" + c.name];
    std::printf("%-8s %10zu | %12.1f %12.1f %7.2f | %12.1f %12.1f | %10zu %10zu\n", c.name.c_str(),
                c.data.size(), ours, zlib, zlib > 0 ? ours / zlib : 0.0, encOurs, encZlib,
                c.ours.size(), c.zlib.size());
  }
  std::printf(
      "(decode and encode columns: MB/s of unpacked bytes; ratio: ours / zlib; "
      "last columns: packed sizes)\n");
  benchmark::Shutdown();
  return 0;
}
