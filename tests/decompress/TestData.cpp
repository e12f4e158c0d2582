// Directory reading of 32-bit builds needs 64-bit file offsets and inodes.
#define _FILE_OFFSET_BITS 64

#include "TestData.h"

#include <dirent.h>

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>

#include "MemoryFlow.h"
#include "decompress/LzDecoder.h"

namespace lztest {

// Under Wine the machine's root is drive Z:.
std::string HostPath(const std::string& path) {
#ifdef _WIN32
  return "Z:" + path;
#else
  return path;
#endif
}

// A path that cannot be opened gives an empty result, because the stream's buffer then reads as
// already at its end.
Bytes ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

Bytes RealText(size_t size) {
  std::vector<std::string> names;
  const std::string dir = HostPath("/usr/share/common-licenses/");
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d))
      if (e->d_name[0] != '.')
        names.push_back(dir + e->d_name);
    closedir(d);
  }
  // Sorting fixes the order of the texts, so the same size always gives the same bytes whatever
  // order readdir returns them in.
  std::sort(names.begin(), names.end());
  Bytes all;
  for (const std::string& n : names) {
    Bytes b = ReadFile(n);
    all.insert(all.end(), b.begin(), b.end());
  }
  // Less than 64 KiB of text aborts the whole test program instead of letting tests run on too
  // little data.
  if (all.size() < (64 << 10)) {
    fprintf(stderr, "the machine's licence texts could not be read\n");
    abort();
  }
  // Longer than the texts: later rounds change one word in every line, so
  // the copies are near but not exact.
  Bytes out;
  uint32_t round = 0;
  while (out.size() < size) {
    for (size_t i = 0; i < all.size() && out.size() < size; i++) {
      out.push_back(all[i]);
      // Round 0 copies the texts unchanged; from round 1 each newline gains a number and a space,
      // e.g. round 1 at i = 100 appends "7922 " (7919 + 100 % 97).
      if (all[i] == '\n' && round > 0)
        for (char c : std::to_string(round * 7919 + i % 97) + " ")
          out.push_back(uint8_t(c));
    }
    round++;
  }
  return out;
}

Bytes WineDlls(size_t size) {
  std::vector<std::string> names;
  for (const char* folder :
       {"/usr/lib/x86_64-linux-gnu/wine/x86_64-windows/", "/usr/lib/wine/x86_64-windows/",
        "/usr/lib/i386-linux-gnu/wine/i386-windows/"}) {
    const std::string dir = HostPath(folder);
    if (DIR* d = opendir(dir.c_str())) {
      while (dirent* e = readdir(d)) {
        const std::string name = e->d_name;
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".dll") == 0)
          names.push_back(dir + name);
      }
      closedir(d);
    }
    // The first folder that holds any DLL wins, so the x86_64 folders are taken before the i386
    // one.
    if (!names.empty())
      break;
  }
  std::sort(names.begin(), names.end());
  Bytes all;
  for (const std::string& n : names) {
    // Whole files are appended until size is reached, then cut at size; with no DLLs found the
    // result stays empty.
    if (all.size() >= size)
      break;
    Bytes b = ReadFile(n);
    all.insert(all.end(), b.begin(), b.end());
  }
  if (all.size() > size)
    all.resize(size);
  return all;
}

Bytes RealBinary(size_t size) {
#ifdef _WIN32
  Bytes b = ReadFile(__argv[0]);
#else
  Bytes b = ReadFile("/proc/self/exe");
#endif
  // The file is cut before the check, so any size below 64 KiB aborts.
  if (b.size() > size)
    b.resize(size);
  if (b.size() < (64 << 10)) {
    fprintf(stderr, "the test program's own file could not be read\n");
    abort();
  }
  return b;
}

Bytes X86Like(size_t size, uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes b(size);
  for (size_t i = 0; i < size; i++) {
    uint32_t r = rng() % 16;
    // About one byte in sixteen is E8 and one in sixteen E9; other bytes are i % 64, or a random
    // byte one time in eight.
    b[i] = r == 0 ? 0xE8 : r == 1 ? 0xE9 : uint8_t(rng() % 8 == 0 ? rng() : i % 64);
    // The 32-bit target is written little-endian after the opcode; e.g. at i = 70000 it is some
    // value below 0x20000 minus 4464. An opcode with fewer than four bytes left after it gets no
    // target.
    if (r <= 1 && i + 4 < size) {
      uint32_t target =
          rng() % 8 == 0 ? rng() : uint32_t(int32_t(rng() % 0x20000) - int32_t(i % 0x10000));
      for (int k = 0; k < 4; k++)
        b[i + 1 + size_t(k)] = uint8_t(target >> (8 * k));
      i += 4;
    }
  }
  return b;
}

