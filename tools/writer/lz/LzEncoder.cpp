// Parsing an entry into literals and matches, and writing the blocks.
//
// The parse runs in stream order and keeps the decoder's distance history as
// it will stand at each symbol, so every match takes the cheapest form the
// decoder will understand at that point: the last match again (258), a
// recent distance (259-262), a two-byte short match (263-270) or a slot-coded
// match (271-298). A block is written once its tokens are known: the
// low-distance coding is decided over the whole block (symbol 16 commits the
// next 15 far matches to the same low part), then the tables are built from
// the block's frequencies and written in the smaller of the absolute and
// delta forms.
#include "tools/writer/lz/LzEncoder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <deque>
#include <cstdlib>

#include "decompress/LzSlots.h"
#include "tools/writer/lz/BitWriter.h"
#include "tools/writer/lz/HuffmanCode.h"
#include "tools/writer/lz/MatchFinder.h"

namespace lzwriter {

namespace {

constexpr uint32_t kMaxRecentLength = 257;
constexpr uint32_t kMaxCodedLength = 258;  // before the distance additions
constexpr uint8_t kNoLowCode = 0xFF;

enum class Kind : uint8_t { kLiteral, kLong, kShort, kRecent, kRepeatLast, kFilterRecord };
enum class BlockEnd { kMoreBlocks, kEntryEnd, kPpmBlock };

struct Token {
  Kind kind;
  uint8_t recent;  // index for kRecent
  uint16_t length;
  uint32_t value;  // literal byte, distance, or index of a filter record
};

struct Candidate {
  Token token{Kind::kLiteral, 0, 0, 0};
  int score = 0;
};

// The cost of a literal against which matches are weighed: the order-0
// entropy of a sample of the data, from 6 bits (matches are cheap in
// redundant data) to 8.
int EstimateLiteralBits(const uint8_t* data, size_t size) {
  const size_t n = std::min<size_t>(size, 1 << 18);
  if (n == 0)
    return 8;
  uint64_t counts[256] = {};
  for (size_t i = 0; i < n; i++)
    counts[data[i]]++;
  double bits = 0;
  for (uint64_t c : counts)
    if (c != 0)
      bits -= double(c) * std::log2(double(c) / double(n));
  return std::clamp(int(bits / double(n) + 0.5), 6, 8);
}

uint32_t LongerBy(uint32_t distance) {
  return (distance >= kLongerMatchDistance1 ? 1 : 0) + (distance >= kLongerMatchDistance2 ? 1 : 0);
}

int LengthSlot(uint32_t value) {
  int slot = 0;
  while (slot + 1 < kLengthSlots && gLengthBases[slot + 1] <= value)
    slot++;
  return slot;
}

int DistanceSlot(uint32_t distance) {
  const uint32_t v = distance - 1;
  int slot =
      int(std::upper_bound(gDistanceBases, gDistanceBases + kDistanceSymbols, v) - gDistanceBases) -
      1;
  return slot;
}

int ShortSlot(uint32_t distance) {
  int slot = 0;
  while (slot + 1 < kShortDistanceSlots && gShortDistanceBases[slot + 1] <= distance - 1)
    slot++;
  return slot;
}

bool IsFarMatch(const Token& t) {
  return t.kind == Kind::kLong && DistanceSlot(t.value) >= int(kLowDistanceFirstSlot);
}

uint32_t LowPart(uint32_t distance) {
  return (distance - 1 - gDistanceBases[DistanceSlot(distance)]) & 0xF;
}

// One table's codes: lengths from the block's frequencies or the kept ones.
struct Code {
  std::vector<uint8_t> lengths;
  std::vector<uint32_t> codes;
  void Set(const uint8_t* l, size_t n) {
    lengths.assign(l, l + n);
    codes = CanonicalCodes(l, n);
  }
  void Put(BitWriter& out, uint32_t symbol) const {
    if (lengths[symbol] == 0) {
      std::fprintf(stderr, "LZ encoder: symbol %u has no code\n", symbol);
      std::abort();
    }
    out.Write(codes[symbol], lengths[symbol]);
  }
};

// One code-length symbol of the table description with its extra bits.
struct LengthSymbol {
  uint8_t symbol;
  uint8_t extraBits;
  uint8_t extra;
};

std::vector<LengthSymbol> DescribeLengths(const uint8_t* lengths, const uint8_t* previous,
                                          bool useRuns) {
  std::vector<LengthSymbol> out;
  for (int i = 0; i < kTableLengths;) {
    const uint8_t v = lengths[i];
    if (useRuns) {
      int run = 0;
      if (v == 0) {
        while (i + run < kTableLengths && lengths[i + run] == 0 && run < 138)
          run++;
        if (run >= 3) {
          if (run <= 10)
            out.push_back({uint8_t(kLengthZerosShort), 3, uint8_t(run - 3)});
          else
            out.push_back({uint8_t(kLengthZerosLong), 7, uint8_t(run - 11)});
          i += run;
          continue;
        }
      } else if (i > 0 && lengths[i - 1] == v) {
        while (i + run < kTableLengths && lengths[i + run] == v && run < 138)
          run++;
        if (run >= 3) {
          if (run <= 10)
            out.push_back({uint8_t(kLengthRepeatShort), 3, uint8_t(run - 3)});
          else
            out.push_back({uint8_t(kLengthRepeatLong), 7, uint8_t(run - 11)});
          i += run;
          continue;
        }
      }
    }
    out.push_back({uint8_t((v - previous[i]) & 0xF), 0, 0});
    i++;
  }
  return out;
}

// The 20 bit-length code lengths, 4 bits each: 15 is written as 15 0, and a
// run of 3 to 17 zero lengths as 15 followed by the run length minus 2.
void WriteBitLengthLengths(BitWriter& out, const std::vector<uint8_t>& lengths) {
  for (int i = 0; i < kBitLengthSymbols;) {
    if (lengths[i] == 0) {
      int run = 0;
      while (i + run < kBitLengthSymbols && lengths[i + run] == 0 && run < 17)
        run++;
      if (run >= 3) {
        out.Write(kBitLengthEscape, 4);
        out.Write(uint32_t(run - 2), 4);
        i += run;
        continue;
      }
    }
    out.Write(lengths[i], 4);
    if (lengths[i] == kBitLengthEscape)
      out.Write(0, 4);
    i++;
  }
}

struct TableDescription {
  std::vector<LengthSymbol> symbols;
  std::vector<uint8_t> bitLengths;
  uint64_t bits = 0;
};

TableDescription Describe(const uint8_t* lengths, const uint8_t* previous, bool useRuns) {
  TableDescription d;
  d.symbols = DescribeLengths(lengths, previous, useRuns);
  std::vector<uint64_t> freqs(kBitLengthSymbols, 0);
  for (const LengthSymbol& s : d.symbols)
    freqs[s.symbol]++;
  d.bitLengths = BuildCodeLengths(freqs, kMaxCodeLength);
  d.bits = 2 + 20 * 4;
  for (const LengthSymbol& s : d.symbols)
    d.bits += d.bitLengths[s.symbol] + s.extraBits;
  return d;
}

}  // namespace

LzEncodeOptions LzEncodeOptions::Best() {
  LzEncodeOptions o;
  o.chainLength = 256;
  o.niceLength = 258;
  return o;
}

LzEncodeOptions LzEncodeOptions::Fast() {
  LzEncodeOptions o;
  o.chainLength = 8;
  o.lazy = false;
  o.niceLength = 32;
  return o;
}

// What the decoder will hold between symbols and between entries.
struct DecoderMirror {
  uint32_t oldDistances[kRecentDistances];
  uint32_t lastDistance;
  uint32_t lastLength;
  uint8_t previousLengths[kTableLengths];
  bool tablesRead;
  uint32_t previousLowDistance;
  int lowDistanceRepeat;

