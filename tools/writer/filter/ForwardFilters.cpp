// The forward transforms. Each walks its block as the decoder's filter does,
// so the two visit the same positions: the decoder's scan skips the four
// bytes after each E8 it converts, and so does the forward scan.
#include "tools/writer/filter/ForwardFilters.h"

#include <cstdlib>

namespace filterwriter {

namespace {

// The boundary of the E8 conversion: stored values below it are relative to the operand's
// position.
constexpr uint32_t kE8FileSize = 0x1000000;
// Blocks this large or larger are left unchanged by the in-place transforms.
constexpr size_t kMaxInPlaceBlock = 0x3C000;

// Load32 and Store32 read and write little-endian.
uint32_t Load32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void Store32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; i++)
    p[i] = uint8_t(v >> (8 * i));
}

// The decoder's E8 conversion of a stored value at offset o.
uint32_t E8Decode(uint32_t a, uint32_t o) {
  // A negative stored value decodes to itself plus the boundary only when adding the offset makes
  // it non-negative. A non-negative one below the boundary decodes to itself minus the offset, and
  // any other value decodes unchanged.
  if (int32_t(a) < 0)
    return int32_t(a + o) >= 0 ? a + kE8FileSize : a;
  return a < kE8FileSize ? a - o : a;
}

// Reads count bits starting at a bit offset, lowest bit first; SetField writes them back in the
// same order.
uint64_t Field(const uint8_t* bundle, uint32_t bit, uint32_t count) {
  uint64_t v = 0;
  for (uint32_t i = 0; i < count; i++)
    v |= uint64_t(bundle[(bit + i) / 8] >> ((bit + i) % 8) & 1) << i;
  return v;
}

void SetField(uint8_t* bundle, uint32_t bit, uint32_t count, uint64_t v) {
  for (uint32_t i = 0; i < count; i++) {
    uint8_t& b = bundle[(bit + i) / 8];
    const uint8_t m = uint8_t(1 << ((bit + i) % 8));
    b = (v >> i & 1) ? uint8_t(b | m) : uint8_t(b & ~m);
  }
}

int Abs(int v) { return v < 0 ? -v : v; }

}  // namespace

bool ForwardE8(Bytes& block, uint32_t filePos, bool withE9) {
  if (block.size() >= kMaxInPlaceBlock)
    return true;
  const int64_t size = int64_t(block.size());
  // Opcode bytes in the last four positions are not scanned, since no full operand follows them.
  for (int64_t pos = 0; pos < size - 4;) {
    const uint8_t b = block[size_t(pos++)];
    if (b != 0xE8 && !(withE9 && b == 0xE9))
      continue;
    // o is the operand's offset in the entry, one past the opcode byte.
    const uint32_t o = uint32_t(pos) + filePos;
    const uint32_t x = Load32(&block[size_t(pos)]);
    // The stored value that the decoder turns into x: the absolute target,
    // a negative value 16 MiB down, or x itself.
    bool found = false;
    // The first candidate that decodes back to x is stored. For example, x = 0x100 and o = 0x50
    // store 0x150, which decodes to 0x150 - 0x50 = 0x100.
    for (uint32_t v : {x + o, x - kE8FileSize, x}) {
      if (E8Decode(v, o) == x) {
        Store32(&block[size_t(pos)], v);
        found = true;
        break;
      }
    }
    if (!found)
      return false;
    // Skips the operand just written, as the decoder does after a conversion.
    pos += 4;
  }
  return true;
}

void ForwardItanium(Bytes& block, uint32_t filePos) {
  static const uint8_t kSlotMasks[16] = {4, 4, 6, 6, 0, 0, 7, 7, 4, 4, 0, 0, 4, 4, 0, 0};
  if (block.size() >= kMaxInPlaceBlock)
    return;
  // bundle is the 16-byte bundle index in the entry, and it is what gets added to each converted
  // field.
  uint32_t bundle = filePos >> 4;
  const int64_t size = int64_t(block.size());
  for (int64_t pos = 0; pos < size - 21; pos += 16, bundle++) {
    uint8_t* data = &block[size_t(pos)];
    // Only template values 16 to 31 are looked at; lower ones leave the bundle as it is.
    const int t = (data[0] & 0x1F) - 16;
    if (t < 0)
      continue;
    for (uint32_t k = 0; k < 3; k++) {
      const uint32_t s = 41 * k + 5;
      // For each slot that kSlotMasks marks for this template, a 4-bit field equal to 5 selects
      // the slot. Its 20-bit field then has the bundle index added to it, modulo 2^20.
      if ((kSlotMasks[t] >> k & 1) && Field(data, s + 37, 4) == 5)
        SetField(data, s + 13, 20, (Field(data, s + 13, 20) + bundle) & 0xFFFFF);
    }
  }
}

