// The writer's coders fed in pieces: whatever the pieces, the bytes are
// those of the whole entry coded at once, over entries longer than the
// history the coders keep (so that dropping old bytes is covered too),
// solid runs, filter records and PPM plans that switch coders.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "tools/writer/ArchiveWriter.h"
#include "tools/writer/ByteStreams.h"
#include "tools/writer/crypto/PasswordEncryptor.h"
#include "tools/writer/filter/FilterPacker.h"
#include "tools/writer/lz/LzEncoder.h"
#include "tools/writer/lz/LzPacker.h"
#include "tools/writer/ppm/PpmPacker.h"
#include "tools/writer/ppm/PpmStreamEncoder.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A linear congruential step; the low 8 bits are dropped because they cycle quickly, leaving
// 24-bit results. The same seed always replays the same sequence, so whole and piecewise runs see
// identical data and piece sizes.
uint32_t Next(uint32_t& state) {
  state = state * 1103515245u + 12345u;
  return state >> 8;
}

// Words of a small vocabulary, and stretches copied from far back with a
// change (one time in copyOdds): matches of every length at every
// distance, and with many copies megabytes code quickly.
Bytes MadeData(size_t size, uint32_t seed, uint32_t copyOdds = 8) {
  static const char* const kWords[] = {"archive ", "volume ", "entry ", "window ", "block ",
                                       "filter ",  "header ", "\r\n",   "0x1F ",   "model "};
  Bytes out;
  out.reserve(size);
  uint32_t state = seed;
  while (out.size() < size) {
    // Copies begin only once 70000 bytes exist; with copyOdds 1, every later step is a copy, which
    // is how the 8600000-byte entry builds quickly.
    if (out.size() > 70000 && Next(state) % copyOdds == 0) {
      // r < min(size - 1, 6000000), so from lies between 1 and size - 1, reaching back up to six
      // million bytes.
      const size_t from = out.size() - 1 - Next(state) % std::min<size_t>(out.size() - 1, 6000000);
      const size_t length = 1000 + Next(state) % 20000;
      for (size_t i = 0; i < length; i++)
        out.push_back(out[from + i]);
      // Flipping the last copied byte keeps each copy from matching its source to the end.
      out.back() ^= 0x55;
      continue;
    }
    for (const char* w = kWords[Next(state) % 10]; *w; w++)
      out.push_back(uint8_t(*w));
    out.push_back(uint8_t(Next(state)));
  }
  // A copy or word can overshoot, so the result is cut back to exactly size.
  out.resize(size);
  return out;
}

// Code-like bytes: calls (E8) with near targets among random bytes, which
// the E8E9 filter converts.
Bytes CodeLike(size_t size, uint32_t seed) {
  Bytes out;
  uint32_t state = seed;
  while (out.size() < size) {
    // Filler stays below 0xE0, so no E8 or E9 byte appears except in the inserted calls.
    out.push_back(uint8_t(Next(state) % 0xE0));
    if (Next(state) % 8 == 0) {
      const uint32_t target = Next(state) % 0x8000;
      // The target is below 0x8000 and its top two bytes are zero: a short forward offset.
      out.insert(out.end(), {0xE8, uint8_t(target), uint8_t(target >> 8), 0, 0});
    }
  }
  out.resize(size);
  return out;
}

// Calls feed with the bytes in pieces of sizes from 1 byte to 300 KiB.
void InPieces(const Bytes& data, uint32_t seed,
              const std::function<void(const uint8_t*, size_t)>& feed) {
  static const size_t kSizes[] = {1, 2, 7, 259, 260, 261, 4093, 65536, 300000};
  uint32_t state = seed;
  for (size_t at = 0; at < data.size();) {
    // The last piece is clipped to what remains, and the loop ends exactly at data.size().
    const size_t n = std::min(kSizes[Next(state) % 9], data.size() - at);
    feed(data.data() + at, n);
    at += n;
  }
}

struct Entry {
  Bytes data;
  // solid marks an entry that continues the coder state left by the entry before it.
  bool solid;
};

// A run of entries; the first, when long, outgrows the history kept.
std::vector<Entry> Entries(bool long_) {
  // Worked run: a long or short first entry, then three solid entries (100000, 5 and 0 bytes),
  // then a non-solid 70000-byte entry that starts afresh.
  return {{long_ ? MadeData(8600000, 1, 1) : MadeData(260000, 1), false},
          {MadeData(100000, 2), true},
          {MadeData(5, 3), true},
          {{}, true},
          {MadeData(70000, 4), false}};
}

