// The writer's packer of entries that mix PPM and LZ blocks in one stream:
// an entry is coded in segments along a plan, each by the PPM block encoder
// or by the LZ encoder, with the switch codes between them.
//
// Inside a PPM block the escape byte introduces the codes: 0 a new block
// start (LZ tables or another PPM header), 2 the end of the entry's data,
// 4 a copy of 32 to 287 bytes, 5 a run of 4 to 259 copies of the byte
// before, and any other value the escape byte itself. An LZ block hands over
// to PPM with an end-of-block record announcing new tables. Filter records
// go where the entry asks for them: after the escape and code 3 in a PPM
// block, as symbol 257 in an LZ one. Both coders see
// every byte of the entry, and the entries before it when solid, so copies
// may reach across blocks; the escape byte and the model carry over to
// solid entries as the decoder keeps them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "tools/writer/ByteStreams.h"
#include "tools/writer/lz/LzEncoder.h"
#include "tools/writer/lz/MatchFinder.h"
#include "tools/writer/ppm/PpmEncoder.h"

namespace ppmwriter {

enum class SegmentCoder { kLz, kPpm };

struct Segment {
  SegmentCoder coder = SegmentCoder::kPpm;
  size_t length = 0;  // input bytes; the last segment takes whatever is left
  PpmBlockHeader header;
  bool useMatches = false;        // code 4 for copies of 32 bytes and more
  bool useRuns = false;           // code 5 for runs of 4 bytes and more
  uint8_t literalEscapeCode = 1;  // the code that stands for the escape byte
};

// What the last Encode call wrote, so that tests can check a path was taken.
struct PpmStreamStats {
  uint64_t ppmBlocks = 0;
  uint64_t newModels = 0;
  uint64_t continuedModels = 0;
  uint64_t escapeChanges = 0;
  uint64_t lzSegments = 0;
  uint64_t lzToPpm = 0;
  uint64_t ppmToLz = 0;
  uint64_t ppmToPpm = 0;
  uint64_t ppmLiterals = 0;
  uint64_t escapedLiterals = 0;  // the escape byte coded as a literal
  uint64_t matches = 0;
  uint64_t runs = 0;
  uint64_t filterRecords = 0;  // in PPM blocks; the LZ encoder counts its own
  uint64_t restarts = 0;       // model restarts on exhausted memory
};

// The segment of an entry's plan at an index, asked for in order. The
// last one (index count - 1) takes whatever is left of the entry.
using SegmentAt = std::function<Segment(size_t index)>;

class PpmStreamEncoder {
public:
  explicit PpmStreamEncoder(const lzwriter::LzEncodeOptions& lz = lzwriter::LzEncodeOptions());

  // Packs one entry along the plan; solid continues the previous entry's
  // window, LZ state, PPM model and escape byte. The filter records come
  // before the bytes at their offsets, in increasing order; one at the
  // entry's size comes after the last byte.
  std::vector<uint8_t> Encode(const uint8_t* data, size_t size, bool solid,
                              const std::vector<Segment>& plan,
                              const std::vector<lzwriter::LzFilterRecord>& records = {});
  // The same in pieces: Begin with the entry's size and a plan of count
  // segments, Feed its bytes in pieces of any size, End. The output goes to
  // out as it is coded, and is what Encode gives whatever the pieces.
  void Begin(uint64_t size, bool solid, size_t count, SegmentAt plan,
             const std::vector<lzwriter::LzFilterRecord>& records, yulwriter::ByteSink& out);
  void Feed(const uint8_t* data, size_t size);
  void End();

  const PpmStreamStats& stats() const { return stats_; }
  PpmEncoder& ppm() { return ppm_; }
  lzwriter::LzEncoder& lz() { return lz_; }

private:
  // Codes what the bytes in allow; complete: the entry's bytes are all in.
  void Advance(bool complete);
  // Writes the switch codes and block start of the next segment.
  void StartSegment();
  // Codes the current segment's bytes that are in; true once it is done.
  bool AdvanceLz(bool complete);
  bool AdvancePpm(bool complete);
  void EncodePpmStep(uint64_t pos, uint64_t to);
  // Enters history positions up to to, but for the two last ones before
  // the bytes still to come.
  void InsertHistoryTo(uint64_t to, bool complete);
  void PassOutputOn();
  void PutEscapeCode(uint8_t code);
  // The records of the PPM block due at or before history position pos.
  void PutRecordsUpTo(uint64_t pos);
  // The history position of the next record not yet written, or none.
  uint64_t NextRecordPos() const;
  // Adds the records from the next one up to entry offset end (every one
  // left with the entry's last segment) to the LZ segment starting at from.
  void AddSegmentRecords(uint64_t from, uint64_t end, bool last);

  lzwriter::LzEncoder lz_;
  PpmEncoder ppm_;
  lzwriter::MatchFinder history_;  // every byte so far, for PPM copies and runs
  int escape_ = 2;
  PpmStreamStats stats_;

  // The entry being coded.
  yulwriter::ByteSink* out_ = nullptr;
  yulwriter::VectorSink staged_;  // coded bytes not yet passed on
  uint64_t size_ = 0;
  uint64_t base_ = 0;  // the history position of the entry's first byte
  std::vector<lzwriter::LzFilterRecord> records_;
  size_t nextRecord_ = 0;
  uint64_t restartsBefore_ = 0;
  uint64_t historyInserted_ = 0;
  // The plan and the segment being coded (offsets of the entry).
  SegmentAt plan_;
  size_t count_ = 0;
  size_t index_ = 0;
  bool started_ = false;  // the segment's switch codes and block start are out
  bool stopped_ = false;  // a stopping PPM header ended the coding
  bool inPpm_ = false;
  Segment segment_;
  uint64_t segmentStart_ = 0;
  uint64_t segmentEnd_ = 0;
  uint64_t coded_ = 0;    // offset of the next byte to code in the segment
  uint64_t skipped_ = 0;  // offset of the next PPM byte to enter into the LZ window
};

// One non-solid entry in a single PPM block.
std::vector<uint8_t> EncodePpm(const uint8_t* data, size_t size,
                               const PpmBlockHeader& header = PpmBlockHeader());

}  // namespace ppmwriter