Bytes RandomBytes(size_t size, uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes b(size);
  for (uint8_t& x : b)
    x = uint8_t(rng());
  return b;
}

Bytes RepeatedMatches(size_t units, uint32_t length, uint32_t distance, uint32_t seed) {
  // The random prefix of distance bytes gives the first copy its source; distance must be at least
  // 1, and a length above distance makes the copy overlap itself.
  Bytes b = RandomBytes(distance, seed);
  std::mt19937 rng(seed + 1);
  for (size_t u = 0; u < units; u++) {
    b.push_back(uint8_t(rng()));
    for (uint32_t i = 0; i < length; i++)
      b.push_back(b[b.size() - distance]);
  }
  return b;
}

Bytes AllDistanceSlots(uint32_t seed) {
  std::mt19937 rng(seed);
  // 4,300,000 bytes exceed 1 << 22 = 4,194,304, so even the longest distance reaches real data.
  Bytes b = RandomBytes(4300000, seed);
  // Distances from 1 to the whole window, spread over every slot.
  std::vector<uint32_t> distances;
  // Steps of a sixteenth: narrower than any distance slot.
  for (uint32_t d = 1; d < (1u << 22); d += std::max(1u, d / 16))
    distances.push_back(d);
  distances.push_back(1u << 22);
  for (uint32_t d : distances) {
    for (int k = 0; k < 3; k++)
      b.push_back(uint8_t(rng()));
    uint32_t length = 8 + rng() % 40;
    for (uint32_t i = 0; i < length; i++)
      b.push_back(b[b.size() - d]);
  }
  return b;
}

Bytes SameLowDistances(size_t units, uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes b = RandomBytes(70000, seed);
  for (size_t u = 0; u < units; u++) {
    b.push_back(uint8_t(rng()));
    // Distances of the form 16k + 6: the low part is always 5.
    uint32_t d = 16 * (64 + rng() % 4000) + 6;
    for (int i = 0; i < 12; i++)
      b.push_back(b[b.size() - d]);
  }
  return b;
}

Bytes ShortMatches(uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes b = RandomBytes(1000, seed);
  for (int round = 0; round < 4; round++) {
    for (uint32_t d = 1; d <= 256; d++) {
      for (int k = 0; k < 6; k++)
        b.push_back(uint8_t(rng()));
      // Both bytes use the same d from the growing end, so the second copies the byte after the
      // first one's source.
      b.push_back(b[b.size() - d]);
      b.push_back(b[b.size() - d]);
    }
  }
  return b;
}

Bytes TrailingMatch(size_t prefix, uint32_t length, uint32_t distance, uint32_t seed) {
  Bytes b = RandomBytes(prefix, seed);
  // distance must be between 1 and prefix for every copied byte to have a source.
  for (uint32_t i = 0; i < length; i++)
    b.push_back(b[b.size() - distance]);
  return b;
}

Bytes EncodeLzForTest(const Bytes& data) { return lzwriter::EncodeLz(data.data(), data.size()); }

uint32_t Crc(const Bytes& data) {
  BuildCrcTable();
  // The register starts at all ones and the result is inverted, as in standard CRC-32.
  return UpdateCrc32(0xFFFFFFFF, data.data(), uint32_t(data.size())) ^ 0xFFFFFFFF;
}

LzDecoder& LastDecoder() {
  // Function statics give one flow and one decoder for the whole process; the window is prepared
  // only on the first call.
  static MemoryFlow flow;
  static LzDecoder decoder(&flow);
  if (decoder.window == nullptr)
    decoder.PrepareWindow();
  return decoder;
}

Decoded Unpack(const Bytes& packed, uint64_t size, uint8_t version, int32_t chunk) {
  // One decoder for all calls: a non-solid entry starts from a reset state.
  LzDecoder& decoder = LastDecoder();
  // dataFlow is the static MemoryFlow the decoder was built with, so this cast holds.
  MemoryFlow& flow = *static_cast<MemoryFlow*>(decoder.dataFlow);
  flow.SetPacked(packed);
  flow.SetChunk(chunk);
  flow.ClearOutput();
  decoder.outputLimit = size;
  decoder.Decompress(version, false);
  // The flow's running CRC is inverted to its final form; packedRead tells how much packed input
  // the decoder consumed.
  return {flow.output, flow.crc ^ 0xFFFFFFFF, flow.packedRead()};
}

}  // namespace lztest
