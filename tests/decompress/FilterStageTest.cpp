// The filter stage: record bodies with their defaults and limits (on the
// decoder's AddFilter), every record form and switch through whole streams,
// blocks across the window's end and held back at a flush, next-window
// instances, global data kept between runs, definitions reused within an
// entry and by the next solid entry, chained filters, and hostile streams
// that must end in bounded time and memory with the entry's data error.
#include <gtest/gtest.h>

#include "FilterTestSupport.h"
#include "PpmTestSupport.h"
#include "TestData.h"
#include "decompress/FilterEntry.h"
#include "tools/writer/filter/FilterCodes.h"
#include "tools/writer/filter/FilterRecord.h"
#include "tools/writer/filter/ForwardFilters.h"
#include "tools/writer/filter/VmAssembler.h"
#include "tests/support/ScriptedUi.h"

using filtertest::Bytes;
using filtertest::Use;
using filterwriter::Abs;
using filterwriter::FilterStep;
using filterwriter::Imm;
using filterwriter::Op;
using filterwriter::R;
using filterwriter::RecordFields;
using filterwriter::StandardFilter;
using filterwriter::VmAssembler;

namespace {

const Bytes& E8Code() { return filterwriter::StandardCode(StandardFilter::E8); }

// A program that only returns, made distinct by its static data.
Bytes TaggedCode(uint32_t tag, size_t size = 4) {
  VmAssembler a;
  Bytes data(size, 0);
  for (size_t i = 0; i < 4 && i < size; i++)
    data[i] = uint8_t(tag >> (8 * i));
  a.StaticData(data);
  return a.Finish();
}

Bytes EndlessLoop(uint32_t tag) {
  VmAssembler a;
  a.StaticData({uint8_t(tag), uint8_t(tag >> 8)});
  filterwriter::Label self = a.NewLabel();
  a.Bind(self);
  a.Jump(Op::Jmp, self);
  return a.Finish();
}

// Two commands a round: 2 x rounds commands, under the limit for fewer
// than 12,500,000 rounds.
Bytes LongLoop(uint32_t rounds) {
  VmAssembler a;
  filterwriter::Label loop = a.NewLabel();
  a.Emit(Op::Mov, R(0), Imm(rounds));
  a.Bind(loop);
  a.Emit(Op::Dec, R(0));
  a.Jump(Op::Jnz, loop);
  return a.Finish();
}

FilterStep Identity(const Bytes& code) {
  FilterStep step;
  step.code = code;
  step.forward = [](const Bytes& out, uint32_t) -> std::optional<Bytes> { return out; };
  return step;
}

int32_t PendingCount(const LzDecoder& d) {
  int32_t n = 0;
  for (int32_t i = 0; i < d.pendingFilters.count; i++)
    n += d.pendingFilters.data[i] != nullptr;
  return n;
}

const FilterEntry& LastPending(const LzDecoder& d) {
  return *d.pendingFilters.data[d.pendingFilters.count - 1];
}

uint32_t GlobalWord(const FilterEntry& e, uint32_t offset) {
  const uint8_t* p = e.program.globalData.data + offset;
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// A decoder for calling AddFilter directly.
struct Stage {
  MemoryFlow flow;
  LzDecoder d{&flow};
  Stage() { d.PrepareWindow(); }
  bool Add(const RecordFields& f) {
    const Bytes framed = filterwriter::FrameRecord(f);
    const Bytes body = filterwriter::RecordBody(f);
    return d.AddFilter(framed[0], body.data(), int32_t(body.size()));
  }
};

RecordFields Define(uint32_t number, const Bytes& code, uint32_t length = 0) {
  RecordFields f;
  f.number = number + 1;
  f.code = code;
  f.blockLength = length;
  return f;
}

TEST(FilterRecords, FieldsAndTheirDefaults) {
  Stage s;
  s.d.windowPos = 1000;
  s.d.flushedPos = 1000;
  RecordFields first;
  first.start = 5;
  first.blockLength = 100;
  first.code = E8Code();
  ASSERT_TRUE(s.Add(first));
  const FilterEntry& a = LastPending(s.d);
  EXPECT_EQ(a.blockStart, 1005u);
  EXPECT_EQ(a.blockLength, 100u);
  EXPECT_EQ(a.filterNumber, 0u);
  EXPECT_EQ(a.execCount, 0u);
  EXPECT_FALSE(a.nextWindow);
  EXPECT_EQ(a.program.initialRegisters[3], 0x3C000u);
  EXPECT_EQ(a.program.initialRegisters[4], 100u);
  ASSERT_EQ(a.program.globalData.count, 64);
  EXPECT_EQ(GlobalWord(a, 0x0C), 0x3C000u);
  EXPECT_EQ(GlobalWord(a, 0x1C), 100u);
  EXPECT_EQ(a.program.altCommands, s.d.filterDefinitions.data[0]->program.commands.data);
  EXPECT_EQ(a.program.commandCount, 2);

  // No number: the last one; no length: the last length of that number.
  RecordFields again;
  ASSERT_TRUE(s.Add(again));
  EXPECT_EQ(LastPending(s.d).filterNumber, 0u);
  EXPECT_EQ(LastPending(s.d).blockLength, 100u);
  EXPECT_EQ(LastPending(s.d).execCount, 1u);
  EXPECT_EQ(LastPending(s.d).program.initialRegisters[5], 1u);
  EXPECT_EQ(GlobalWord(LastPending(s.d), 0x2C), 1u);

  // A second definition, started 258 + 2 on, with registers and data.
  RecordFields second = Define(1, TaggedCode(1));
  second.blockLength.reset();
  second.start = 260;
  second.startAhead = true;
  second.registerMask = 0x05;
  second.registers[0] = 7;
  second.registers[2] = 9;
  second.globalData = Bytes{1, 2, 3};
  ASSERT_TRUE(s.Add(second));
  const FilterEntry& b = LastPending(s.d);
  EXPECT_EQ(b.filterNumber, 1u);
  EXPECT_EQ(b.blockStart, 1260u);
  EXPECT_EQ(b.blockLength, 0u);
  EXPECT_EQ(b.program.initialRegisters[0], 7u);
  EXPECT_EQ(b.program.initialRegisters[2], 9u);
  EXPECT_EQ(b.program.staticData.count, 4);  // a copy of the definition's
  ASSERT_EQ(b.program.globalData.count, 67);
  EXPECT_EQ(b.program.globalData.data[66], 3);
  EXPECT_EQ(GlobalWord(b, 0x00), 7u);

  // The first definition again, by number.
  RecordFields third;
  third.number = 1;
  ASSERT_TRUE(s.Add(third));
  EXPECT_EQ(LastPending(s.d).filterNumber, 0u);
  EXPECT_EQ(LastPending(s.d).execCount, 2u);
  EXPECT_EQ(s.d.lastFilterNumber, 0u);

  // Number 0 drops everything and defines filter 0 anew.
  RecordFields clear = Define(0, TaggedCode(2), 7);
  clear.number = 0;
  ASSERT_TRUE(s.Add(clear));
  EXPECT_EQ(s.d.filterDefinitions.count, 1);
  EXPECT_EQ(PendingCount(s.d), 1);
  EXPECT_EQ(LastPending(s.d).blockLength, 7u);
  clear.code.clear();
  EXPECT_FALSE(s.Add(clear));  // so its code must follow
  EXPECT_EQ(s.d.filterDefinitions.count, 0);
  EXPECT_EQ(PendingCount(s.d), 0);
}

TEST(FilterRecords, NextWindow) {
  struct Case {
    uint32_t windowPos, flushedPos, start;
    bool next;
  };
  const Case cases[] = {
      {1000, 500, kWindowSize - 501, false},
      {1000, 500, kWindowSize - 500, true},
      {1000, 1000, kWindowSize + 5, false},  // nothing unflushed
      {100, kWindowSize - 100, kWindowSize - 201, false},
      {100, kWindowSize - 100, kWindowSize - 200, true},
  };
  for (const Case& c : cases) {
    Stage s;
    s.d.windowPos = c.windowPos;
    s.d.flushedPos = c.flushedPos;
    RecordFields f = Define(0, E8Code());
    f.start = c.start;
    ASSERT_TRUE(s.Add(f));
    EXPECT_EQ(LastPending(s.d).nextWindow, c.next) << c.start;
    EXPECT_EQ(LastPending(s.d).blockStart, (c.windowPos + c.start) & kWindowMask);
  }
}

TEST(FilterRecords, LimitsOfTheNumber) {
  Stage s;
  for (uint32_t n = 0; n <= 1024; n++)
    ASSERT_TRUE(s.Add(Define(n, TaggedCode(n)))) << n;
  EXPECT_EQ(s.d.filterDefinitions.count, 1025);
  EXPECT_FALSE(s.Add(Define(1025, TaggedCode(1025))));
  // Beyond the definitions, also where a signed count would go negative.
  for (uint32_t field : {1027u, 0xFFFFFFFFu, 0x80000000u}) {
    RecordFields f;
    f.number = field;
    EXPECT_FALSE(s.Add(f)) << field;
  }
  EXPECT_EQ(s.d.filterDefinitions.count, 1025);
  EXPECT_EQ(PendingCount(s.d), 1025);
}

TEST(FilterRecords, FailedRecordsLeaveNothingBehind) {
  struct Case {
    const char* name;
    std::function<void(RecordFields&)> damage;
  };
  const Case cases[] = {
      {"code length 0", [](RecordFields& f) { f.codeLengthField = 0; }},
      {"code length 65,536", [](RecordFields& f) { f.codeLengthField = 0x10000; }},
      {"code past the record's reader", [](RecordFields& f) { f.codeLengthField = 40000; }},
      {"global data over 8,128 bytes", [](RecordFields& f) { f.globalData = Bytes(8129, 1); }},
      {"global data past the reader",
       [](RecordFields& f) {
         f.code = TaggedCode(1, 30000);
         f.globalData = Bytes(100, 1);
         f.globalSizeField = 8000;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Stage s;
    ASSERT_TRUE(s.Add(Define(0, E8Code(), 10)));
    RecordFields f = Define(1, TaggedCode(1));
    c.damage(f);
    EXPECT_FALSE(s.Add(f));
    EXPECT_EQ(s.d.filterDefinitions.count, 1);
    EXPECT_EQ(s.d.oldFilterLengths.count, 1);
    EXPECT_EQ(PendingCount(s.d), 1);
    // An existing definition's record failing at its data leaves it as it was.
    RecordFields existing;
    existing.number = 1;
    existing.globalData = Bytes(8129, 1);
    EXPECT_FALSE(s.Add(existing));
    EXPECT_EQ(PendingCount(s.d), 1);
    EXPECT_EQ(s.d.filterDefinitions.data[0]->execCount, 0u);
  }
}

TEST(FilterRecords, PendingInstancesAndCodeAreCapped) {
  Stage s;
  ASSERT_TRUE(s.Add(Define(0, E8Code())));
  RecordFields again;
  for (int i = 1; i < 8192; i++)
    ASSERT_TRUE(s.Add(again)) << i;
  EXPECT_FALSE(s.Add(again));
  EXPECT_EQ(PendingCount(s.d), 8192);

  // Code of all definitions together: eight codes of 30,004 bytes fit
  // below 0x40000, a ninth does not.
  Stage big;
  ASSERT_EQ(TaggedCode(0, 30000).size(), 30004u);
  uint32_t n = 0;
  while (big.Add(Define(n, TaggedCode(n, 30000))))
    n++;
  EXPECT_EQ(n, 8u);
}

// Raw records at chosen offsets of a stream of data.
Bytes PackRaw(const Bytes& data, std::vector<lzwriter::LzFilterRecord> records) {
  lzwriter::LzEncodeOptions o = lzwriter::LzEncodeOptions::Fast();
  o.filterRecords = std::move(records);
  return lzwriter::EncodeLz(data.data(), data.size(), o);
}

TEST(FilterStage, RecordFormsAndSwitches) {
  const Bytes samples = lztest::RealBinary(90000);
  struct Variant {
    const char* name;
    std::function<void(FilterStep&)> change;
    uint32_t ahead;
  };
  const Variant variants[] = {
      {"shortest forms", nullptr, 0},
      {"number always", [](FilterStep& s) { s.explicitNumber = true; }, 0},
      {"length always", [](FilterStep& s) { s.explicitLength = true; }, 0},
      {"16-bit numbers", [](FilterStep& s) { s.numberForm = filterwriter::NumberForm::k16; }, 0},
      {"32-bit numbers", [](FilterStep& s) { s.numberForm = filterwriter::NumberForm::k32; }, 0},
      {"16-bit length form", [](FilterStep& s) { s.lengthForm = filterwriter::LengthForm::kWord; },
       0},
      {"8-bit length form",
       [](FilterStep& s) {
         s.lengthForm = filterwriter::LengthForm::kByte;
         s.padTo = 7;
       },
       0},
      {"262 bytes", [](FilterStep& s) { s.padTo = 262; }, 0},
      {"263 bytes", [](FilterStep& s) { s.padTo = 263; }, 0},
      {"a long record, cut at 32,768 bytes", [](FilterStep& s) { s.padTo = 40000; }, 0},
      {"records 100 bytes ahead", nullptr, 100},
      {"records 258 and more ahead (switch 0x40)", nullptr, 300},
      {"global data",
       [](FilterStep& s) {
         s.globalData = Bytes{9, 8, 7};
       },
       0},
      {"more registers",
       [](FilterStep& s) {
         s.registerMask = 0x63;
         s.registers[0] = 3;  // the channels
         s.registers[1] = 0xFFFFFF80;
         s.registers[5] = 77;
         s.registers[6] = 12345;  // replaced by the file position at the run
       },
       0},
  };
  using filtertest::Coder;
  for (Coder coder : {Coder::kLz, Coder::kPpm, Coder::kMixed}) {
    SCOPED_TRACE(filtertest::CoderName(coder));
    filtertest::RoundTrip rt(coder);  // one writer and decoder for every case
    uint64_t inPpm = 0;
    for (const Variant& v : variants) {
      SCOPED_TRACE(v.name);
      FilterStep step = filterwriter::DeltaStep(3);
      if (v.change)
        v.change(step);
      std::vector<filterwriter::FilterUse> uses = {Use(1000, 20000, step), Use(30000, 20000, step),
                                                   Use(60000, 30000, step)};
      for (auto& use : uses)
        use.recordsAhead = v.ahead;
      EXPECT_EQ(rt.Through(samples, uses), samples);
      EXPECT_EQ(rt.recordsWritten(), 3u);
      inPpm += rt.ppmStats().filterRecords;
    }
    if (coder == Coder::kMixed) {  // records in blocks of both kinds
      EXPECT_GT(inPpm, 0u);
      EXPECT_LT(inPpm, 3 * std::size(variants));
    }
  }
}

TEST(FilterStage, EmptyRecordReusesEverything) {
  // After a definition over 1,000 bytes, a record of length 0 (all fields
  // read as zeros) queues the same filter over the next 1,000.
  Bytes data = lztest::X86Like(3000, 9);
  Bytes window(data.begin(), data.begin() + 2000);
  Bytes a(window.begin(), window.begin() + 1000), b(window.begin() + 1000, window.end());
  ASSERT_TRUE(filterwriter::ForwardE8(a, 0, false));
  ASSERT_TRUE(filterwriter::ForwardE8(b, 1000, false));
  window = a;
  window.insert(window.end(), b.begin(), b.end());
  window.insert(window.end(), data.begin() + 2000, data.end());
  ASSERT_NE(window, data);
  RecordFields first;
  first.code = E8Code();
  first.blockLength = 1000;
  const Bytes packed =
      PackRaw(window, {{0, filterwriter::FrameRecord(first)},
                       {1000, filterwriter::FrameBody(0, {}, filterwriter::LengthForm::kWord)}});
  EXPECT_EQ(lztest::Unpack(packed, data.size()).output, data);
}

TEST(FilterStage, BlockAcrossTheWindowEndIsHeldBackAtAFlush) {
  // The block is not complete at the first flush (288 bytes before the
  // window's end), so that flush stops at its start; it runs at the next
  // one as one contiguous block.
  const Bytes data = lztest::X86Like(5 << 20, 10);
  const uint64_t start = kWindowSize - 100000;
  filtertest::RoundTrip rt;
  EXPECT_EQ(rt.Through(data, {Use(start, 200000, filterwriter::E8Step(true))}), data);
  EXPECT_NE(rt.stream().window, data);
}

TEST(FilterStage, SkippedRunLeavesNothingForTheNextEntrysBlock) {
  // The first entry passes its size before its block, so the block's E8 run
  // does not take place; the next solid entry's first block, of the same
  // length, lies across the window's end and must be filtered from its own
  // bytes, not from where the skipped block stood.
  const uint64_t length = 1000;
  const Bytes first = lztest::X86Like(10000, 12);
  filtertest::RoundTrip rt;
  const Bytes packed = rt.Pack(first, {Use(5000, length, filterwriter::E8Step(false))});
  EXPECT_EQ(rt.Unpack(packed, 1000), Bytes(first.begin(), first.begin() + 1000));
  const uint64_t acrossTheEnd = kWindowSize - first.size() - length / 2;
  Bytes second(acrossTheEnd + 2 * length, 0x90);
  const Bytes calls = lztest::X86Like(length, 13);
  std::copy(calls.begin(), calls.end(), second.begin() + int64_t(acrossTheEnd));
  EXPECT_EQ(rt.Through(second, {Use(acrossTheEnd, length, filterwriter::E8Step(false))}, true),
            second);
  EXPECT_NE(rt.stream().window, second);
}

TEST(FilterStage, NextWindowInstanceWaitsForItsBytes) {
  // The record comes 1,000,000 bytes into the window, its block 3,294,304
  // bytes later: beyond the bytes not yet passed on, in the window's next
  // round. The first flush passes it over.
  const Bytes data = lztest::X86Like(4700000, 11);
  filterwriter::FilterUse use = Use(kWindowSize + 100000, 50000, filterwriter::E8Step(false));
  use.recordsAhead = kWindowSize - 900000;
  filtertest::RoundTrip rt;
  EXPECT_EQ(rt.Through(data, {use}), data);
  ASSERT_EQ(rt.stream().records.size(), 1u);
  EXPECT_EQ(rt.stream().records[0].at, 1000000u);
}

// Counts its runs in the first kept word; keeps 100 bytes until the count
// reaches 3, then nothing. Writes the count into the block's first byte.
Bytes CountingProgram() {
  VmAssembler a;
  filterwriter::Label done = a.NewLabel();
  a.Emit(Op::Mov, R(0), Abs(0x3C040));
  a.Emit(Op::Inc, R(0));
  a.Emit(Op::Mov, Abs(0x3C040), R(0));
  a.Emit(Op::Mov, Abs(0), R(0), true);
  a.Emit(Op::Mov, Abs(0x3C030), Imm(100));
  a.Emit(Op::Cmp, R(0), Imm(3));
  a.Jump(Op::Jb, done);
  a.Emit(Op::Mov, Abs(0x3C030), Imm(0));
  a.Bind(done);
  return a.Finish();
}

TEST(FilterStage, GlobalDataKeptBetweenRuns) {
  // Run 1 starts from its record's zero; runs 2 and 3 from the kept count
  // (run 3's record data is replaced by it); run 3 keeps nothing, so run 4
  // starts from its own record's 50.
  const std::optional<Bytes> recordData[] = {Bytes{0, 0, 0, 0}, std::nullopt,
                                             Bytes{0xFF, 0xFF, 0xFF, 0xFF}, Bytes{50, 0, 0, 0}};
  const uint8_t counts[] = {1, 2, 3, 51};
  Bytes data = lztest::RandomBytes(400, 3);
  std::vector<filterwriter::FilterUse> uses;
  for (int i = 0; i < 4; i++) {
    FilterStep step = Identity(CountingProgram());
    step.globalData = recordData[i];
    uses.push_back(Use(uint64_t(100 * i), 10, step));
    data[size_t(100 * i)] = counts[i];
  }
  filtertest::RoundTrip rt;
  EXPECT_EQ(rt.Through(data, uses), data);
  EXPECT_EQ(rt.decoder().filterDefinitions.count, 1);  // one definition, reused
  EXPECT_EQ(rt.decoder().filterDefinitions.data[0]->program.globalData.count, 0);
}

TEST(FilterStage, SolidEntryReusesThePreviousEntrysDefinition) {
  const Bytes first = lztest::RealBinary(100000);
  const Bytes second = lztest::RealText(50000);
  using filtertest::Coder;
  for (Coder coder : {Coder::kLz, Coder::kPpm, Coder::kMixed}) {
    SCOPED_TRACE(filtertest::CoderName(coder));
    filtertest::RoundTrip rt(coder);
    EXPECT_EQ(rt.Through(first, {Use(0, 60000, filterwriter::E8Step(true))}), first);
    EXPECT_NE(rt.stream().window, first);
    const Bytes packed = rt.Pack(second, {Use(0, 50000, filterwriter::E8Step(true))}, true);
    ASSERT_EQ(rt.stream().records.size(), 1u);
    EXPECT_LT(rt.stream().records[0].bytes.size(), 8u);  // no code this time
    EXPECT_EQ(rt.Unpack(packed, second.size(), true), second);
    // A non-solid entry starts without definitions: the same record fails.
    EXPECT_NE(rt.Unpack(packed, second.size(), false), second);
  }
}

TEST(FilterStage, ChainedFiltersRunOnTheOutput) {
  const Bytes text = lztest::RealText(40000);
  const Bytes binary = lztest::RealBinary(100000);
  struct Case {
    const char* name;
    const Bytes& data;
    std::vector<FilterStep> steps;
  };
  const Case cases[] = {
      {"Delta, then E8", binary, {filterwriter::DeltaStep(2), filterwriter::E8Step(false)}},
      {"UpCase, then E8E9, then Delta",
       text,
       {filterwriter::UpCaseStep(), filterwriter::E8Step(true), filterwriter::DeltaStep(1)}},
  };
  filtertest::RoundTrip rt;  // one writer and decoder for every case
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    filterwriter::FilterUse use = Use(500, 30000, FilterStep());
    use.steps = c.steps;
    EXPECT_EQ(rt.Through(c.data, {use}), c.data);
    EXPECT_EQ(rt.stats().filterRecords, c.steps.size());
  }
}

TEST(FilterStage, RunFilterRunsNoProgramWithoutGlobalData) {
  Stage s;
  s.d.filterVm.EnsureMemory();
  VmProgram program;
  program.filteredSize = 99;
  s.d.RunFilter(&program);
  EXPECT_EQ(program.filteredSize, 0u);
  EXPECT_EQ(program.filteredData, s.d.filterVm.memory);
}

TEST(FilterHostile, OutputBeyondTheEntrySizeIsCapped) {
  // Each record declares 0x3FFFF bytes of output for a 1-byte block.
  VmAssembler a;
  a.Emit(Op::Mov, Abs(0x3C01C), Imm(0x3FFFF));
  const Bytes code = a.Finish();
  const Bytes data = lztest::RandomBytes(5000, 4);
  std::vector<lzwriter::LzFilterRecord> records;
  RecordFields first = Define(0, code, 1);
  records.push_back({0, filterwriter::FrameRecord(first)});
  for (uint64_t at = 1; at < 4000; at++)
    records.push_back({at, filterwriter::FrameRecord(RecordFields())});
  filtertest::RoundTrip rt;
  const Bytes out = rt.Unpack(PackRaw(data, records), 3000);
  EXPECT_EQ(out.size(), 3000u);
  EXPECT_GT(rt.decoder().written, 3000u);
  EXPECT_LT(rt.flow().writeCalls, 10);
}

TEST(FilterHostile, EndlessLoops) {
  // Enough data to earn one run up to the command limit.
  const Bytes data = lztest::RandomBytes(kVmCommandLimit / kFilterWorkPerDecodedByte * 5 / 4, 5);
  // One definition: its first run stops at the limit and it returns at
  // once from then on; the blocks pass unchanged.
  std::vector<filterwriter::FilterUse> uses;
  for (int i = 0; i < 20; i++)
    uses.push_back(Use(uint64_t(100 * i), 10, Identity(EndlessLoop(0))));
  filtertest::RoundTrip rt;
  EXPECT_EQ(rt.Through(data, uses), data);
  EXPECT_EQ(rt.decoder().filterDefinitions.data[0]->program.commands.data[0].opcode, VmOpcode::Ret);

  // A hundred definitions that each loop: the second uses up the entry's
  // work, and it ends with a data error.
  uses.clear();
  for (int i = 0; i < 100; i++)
    uses.push_back(Use(uint64_t(20 * i), 10, Identity(EndlessLoop(uint32_t(i)))));
  filtertest::RoundTrip many;
  const Bytes out = many.Through(data, uses);
  EXPECT_LT(out.size(), data.size());
  EXPECT_EQ(many.decoder().filterVm.workLeft, 0u);
}

TEST(FilterHostile, DeclaredSizeLendsNoWork) {
  // 1,024 distinct programs that jump to themselves, over 16-byte blocks,
  // in an entry that declares 1 TiB: its 16 KiB of data earn part of the
  // first run, and no other program runs at all.
  const Bytes data = lztest::RandomBytes(16 << 10, 14);
  std::vector<filterwriter::FilterUse> uses;
  for (uint32_t i = 0; i < 1024; i++)
    uses.push_back(Use(16 * i, 16, Identity(EndlessLoop(i))));
  filtertest::RoundTrip rt;
  const Bytes out = rt.Unpack(rt.Pack(data, uses), uint64_t(1) << 40);
  EXPECT_LT(out.size(), data.size());
  const LzDecoder& d = rt.decoder();
  EXPECT_EQ(d.filterVm.workLeft, 0u);
  ASSERT_EQ(d.filterDefinitions.count, 1024);
  int stopped = 0;
  for (int32_t i = 0; i < d.filterDefinitions.count; i++)
    stopped += d.filterDefinitions.data[i]->program.commands.data[0].opcode == VmOpcode::Ret;
  EXPECT_EQ(stopped, 1);
}

TEST(FilterHostile, LongRunsKeepTheInterfaceAlive) {
  // Inside a run up to the command limit, and between thousands of short
  // runs, the interface is kept alive, as the data flow keeps it between
  // its reads and writes (this flow does not).
  const Bytes data = lztest::RandomBytes(kVmCommandLimit / kFilterWorkPerDecodedByte * 5 / 4, 15);
  filtertest::RoundTrip rt;
  ResetScriptedUi();
  EXPECT_EQ(rt.Through(data, {Use(100, 10, Identity(EndlessLoop(0)))}), data);
  EXPECT_GE(Ui().keepAliveCalls, kVmCommandLimit / 100000);

  const Bytes small = lztest::RandomBytes(3000, 16);
  ResetScriptedUi();
  EXPECT_EQ(rt.Through(small, filterwriter::EveryBlock(small.size(), 1, Identity(TaggedCode(0)))),
            small);
  EXPECT_GE(Ui().keepAliveCalls, 3000);
}

TEST(FilterHostile, ManyLongRunsUseUpTheEntrysWork) {
  // 20,000,000 commands a run, under the limit; ten cheap records would
  // take 200,000,000.
  const Bytes data = lztest::RandomBytes(200, 6);
  std::vector<filterwriter::FilterUse> uses;
  for (int i = 0; i < 10; i++)
    uses.push_back(Use(uint64_t(20 * i), 1, Identity(LongLoop(10000000))));
  filtertest::RoundTrip rt;
  const Bytes out = rt.Through(data, uses);
  EXPECT_LT(out.size(), data.size());
  EXPECT_EQ(rt.decoder().filterVm.workLeft, 0u);
}

TEST(FilterHostile, StoresAllOverTheMemory) {
  // Pushes wrap the stack over the whole memory, the global area and the
  // output words included, and a word is stored at the very top.
  VmAssembler a;
  filterwriter::Label loop = a.NewLabel();
  a.Emit(Op::Mov, R(1), Imm(0x20000));
  a.Bind(loop);
  a.Emit(Op::Push, R(1));
  a.Emit(Op::Dec, R(1));
  a.Jump(Op::Jnz, loop);
  a.Emit(Op::Mov, Abs(0x3FFFF), Imm(0xFFFFFFFF));
  a.Emit(Op::Mov, Abs(0x3C030), Imm(0xFFFFFFFF));
  const Bytes data = lztest::RandomBytes(2000, 7);
  std::vector<filterwriter::FilterUse> uses;
  for (int i = 0; i < 5; i++)
    uses.push_back(Use(uint64_t(300 * i), 200, Identity(a.Finish())));
  filtertest::RoundTrip rt;
  const Bytes out = rt.Through(data, uses);
  EXPECT_LE(out.size(), data.size());
  EXPECT_NE(out, data);
}

TEST(FilterHostile, AMillionRecords) {
  // A million tiny records, all pending at once: the 8,193rd fails the
  // entry, at once and without a quadratic walk.
  std::vector<lzwriter::LzFilterRecord> records;
  records.push_back({0, filterwriter::FrameRecord(Define(0, E8Code(), 0))});
  const Bytes tiny = filterwriter::FrameRecord(RecordFields());
  for (int i = 1; i < 1000000; i++)
    records.push_back({0, tiny});
  const Bytes data = lztest::RandomBytes(1000, 8);
  filtertest::RoundTrip rt;
  const Bytes out = rt.Unpack(PackRaw(data, std::move(records)), data.size());
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(PendingCount(rt.decoder()), 8192);
}

TEST(FilterHostile, PpmStreamCutInsideRecordsResetsTheModel) {
  // Long records (padded to 60 bytes) in a PPM block, cut at every byte:
  // wherever the input runs out, inside a record's flags, length or body
  // included, the model is reset and the decoder back in LZ mode, as after
  // any other cut step.
  const Bytes data = lztest::X86Like(2000, 12);
  FilterStep step = filterwriter::E8Step(false);
  step.padTo = 60;
  filtertest::RoundTrip rt(filtertest::Coder::kPpm);
  const Bytes packed = rt.Pack(data, filterwriter::EveryBlock(data.size(), 100, step));
  ASSERT_EQ(rt.ppmStats().filterRecords, 20u);
  ASSERT_EQ(rt.Unpack(packed, data.size()), data);
  MemoryFlow flow;
  LzDecoder decoder(&flow);
  decoder.PrepareWindow();
  // From past the block header (three bytes) and the coder's first four.
  for (size_t cut = 8; cut < packed.size(); cut++) {
    ppmtest::DecodeChain(decoder,
                         {{Bytes(packed.begin(), packed.begin() + int64_t(cut)), data.size()}});
    ASSERT_EQ(ppmtest::CheckModel(decoder.ppmModel), "") << cut;
    ASSERT_EQ(decoder.ppmModel.maxOrder, kPpmErrorOrder) << cut;
    ASSERT_EQ(decoder.blockMode, kBlockLz) << cut;
  }
}

TEST(FilterHostile, BlockLongerThanTheWindowStopsTheEntry) {
  // The block is longer than the window minus the flush margin, so it is
  // not complete when the window is full: the entry ends there instead of
  // overwriting the bytes held back (and later running on them).
  const Bytes data = lztest::RealText(6 << 20);
  RecordFields f = Define(0, E8Code(), kWindowSize - 100);
  filtertest::RoundTrip rt;
  const Bytes out = rt.Unpack(PackRaw(data, {{1000, filterwriter::FrameRecord(f)}}), data.size());
  EXPECT_EQ(out, Bytes(data.begin(), data.begin() + 1000));
}

}  // namespace
