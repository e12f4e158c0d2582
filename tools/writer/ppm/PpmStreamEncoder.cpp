// Walking an entry's plan: the switch codes between segments, and the PPM
// segments' bytes with their copies, runs and escaped escape bytes.
#include "tools/writer/ppm/PpmStreamEncoder.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace ppmwriter {

namespace {

// The run length goes out as one byte holding the length minus kPpmRunMinLength, so the longest
// run is that minimum plus 255.
constexpr uint32_t kMaxRunLength = kPpmRunMinLength + 255;
constexpr uint32_t kMaxPpmCopy = kPpmMatchMinLength + 255;
// A copy reaches back at most one window less one byte, so every source byte is still in the kept
// history.
constexpr uint32_t kMaxPpmDistance = kWindowSize - 1;
// The chain depth that FindLongest gets for each position; it bounds the search time per PPM
// position.
constexpr int kMatchChain = 32;
// Bytes beyond a position that must be in before it is coded: its longest
// copy, and the two bytes its last position hashes.
constexpr uint64_t kLookahead = 2 * kMaxPpmMatch;
// History kept behind the coding: the window that copies reach, dropped in
// steps of a window so that the buffer moves seldom.
constexpr uint64_t kHistory = kWindowSize;
// History is dropped only once this much has built up beyond the kept window, so the buffer moves
// in window-sized steps rather than on every Feed.
constexpr uint64_t kHistorySlack = kWindowSize;

// A segment's literalEscapeCode must differ from the five codes that mean something else after the
// escape byte, or the decoder would read a literal escape byte as a switch, end, record, copy or
// run; AdvancePpm aborts on such a code.
bool StandsForEscape(uint8_t code) {
  return code != kPpmCodeNewTables && code != kPpmCodeEndOfData && code != kPpmCodeFilterRecord &&
         code != kPpmCodeMatch && code != kPpmCodeRun;
}

}  // namespace

PpmStreamEncoder::PpmStreamEncoder(const lzwriter::LzEncodeOptions& lz) : lz_(lz) {}

// Both bytes go through the PPM model, so every code costs the escape byte of the current block
// plus the code.
void PpmStreamEncoder::PutEscapeCode(uint8_t code) {
  ppm_.EncodeByte(uint8_t(escape_));
  ppm_.EncodeByte(code);
}

// Record offsets are entry offsets, so base_ is added to compare them with the history position;
// each record is written as escape, code 3 and its bytes, and nextRecord_ moves past it so it is
// written once.
void PpmStreamEncoder::PutRecordsUpTo(uint64_t pos) {
  for (; nextRecord_ < records_.size() && base_ + records_[nextRecord_].at <= pos; nextRecord_++) {
    PutEscapeCode(uint8_t(kPpmCodeFilterRecord));
    for (uint8_t b : records_[nextRecord_].bytes)
      ppm_.EncodeByte(b);
    stats_.filterRecords++;
  }
}

// UINT64_MAX stands for no record left, so the min in EncodePpmStep is never cut by it.
uint64_t PpmStreamEncoder::NextRecordPos() const {
  return nextRecord_ < records_.size() ? base_ + records_[nextRecord_].at : UINT64_MAX;
}

// Records are rebased to the LZ segment's start. The entry's last segment takes every record left,
// including one at the entry's size, which the test against end would exclude.
void PpmStreamEncoder::AddSegmentRecords(uint64_t from, uint64_t end, bool last) {
  for (; nextRecord_ < records_.size() && (last || records_[nextRecord_].at < end); nextRecord_++) {
    lzwriter::LzFilterRecord record = records_[nextRecord_];
    record.at -= from;
    lz_.AddRecord(record);
  }
}

