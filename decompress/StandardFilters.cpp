// The seven standard filters as built-in code: x86 call and jump addresses
// (E8, E8E9), IA-64 branch targets (Itanium), byte-wise deltas of
// interleaved channels (Delta), predicted 24-bit pixel rows (RGB),
// adaptively predicted audio samples (Audio), and an escaped text transform
// (UpCase). Each works on the block at address 0 of the machine's memory and
// leaves its output in place or right after the block.
//
// Sizes and parameters come from the record and are untrusted. Every
// position is computed in 64 bits, so no walk wraps around (a size_t of 32
// bits would, near 2^31), and each filter's size limit keeps its reads and
// writes below the global area.
#include <stdint.h>
#include <string.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "decompress/FilterVm.h"

namespace {

constexpr int32_t kE8MinSize = 4;
constexpr int64_t kE8AddressBytes = 4;                 // after each opcode
constexpr int64_t kE8CallBytes = 1 + kE8AddressBytes;  // opcode and address
constexpr int32_t kItaniumMinSize = 21;
constexpr uint32_t kE8FileSize = 0x1000000;
constexpr int32_t kMaxOutputAfterBlock = 0x1E000;  // block and output both fit below 0x3C000
constexpr int32_t kItaniumBundle = 16;
constexpr int32_t kItaniumTemplateBase = 16;
constexpr uint32_t kItaniumBranchOpcode = 5;
constexpr uint32_t kUpCaseEscape = 2;
constexpr uint32_t kUpCaseShift = 32;
constexpr int32_t kRgbChannels = 3;
constexpr int32_t kAudioAdaptPeriod = 32;
constexpr int32_t kAudioWeightLimit = 16;

// Slots of an IA-64 bundle that may hold a branch, by template - 16.
const uint8_t gItaniumSlotMasks[16] = {4, 4, 6, 6, 0, 0, 7, 7, 4, 4, 0, 0, 4, 4, 0, 0};

uint32_t Load32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint32_t ReadBitField(const uint8_t* data, uint32_t bitPosition, uint32_t bitCount) {
  uint32_t v = Load32(data + bitPosition / 8) >> (bitPosition % 8);
  return bitCount >= 32 ? v : v & ((1u << bitCount) - 1);
}

void WriteBitField(uint8_t* data, uint32_t value, uint32_t bitPosition, uint32_t bitCount) {
  uint8_t* p = data + bitPosition / 8;
  uint32_t shift = bitPosition % 8;
  uint32_t ones = bitCount >= 32 ? 0xFFFFFFFF : (1u << bitCount) - 1;
  uint32_t mask = ~(ones << shift);
  value <<= shift;
  for (int i = 0; i < 4; i++) {
    p[i] = uint8_t((p[i] & mask) | value);
    mask = (mask >> 8) | 0xFF000000;
    value >>= 8;
  }
}

int32_t Abs(int32_t v) { return v < 0 ? -v : v; }

// What the E8 filters write for the address a found at file offset
// `offset`: a relative call (or jump) target made an absolute file
// position; a value outside the file's 16 MiB range stays as it stood.
uint32_t CallTarget(uint32_t a, uint32_t offset) {
  if (int32_t(a) < 0)
    return int32_t(a + offset) >= 0 ? a + kE8FileSize : a;
  return a < kE8FileSize ? a - offset : a;
}

#if defined(__SSE2__)

// The position of the first byte in [pos, end) that is 0xE8 (or 0xE9 when
// withE9), or end. Where SSE2 is part of the instruction set (every x86-64
// processor), 64 bytes are compared per step and only a step with a hit
// looks at its four masks; calls are rare in real code, so the scan runs at
// nearly the speed of memory. Reads from below end reach at most 63 bytes
// past it, within the machine's memory behind the block.
constexpr int64_t kScanStep = 64;
constexpr int64_t kScanLane = 16;

// The opcode bytes of 64-byte steps, a bit for each.
struct OpcodeScan {
  __m128i keep, opcode;

  explicit OpcodeScan(bool withE9)
      : keep(_mm_set1_epi8(static_cast<char>(withE9 ? 0xFE : 0xFF))),
        opcode(_mm_set1_epi8(static_cast<char>(0xE8))) {}

