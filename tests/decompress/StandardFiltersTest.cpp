// The standard filters: the worked examples of each filter run on the
// machine, the size limits, parameters outside their range, round trips of
// every filter through the writer's forward transforms and the decoder,
// bytecode twins of E8, Delta and Audio that must give what the built-ins
// give, and real filters that must run in full on the work their entries
// earn.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "FilterTestSupport.h"
#include "TestData.h"
#include "tools/writer/filter/BytecodeFilters.h"
#include "tools/writer/filter/FilterCodes.h"
#include "tools/writer/filter/ForwardFilters.h"
#include "tools/writer/filter/VmAssembler.h"

using filtertest::Bytes;
using filtertest::Machine;
using filtertest::Use;
using filterwriter::StandardFilter;

namespace {

// Runs a standard filter on block with R0 and R1 (when given) and the file
// position in R6.
Bytes RunStandard(StandardFilter filter, const Bytes& block, uint32_t r0 = 0, uint32_t r1 = 0,
                  uint32_t filePos = 0, Machine* machine = nullptr) {
  Machine local;
  Machine& m = machine != nullptr ? *machine : local;
  m.Load(filterwriter::StandardCode(filter));
  m.Prepare(block, {r0, r1}, 3, filePos);
  return m.Run();
}

// The same on a block placed for the run, as the filter stage places it:
// the E8 filters copy it on their way.
Bytes RunPlaced(StandardFilter filter, const Bytes& block, uint32_t filePos, Machine& m,
                uint32_t registerMask = 0, const std::array<uint32_t, 7>& registers = {}) {
  m.Load(filterwriter::StandardCode(filter));
  m.Place(block, registers, registerMask, filePos);
  return m.Run();
}

void Put32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; i++)
    b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

uint32_t Get32(const Bytes& b, size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 |
         uint32_t(b[at + 3]) << 24;
}

TEST(StandardFilters, E8WorkedExamples) {
  // The E8 byte at position 9, R6 = 0: the offset is 10.
  struct Case {
    uint32_t address, expect;
  };
  const Case cases[] = {
      {0x00001000, 0x00000FF6},
      {0x01000000, 0x01000000},
      {0xFFFFFFF0, 0xFFFFFFF0},  // -16 + 10 < 0
      {0xFFFFFFF8, 0x00FFFFF8},  // -8 + 10 >= 0
  };
  for (const Case& c : cases) {
    Bytes block(16, 0x90);
    block[9] = 0xE8;
    Put32(block, 10, c.address);
    EXPECT_EQ(Get32(RunStandard(StandardFilter::E8, block), 10), c.expect) << c.address;
  }
}

TEST(StandardFilters, E8ScansAsTheFormatSays) {
  Bytes block = {0xE8, 0x10, 0, 0, 0};  // size 5 looks at byte 0 only
  EXPECT_EQ(RunStandard(StandardFilter::E8, block), (Bytes{0xE8, 0x0F, 0, 0, 0}));
  block.resize(4);  // size 4 looks at nothing
  EXPECT_EQ(RunStandard(StandardFilter::E8, block), block);

  Bytes tail(12, 0);
  tail[8] = 0xE8;  // among the last four bytes: not converted
  tail[2] = 0xE9;  // E8 leaves E9 alone
  Put32(tail, 3, 0x100);
  EXPECT_EQ(RunStandard(StandardFilter::E8, tail), tail);
  Bytes both = RunStandard(StandardFilter::E8E9, tail);
  EXPECT_EQ(Get32(both, 3), 0x100u - 3);
  EXPECT_EQ(both[8], 0xE8);

  // The file position moves the offset.
  Bytes far(16, 0);
  far[0] = 0xE8;
  Put32(far, 1, 0x2000);
  EXPECT_EQ(Get32(RunStandard(StandardFilter::E8, far, 0, 0, 0x1000), 1), 0xFFFu);
}

// The E8 and E8E9 walk a byte at a time, as the format gives it.
Bytes E8ByteWalk(Bytes b, bool withE9, uint32_t filePos) {
  for (size_t pos = 0; b.size() >= 4 && pos < b.size() - 4;) {
    const uint8_t c = b[pos++];
    if (c != 0xE8 && !(withE9 && c == 0xE9))
      continue;
    const uint32_t offset = uint32_t(pos) + filePos;
    const uint32_t a = Get32(b, pos);
    if (int32_t(a) < 0) {
      if (int32_t(a + offset) >= 0)
        Put32(b, pos, a + 0x1000000);
    } else if (a < 0x1000000) {
      Put32(b, pos, a - offset);
    }
    pos += 4;
  }
  return b;
}