// Runs the streaming path once on the whole input, so the one-shot and piecewise outputs are the
// same by construction.
std::vector<uint8_t> PpmStreamEncoder::Encode(
    const uint8_t* data, size_t size, bool solid, const std::vector<Segment>& plan,
    const std::vector<lzwriter::LzFilterRecord>& records) {
  yulwriter::VectorSink out;
  Begin(
      size, solid, plan.size(), [&plan](size_t i) { return plan[i]; }, records, out);
  Feed(data, size);
  End();
  return std::move(out.bytes);
}

// Must come before Feed and End for every entry; it resets the per-entry state but keeps the PPM
// model, the LZ encoder and, when solid, the history.
void PpmStreamEncoder::Begin(uint64_t size, bool solid, size_t count, SegmentAt plan,
                             const std::vector<lzwriter::LzFilterRecord>& records,
                             yulwriter::ByteSink& out) {
  stats_ = PpmStreamStats();
  // ppm_.restarts() counts over the encoder's life, so End reports only the difference since this
  // entry began.
  restartsBefore_ = ppm_.restarts();
  lz_.BeginEntry(solid);
  // A non-solid entry starts with an empty window and the default escape; a solid one keeps both,
  // trimming the history to the last kHistory bytes once it holds kHistory + kHistorySlack or
  // more.
  if (!solid) {
    history_.Clear();
    escape_ = kPpmEscapeDefault;
  } else if (history_.End() - history_.Begin() >= kHistory + kHistorySlack) {
    history_.DropBefore(history_.End() - kHistory);
  }
  out_ = &out;
  size_ = size;
  // base_ maps entry offsets to history positions: offset k is history position base_ + k.
  base_ = historyInserted_ = history_.End();
  records_ = records;
  nextRecord_ = 0;
  plan_ = std::move(plan);
  count_ = count;
  index_ = 0;
  started_ = stopped_ = inPpm_ = false;
  segmentStart_ = 0;
}

// Appends first, so Advance sees the new bytes; positions too close to the end wait in history for
// the lookahead.
void PpmStreamEncoder::Feed(const uint8_t* data, size_t size) {
  history_.Append(data, size);
  Advance(false);
}

// With complete set, every remaining position is coded and the whole history is entered for
// matching, so a following solid entry can copy from this one.
void PpmStreamEncoder::End() {
  Advance(true);
  if (!stopped_)
    InsertHistoryTo(history_.End(), true);
  // Only a PPM block is still open here: trailing records, including one at the entry's size, then
  // end-of-data, then the block is closed.
  if (inPpm_) {
    PutRecordsUpTo(base_ + size_);
    PutEscapeCode(kPpmCodeEndOfData);
    ppm_.EndBlock();
  }
  PassOutputOn();
  stats_.restarts = ppm_.restarts() - restartsBefore_;
}

void PpmStreamEncoder::PassOutputOn() {
  if (!staged_.bytes.empty())
    out_->Put(staged_.bytes.data(), staged_.bytes.size());
  staged_.bytes.clear();
}

// Each pass either finishes a segment and moves to the next, or stops because the segment needs
// bytes not yet fed.
void PpmStreamEncoder::Advance(bool complete) {
  while (!stopped_ && index_ < count_) {
    if (!started_) {
      StartSegment();
      if (stopped_)
        break;
    }
    const bool done =
        segment_.coder == SegmentCoder::kLz ? AdvanceLz(complete) : AdvancePpm(complete);
    if (!done)
      break;
    segmentStart_ = segmentEnd_;
    index_++;
    started_ = false;
  }
  // Keeps kHistory bytes behind the last entered position. E.g. with window W, historyInserted_ =
  // 3W and Begin() = 0: kept = 2W, which is at least 0 + W, so everything before 2W is dropped.
  const uint64_t kept = historyInserted_ > kHistory ? historyInserted_ - kHistory : 0;
  if (kept >= history_.Begin() + kHistorySlack)
    history_.DropBefore(kept);
  PassOutputOn();
}