  __m128i Lane(__m128i v) const { return _mm_cmpeq_epi8(_mm_and_si128(v, keep), opcode); }
  static __m128i Load(const uint8_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  }
  uint64_t Hits(__m128i a, __m128i b, __m128i c, __m128i d) const {
    a = Lane(a), b = Lane(b), c = Lane(c), d = Lane(d);
    if (_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d))) == 0)
      return 0;
    return uint64_t(uint32_t(_mm_movemask_epi8(a))) |
           uint64_t(uint32_t(_mm_movemask_epi8(b))) << kScanLane |
           uint64_t(uint32_t(_mm_movemask_epi8(c))) << (2 * kScanLane) |
           uint64_t(uint32_t(_mm_movemask_epi8(d))) << (3 * kScanLane);
  }
  uint64_t Step(const uint8_t* p) const {
    return Hits(Load(p), Load(p + kScanLane), Load(p + 2 * kScanLane), Load(p + 3 * kScanLane));
  }
  // The same, with the step's bytes stored at copy.
  uint64_t CopyStep(const uint8_t* p, uint8_t* copy) const {
    const __m128i v[4] = {Load(p), Load(p + kScanLane), Load(p + 2 * kScanLane),
                          Load(p + 3 * kScanLane)};
    for (int64_t i = 0; i < kScanStep / kScanLane; i++)
      _mm_storeu_si128(reinterpret_cast<__m128i*>(copy + i * kScanLane), v[i]);
    return Hits(v[0], v[1], v[2], v[3]);
  }
};

int64_t FindCallOpcode(const uint8_t* data, int64_t pos, int64_t end, bool withE9) {
  const OpcodeScan scan(withE9);
  for (; pos < end; pos += kScanStep) {
    const uint64_t hits = scan.Step(data + pos);
    if (hits == 0)
      continue;
    const int64_t hit = pos + __builtin_ctzll(hits);
    return hit < end ? hit : end;
  }
  return end;
}

#else

// The lowest set bit of a machine word: one instruction on either size of
// word, where a 64-bit count on a 32-bit machine is a helper call.
int LowestSetBit(uintptr_t w) {
  if constexpr (sizeof(w) > sizeof(unsigned))
    return __builtin_ctzll(w);
  else
    return __builtin_ctz(static_cast<unsigned>(w));
}

// The position of the first byte in [pos, end) that is 0xE8 (or 0xE9 when
// withE9), or end. It looks at a machine word of bytes at a time: with the
// lowest bit dropped for 0xE9 and 0xE8 XORed away, an opcode is a zero
// byte, and the lowest zero byte the test flags is exact (the borrow of the
// subtraction can flag only bytes above a zero one). Words read from below
// end reach at most 7 bytes past it, within the block's 4 trailing bytes
// and the machine's memory behind them.
int64_t FindCallOpcode(const uint8_t* data, int64_t pos, int64_t end, bool withE9) {
  using Word = uintptr_t;
  static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the lowest byte comes first");
  constexpr Word kOnes = Word(-1) / 0xFF;
  constexpr Word kHighBits = kOnes << 7;
  const Word keep = kOnes * (withE9 ? 0xFE : 0xFF);
  constexpr Word kOpcode = kOnes * 0xE8;
  for (; pos < end; pos += int64_t(sizeof(Word))) {
    Word w;
    __builtin_memcpy(&w, data + pos, sizeof(w));
    const Word x = (w & keep) ^ kOpcode;
    const Word zeros = (x - kOnes) & ~x & kHighBits;
    if (zeros != 0) {
      const int64_t hit = pos + LowestSetBit(zeros) / 8;
      return hit < end ? hit : end;
    }
  }
  return end;
}

#endif

// The channels of Delta and Audio: R0 read as signed, and no more than the
// block has bytes (the channels beyond would write nothing).
int64_t ChannelCount(uint32_t r0, int32_t size) { return int32_t(r0) < size ? int32_t(r0) : size; }

}  // namespace

// Delta, Rgb and Audio point the output after the block before anything
// else; false (the filter does nothing more) for a size outside their range.
bool FilterVm::StartOutputAfterBlock(int32_t* size) {
  *size = int32_t(R[kVmRegisterBlockLength]);
  SetValue(memory + kVmGlobalBase + kGlobalOutputStart, uint32_t(*size));
  return *size < kMaxOutputAfterBlock && *size >= 0;
}

void FilterVm::RunStandardFilter(uint32_t kind) {
  if (kind != kFilterE8 && kind != kFilterE8E9)
    CopyPlacedBlock();
  switch (kind) {
    case kFilterE8:
    case kFilterE8E9:
      RunE8(kind == kFilterE8E9);
      break;
    case kFilterItanium:
      RunItanium();
      break;
    case kFilterDelta:
      RunDelta();
      break;
    case kFilterRgb:
      RunRgb();
      break;
    case kFilterAudio:
      RunAudio();
      break;
    case kFilterUpCase:
      RunUpCase();
      break;
    default:
      break;
  }
}