TEST(StandardFilters, E8FindsEveryOpcodeAtEveryPlace) {
  // Blocks dense in opcodes and their neighbours (0xE9 for E8 alone, bytes
  // one bit off), of every size around a few machine words and scan steps,
  // so that opcodes fall on every byte of a word or step, next to each
  // other and at the block's end; and sparse blocks, where most steps of
  // the scan find nothing. One machine runs them from the largest down, so
  // that opcodes of a larger block lie behind each smaller one.
  const uint8_t kinds[] = {0xE8, 0xE9, 0xE8, 0xE9, 0xEA, 0x68, 0x69, 0xE0, 0x00, 0xFF, 0x01};
  std::mt19937 random(7);
  for (uint32_t sparseness : {1u, 97u}) {
    for (StandardFilter filter : {StandardFilter::E8, StandardFilter::E8E9}) {
      Machine m;
      for (size_t size = 300; size >= 4; size--) {
        Bytes block(size);
        for (uint8_t& b : block)
          b = random() % sparseness == 0 ? kinds[random() % sizeof(kinds)] : 0x90;
        const bool withE9 = filter == StandardFilter::E8E9;
        const Bytes expected = E8ByteWalk(block, withE9, 0xFFFFFFF0u);
        EXPECT_EQ(RunStandard(filter, block, 0, 0, 0xFFFFFFF0u, &m), expected)
            << size << (withE9 ? " E8E9" : " E8") << " sparseness " << sparseness;
        EXPECT_EQ(RunPlaced(filter, block, 0xFFFFFFF0u, m), expected)
            << "placed " << size << (withE9 ? " E8E9" : " E8") << " sparseness " << sparseness;
      }
    }
  }
}

// A placed block that the E8 filters do not walk whole is copied as it
// stands first: a length register below or above the block's, a run that
// its work stops before the walk, and another filter.
TEST(StandardFilters, PlacedBlocksOutsideTheE8Copy) {
  Bytes block(1000, 0x90);
  for (size_t at = 3; at + 5 < block.size(); at += 37) {
    block[at] = 0xE8;
    Put32(block, at + 1, uint32_t(at * 7));
  }
  for (uint32_t length : {900u, 1000u, 1200u}) {
    Machine prepared, placed;
    prepared.Load(filterwriter::StandardCode(StandardFilter::E8));
    prepared.Prepare(block, {0, 0, 0, 0, length}, 1u << 4, 5);
    EXPECT_EQ(RunPlaced(StandardFilter::E8, block, 5, placed, 1u << 4, {0, 0, 0, 0, length}),
              prepared.Run())
        << length;
  }
  Machine starved;
  starved.vm.workLeft = 100;
  EXPECT_EQ(RunPlaced(StandardFilter::E8, block, 0, starved), block);
  Machine delta;
  EXPECT_EQ(RunPlaced(StandardFilter::Delta, block, 0, delta, 1, {1}),
            RunStandard(StandardFilter::Delta, block, 1));
}

// An IA-64 bundle with the given template whose three slots all hold a
// branch (opcode 5) with target bits `target`.
Bytes Bundle(uint32_t templ, uint32_t target) {
  Bytes b(16, 0);
  auto set = [&](uint32_t bit, uint32_t count, uint32_t v) {
    for (uint32_t i = 0; i < count; i++)
      if (v >> i & 1)
        b[(bit + i) / 8] |= uint8_t(1 << ((bit + i) % 8));
  };
  set(0, 5, templ);
  for (uint32_t k = 0; k < 3; k++) {
    set(41 * k + 5 + 37, 4, 5);
    set(41 * k + 5 + 13, 20, target);
  }
  return b;
}

uint32_t SlotTarget(const Bytes& b, size_t at, uint32_t k) {
  uint32_t v = 0;
  for (uint32_t i = 0; i < 20; i++) {
    uint32_t bit = 41 * k + 5 + 13 + i;
    v |= uint32_t(b[at + bit / 8] >> (bit % 8) & 1) << i;
  }
  return v;
}