void PpmStreamEncoder::StartSegment() {
  segment_ = plan_(index_);
  const bool last = index_ + 1 == count_;
  // The last segment ignores its length and runs to the entry's end. E.g. size 100 with two
  // segments of 30: [0,30) then [30,100).
  segmentEnd_ = last ? size_ : std::min(segmentStart_ + segment_.length, size_);
  coded_ = skipped_ = segmentStart_;
  started_ = true;
  if (segment_.coder == SegmentCoder::kLz) {
    // Leaving a PPM block for LZ needs escape and code 0, then the block is closed before the LZ
    // tables start.
    if (inPpm_) {
      PutEscapeCode(kPpmCodeNewTables);
      ppm_.EndBlock();
      stats_.ppmToLz++;
    }
    // The LZ segment must know whether a PPM block follows, so it ends with the record that hands
    // over rather than the entry's end.
    const bool nextIsPpm = !last && plan_(index_ + 1).coder == SegmentCoder::kPpm;
    lz_.BeginSegment(nextIsPpm ? lzwriter::LzEncoder::SegmentEnd::kPpmBlock
                               : lzwriter::LzEncoder::SegmentEnd::kEntryEnd,
                     staged_);
    AddSegmentRecords(segmentStart_, segmentEnd_, last);
    stats_.lzSegments++;
    stats_.lzToPpm += nextIsPpm;
    inPpm_ = false;
    return;
  }
  if (inPpm_) {
    PutEscapeCode(kPpmCodeNewTables);
    ppm_.EndBlock();
    stats_.ppmToPpm++;
  } else if (index_ == 0 && lz_.ContinuesTables()) {
    // The decoder starts this entry in LZ mode with the kept tables.
    lz_.BeginSegment(lzwriter::LzEncoder::SegmentEnd::kPpmBlock, staged_);
    lz_.EndSegment();
    stats_.lzToPpm++;
  }
  // Coded bytes go to staged_ until PassOutputOn hands them to out_.
  ppm_.BeginBlock(&staged_.bytes, segment_.header);
  stats_.ppmBlocks++;
  (segment_.header.newModel ? stats_.newModels : stats_.continuedModels)++;
  if (segment_.header.escape != kNoEscapeChange) {
    escape_ = segment_.header.escape;
    stats_.escapeChanges++;
  }
  // A new-model header with the stop order ends the block at once; no byte of the entry is coded
  // and Advance stops looping.
  if (segment_.header.newModel && segment_.header.order == kPpmStopOrder) {
    ppm_.EndBlock();  // the decoder stops at this header
    stopped_ = true;
  }
}

bool PpmStreamEncoder::AdvanceLz(bool complete) {
  // in counts the entry bytes fed so far; an LZ segment codes all of them up to its end, with no
  // lookahead.
  const uint64_t in = history_.End() - base_;
  const uint64_t to = std::min(in, segmentEnd_);
  if (to > coded_)
    lz_.FeedSegment(history_.At(base_ + coded_), size_t(to - coded_));
  coded_ = to;
  // The LZ bytes go into the PPM history too, so later PPM copies and runs can reach into them.
  InsertHistoryTo(base_ + coded_, complete);
  if (coded_ < segmentEnd_)
    return false;
  lz_.EndSegment();
  return true;
}

bool PpmStreamEncoder::AdvancePpm(bool complete) {
  if (!StandsForEscape(segment_.literalEscapeCode)) {
    std::fprintf(stderr, "PPM stream encoder: code %u does not stand for the escape byte\n",
                 segment_.literalEscapeCode);
    std::abort();
  }
  // Without complete, a position waits until kLookahead bytes beyond it are in, so the longest
  // copy and the hash are never cut short by a missing piece.
  const uint64_t in = history_.End() - base_;
  // A position is coded once the bytes its longest copy reaches are in.
  while (coded_ < segmentEnd_ && (complete || coded_ + kLookahead <= in))
    EncodePpmStep(base_ + coded_, base_ + segmentEnd_);
  // The LZ encoder is given every PPM byte as skipped input, so its window stays in step for a
  // later LZ segment or solid entry.
  const uint64_t skipTo = std::min(in, segmentEnd_);
  if (skipTo > skipped_)
    lz_.SkipBytes(history_.At(base_ + skipped_), size_t(skipTo - skipped_));
  skipped_ = skipTo;
  if (coded_ < segmentEnd_)
    return false;
  lz_.EndSkip();
  inPpm_ = true;
  return true;
}

