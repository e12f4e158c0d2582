// What the decoder benchmarks share: the data flow of an extraction into
// memory (packed bytes from a buffer, unpacked bytes copied out with their
// CRC-32), and a console reporter that keeps each run's speed for the
// summary printed after the runs.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "decompress/DataFlowPort.h"
#include "decompress/LzDecoder.h"
#include "decompress/LzFormat.h"
#include "platform/Crc32.h"

class BenchFlow final : public DataFlowPort {
public:
  BenchFlow(const std::vector<uint8_t>& packed, uint8_t* out) : packed_(packed), out_(out) {}
  int32_t ReadPacked(uint8_t* buffer, int32_t size) override {
    size_t n = std::min(size_t(size), packed_.size() - pos_);
    memcpy(buffer, packed_.data() + pos_, n);
    pos_ += n;
    return int32_t(n);
  }
  void WriteUnpacked(const uint8_t* data, int32_t size) override {
    memcpy(out_, data, size_t(size));
    out_ += size;
    crc = UpdateCrc32(crc, data, uint32_t(size));
  }
  uint32_t crc = 0xFFFFFFFF;

private:
  const std::vector<uint8_t>& packed_;
  size_t pos_ = 0;
  uint8_t* out_;
};

// Times our decoder on packed (one entry of version 29) into memory, with the
// CRC-32 the data flow computes, and checks the bytes against expected.
inline void DecodeWithOurs(benchmark::State& state, const std::vector<uint8_t>& packed,
                           const std::vector<uint8_t>& expected) {
  std::vector<uint8_t> out(expected.size());
  BenchFlow probe(packed, out.data());
  LzDecoder decoder(&probe);
  decoder.PrepareWindow();
  for (auto _ : state) {
    BenchFlow flow(packed, out.data());
    decoder.dataFlow = &flow;
    decoder.outputLimit = expected.size();
    decoder.Decompress(kPackVersion29, false);
    benchmark::DoNotOptimize(flow.crc);
  }
  if (out != expected)
    state.SkipWithError("decoded bytes differ");
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(expected.size()));
}

// Keeps each run's bytes per second, in MB/s by benchmark name.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      auto it = r.counters.find("bytes_per_second");
      if (it != r.counters.end())
        speeds[r.benchmark_name()] = double(it->second) / 1e6;
    }
  }
  std::map<std::string, double> speeds;
};