TEST(StandardFilters, ItaniumSlotsByTemplate) {
  // Slot masks by template 16 to 31: bit k converts slot k.
  const uint8_t masks[16] = {4, 4, 6, 6, 0, 0, 7, 7, 4, 4, 0, 0, 4, 4, 0, 0};
  for (uint32_t templ = 0; templ < 32; templ++) {
    // Three bundles, of which the first two have 22 bytes from their start.
    Bytes block;
    for (int i = 0; i < 3; i++) {
      Bytes bundle = Bundle(templ, 0x100);
      block.insert(block.end(), bundle.begin(), bundle.end());
    }
    // R6 = 0x50: the first bundle is number 5, the second 6.
    const Bytes out = RunStandard(StandardFilter::Itanium, block, 0, 0, 0x50);
    const uint32_t mask = templ >= 16 ? masks[templ - 16] : 0;
    for (uint32_t k = 0; k < 3; k++) {
      EXPECT_EQ(SlotTarget(out, 0, k), mask >> k & 1 ? 0x100u - 5 : 0x100u) << templ << " " << k;
      EXPECT_EQ(SlotTarget(out, 16, k), mask >> k & 1 ? 0x100u - 6 : 0x100u) << templ << " " << k;
    }
  }
  // A block of 21 bytes is left alone; 22 bytes convert the first bundle.
  Bytes block = Bundle(16, 0x100);
  block.resize(21);
  EXPECT_EQ(RunStandard(StandardFilter::Itanium, block), block);
  block.resize(22);
  EXPECT_EQ(SlotTarget(RunStandard(StandardFilter::Itanium, block, 0, 0, 0x10), 0, 2), 0xFFu);
}

TEST(StandardFilters, DeltaChannels) {
  const Bytes block = {1, 2, 3, 4, 5, 6};
  // R0 = 3: channel c writes positions c and c + 3 from source bytes 2c, 2c + 1.
  const uint8_t m1 = uint8_t(-1), m3 = uint8_t(-3), m5 = uint8_t(-5);
  EXPECT_EQ(RunStandard(StandardFilter::Delta, block, 3),
            (Bytes{m1, m3, m5, uint8_t(m1 - 2), uint8_t(m3 - 4), uint8_t(m5 - 6)}));
  // No channels: nothing is written after the block; the output is what
  // those bytes held.
  for (uint32_t channels : {0u, 0xFFFFFFFFu, 0x80000000u}) {
    Machine m;
    EXPECT_EQ(RunStandard(StandardFilter::Delta, block, channels, 0, 0, &m), Bytes(6, 0));
  }
  // More channels than bytes: each of the first six writes one byte.
  for (uint32_t channels : {7u, 0x7FFFFFFFu})
    EXPECT_EQ(RunStandard(StandardFilter::Delta, block, channels),
              (Bytes{m1, uint8_t(-2), m3, uint8_t(-4), m5, uint8_t(-6)}));
}

TEST(StandardFilters, OutputAfterTheBlockAtTheSizeLimit) {
  // From 0x1E000 on, Delta, Rgb and Audio only point the output after the
  // block, where earlier runs left their bytes; at 0x20000 the range no
  // longer fits and the output is empty.
  for (StandardFilter filter :
       {StandardFilter::Delta, StandardFilter::Rgb, StandardFilter::Audio}) {
    SCOPED_TRACE(int(filter));
    Machine m;
    std::fill(m.vm.memory + 0x1E000, m.vm.memory + 0x3C000, 0x5A);
    EXPECT_EQ(RunStandard(filter, Bytes(0x1E000, 1), 3, 0, 0, &m), Bytes(0x1E000, 0x5A));
    EXPECT_TRUE(RunStandard(filter, Bytes(0x20000, 1), 3, 0, 0, &m).empty());
  }
}

TEST(StandardFilters, RgbParameters) {
  Bytes image(60);
  for (size_t i = 0; i < image.size(); i++)
    image[i] = uint8_t(i * 7);
  // A colour start of size - 2 or more skips the correction; a negative one
  // does nothing but point the output after the block.
  const Bytes plain = filterwriter::ForwardRgb(image, 12, uint32_t(image.size()));
  EXPECT_EQ(RunStandard(StandardFilter::Rgb, plain, 15, uint32_t(image.size() - 2)), image);
  Machine m;
  EXPECT_EQ(RunStandard(StandardFilter::Rgb, plain, 15, 0x80000000, 0, &m), Bytes(60, 0));
  // A stride below 3, or one of 0x80000003 or more, passes the block as it is.
  for (uint32_t r0 : {0u, 1u, 2u, 0x80000003u, 0xFFFFFFFFu})
    EXPECT_EQ(RunStandard(StandardFilter::Rgb, plain, r0, 0), plain) << r0;
}

