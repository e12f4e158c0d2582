// Walking an entry's plan: the switch codes between segments, and the PPM
// segments' bytes with their copies, runs and escaped escape bytes.
#include "tools/writer/ppm/PpmStreamEncoder.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace ppmwriter {

namespace {

constexpr uint32_t kMaxRunLength = kPpmRunMinLength + 255;
constexpr uint32_t kMaxPpmCopy = kPpmMatchMinLength + 255;
constexpr uint32_t kMaxPpmDistance = kWindowSize - 1;
constexpr int kMatchChain = 32;

bool StandsForEscape(uint8_t code) {
  return code != kPpmCodeNewTables && code != kPpmCodeEndOfData && code != kPpmCodeFilterRecord &&
         code != kPpmCodeMatch && code != kPpmCodeRun;
}

}  // namespace

PpmStreamEncoder::PpmStreamEncoder(const lzwriter::LzEncodeOptions& lz) : lz_(lz) {}

void PpmStreamEncoder::PutEscapeCode(uint8_t code) {
  ppm_.EncodeByte(uint8_t(escape_));
  ppm_.EncodeByte(code);
}

void PpmStreamEncoder::PutRecordsUpTo(size_t pos) {
  const std::vector<lzwriter::LzFilterRecord>& records = *records_;
  for (; nextRecord_ < records.size() && entryBase_ + records[nextRecord_].at <= pos;
       nextRecord_++) {
    PutEscapeCode(uint8_t(kPpmCodeFilterRecord));
    for (uint8_t b : records[nextRecord_].bytes)
      ppm_.EncodeByte(b);
    stats_.filterRecords++;
  }
}

size_t PpmStreamEncoder::NextRecordPos() const {
  return nextRecord_ < records_->size() ? entryBase_ + size_t((*records_)[nextRecord_].at)
                                        : SIZE_MAX;
}

std::vector<lzwriter::LzFilterRecord> PpmStreamEncoder::TakeSegmentRecords(size_t from, size_t end,
                                                                           bool last) {
  std::vector<lzwriter::LzFilterRecord> taken;
  const std::vector<lzwriter::LzFilterRecord>& records = *records_;
  for (; nextRecord_ < records.size() && (last || records[nextRecord_].at < end); nextRecord_++) {
    taken.push_back(records[nextRecord_]);
    taken.back().at -= from;
  }
  return taken;
}

std::vector<uint8_t> PpmStreamEncoder::Encode(
    const uint8_t* data, size_t size, bool solid, const std::vector<Segment>& plan,
    const std::vector<lzwriter::LzFilterRecord>& records) {
  stats_ = PpmStreamStats();
  const uint64_t restartsBefore = ppm_.restarts();
  lz_.BeginEntry(solid);
  if (!solid) {
    history_.Clear();
    escape_ = kPpmEscapeDefault;
  } else {
    history_.Trim();
  }
  const size_t base = history_.size();
  history_.Append(data, size);
  records_ = &records;
  nextRecord_ = 0;
  entryBase_ = base;

  std::vector<uint8_t> out;
  bool inPpm = false;
  size_t pos = 0;
  for (size_t i = 0; i < plan.size(); i++) {
    const Segment& seg = plan[i];
    const bool last = i + 1 == plan.size();
    const size_t length = last ? size - pos : std::min(seg.length, size - pos);
    const bool nextIsPpm = !last && plan[i + 1].coder == SegmentCoder::kPpm;
    if (seg.coder == SegmentCoder::kLz) {
      if (inPpm) {
        PutEscapeCode(kPpmCodeNewTables);
        ppm_.EndBlock();
        stats_.ppmToLz++;
      }
      const std::vector<uint8_t> lz =
          lz_.EncodeSegment(data + pos, length,
                            nextIsPpm ? lzwriter::LzEncoder::SegmentEnd::kPpmBlock
                                      : lzwriter::LzEncoder::SegmentEnd::kEntryEnd,
                            TakeSegmentRecords(pos, pos + length, last));
      out.insert(out.end(), lz.begin(), lz.end());
      for (size_t p = base + pos; p < base + pos + length; p++)
        history_.Insert(p);
      stats_.lzSegments++;
      stats_.lzToPpm += nextIsPpm;
      inPpm = false;
    } else {
      if (inPpm) {
        PutEscapeCode(kPpmCodeNewTables);
        ppm_.EndBlock();
        stats_.ppmToPpm++;
      } else if (i == 0 && lz_.ContinuesTables()) {
        // The decoder starts this entry in LZ mode with the kept tables.
        const std::vector<uint8_t> lz =
            lz_.EncodeSegment(nullptr, 0, lzwriter::LzEncoder::SegmentEnd::kPpmBlock);
        out.insert(out.end(), lz.begin(), lz.end());
        stats_.lzToPpm++;
      }
      ppm_.BeginBlock(&out, seg.header);
      stats_.ppmBlocks++;
      (seg.header.newModel ? stats_.newModels : stats_.continuedModels)++;
      if (seg.header.escape != kNoEscapeChange) {
        escape_ = seg.header.escape;
        stats_.escapeChanges++;
      }
      if (seg.header.newModel && seg.header.order == kPpmStopOrder) {
        ppm_.EndBlock();  // the decoder stops at this header
        break;
      }
      EncodePpmBytes(seg, base + pos, base + pos + length);
      lz_.SkipBytes(data + pos, length);
      inPpm = true;
    }
    pos += length;
  }
  if (inPpm) {
    PutRecordsUpTo(base + size);
    PutEscapeCode(kPpmCodeEndOfData);
    ppm_.EndBlock();
  }
  records_ = nullptr;
  stats_.restarts = ppm_.restarts() - restartsBefore;
  return out;
}

void PpmStreamEncoder::EncodePpmBytes(const Segment& seg, size_t from, size_t to) {
  if (!StandsForEscape(seg.literalEscapeCode)) {
    std::fprintf(stderr, "PPM stream encoder: code %u does not stand for the escape byte\n",
                 seg.literalEscapeCode);
    std::abort();
  }
  const uint8_t* bytes = history_.data();
  for (size_t pos = from; pos < to;) {
    // Records cut copies and runs: the decoder reads one between two bytes.
    PutRecordsUpTo(pos);
    const uint32_t room =
        uint32_t(std::min({to - pos, size_t(kMaxPpmCopy), NextRecordPos() - pos}));
    uint32_t length = 0;
    if (seg.useRuns && pos > 0) {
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
      length =
          history_.FindLongest(pos, room, kMaxPpmDistance, kMatchChain, kMaxPpmCopy, &distance);
      if (length >= kPpmMatchMinLength && distance >= kPpmMatchMinDistance) {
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
      if (bytes[pos] == escape_) {
        PutEscapeCode(seg.literalEscapeCode);
        stats_.escapedLiterals++;
      } else {
        ppm_.EncodeByte(bytes[pos]);
        stats_.ppmLiterals++;
      }
    }
    for (size_t p = pos; p < pos + length; p++)
      history_.Insert(p);
    pos += length;
  }
}

std::vector<uint8_t> EncodePpm(const uint8_t* data, size_t size, const PpmBlockHeader& header) {
  PpmStreamEncoder encoder;
  Segment seg;
  seg.header = header;
  return encoder.Encode(data, size, false, {seg});
}

}  // namespace ppmwriter