// The output is channel after channel, each byte stored as the previous byte of its channel minus
// the current one. For example, 2 channels over [10, 20, 13, 25] give [246, 253, 236, 251].
Bytes ForwardDelta(const Bytes& data, uint32_t channels) {
  Bytes out;
  for (size_t c = 0; c < channels; c++) {
    uint8_t prev = 0;
    for (size_t d = c; d < data.size(); d += channels) {
      out.push_back(uint8_t(prev - data[d]));
      prev = data[d];
    }
  }
  return out;
}

Bytes ForwardRgb(const Bytes& data, uint32_t stride, uint32_t colourStart) {
  if (stride % 3 != 0)
    std::abort();  // the predictor would read channels not yet decoded
  Bytes x = data;
  const int64_t size = int64_t(data.size());
  // From colourStart on, each triple's first and third bytes have the middle byte subtracted;
  // bytes before colourStart are left as they are.
  for (int64_t i = colourStart; i < size - 2; i += 3) {
    x[size_t(i)] = uint8_t(data[size_t(i)] - data[size_t(i + 1)]);
    x[size_t(i + 2)] = uint8_t(data[size_t(i + 2)] - data[size_t(i + 1)]);
  }
  Bytes out;
  for (int64_t c = 0; c < 3; c++) {
    int prev = 0;
    for (int64_t i = c; i < size; i += 3) {
      const int64_t up = i - int64_t(stride);
      int prediction = prev;
      // The neighbour one row up and its left neighbour lie in the same channel because the stride
      // is a multiple of 3. up >= 3 keeps the left index in range. The predictor takes whichever
      // of prev, u and l is closest to prev + u - l.
      if (up >= 3) {
        const int u = x[size_t(up)], l = x[size_t(up - 3)], p = prev + u - l;
        const int pa = Abs(p - prev), pb = Abs(p - u), pc = Abs(p - l);
        if (pa > pb || pa > pc)
          prediction = pb <= pc ? u : l;
      }
      // The output is channel after channel, each byte the prediction minus the actual value.
      out.push_back(uint8_t(prediction - x[size_t(i)]));
      prev = x[size_t(i)];
    }
  }
  return out;
}

Bytes ForwardAudio(const Bytes& data, uint32_t channels) {
  Bytes out;
  for (size_t c = 0; c < channels; c++) {
    // Each channel starts its predictor from zero, with weights k1 to k3 that adapt as the channel
    // is walked.
    int prevByte = 0, prevDelta = 0, d1 = 0, d2 = 0, d3 = 0, k1 = 0, k2 = 0, k3 = 0;
    uint32_t dif[7] = {};
    uint32_t n = 0;
    for (size_t i = c; i < data.size(); i += channels) {
      d3 = d2;
      d2 = prevDelta - d1;
      d1 = prevDelta;
      const uint32_t sum = uint32_t(8 * prevByte + k1 * d1 + k2 * d2 + k3 * d3);
      const uint8_t prediction = uint8_t(sum >> 3);
      const uint8_t value = data[i];
      const uint8_t residue = uint8_t(prediction - value);
      out.push_back(residue);
      // The delta is taken from the value itself, not the residue, so the next prediction uses the
      // same history the decoder rebuilds.
      prevDelta = int8_t(uint8_t(value - prevByte));
      prevByte = value;
      const int d = 8 * int8_t(residue);
      const int errors[7] = {d, d - d1, d + d1, d - d2, d + d2, d - d3, d + d3};
      for (int e = 0; e < 7; e++)
        dif[e] += uint32_t(Abs(errors[e]));
      // Every 32 samples, starting with the first, the candidate with the least accumulated error
      // is chosen and the sums reset. Candidate 0 keeps the weights; odd candidates lower weight
      // (best - 1) / 2 down to -17, and even ones raise it up to 16. For example, best = 3 lowers
      // k2.
      if (n % 32 == 0) {
        int best = 0;
        for (int e = 1; e < 7; e++)
          if (dif[e] < dif[best])
            best = e;
        for (uint32_t& v : dif)
          v = 0;
        int* k[3] = {&k1, &k2, &k3};
        if (best != 0) {
          int& w = *k[(best - 1) / 2];
          if (best % 2 == 1 && w >= -16)
            w--;
          else if (best % 2 == 0 && w < 16)
            w++;
        }
      }
      n++;
    }
  }
  return out;
}

Bytes ForwardUpCase(const Bytes& data) {
  Bytes out;
  if (data.size() >= kMaxOutputAfterBlock)
    return data;  // a block this large passes as it is
  for (uint8_t b : data) {
    // Byte 2 is the escape: a literal 2 becomes 2, 2 and an upper-case letter becomes 2 followed
    // by its lower-case form. "Ab", for example, becomes 2, 'a', 'b'.
    if (b == 2) {
      out.push_back(2);
      out.push_back(2);
    } else if (b >= 'A' && b <= 'Z') {
      out.push_back(2);
      out.push_back(uint8_t(b + 32));
    } else {
      out.push_back(b);
    }
  }
  return out;
}

}  // namespace filterwriter
