// What the decoder benchmarks share: the data flow of an extraction into
// memory (packed bytes from a buffer, unpacked bytes copied out with their
// CRC-32), and a console reporter that keeps each run's speed for the
// summary printed after the runs.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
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

// Our decoder of packed (one entry of version 29) into memory, with the
// CRC-32 the data flow computes; Decode decodes once, Matches tells whether
// the last decode gave expected.
class OurDecoder {
public:
  OurDecoder(const std::vector<uint8_t>& packed, const std::vector<uint8_t>& expected)
      : packed_(packed), expected_(expected), out_(expected.size()), probe_(packed, out_.data()),
        decoder_(&probe_) {
    decoder_.PrepareWindow();
  }
  void Decode() {
    BenchFlow flow(packed_, out_.data());
    decoder_.dataFlow = &flow;
    decoder_.outputLimit = expected_.size();
    decoder_.Decompress(kPackVersion29, false);
    benchmark::DoNotOptimize(flow.crc);
  }
  bool Matches() const { return out_ == expected_; }

private:
  const std::vector<uint8_t>& packed_;
  const std::vector<uint8_t>& expected_;
  std::vector<uint8_t> out_;
  BenchFlow probe_;
  LzDecoder decoder_;
};

// Times our decoding and the peer's of the same bytes in turn, so that
// whatever else the machine does meanwhile falls on both alike: each round
// decodes with one side kRoundDecodes times and then with the other, the
// first side alternating, and times all but the first decode of each side,
// which brings its memory back into the caches the other side used. Sets
// the counters "ours" and "peer" to each side's MB/s of unpacked bytes
// (SummaryReporter keeps them).
constexpr int kRoundDecodes = 4;

template <typename Ours, typename Peer>
void DecodeInTurn(benchmark::State& state, size_t bytes, Ours&& ours, Peer&& peer) {
  using Clock = std::chrono::steady_clock;
  double seconds[2] = {0, 0};  // ours, the peer's
  bool oursFirst = true;
  for (auto _ : state) {
    for (int turn = 0; turn < 2; turn++) {
      const int side = (turn == 0) == oursFirst ? 0 : 1;
      for (int i = 0; i < kRoundDecodes; i++) {
        const Clock::time_point start = Clock::now();
        if (side == 0)
          ours();
        else
          peer();
        if (i > 0)
          seconds[side] += std::chrono::duration<double>(Clock::now() - start).count();
      }
    }
    oursFirst = !oursFirst;
  }
  const double megabytes = double(state.iterations()) * (kRoundDecodes - 1) * double(bytes) / 1e6;
  state.counters["ours"] = megabytes / seconds[0];
  state.counters["peer"] = megabytes / seconds[1];
}

// Keeps each run's bytes per second, in MB/s by benchmark name, and the
// MB/s of each side of DecodeInTurn, by the name and "/ours" or "/peer".
class SummaryReporter : public benchmark::ConsoleReporter {
public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      auto it = r.counters.find("bytes_per_second");
      if (it != r.counters.end())
        speeds[r.benchmark_name()] = double(it->second) / 1e6;
      for (const char* side : {"ours", "peer"}) {
        auto c = r.counters.find(side);
        if (c != r.counters.end())
          speeds[r.benchmark_name() + "/" + side] = double(c->second);
      }
    }
  }
  std::map<std::string, double> speeds;
};
