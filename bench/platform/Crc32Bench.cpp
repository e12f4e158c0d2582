// CRC-32 throughput: our UpdateCrc32 beside zlib's crc32 over the same
// buffers (small header-sized pieces, an extraction's 64 KiB blocks, and a
// large block), beside our table loop alone (the path of processors without
// carry-less multiplication), and beside the plain byte loop whose results
// all must equal. After the runs the ratios are printed.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "platform/Crc32.h"

namespace {

// Four MiB of bytes from a generator seeded with 1, built once on first call, so every run and
// every function measures the same data.
const std::vector<uint8_t>& Data() {
  static const std::vector<uint8_t> data = [] {
    std::vector<uint8_t> bytes(4 << 20);
    std::mt19937 random(1);
    for (uint8_t& b : bytes)
      b = static_cast<uint8_t>(random());
    return bytes;
  }();
  return data;
}

// The reference: the byte-at-a-time loop over the same table.
uint32_t ByteLoop(uint32_t crc, const uint8_t* data, size_t length) {
  // Uses gCrcTable, so BuildCrcTable must have run first.
  for (size_t i = 0; i < length; i++)
    crc = gCrcTable[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
  return crc;
}

template <typename Crc>
void Run(benchmark::State& state, Crc crc) {
  // Each iteration takes the next piece of the buffer and wraps to offset 0 once a piece would
  // pass its end. With 64 KiB pieces that is 64 pieces per pass; the 4 MiB size always starts at
  // 0.
  const size_t size = static_cast<size_t>(state.range(0));
  const std::vector<uint8_t>& data = Data();
  size_t offset = 0;
  for (auto _ : state) {
    if (offset + size > data.size())
      offset = 0;
    benchmark::DoNotOptimize(crc(data.data() + offset, size));
    offset += size;
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(size));
}

void Ours(benchmark::State& state) {
  Run(state, [](const uint8_t* p, size_t n) {
    // The complement makes the result comparable with zlib's crc32 started from 0, as main checks
    // for the whole buffer.
    return ~UpdateCrc32(kCrcInitial, p, static_cast<uint32_t>(n));
  });
}

void TableLoop(benchmark::State& state) {
  Run(state, [](const uint8_t* p, size_t n) {
    return ~UpdateCrc32Portable(kCrcInitial, p, static_cast<uint32_t>(n));
  });
}

void Zlib(benchmark::State& state) {
  Run(state, [](const uint8_t* p, size_t n) { return crc32(0, p, static_cast<uInt>(n)); });
}

void Bytewise(benchmark::State& state) {
  Run(state, [](const uint8_t* p, size_t n) { return ~ByteLoop(kCrcInitial, p, n); });
}

// The three sizes are a header-sized piece, a 64 KiB extraction block and the whole buffer; the
// argument becomes part of each run's name, such as "Ours/65536".
BENCHMARK(Ours)->Arg(40)->Arg(64 << 10)->Arg(4 << 20);
BENCHMARK(TableLoop)->Arg(40)->Arg(64 << 10)->Arg(4 << 20);
BENCHMARK(Zlib)->Arg(40)->Arg(64 << 10)->Arg(4 << 20);
BENCHMARK(Bytewise)->Arg(40)->Arg(64 << 10)->Arg(4 << 20);

// Prints the runs as usual and keeps their rates for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
  void ReportRuns(const std::vector<Run>& runs) override {
    // Runs without a bytes_per_second counter are not kept, so their names give a rate of 0 in
    // PrintRatios.
    for (const Run& run : runs) {
      const auto it = run.counters.find("bytes_per_second");
      if (it != run.counters.end())
        rates_[run.benchmark_name()] = it->second.value;
    }
    ConsoleReporter::ReportRuns(runs);
  }

  void PrintRatios() const {
    std::printf("\nThroughput of UpdateCrc32 relative to the others (above 1: ours is faster)\n");
    // These strings must match the arguments registered above. A size is skipped when any of the
    // four runs is missing, for example when a filter left it out.
    for (const char* size : {"40", "65536", "4194304"}) {
      const double ours = Rate(std::string("Ours/") + size);
      const double zlib = Rate(std::string("Zlib/") + size);
      const double table = Rate(std::string("TableLoop/") + size);
      const double bytes = Rate(std::string("Bytewise/") + size);
      if (ours == 0 || zlib == 0 || table == 0 || bytes == 0)
        continue;
      std::printf(
          "  %8s bytes: %6.0f MB/s; zlib %6.0f MB/s (ratio %.2f); table loop alone %6.0f MB/s "
          "(ratio %.2f); byte loop %5.0f MB/s (ratio %.2f)\n",
          size, ours / 1e6, zlib / 1e6, ours / zlib, table / 1e6, ours / table, bytes / 1e6,
          ours / bytes);
    }
  }

private:
  double Rate(const std::string& name) const {
    const auto it = rates_.find(name);
    return it == rates_.end() ? 0 : it->second;
  }
  std::map<std::string, double> rates_;
};

}  // namespace

int main(int argc, char** argv) {
  // The table must be built before Data is checked and before any run. A disagreement over the 4
  // MiB buffer ends the program with 1 before any benchmark runs.
  BuildCrcTable();
  const std::vector<uint8_t>& data = Data();
  if (~UpdateCrc32(kCrcInitial, data.data(), static_cast<uint32_t>(data.size())) !=
      crc32(0, data.data(), static_cast<uInt>(data.size()))) {
    std::fprintf(stderr, "UpdateCrc32 and zlib disagree\n");
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios();
  return 0;
}