// The address after each call (and jump) opcode, outside the addresses
// themselves, gets its CallTarget. A block placed for this run is copied
// with the transform where the scan allows.
void FilterVm::RunE8(bool withE9) {
  const int32_t size = int32_t(R[kVmRegisterBlockLength]);
  if (size >= int32_t(kVmMaxBlock) || size < kE8MinSize)
    return;
  int64_t pos = 0;
#if defined(__SSE2__)
  if (placedBlock_ != nullptr && uint32_t(size) == placedSize_)
    pos = CopyBlockWithE8(size, withE9);
#endif
  CopyPlacedBlock();
  const uint32_t filePos = R[kVmRegisterWritten];
  const int64_t end = int64_t(size) - kE8AddressBytes;
  for (pos = FindCallOpcode(memory, pos, end, withE9); pos < end;
       pos = FindCallOpcode(memory, pos + kE8CallBytes, end, withE9)) {
    const int64_t at = pos + 1;  // the address follows the opcode
    SetValue(memory + at, CallTarget(Load32(memory + at), uint32_t(at) + filePos));
  }
}

#if defined(__SSE2__)
// Copies the placed block to address 0 with the E8 transform on the way,
// 64 bytes a step: a step is stored and the addresses after its opcodes
// are patched, an address that runs into the next step once that step is
// stored. The addresses are read from the block, where they stand as they
// were. Returns the position from which the bytes after the last whole
// step are still to be scanned.
int64_t FilterVm::CopyBlockWithE8(int64_t size, bool withE9) {
  const uint8_t* block = placedBlock_;
  uint8_t* const out = memory;
  placedBlock_ = nullptr;
  const OpcodeScan scan(withE9);
  const uint32_t filePos = R[kVmRegisterWritten];
  const int64_t end = size - kE8AddressBytes;
  int64_t next = 0;     // the first position that may hold an opcode
  int64_t heldAt = -1;  // an address that runs into the next step
  uint32_t heldTarget = 0;
  int64_t step = 0;
  for (; step + kScanStep <= size; step += kScanStep) {
    uint64_t hits = scan.CopyStep(block + step, out + step);
    if (heldAt >= 0) {
      SetValue(out + heldAt, heldTarget);
      heldAt = -1;
    }
    for (; hits != 0; hits &= hits - 1) {
      const int64_t pos = step + __builtin_ctzll(hits);
      if (pos < next || pos >= end)
        continue;
      next = pos + kE8CallBytes;
      const int64_t at = pos + 1;
      const uint32_t target = CallTarget(Load32(block + at), uint32_t(at) + filePos);
      if (at + kE8AddressBytes <= step + kScanStep) {
        SetValue(out + at, target);
      } else {
        heldAt = at;
        heldTarget = target;
      }
    }
  }
  memcpy(out + step, block + step, size_t(size - step));
  if (heldAt >= 0)
    SetValue(out + heldAt, heldTarget);
  return next > step ? next : step;
}
#endif

void FilterVm::RunItanium() {
  const int32_t size = int32_t(R[kVmRegisterBlockLength]);
  if (size >= int32_t(kVmMaxBlock) || size < kItaniumMinSize)
    return;
  uint32_t bundle = R[kVmRegisterWritten] >> 4;
  const int64_t end = int64_t(size) - kItaniumMinSize;
  for (int64_t pos = 0; pos < end; pos += kItaniumBundle, bundle++) {
    uint8_t* data = memory + pos;
    const int32_t t = (data[0] & 0x1F) - kItaniumTemplateBase;
    if (t < 0)
      continue;
    const uint32_t slots = gItaniumSlotMasks[t];
    for (uint32_t k = 0; k < 3; k++) {
      if ((slots & (1u << k)) == 0)
        continue;
      const uint32_t s = 41 * k + 5;
      if (ReadBitField(data, s + 37, 4) != kItaniumBranchOpcode)
        continue;
      const uint32_t target = ReadBitField(data, s + 13, 20);
      WriteBitField(data, (target - bundle) & 0xFFFFF, s + 13, 20);
    }
  }
}

// The block holds each channel's deltas in turn; the output after the
// block interleaves the channels again.
void FilterVm::RunDelta() {
  int32_t size;
  if (!StartOutputAfterBlock(&size))
    return;
  const int64_t channels = ChannelCount(R[0], size);
  const int64_t end = 2 * int64_t(size);
  int64_t src = 0;
  for (int64_t c = 0; c < channels; c++) {
    uint8_t prev = 0;
    for (int64_t d = size + c; d < end; d += channels) {
      prev = uint8_t(prev - memory[src++]);
      memory[d] = prev;
    }
  }
}

