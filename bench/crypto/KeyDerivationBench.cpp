// One key derivation (262,144 rounds) beside OpenSSL's SHA-1 doing the same
// work: the same byte stream in the same appends, a finished copy of the
// hash every 16,384 rounds, one final digest. Printed side by side with the
// ratio, for the standard variant and for the older one (whose long
// passwords take the portable in-place compression).
#define OPENSSL_SUPPRESS_DEPRECATED
#include <benchmark/benchmark.h>
#include <openssl/sha.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "crypto/KeyDerivation.h"

namespace {

const uint8_t kSalt[8] = {0x10, 0x32, 0x54, 0x76, 0x98, 0xba, 0xdc, 0xfe};

struct Workload {
  const char* name;
  size_t characters;
  bool useScratch;
};

const Workload kWorkloads[] = {
    {"standard, 8 chars + salt", 8, true},
    {"standard, 40 chars + salt", 40, true},
    {"older, 8 chars + salt", 8, false},
    {"older, 40 chars + salt", 40, false},
};

std::u16string Password(size_t n) {
  std::u16string p(n, u'a');
  for (size_t i = 0; i < n; i++)
    p[i] = char16_t('a' + i % 26);
  return p;
}

void Derivation(benchmark::State& state, Workload w) {
  const auto password = Password(w.characters);
  uint8_t key[16], iv[16];
  for (auto _ : state) {
    DeriveKeyAndIv(password.data(), uint32_t(password.size()), kSalt, w.useScratch, key, iv);
    benchmark::DoNotOptimize(key);
  }
}

void OpenSslSha1(benchmark::State& state, Workload w) {
  std::vector<uint8_t> data;
  for (char16_t c : Password(w.characters)) {
    data.push_back(uint8_t(c));
    data.push_back(uint8_t(c >> 8));
  }
  data.insert(data.end(), kSalt, kSalt + 8);
  uint8_t digest[20], iv[16];
  for (auto _ : state) {
    SHA_CTX ctx;
    SHA1_Init(&ctx);
    for (uint32_t i = 0; i < 0x40000; i++) {
      const uint8_t counter[3] = {uint8_t(i), uint8_t(i >> 8), uint8_t(i >> 16)};
      SHA1_Update(&ctx, data.data(), data.size());
      SHA1_Update(&ctx, counter, 3);
      if (i % 0x4000 == 0) {
        SHA_CTX copy = ctx;
        SHA1_Final(digest, &copy);
        iv[i / 0x4000] = digest[19];
      }
    }
    SHA1_Final(digest, &ctx);
    benchmark::DoNotOptimize(digest);
    benchmark::DoNotOptimize(iv);
  }
}

// Keeps each run's time per iteration, to print the ratios at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const auto& r : runs)
      if (r.run_type == Run::RT_Iteration)
        seconds[r.benchmark_name()] =
            r.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(r.time_unit);
  }
  std::map<std::string, double> seconds;
};

}  // namespace

int main(int argc, char** argv) {
  for (const auto& w : kWorkloads) {
    benchmark::RegisterBenchmark((std::string("derivation/") + w.name).c_str(), Derivation, w)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((std::string("openssl/") + w.name).c_str(), OpenSslSha1, w)
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);

  std::printf("\n%-28s %12s %12s %8s\n", "workload", "ours (ms)", "OpenSSL (ms)", "ratio");
  for (const auto& w : kWorkloads) {
    const auto ours = reporter.seconds.find(std::string("derivation/") + w.name);
    const auto theirs = reporter.seconds.find(std::string("openssl/") + w.name);
    if (ours == reporter.seconds.end() || theirs == reporter.seconds.end())
      continue;
    std::printf("%-28s %12.2f %12.2f %7.2fx\n", w.name, ours->second * 1e3, theirs->second * 1e3,
                ours->second / theirs->second);
  }
  benchmark::Shutdown();
  return 0;
}