  void Reset() { std::memset(this, 0, sizeof(*this)); }

  void Apply(const Token& t) {
    switch (t.kind) {
      case Kind::kLiteral:
      case Kind::kRepeatLast:
      case Kind::kFilterRecord:
        return;
      case Kind::kRecent:
        for (int k = t.recent; k > 0; k--)
          oldDistances[k] = oldDistances[k - 1];
        oldDistances[0] = t.value;
        break;
      case Kind::kLong:
      case Kind::kShort:
        std::memmove(oldDistances + 1, oldDistances, 3 * sizeof(uint32_t));
        oldDistances[0] = t.value;
        break;
    }
    lastDistance = t.value;
    lastLength = t.length;
  }
};

namespace {

// The bytes of one Encode call or segment, parsed as they arrive. A
// position is parsed only once the bytes that its longest match and the
// lazy look one byte on can reach are in (or the run has ended), so that
// the pieces the bytes come in change nothing of the output.
struct Run {
  BlockEnd finalEnd = BlockEnd::kEntryEnd;
  yulwriter::ByteSink* sink = nullptr;
  uint64_t start = 0;  // positions in the match finder
  uint64_t pos = 0;
  uint64_t blockStart = 0;
  uint64_t inserted = 0;  // positions entered into the chains
  bool withTables = false;
  bool estimated = false;  // literalBits is set from the run's first bytes
  std::vector<Token> tokens;
  // Filter records from index recordBase on: those not yet in a written
  // block. nextRecord is the index of the first not yet among the tokens.
  std::deque<LzFilterRecord> records;
  size_t recordBase = 0;
  size_t nextRecord = 0;
  // A literal taken for a better match one byte on: that match is kept,
  // since a literal changes neither the history nor the chains it saw.
  bool lookaheadValid = false;
  Candidate lookahead;
};

}  // namespace

struct LzEncoder::Impl {
  MatchFinder finder;
  DecoderMirror mirror;
  BitWriter out;
  const LzEncodeOptions* options = nullptr;
  LzEncodeStats* stats = nullptr;
  int literalBits = 8;     // the cost of a literal, against which matches are weighed
  bool needTables = true;  // the next block must start with tables
  Run run;
  uint64_t skipInserted = 0;  // PPM-coded bytes entered into the chains