// The Paeth predictor over the channel's bytes of the row above; then the
// green channel is added back to red and blue.
void FilterVm::RunRgb() {
  const int32_t width = int32_t(R[0] - 3);
  // A stride below 3 would predict from bytes not produced yet, and one of
  // 0x80000003 or more from beyond the memory: such a block passes as it is.
  if (width < 0)
    return;
  int32_t size;
  if (!StartOutputAfterBlock(&size) || int32_t(R[1]) < 0)
    return;
  uint8_t* dest = memory + size;
  int64_t src = 0;
  for (int64_t c = 0; c < kRgbChannels; c++) {
    uint32_t prev = 0;
    for (int64_t i = c; i < size; i += kRgbChannels) {
      const int64_t up = i - width;
      uint32_t prediction = prev;
      if (up >= 3) {
        const int32_t u = dest[up], l = dest[up - 3], p = int32_t(prev) + u - l;
        const int32_t pa = Abs(p - int32_t(prev)), pb = Abs(p - u), pc = Abs(p - l);
        if (pa > pb || pa > pc)
          prediction = pb <= pc ? uint32_t(u) : uint32_t(l);
      }
      prev = (prediction - memory[src++]) & 0xFF;
      dest[i] = uint8_t(prev);
    }
  }
  for (int64_t i = int32_t(R[1]); i < int64_t(size) - 2; i += kRgbChannels) {
    const uint8_t green = dest[i + 1];
    dest[i] = uint8_t(dest[i] + green);
    dest[i + 2] = uint8_t(dest[i + 2] + green);
  }
}

namespace {

// One channel of the audio predictor: the last byte and deltas, three
// weights, and the error sums that decide every 32 bytes which weight moves.
struct AudioChannel {
  int32_t prevByte = 0, prevDelta = 0, d1 = 0, d2 = 0, d3 = 0;
  int32_t k1 = 0, k2 = 0, k3 = 0;
  uint32_t dif[7] = {};
  uint32_t count = 0;

  uint8_t Decode(uint8_t cur) {
    d3 = d2;
    d2 = prevDelta - d1;
    d1 = prevDelta;
    const uint32_t sum = uint32_t(8 * prevByte + k1 * d1 + k2 * d2 + k3 * d3);
    const uint8_t out = uint8_t(((sum >> 3) & 0xFF) - cur);
    prevDelta = int8_t(uint8_t(out - prevByte));
    prevByte = out;
    const int32_t d = 8 * int8_t(cur);
    const int32_t errors[7] = {d, d - d1, d + d1, d - d2, d + d2, d - d3, d + d3};
    for (int i = 0; i < 7; i++)
      dif[i] += uint32_t(Abs(errors[i]));
    if (count % kAudioAdaptPeriod == 0)
      Adapt();
    count++;
    return out;
  }

  void Adapt() {
    int best = 0;
    for (int i = 1; i < 7; i++)
      if (dif[i] < dif[best])
        best = i;
    for (uint32_t& v : dif)
      v = 0;
    int32_t* weight[3] = {&k1, &k2, &k3};
    if (best == 0)
      return;
    int32_t& k = *weight[(best - 1) / 2];
    if (best % 2 == 1) {
      if (k >= -kAudioWeightLimit)
        k--;
    } else if (k < kAudioWeightLimit) {
      k++;
    }
  }
};

}  // namespace

void FilterVm::RunAudio() {
  int32_t size;
  if (!StartOutputAfterBlock(&size))
    return;
  const int64_t channels = ChannelCount(R[0], size);
  int64_t src = 0;
  for (int64_t c = 0; c < channels; c++) {
    AudioChannel channel;
    for (int64_t i = c; i < size; i += channels)
      memory[size + i] = channel.Decode(memory[src++]);
  }
}

// Byte 2 escapes the next byte: 2 itself, or a byte 32 above the one meant.
void FilterVm::RunUpCase() {
  const int32_t size = int32_t(R[kVmRegisterBlockLength]);
  if (size >= kMaxOutputAfterBlock)
    return;
  int64_t src = 0, dst = size;
  while (src < size) {
    uint8_t b = memory[src++];
    if (b == kUpCaseEscape) {
      b = memory[src++];
      if (b != kUpCaseEscape)
        b = uint8_t(b - kUpCaseShift);
    }
    memory[dst++] = b;
  }
  SetValue(memory + kVmGlobalBase + kGlobalOutputSize, uint32_t(dst - size));
  SetValue(memory + kVmGlobalBase + kGlobalOutputStart, uint32_t(size));
}