TEST(StreamingPack, LzInPiecesGivesTheWholeEntrysBytes) {
  struct Case {
    const char* what;
    bool long_;
    void (*options)(lzwriter::LzEncodeOptions&);
  };
  const Case cases[] = {
      {"defaults", true, [](lzwriter::LzEncodeOptions&) {}},
      {"small blocks, tables kept", false,
       [](lzwriter::LzEncodeOptions& o) {
         o.blockBytes = 30000;
         o.keepTablesForNext = true;
       }},
      {"filter records", false,
       [](lzwriter::LzEncodeOptions& o) {
         // Records lie at the start, mid-entry and at 199999/200000, so some fall past the end of
         // the shorter entries.
         o.filterRecords = {
             {0, {0x80, 1}}, {999, {0x00}}, {70000, {0x80, 2, 3}}, {199999, {0}}, {200000, {1}}};
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    lzwriter::LzEncodeOptions options;
    c.options(options);
    // Both encoders keep their state across entries, so the solid entries also compare the history
    // carried over.
    lzwriter::LzEncoder whole(options), pieces(options);
    uint32_t seed = 10;
    for (const Entry& e : Entries(c.long_)) {
      const Bytes expected = whole.Encode(e.data.data(), e.data.size(), e.solid);
      yulwriter::VectorSink out;
      pieces.BeginEntry(e.solid);
      pieces.BeginSegment(lzwriter::LzEncoder::SegmentEnd::kEntryEnd, out);
      size_t fed = 0, record = 0;
      InPieces(e.data, seed++, [&](const uint8_t* p, size_t n) {
        // Before a piece is fed, every record positioned before the piece's end is added, so each
        // record reaches the encoder no later than its byte.
        for (; record < options.filterRecords.size() && options.filterRecords[record].at < fed + n;
             record++)
          pieces.AddRecord(options.filterRecords[record]);
        pieces.FeedSegment(p, n);
        fed += n;
      });
      // Records at or past the entry's end are added after the last piece and before EndSegment.
      for (; record < options.filterRecords.size(); record++)
        pieces.AddRecord(options.filterRecords[record]);
      pieces.EndSegment();
      ASSERT_EQ(out.bytes, expected) << e.data.size() << " bytes";
    }
  }
}

TEST(StreamingPack, PpmInPiecesGivesTheWholeEntrysBytes) {
  ppmwriter::Segment ppm;
  ppm.useMatches = ppm.useRuns = true;
  ppmwriter::Segment lz;
  lz.coder = ppmwriter::SegmentCoder::kLz;
  lz.length = 50000;
  ppmwriter::Segment shortPpm = ppm;
  shortPpm.length = 70000;
  // shortPpm continues the current model; firstPpm alone starts a new one.
  shortPpm.header.newModel = false;
  ppmwriter::Segment firstPpm = shortPpm;
  firstPpm.header.newModel = true;
  struct Case {
    const char* what;
    bool long_;
    std::vector<ppmwriter::Segment> plan;
    std::vector<lzwriter::LzFilterRecord> records;
  };
  const Case cases[] = {
      {"one PPM block", true, {ppm}, {}},
      {"PPM and LZ in turn",
       false,
       {firstPpm, lz, shortPpm, shortPpm, lz, shortPpm, lz},
       {{10, {0x80, 1}}, {60000, {0}}, {75000, {1}}, {190000, {2}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ppmwriter::PpmStreamEncoder whole, pieces;
    uint32_t seed = 20;
    for (const Entry& e : Entries(c.long_)) {
      std::vector<ppmwriter::Segment> plan = c.plan;
      // A solid entry keeps the previous model, so even its first segment must not start a new
      // one.
      if (e.solid)
        plan[0].header.newModel = false;
      const Bytes expected = whole.Encode(e.data.data(), e.data.size(), e.solid, plan, c.records);
      yulwriter::VectorSink out;
      // The plan is handed over as a count plus a getter for each segment, not as the vector
      // itself.
      pieces.Begin(
          e.data.size(), e.solid, plan.size(), [&plan](size_t i) { return plan[i]; }, c.records,
          out);
      InPieces(e.data, seed++, [&](const uint8_t* p, size_t n) { pieces.Feed(p, n); });
      pieces.End();
      ASSERT_EQ(out.bytes, expected) << e.data.size() << " bytes";
    }
  }
}

// An entry's bytes in pieces of 1 byte to 64 KiB.
class PiecesSource final : public yulwriter::ByteSource {
public:
  // Deriving the state from the seed gives each entry its own sequence of read sizes.
  PiecesSource(const Bytes& data, uint32_t seed) : data_(data), state_(seed * 7 + 1) {}
  uint64_t Size() const override { return data_.size(); }
  size_t Read(uint8_t* out, size_t size) override {
    static const size_t kSizes[] = {1, 3, 16, 17, 4093, 65537};
    // Returns at most the requested size, one of the listed piece sizes, and what remains; 0 once
    // the data is used up.
    const size_t n = std::min({size, kSizes[Next(state_) % 6], data_.size() - read_});
    std::copy(data_.begin() + std::ptrdiff_t(read_), data_.begin() + std::ptrdiff_t(read_ + n),
              out);
    read_ += n;
    return n;
  }

private:
  // A reference only: the Bytes must outlive the source, as files does here.
  const Bytes& data_;
  uint32_t state_;
  size_t read_ = 0;
};

// Every method of the tool, solid or not, encrypted, split into volumes:
// entries read from a source in pieces give the archive that the same
// entries in memory give.
TEST(StreamingPack, ArchiveFromSourcesInPiecesIsTheArchiveFromMemory) {
  // An empty entry and a one-byte entry sit among larger ones.
  const std::vector<Bytes> files = {CodeLike(200000, 5), {}, MadeData(1, 6), MadeData(70000, 7)};
  struct Case {
    const char* what;
    std::function<std::unique_ptr<yulwriter::EntryPacker>()> packer;
    bool solid;
    bool encrypt;
    uint64_t volumeSize;
  };
  const Case cases[] = {
      {"stored in volumes", [] { return nullptr; }, false, false, 100000},
      {"stored, encrypted headers", [] { return nullptr; }, false, true, 0},
      {"LZ, solid, encrypted in volumes", [] { return std::make_unique<lzwriter::LzPacker>(36); },
       true, true, 64000},
      {"PPM and LZ in turn, solid",
       [] {
         ppmwriter::PpmPackOptions o;
         o.continueSolidModel = true;
         o.mixedSegment = 30000;
         return std::make_unique<ppmwriter::PpmPacker>(o);
       },
       true, false, 0},
      {"E8E9",
       [] { return std::make_unique<filterwriter::FilterPacker>(filterwriter::ExecutablePlan()); },
       true, false, 0},
      {"bytecode Delta",
       [] {
         return std::make_unique<filterwriter::FilterPacker>(filterwriter::BytecodeDeltaPlan(4));
       },
       false, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::vector<Bytes>> archives;
    for (bool fromSource : {false, true}) {
      // Each of the two runs builds its own packer, encryptor and writer, so both start from
      // identical objects.
      std::unique_ptr<yulwriter::EntryPacker> packer = c.packer();
      yulwriter::PasswordEncryptor secret(u"pw");
      yulwriter::ArchiveOptions options;
      options.volumeSize = c.volumeSize;
      // The Volume flag is set only when a volume size splits the archive.
      options.mainFlags = c.volumeSize ? yulwriter::MainFlags::Volume : 0;
      if (c.encrypt) {
        options.headerEncryptor = &secret;
        options.encryptVersion = 36;
      }
      yulwriter::ArchiveWriter writer(options);
      for (size_t i = 0; i < files.size(); i++) {
        // source lives only within this iteration, which must be enough because AddEntry is called
        // before the iteration ends.
        PiecesSource source(files[i], uint32_t(i));
        yulwriter::EntryOptions e = yulwriter::FileEntry("f" + std::to_string(i), {});
        if (fromSource)
          e.source = &source;
        else
          e.data = files[i];
        e.packer = packer.get();
        e.encryptor = c.encrypt ? &secret : nullptr;
        // The first entry is never solid, since nothing precedes it.
        e.flags = c.solid && i > 0 ? yulwriter::EntryFlags::Solid : 0;
        EXPECT_TRUE(writer.AddEntry(e).complete);
      }
      writer.Finish();
      archives.push_back(writer.TakeVolumes());
    }
    // Piecewise reading from sources must reproduce the in-memory archive volume for volume.
    EXPECT_EQ(archives[1], archives[0]);
  }
}

}  // namespace