TEST(StandardFilters, UpCaseWorkedExamples) {
  struct Case {
    Bytes in, out;
  };
  const Case cases[] = {
      {{0x02, 0x61}, {0x41}},
      {{0x02, 0x02}, {0x02}},
      {{0x41, 0x02, 0x02, 0x62}, {0x41, 0x02, 0x62}},
      {{}, {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(RunStandard(StandardFilter::UpCase, c.in), c.out);
  // An escape as the last byte takes the byte at the block's size, which
  // is the first output byte.
  EXPECT_EQ(RunStandard(StandardFilter::UpCase, {0x63, 0x02}), (Bytes{0x63, 0x63 - 32}));
  // A block of 0x1E000 bytes or more passes unchanged.
  const Bytes large(0x1E000, 0x02);
  EXPECT_EQ(RunStandard(StandardFilter::UpCase, large), large);
}

// Data that exercises a filter: IA-64 bundles of every template,
// interleaved samples, an image.
Bytes ItaniumLike(size_t bundles, uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes b;
  for (size_t i = 0; i < bundles; i++) {
    Bytes bundle = Bundle(uint32_t(i % 32), uint32_t(rng() & 0xFFFFF));
    if (i % 3 == 0)
      bundle[15] ^= uint8_t(rng());  // some slots without the branch opcode
    b.insert(b.end(), bundle.begin(), bundle.end());
  }
  return b;
}

Bytes Samples(size_t frames, uint32_t channels, uint32_t bytesPerSample) {
  Bytes b;
  for (size_t f = 0; f < frames; f++)
    for (uint32_t c = 0; c < channels; c++) {
      int32_t v =
          int32_t(8000 * std::sin(double(f) * (0.01 + 0.003 * c)) + 300 * std::sin(f * 0.7));
      for (uint32_t k = 0; k < bytesPerSample; k++)
        b.push_back(uint8_t(v >> (8 * k)));
    }
  return b;
}

Bytes Image(uint32_t width, uint32_t height) {
  Bytes b;
  for (uint32_t y = 0; y < height; y++)
    for (uint32_t x = 0; x < width; x++) {
      b.push_back(uint8_t(x * 2 + y));
      b.push_back(uint8_t(128 + x - y));
      b.push_back(uint8_t((x * y) / 8));
    }
  return b;
}

struct FilterCase {
  const char* name;
  Bytes data;
  filterwriter::FilterStep step;
};

TEST(StandardFilters, RoundTripsOfEveryFilter) {
  const Bytes text = lztest::RealText(150000);
  const FilterCase cases[] = {
      {"E8", lztest::X86Like(200000, 1), filterwriter::E8Step(false)},
      {"E8E9", lztest::X86Like(200000, 2), filterwriter::E8Step(true)},
      {"Itanium", ItaniumLike(8000, 3), filterwriter::ItaniumStep()},
      {"Delta, 4 channels", Samples(20000, 2, 2), filterwriter::DeltaStep(4)},
      {"Delta, 1 channel", Samples(30000, 1, 1), filterwriter::DeltaStep(1)},
      {"Rgb", Image(200, 150), filterwriter::RgbStep(600, 0)},
      {"Rgb, colour from byte 1", Image(64, 100), filterwriter::RgbStep(192, 1)},
      {"Audio, 2 channels of 16 bits", Samples(30000, 2, 2), filterwriter::AudioStep(4)},
      {"Audio, 3 channels of 8 bits", Samples(30000, 3, 1), filterwriter::AudioStep(3)},
      {"UpCase", text, filterwriter::UpCaseStep()},
  };
  filtertest::RoundTrip rt;  // one writer and decoder for every case
  for (const FilterCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Blocks of every size class: from the start, in the middle, at the end.
    const uint64_t n = c.data.size();
    std::vector<filterwriter::FilterUse> uses = {
        Use(0, n * 4 / 10, c.step), Use(n / 2, n * 3 / 10, c.step), Use(n - 1000, 1000, c.step)};
    EXPECT_EQ(rt.Through(c.data, uses), c.data);
    EXPECT_EQ(rt.stream().filtered, 3u);
    EXPECT_NE(rt.stream().window, c.data);
  }
}

TEST(StandardFilters, RealExecutablesWithE8E9) {
  const Bytes dlls = lztest::WineDlls(4 << 20);
  if (dlls.empty())
    GTEST_SKIP() << "no Wine DLLs on this machine";
  filtertest::RoundTrip rt;
  EXPECT_EQ(
      rt.Through(dlls, filterwriter::EveryBlock(dlls.size(), 0x30000, filterwriter::E8Step(true))),
      dlls);
  EXPECT_EQ(rt.stream().filtered, (dlls.size() + 0x2FFFF) / 0x30000);
}

TEST(StandardFilters, SizeThresholdsRoundTrip) {
  const Bytes x86 = lztest::X86Like(0x3C000, 7);
  const Bytes ia64 = ItaniumLike(0x3C00, 8);
  const Bytes samples = Samples(0x10000, 2, 1);
  auto cut = [](const Bytes& b, size_t n) { return Bytes(b.begin(), b.begin() + long(n)); };
  Bytes e8At0 = {0xE8, 0x10, 0, 0, 0};
  Bytes bundle = Bundle(16, 0x12345);
  bundle.resize(22);
  Bytes upper(0x1DFFE, 'a');
  upper[100] = 'A';  // one escape: 0x1DFFF bytes in the window
  struct Case {
    const char* name;
    filterwriter::FilterStep step;
    Bytes block;
    bool changes;  // the filter transforms a block of this size
  };
  const Case cases[] = {
      {"E8 4", filterwriter::E8Step(false), cut(e8At0, 4), false},
      {"E8 5", filterwriter::E8Step(false), e8At0, true},
      {"E8 0x3BFFF", filterwriter::E8Step(false), cut(x86, 0x3BFFF), true},
      {"E8 0x3C000", filterwriter::E8Step(false), cut(x86, 0x3C000), false},
      {"E8E9 0x3BFFF", filterwriter::E8Step(true), cut(x86, 0x3BFFF), true},
      {"Itanium 21", filterwriter::ItaniumStep(), cut(bundle, 21), false},
      {"Itanium 22", filterwriter::ItaniumStep(), bundle, true},
      {"Itanium 0x3BFFF", filterwriter::ItaniumStep(), cut(ia64, 0x3BFFF), true},
      {"Itanium 0x3C000", filterwriter::ItaniumStep(), cut(ia64, 0x3C000), false},
      {"Delta 0x1DFFF", filterwriter::DeltaStep(2), cut(samples, 0x1DFFF), true},
      {"Audio 0x1DFFF", filterwriter::AudioStep(2), cut(samples, 0x1DFFF), true},
      {"Rgb 0x1DFFF", filterwriter::RgbStep(300, 0), cut(samples, 0x1DFFF), true},
      {"UpCase 0x1DFFF", filterwriter::UpCaseStep(), upper, true},
      {"UpCase 0x1E000", filterwriter::UpCaseStep(), Bytes(0x1E000, 'a'), false},
  };
  filtertest::RoundTrip rt;  // one writer and decoder for every case
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Behind 16 bytes, so that the file position (and bundle number) is not 0.
    Bytes data(16, 0x33);
    data.insert(data.end(), c.block.begin(), c.block.end());
    EXPECT_EQ(rt.Through(data, {Use(16, c.block.size(), c.step)}), data);
    ASSERT_EQ(rt.stream().filtered, 1u);
    EXPECT_EQ(rt.stream().window != data, c.changes);
  }
}

// The E8 filter as bytecode: the same walk, conversion and limits.
Bytes E8Bytecode(size_t staticBytes) {
  using namespace filterwriter;
  VmAssembler a;
  if (staticBytes != 0)
    a.StaticData(Bytes(staticBytes, 0));
  Label loop = a.NewLabel(), negative = a.NewLabel(), next = a.NewLabel(), end = a.NewLabel();
  a.Emit(Op::Cmp, R(4), Imm(0x3C000));
  a.Jump(Op::Jae, end);
  a.Emit(Op::Cmp, R(4), Imm(4));
  a.Jump(Op::Jb, end);
  a.Emit(Op::Mov, R(1), R(4));
  a.Emit(Op::Sub, R(1), Imm(4));
  a.Emit(Op::Mov, R(0), Imm(0));
  a.Bind(loop);
  a.Emit(Op::Cmp, R(0), R(1));
  a.Jump(Op::Jae, end);
  a.Emit(Op::Movzx, R(2), Mem(0));
  a.Emit(Op::Inc, R(0));
  a.Emit(Op::Cmp, R(2), Imm(0xE8));
  a.Jump(Op::Jnz, loop);
  a.Emit(Op::Mov, R(3), R(0));
  a.Emit(Op::Add, R(3), R(6));
  a.Emit(Op::Mov, R(5), Mem(0));
  a.Emit(Op::Test, R(5), R(5));
  a.Jump(Op::Js, negative);
  a.Emit(Op::Cmp, R(5), Imm(0x1000000));
  a.Jump(Op::Jae, next);
  a.Emit(Op::Sub, R(5), R(3));
  a.Emit(Op::Mov, Mem(0), R(5));
  a.Jump(Op::Jmp, next);
  a.Bind(negative);
  a.Emit(Op::Add, R(5), R(3));
  a.Jump(Op::Js, next);
  a.Emit(Op::Mov, R(5), Mem(0));
  a.Emit(Op::Add, R(5), Imm(0x1000000));
  a.Emit(Op::Mov, Mem(0), R(5));
  a.Bind(next);
  a.Emit(Op::Add, R(0), Imm(4));
  a.Jump(Op::Jmp, loop);
  a.Bind(end);
  return a.Finish();
}

// The Audio filter as bytecode, its channel state in words above the
// global area: the costliest of the standard filters per byte.
Bytes AudioBytecode() {
  using namespace filterwriter;
  enum : uint32_t { kPrevByte, kPrevDelta, kD1, kD2, kD3, kK1, kK2, kK3, kDif, kCount = kDif + 7 };
  enum : uint32_t { kChannel = kCount + 1, kChannels, kStateWords = kCount + 1 };
  auto var = [](uint32_t k) { return Abs(0x3E000 + 4 * k); };
  VmAssembler a;
  Label channel = a.NewLabel(), inner = a.NewLabel(), nextChannel = a.NewLabel(),
        noAdapt = a.NewLabel(), adapted = a.NewLabel(), end = a.NewLabel();
  a.Emit(Op::Mov, Abs(kVmOutputStart), R(4));
  a.Emit(Op::Cmp, R(4), Imm(0x1E000));
  a.Jump(Op::Jae, end);  // negative sizes too
  a.Emit(Op::Test, R(0), R(0));
  a.Jump(Op::Js, end);
  a.Emit(Op::Mov, var(kChannels), R(0));
  a.Emit(Op::Mov, var(kChannel), Imm(0));
  a.Emit(Op::Mov, R(2), Imm(0));  // source
  a.Bind(channel);
  a.Emit(Op::Mov, R(1), var(kChannel));  // the first position of the channel
  a.Emit(Op::Cmp, R(1), var(kChannels));
  a.Jump(Op::Jae, end);
  a.Emit(Op::Cmp, R(1), R(4));
  a.Jump(Op::Jae, end);
  for (uint32_t k = 0; k < kStateWords; k++)
    a.Emit(Op::Mov, var(k), Imm(0));
  a.Bind(inner);
  a.Emit(Op::Cmp, R(1), R(4));
  a.Jump(Op::Jae, nextChannel);
  a.Emit(Op::Mov, var(kD3), var(kD2));
  a.Emit(Op::Mov, R(3), var(kPrevDelta));
  a.Emit(Op::Sub, R(3), var(kD1));
  a.Emit(Op::Mov, var(kD2), R(3));
  a.Emit(Op::Mov, var(kD1), var(kPrevDelta));
  a.Emit(Op::Mov, R(3), var(kPrevByte));
  a.Emit(Op::Shl, R(3), Imm(3));
  for (uint32_t k = 0; k < 3; k++) {
    a.Emit(Op::Mov, R(5), var(kK1 + k));
    a.Emit(Op::Mul, R(5), var(kD1 + k));
    a.Emit(Op::Add, R(3), R(5));
  }
  a.Emit(Op::Shr, R(3), Imm(3));
  a.Emit(Op::Movzx, R(5), Mem(2));  // the current byte
  a.Emit(Op::Inc, R(2));
  a.Emit(Op::Sub, R(3), R(5));
  a.Emit(Op::And, R(3), Imm(0xFF));  // the output byte
  a.Emit(Op::Mov, R(6), R(4));
  a.Emit(Op::Add, R(6), R(1));
  a.Emit(Op::Mov, Mem(6), R(3), true);
  a.Emit(Op::Mov, R(6), R(3));
  a.Emit(Op::Sub, R(6), var(kPrevByte));
  a.Emit(Op::Movsx, R(6), R(6));
  a.Emit(Op::Mov, var(kPrevDelta), R(6));
  a.Emit(Op::Mov, var(kPrevByte), R(3));
  a.Emit(Op::Movsx, R(5), R(5));
  a.Emit(Op::Shl, R(5), Imm(3));
  // The seven error sums: |D|, then |D - Dk| and |D + Dk| for k = 1 to 3.
  for (uint32_t k = 0; k < 7; k++) {
    Label positive = a.NewLabel();
    a.Emit(Op::Mov, R(6), R(5));
    if (k > 0)
      a.Emit(k % 2 == 1 ? Op::Sub : Op::Add, R(6), var(kD1 + (k - 1) / 2));
    a.Emit(Op::Test, R(6), R(6));
    a.Jump(Op::Jns, positive);
    a.Emit(Op::Neg, R(6));
    a.Bind(positive);
    a.Emit(Op::Add, var(kDif + k), R(6));
  }
  a.Emit(Op::Test, var(kCount), Imm(31));
  a.Jump(Op::Jnz, noAdapt);
  // The smallest sum (the lowest index on a tie) moves one weight.
  a.Emit(Op::Mov, R(0), Imm(0));
  a.Emit(Op::Mov, R(3), var(kDif));
  for (uint32_t k = 1; k < 7; k++) {
    Label notSmaller = a.NewLabel();
    a.Emit(Op::Cmp, var(kDif + k), R(3));
    a.Jump(Op::Jae, notSmaller);
    a.Emit(Op::Mov, R(3), var(kDif + k));
    a.Emit(Op::Mov, R(0), Imm(k));
    a.Bind(notSmaller);
  }
  for (uint32_t k = 0; k < 7; k++)
    a.Emit(Op::Mov, var(kDif + k), Imm(0));
  for (uint32_t j = 1; j < 7; j++) {
    Label other = a.NewLabel();
    const uint32_t weight = kK1 + (j - 1) / 2;
    a.Emit(Op::Cmp, R(0), Imm(j));
    a.Jump(Op::Jnz, other);
    a.Emit(Op::Mov, R(6), var(weight));
    if (j % 2 == 1) {  // down while at least -16
      a.Emit(Op::Add, R(6), Imm(16));
      a.Jump(Op::Js, adapted);
      a.Emit(Op::Dec, var(weight));
    } else {  // up while below 16
      a.Emit(Op::Sub, R(6), Imm(16));
      a.Jump(Op::Jns, adapted);
      a.Emit(Op::Inc, var(weight));
    }
    a.Jump(Op::Jmp, adapted);
    a.Bind(other);
  }
  a.Bind(adapted);
  a.Bind(noAdapt);
  a.Emit(Op::Inc, var(kCount));
  a.Emit(Op::Add, R(1), var(kChannels));
  a.Jump(Op::Jmp, inner);
  a.Bind(nextChannel);
  a.Emit(Op::Inc, var(kChannel));
  a.Jump(Op::Jmp, channel);
  a.Bind(end);
  return a.Finish();
}

TEST(StandardFilters, BytecodeTwinsGiveWhatTheBuiltInsGive) {
  const Bytes x86 = lztest::X86Like(30000, 9);
  const Bytes samples = Samples(5000, 3, 1);
  for (uint32_t filePos : {0u, 12345u, 0xFFFFF000u}) {
    Machine twin, builtIn;
    twin.Load(E8Bytecode(0));
    twin.Prepare(x86, {}, 0, filePos);
    EXPECT_EQ(twin.Run(), RunStandard(StandardFilter::E8, x86, 0, 0, filePos, &builtIn));
  }
  for (uint32_t channels : {0u, 1u, 3u, 7u, 20000u, 0xFFFFFFFFu}) {
    Machine twin, builtIn;
    twin.Load(filterwriter::DeltaBytecode());
    twin.Prepare(samples, {channels}, 1);
    EXPECT_EQ(twin.Run(), RunStandard(StandardFilter::Delta, samples, channels, 0, 0, &builtIn))
        << channels;
    Machine audioTwin, audio;
    audioTwin.Load(AudioBytecode());
    audioTwin.Prepare(samples, {channels}, 1);
    EXPECT_EQ(audioTwin.Run(), RunStandard(StandardFilter::Audio, samples, channels, 0, 0, &audio))
        << channels;
  }
  // Through the stage: the same forward transform undone by the bytecode.
  filtertest::RoundTrip rt;
  filterwriter::FilterStep e8 = filterwriter::E8Step(false);
  e8.code = E8Bytecode(0);
  filterwriter::FilterStep delta = filterwriter::BytecodeDeltaStep(3);
  Bytes both = x86;
  both.insert(both.end(), samples.begin(), samples.end());
  EXPECT_EQ(rt.Through(both, {Use(0, x86.size(), e8), Use(x86.size(), samples.size(), delta)}),
            both);
}

// Zeros with a call every `spacing` bytes.
Bytes SparseCalls(size_t size, size_t spacing) {
  Bytes b(size, 0);
  for (size_t at = 0; at + 5 <= size; at += spacing) {
    b[at] = 0xE8;
    b[at + 1] = uint8_t(at >> 12);
  }
  return b;
}

TEST(StandardFilters, FiltersRunInFullOnTheWorkTheirDataEarns) {
  // The costliest standard filter per byte, Audio, as bytecode over
  // samples; the E8 walk as bytecode over code of zeros between calls; and
  // the built-in E8 over blocks of zeros with a call now and then, which
  // long matches code in a few bytes each. Every run goes to its end,
  // across flushes, on the work its entry earns.
  filterwriter::FilterStep audio = filterwriter::AudioStep(4);
  audio.code = AudioBytecode();
  filterwriter::FilterStep e8 = filterwriter::E8Step(false);
  e8.code = E8Bytecode(0);
  const FilterCase cases[] = {
      {"Audio as bytecode", Samples(100000, 2, 2), audio},
      {"E8 as bytecode", SparseCalls(5 << 20, 0x1000), e8},
      {"built-in E8", SparseCalls(5 << 20, 0x10000), filterwriter::E8Step(false)},
  };
  for (const FilterCase& c : cases) {
    SCOPED_TRACE(c.name);
    filtertest::RoundTrip rt;
    EXPECT_EQ(rt.Through(c.data, filterwriter::EveryBlock(c.data.size(), 0x1D000, c.step)), c.data);
  }
}

TEST(StandardFilters, NearMissCodeRunsAsBytecode) {
  // The E8 twin with E8's CRC but not its length: parsed and interpreted,
  // it still converts (a recognised code would too, so the twin's static
  // bytes are what the CRC was solved with).
  const filterwriter::StandardCodeId& id = filterwriter::StandardCodeIdOf(StandardFilter::E8);
  Bytes code = E8Bytecode(8);
  ASSERT_NE(code.size(), id.length);
  ASSERT_TRUE(filterwriter::SolveCrc(code, {2, 3, 4, 5, 6}, id.crc));
  Machine m;
  m.Load(code);
  EXPECT_GT(m.program.commandCount, 2);
  EXPECT_EQ(m.program.staticData.count, 8);
  const Bytes x86 = lztest::X86Like(5000, 10);
  m.Prepare(x86);
  EXPECT_EQ(m.Run(), RunStandard(StandardFilter::E8, x86));

  filtertest::RoundTrip rt;
  filterwriter::FilterStep step = filterwriter::E8Step(false);
  step.code = code;
  EXPECT_EQ(rt.Through(x86, {Use(0, x86.size(), step)}), x86);
}

TEST(StandardFilters, WrongCheckByteLeavesTheBlock) {
  Bytes code = filterwriter::StandardCode(StandardFilter::E8);
  code[0] ^= 0x10;
  filterwriter::FilterStep step;
  step.code = code;
  step.forward = [](const Bytes& out, uint32_t) -> std::optional<Bytes> { return out; };
  const Bytes x86 = lztest::X86Like(20000, 11);
  filtertest::RoundTrip rt;
  EXPECT_EQ(rt.Through(x86, {Use(100, 10000, step)}), x86);
  EXPECT_EQ(rt.stats().filterRecords, 1u);
}

}  // namespace