void PpmStreamEncoder::InsertHistoryTo(uint64_t to, bool complete) {
  // Unless complete, the last two positions before the history's end stay out: their hash reads
  // bytes that have not arrived.
  for (; historyInserted_ < to && (complete || historyInserted_ + 2 < history_.End());
       historyInserted_++)
    history_.Insert(historyInserted_);
}

// The token at history position pos of a PPM segment that ends at to.
void PpmStreamEncoder::EncodePpmStep(uint64_t pos, uint64_t to) {
  const Segment& seg = segment_;
  InsertHistoryTo(pos, true);
  // Records cut copies and runs: the decoder reads one between two bytes.
  PutRecordsUpTo(pos);
  // A token may not pass the segment's end, the longest copy, or the next record. E.g. pos 10, to
  // 1000, next record at 50: room is 40.
  const uint32_t room =
      uint32_t(std::min<uint64_t>({to - pos, kMaxPpmCopy, NextRecordPos() - pos}));
  uint32_t length = 0;
  // A run is a match at distance 1, so it needs at least one byte before pos in the history.
  if (seg.useRuns && pos > history_.Begin()) {
    length = history_.MatchLength(pos, 1, std::min(room, kMaxRunLength));
    if (length >= kPpmRunMinLength) {
      PutEscapeCode(kPpmCodeRun);
      ppm_.EncodeByte(uint8_t(length - kPpmRunMinLength));
      stats_.runs++;
    } else {
      length = 0;
    }
  }
  if (length == 0 && seg.useMatches) {
    uint32_t distance = 0;
    // Tried only when no run was coded; any length or distance under the minimum falls back to a
    // literal.
    length = history_.FindLongest(pos, room, kMaxPpmDistance, kMatchChain, kMaxPpmCopy, &distance);
    if (length >= kPpmMatchMinLength && distance >= kPpmMatchMinDistance) {
      // The distance goes out minus its minimum as three bytes, high byte first, then the length
      // minus its minimum as one byte.
      const uint32_t d = distance - kPpmMatchMinDistance;
      PutEscapeCode(kPpmCodeMatch);
      ppm_.EncodeByte(uint8_t(d >> 16));
      ppm_.EncodeByte(uint8_t(d >> 8));
      ppm_.EncodeByte(uint8_t(d));
      ppm_.EncodeByte(uint8_t(length - kPpmMatchMinLength));
      stats_.matches++;
    } else {
      length = 0;
    }
  }
  if (length == 0) {
    length = 1;
    const uint8_t byte = *history_.At(pos);
    // A byte equal to the escape is coded as escape plus the segment's literalEscapeCode, which
    // the decoder reads back as that byte.
    if (byte == escape_) {
      PutEscapeCode(seg.literalEscapeCode);
      stats_.escapedLiterals++;
    } else {
      ppm_.EncodeByte(byte);
      stats_.ppmLiterals++;
    }
  }
  // The bytes a copy or run covered are entered too, so later matches can start inside them.
  InsertHistoryTo(pos + length, true);
  coded_ = pos + length - base_;
}

// Non-solid and without records, so the output is a single PPM block ending in code 2.
std::vector<uint8_t> EncodePpm(const uint8_t* data, size_t size, const PpmBlockHeader& header) {
  PpmStreamEncoder encoder;
  Segment seg;
  seg.header = header;
  return encoder.Encode(data, size, false, {seg});
}

}  // namespace ppmwriter