  void BeginRun(BlockEnd finalEnd, yulwriter::ByteSink& sink);
  void AddRecord(const LzFilterRecord& record);
  void Parse(bool final);
  void EndRun();
  void Step();
  void TakeRecords(uint64_t at);
  uint64_t RecordLimit(uint64_t stop) const;
  void InsertUpTo(uint64_t to);
  void KeepHistory(uint64_t pos);
  void FlushBlock(BlockEnd end);
  const std::vector<uint8_t>& RecordBytes(uint32_t index) const {
    return run.records[index - run.recordBase].bytes;
  }

  Candidate BestAt(uint64_t pos, uint64_t limit) const;
  void WriteTables(const uint8_t* lengths);
  std::vector<uint8_t> DecideLowCodes(const std::vector<Token>& tokens, bool startsTables,
                                      bool tablesFollow);
  void WriteBlock(const std::vector<Token>& tokens, bool withTables, BlockEnd end);
};

Candidate LzEncoder::Impl::BestAt(uint64_t pos, uint64_t limit) const {
  const LzEncodeOptions& o = *options;
  const DecoderMirror& m = mirror;
  const uint32_t room = uint32_t(std::min<uint64_t>(limit - pos, kMaxLzMatch));
  Candidate best;
  auto consider = [&](Kind kind, uint8_t recent, uint32_t length, uint32_t distance, int cost) {
    int score = int(length) * literalBits - cost;
    if (score > best.score) {
      best.token = {kind, recent, uint16_t(length), distance};
      best.score = score;
    }
  };
  if (o.literalsOnly || room < 2)
    return best;

  if (o.useRepeatLast && m.lastLength != 0 && m.lastLength <= room &&
      m.lastDistance <= o.maxDistance &&
      finder.MatchLength(pos, m.lastDistance, m.lastLength) == m.lastLength)
    consider(Kind::kRepeatLast, 0, m.lastLength, m.lastDistance, 7);

  if (o.useRecentDistances) {
    for (int k = 0; k < kRecentDistances; k++) {
      uint32_t d = m.oldDistances[k];
      if (d == 0 || d > o.maxDistance)
        continue;
      uint32_t len = finder.MatchLength(pos, d, std::min(room, kMaxRecentLength));
      if (len >= 2)
        consider(Kind::kRecent, uint8_t(k), len, d, 9 + k + gLengthBits[LengthSlot(len - 2)]);
    }
  }

  uint32_t distance = 0;
  uint32_t len =
      finder.FindLongest(pos, room, o.maxDistance, o.chainLength, o.niceLength, &distance);
  if (len != 0) {
    uint32_t extra = LongerBy(distance);
    len = std::min(len, kMaxCodedLength + extra);
    if (len >= 3 + extra) {
      int slot = DistanceSlot(distance);
      consider(Kind::kLong, 0, len, distance,
               10 + gLengthBits[LengthSlot(len - extra - 3)] + 5 + gDistanceBits[slot]);
    }
  }

  if (o.useShortMatches) {
    uint32_t d = finder.NearestPair(pos, std::min<uint32_t>(256, o.maxDistance));
    if (d != 0 && finder.MatchLength(pos, d, 2) == 2)
      consider(Kind::kShort, 0, 2, d, 9 + gShortDistanceBits[ShortSlot(d)]);
  }
  return best;
}

// Symbol 16 of the low-distance table makes this and the next 15 far matches
// share the previous low part, so it is taken only when they all do: within
// the block, or up to the block's end when a block start follows (which
// resets the repeat).
std::vector<uint8_t> LzEncoder::Impl::DecideLowCodes(const std::vector<Token>& tokens,
                                                     bool startsTables, bool tablesFollow) {
  std::vector<uint8_t> codes(tokens.size(), kNoLowCode);
  std::vector<size_t> far;
  for (size_t i = 0; i < tokens.size(); i++)
    if (IsFarMatch(tokens[i]))
      far.push_back(i);
  if (startsTables) {
    mirror.previousLowDistance = 0;
    mirror.lowDistanceRepeat = 0;
  }
  for (size_t f = 0; f < far.size(); f++) {
    const uint32_t low = LowPart(tokens[far[f]].value);
    if (mirror.lowDistanceRepeat > 0) {
      mirror.lowDistanceRepeat--;
      stats->lowDistanceImplicit++;
      continue;
    }
    bool repeat = options->useLowDistanceRepeat && low == mirror.previousLowDistance;
    size_t following = 0;
    for (size_t g = f + 1; repeat && g < far.size() && following < kLowDistanceRepeatCount;
         g++, following++)
      repeat = LowPart(tokens[far[g]].value) == mirror.previousLowDistance;
    if (repeat && following < kLowDistanceRepeatCount && !tablesFollow)
      repeat = false;
    if (repeat) {
      codes[far[f]] = uint8_t(kLowDistanceRepeatSymbol);
      mirror.lowDistanceRepeat = kLowDistanceRepeatCount;
      stats->lowDistanceRepeats++;
    } else {
      codes[far[f]] = uint8_t(low);
      mirror.previousLowDistance = low;
      stats->lowDistanceCoded++;
    }
  }
  return codes;
}

void LzEncoder::Impl::WriteTables(const uint8_t* lengths) {
  static const uint8_t kZero[kTableLengths] = {};
  const bool runs = options->useLengthRuns;
  TableDescription absolute = Describe(lengths, kZero, runs);
  TableDescription delta = Describe(lengths, mirror.previousLengths, runs);
  bool useDelta = options->tableForm == TableForm::kDelta ||
                  (options->tableForm == TableForm::kAuto && delta.bits < absolute.bits);
  const TableDescription& d = useDelta ? delta : absolute;
  (useDelta ? stats->deltaTables : stats->absoluteTables)++;

  out.Align();
  out.Write(0, 1);  // an LZ block
  out.Write(useDelta ? 1 : 0, 1);
  WriteBitLengthLengths(out, d.bitLengths);
  Code code;
  code.Set(d.bitLengths.data(), d.bitLengths.size());
  for (const LengthSymbol& s : d.symbols) {
    code.Put(out, s.symbol);
    if (s.extraBits != 0) {
      out.Write(s.extra, s.extraBits);
      stats->lengthRuns[s.symbol - kLengthRepeatShort]++;
    }
  }
  std::memcpy(mirror.previousLengths, lengths, kTableLengths);
}

void LzEncoder::Impl::WriteBlock(const std::vector<Token>& tokens, bool withTables, BlockEnd end) {
  const bool keep = end == BlockEnd::kEntryEnd && options->keepTablesForNext;
  const std::vector<uint8_t> lowCodes =
      DecideLowCodes(tokens, withTables, end != BlockEnd::kEntryEnd || !keep);

  uint8_t lengths[kTableLengths];
  if (withTables) {
    std::vector<uint64_t> mainF(kMainSymbols), distF(kDistanceSymbols), lowF(kLowDistanceSymbols),
        lenF(kRepeatLengthSymbols);
    for (size_t i = 0; i < tokens.size(); i++) {
      const Token& t = tokens[i];
      switch (t.kind) {
        case Kind::kLiteral:
          mainF[t.value]++;
          break;
        case Kind::kRepeatLast:
          mainF[kSymbolRepeatLast]++;
          break;
        case Kind::kFilterRecord:
          mainF[kSymbolFilterRecord]++;
          break;
        case Kind::kShort:
          mainF[kSymbolShortDistance + ShortSlot(t.value)]++;
          break;
        case Kind::kRecent:
          mainF[kSymbolRecentDistance + t.recent]++;
          lenF[LengthSlot(t.length - 2)]++;
          break;
        case Kind::kLong:
          mainF[kSymbolLongMatch + LengthSlot(t.length - LongerBy(t.value) - 3)]++;
          distF[DistanceSlot(t.value)]++;
          if (lowCodes[i] != kNoLowCode)
            lowF[lowCodes[i]]++;
          break;
      }
    }
    mainF[kSymbolEndOfBlock]++;
    if (keep) {
      // The next solid entry codes with these tables: every symbol needs a code.
      for (auto* f : {&mainF, &distF, &lowF, &lenF})
        for (uint64_t& x : *f)
          x++;
    }
    uint8_t* p = lengths;
    for (auto* f : {&mainF, &distF, &lowF, &lenF}) {
      std::vector<uint8_t> l = BuildCodeLengths(*f, kMaxCodeLength);
      std::copy(l.begin(), l.end(), p);
      p += l.size();
    }
    WriteTables(lengths);
  } else {
    std::memcpy(lengths, mirror.previousLengths, kTableLengths);
    stats->continuedTables++;
  }
  stats->blocks++;

  Code mainCode, distCode, lowCode, lenCode;
  const uint8_t* p = lengths;
  mainCode.Set(p, kMainSymbols);
  distCode.Set(p += kMainSymbols, kDistanceSymbols);
  lowCode.Set(p += kDistanceSymbols, kLowDistanceSymbols);
  lenCode.Set(p += kLowDistanceSymbols, kRepeatLengthSymbols);

  for (size_t i = 0; i < tokens.size(); i++) {
    const Token& t = tokens[i];
    switch (t.kind) {
      case Kind::kLiteral:
        mainCode.Put(out, t.value);
        stats->literals++;
        break;
      case Kind::kRepeatLast:
        mainCode.Put(out, kSymbolRepeatLast);
        stats->repeatLast++;
        break;
      case Kind::kFilterRecord:
        mainCode.Put(out, kSymbolFilterRecord);
        for (uint8_t b : RecordBytes(t.value))
          out.Write(b, 8);
        stats->filterRecords++;
        break;
      case Kind::kShort: {
        int slot = ShortSlot(t.value);
        mainCode.Put(out, kSymbolShortDistance + slot);
        out.Write(t.value - 1 - gShortDistanceBases[slot], gShortDistanceBits[slot]);
        stats->shortMatches++;
        stats->shortSlots[slot] = true;
        break;
      }
      case Kind::kRecent: {
        int slot = LengthSlot(t.length - 2);
        mainCode.Put(out, kSymbolRecentDistance + t.recent);
        lenCode.Put(out, slot);
        out.Write(t.length - 2 - gLengthBases[slot], gLengthBits[slot]);
        stats->recentMatches[t.recent]++;
        stats->repeatLengthSlots[slot] = true;
        break;
      }
      case Kind::kLong: {
        uint32_t coded = t.length - LongerBy(t.value) - 3;
        int slot = LengthSlot(coded);
        mainCode.Put(out, kSymbolLongMatch + slot);
        out.Write(coded - gLengthBases[slot], gLengthBits[slot]);
        int dslot = DistanceSlot(t.value);
        distCode.Put(out, dslot);
        uint32_t rest = t.value - 1 - gDistanceBases[dslot];
        uint32_t bits = gDistanceBits[dslot];
        if (dslot < int(kLowDistanceFirstSlot)) {
          out.Write(rest, int(bits));
        } else {
          if (bits > 4)
            out.Write(rest >> 4, int(bits - 4));
          if (lowCodes[i] != kNoLowCode)
            lowCode.Put(out, lowCodes[i]);
        }
        stats->longMatches++;
        stats->lengthSlots[slot] = true;
        stats->distanceSlots[dslot] = true;
        break;
      }
    }
  }

  switch (end) {
    case BlockEnd::kMoreBlocks:
      mainCode.Put(out, kSymbolEndOfBlock);
      out.Write(1, 1);
      break;
    case BlockEnd::kEntryEnd:
      mainCode.Put(out, kSymbolEndOfBlock);
      out.Write(0, 1);
      out.Write(keep ? 0 : 1, 1);
      mirror.tablesRead = keep;
      break;
    case BlockEnd::kPpmBlock:
      // New tables follow: the next block start is the PPM block's header.
      mainCode.Put(out, kSymbolEndOfBlock);
      out.Write(1, 1);
      mirror.tablesRead = false;
      break;
  }
}

namespace {

// The literal cost is estimated from this many first bytes of a run.
constexpr uint64_t kLiteralSample = uint64_t(1) << 18;
// Bytes beyond a position that must be in before it is parsed: the longest
// match one byte on, and the two bytes its last position hashes.
constexpr uint64_t kLookahead = 2 * kMaxLzMatch;
// History kept behind the parse: the window that matches reach, dropped in
// steps of a window so that the buffer moves seldom.
constexpr uint64_t kHistory = kWindowSize;
constexpr uint64_t kHistorySlack = kWindowSize;

}  // namespace

LzEncoder::LzEncoder(const LzEncodeOptions& options) : impl_(new Impl), options_(options) {
  BuildDistanceSlots();
  impl_->mirror.Reset();
}

LzEncoder::~LzEncoder() = default;

void LzEncoder::BeginEntry(bool solid) {
  Impl& s = *impl_;
  stats_ = LzEncodeStats();
  s.options = &options_;
  s.stats = &stats_;
  if (!solid) {
    s.finder.Clear();
    s.mirror.Reset();
  } else {
    s.KeepHistory(s.finder.End());
  }
  s.needTables = !solid || !s.mirror.tablesRead;
  s.skipInserted = s.finder.End();
}

bool LzEncoder::ContinuesTables() const { return !impl_->needTables; }

void LzEncoder::SkipBytes(const uint8_t* data, size_t size) {
  Impl& s = *impl_;
  s.finder.Append(data, size);
  // The last two positions wait for the bytes their hash needs, or for the
  // end of the PPM block.
  for (; s.skipInserted + 2 < s.finder.End(); s.skipInserted++)
    s.finder.Insert(s.skipInserted);
  s.KeepHistory(s.skipInserted);
}

void LzEncoder::EndSkip() {
  Impl& s = *impl_;
  for (; s.skipInserted < s.finder.End(); s.skipInserted++)
    s.finder.Insert(s.skipInserted);
}

void LzEncoder::BeginSegment(SegmentEnd end, yulwriter::ByteSink& out) {
  impl_->BeginRun(end == SegmentEnd::kPpmBlock ? BlockEnd::kPpmBlock : BlockEnd::kEntryEnd, out);
}

void LzEncoder::AddRecord(const LzFilterRecord& record) { impl_->AddRecord(record); }

void LzEncoder::FeedSegment(const uint8_t* data, size_t size) {
  impl_->finder.Append(data, size);
  impl_->Parse(false);
}

void LzEncoder::EndSegment() {
  impl_->EndRun();
  impl_->needTables = true;
}

std::vector<uint8_t> LzEncoder::Encode(const uint8_t* data, size_t size, bool solid) {
  yulwriter::VectorSink out;
  BeginEntry(solid);
  impl_->BeginRun(BlockEnd::kEntryEnd, out);
  for (const LzFilterRecord& record : options_.filterRecords)
    impl_->AddRecord(record);
  impl_->finder.Append(data, size);
  impl_->EndRun();
  return std::move(out.bytes);
}

void LzEncoder::Impl::BeginRun(BlockEnd finalEnd, yulwriter::ByteSink& sink) {
  run = Run();
  run.finalEnd = finalEnd;
  run.sink = &sink;
  run.start = run.pos = run.blockStart = run.inserted = finder.End();
  run.withTables = needTables;
}

void LzEncoder::Impl::AddRecord(const LzFilterRecord& record) {
  if (run.start + record.at < finder.End() ||
      (!run.records.empty() && record.at < run.records.back().at)) {
    std::fprintf(stderr, "LZ encoder: a filter record after its bytes or out of order\n");
    std::abort();
  }
  run.records.push_back(record);
}

void LzEncoder::Impl::TakeRecords(uint64_t at) {
  for (; run.nextRecord < run.recordBase + run.records.size() &&
         run.start + run.records[run.nextRecord - run.recordBase].at <= at;
       run.nextRecord++)
    run.tokens.push_back({Kind::kFilterRecord, 0, 0, uint32_t(run.nextRecord)});
}

// Filter records cut the parse: no match reaches over one.
uint64_t LzEncoder::Impl::RecordLimit(uint64_t stop) const {
  if (run.nextRecord == run.recordBase + run.records.size())
    return stop;
  return std::min(stop, run.start + run.records[run.nextRecord - run.recordBase].at);
}

void LzEncoder::Impl::InsertUpTo(uint64_t to) {
  for (; run.inserted < to; run.inserted++)
    finder.Insert(run.inserted);
}

void LzEncoder::Impl::KeepHistory(uint64_t pos) {
  if (pos - finder.Begin() >= kHistory + kHistorySlack)
    finder.DropBefore(pos - kHistory);
}

// Writes the tokens as a block and passes its whole bytes on.
void LzEncoder::Impl::FlushBlock(BlockEnd end) {
  WriteBlock(run.tokens, run.withTables, end);
  run.tokens.clear();
  for (; run.recordBase < run.nextRecord; run.recordBase++)
    run.records.pop_front();
  out.DrainTo(*run.sink);
}

// Parses as far as the bytes in allow; final: the run's bytes are all in.
void LzEncoder::Impl::Parse(bool final) {
  const uint64_t stop = finder.End();
  if (!run.estimated) {
    const uint64_t have = stop - run.start;
    if (!final && have < kLiteralSample)
      return;
    literalBits = EstimateLiteralBits(finder.At(run.start), size_t(std::min(have, kLiteralSample)));
    run.estimated = true;
  }
  while (final ? run.pos < stop : run.pos + kLookahead <= stop) {
    if (run.pos - run.blockStart >= options->blockBytes) {
      FlushBlock(BlockEnd::kMoreBlocks);
      run.withTables = true;
      run.blockStart = run.pos;
    }
    Step();
  }
  KeepHistory(run.pos);
}

// One token at run.pos.
void LzEncoder::Impl::Step() {
  const LzEncodeOptions& o = *options;
  const uint64_t pos = run.pos;
  TakeRecords(pos);
  const uint64_t limit = RecordLimit(finder.End());
  Candidate best;
  if (run.lookaheadValid) {
    best = run.lookahead;  // found at this position one step ago
  } else if (pos - run.start >= o.firstMatchAt) {
    best = BestAt(pos, limit);
  }
  run.lookaheadValid = false;
  InsertUpTo(pos + 1);
  if (best.token.length != 0 && o.lazy && best.token.length < o.niceLength && pos + 1 < limit &&
      pos + 1 - run.start >= o.firstMatchAt) {
    Candidate next = BestAt(pos + 1, limit);
    if (next.score > best.score + literalBits) {
      best = Candidate();
      run.lookaheadValid = true;
      run.lookahead = next;
    }
  }
  Token t = best.token;
  if (t.length == 0) {
    t = {Kind::kLiteral, 0, 1, *finder.At(pos)};
    run.pos++;
  } else {
    mirror.Apply(t);
    run.pos += t.length;
  }
  run.tokens.push_back(t);
  InsertUpTo(run.pos);
}

// Parses the rest and writes the last block, the first with tables unless
// the decoder has them in place, with the run's end; the output ends on a
// byte boundary.
void LzEncoder::Impl::EndRun() {
  Parse(true);
  InsertUpTo(finder.End());
  TakeRecords(finder.End());
  FlushBlock(run.finalEnd);
  out.Align();
  out.DrainTo(*run.sink);
  run = Run();
  skipInserted = finder.End();
}

std::vector<uint8_t> EncodeLz(const uint8_t* data, size_t size, const LzEncodeOptions& options) {
  LzEncoder encoder(options);
  return encoder.Encode(data, size, false);
}

}  // namespace lzwriter
