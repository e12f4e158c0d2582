// The writer's LZ encoder for packing versions 29 and 36: a hash-chain match
// finder with lazy matching over the 4 MiB window, Huffman tables limited to
// 15 bits in absolute or delta form, and solid continuation across entries.
//
// Besides packing real data well, its options can force every path the
// decoder has (each symbol kind, every table form, length runs, several
// blocks, kept tables), and filter records go into the symbol stream at
// chosen input offsets. The encoder keeps an exact mirror of the decoder's
// state (distance
// history, last match, low-distance state, previous code lengths, whether
// tables are in place), so solid entries continue exactly where the decoder
// stands. An entry can also be coded in segments that alternate with PPM
// blocks, which the writer's PPM stream encoder writes between them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "decompress/LzFormat.h"
#include "tools/writer/ByteStreams.h"

namespace lzwriter {

enum class TableForm { kAuto, kAbsolute, kDelta };

// A framed filter record inserted into the symbol stream.
struct LzFilterRecord {
  uint64_t at;                 // input offset the record precedes
  std::vector<uint8_t> bytes;  // flags, the length bytes of its form, the body
};

struct LzEncodeOptions {
  int chainLength = 64;                 // hash-chain candidates tried per position
  bool lazy = true;                     // look one byte ahead before taking a match
  uint32_t niceLength = 128;            // a match this long is taken at once
  uint32_t maxDistance = kWindowSize;   // at most the window
  size_t blockBytes = size_t(1) << 20;  // input bytes per block before new tables
  TableForm tableForm = TableForm::kAuto;
  bool literalsOnly = false;
  size_t firstMatchAt = 0;           // input bytes before this are coded as literals
  bool useRepeatLast = true;         // symbol 258
  bool useRecentDistances = true;    // symbols 259 to 262
  bool useShortMatches = true;       // symbols 263 to 270
  bool useLowDistanceRepeat = true;  // low-distance symbol 16
  bool useLengthRuns = true;         // bit-length symbols 16 to 19
  bool keepTablesForNext = false;    // the next solid entry goes on with these tables
  // Filter records (symbol 257 and the framed record bytes, flags first)
  // before the input bytes at these offsets of an Encode call's input, in
  // increasing order; an offset equal to the input size puts a record at
  // the very end.
  std::vector<LzFilterRecord> filterRecords;

  static LzEncodeOptions Best();
  static LzEncodeOptions Fast();
};

// What the last Encode call wrote, so that tests can check a forced path
// was really taken.
struct LzEncodeStats {
  uint64_t literals = 0;
  uint64_t longMatches = 0;
  uint64_t shortMatches = 0;
  std::array<uint64_t, kRecentDistances> recentMatches{};
  uint64_t repeatLast = 0;
  uint64_t filterRecords = 0;
  uint64_t lowDistanceCoded = 0;     // low part from the low-distance table
  uint64_t lowDistanceRepeats = 0;   // symbol 16
  uint64_t lowDistanceImplicit = 0;  // taken from a running repeat
  uint64_t blocks = 0;
  uint64_t absoluteTables = 0;
  uint64_t deltaTables = 0;
  uint64_t continuedTables = 0;          // a block coded with the tables in place
  std::array<uint64_t, 4> lengthRuns{};  // bit-length symbols 16, 17, 18, 19
  std::array<bool, kDistanceSymbols> distanceSlots{};
  std::array<bool, kLengthSlots> lengthSlots{};
  std::array<bool, kLengthSlots> repeatLengthSlots{};
  std::array<bool, kShortDistanceSlots> shortSlots{};
};

class LzEncoder {
public:
  explicit LzEncoder(const LzEncodeOptions& options = LzEncodeOptions());
  ~LzEncoder();
  LzEncoder(const LzEncoder&) = delete;
  LzEncoder& operator=(const LzEncoder&) = delete;

  void SetOptions(const LzEncodeOptions& options) { options_ = options; }
  const LzEncodeOptions& options() const { return options_; }
  // Packs one entry. A solid entry continues the previous entry's window,
  // history and tables; a non-solid one starts afresh.
  std::vector<uint8_t> Encode(const uint8_t* data, size_t size, bool solid);
  const LzEncodeStats& stats() const { return stats_; }

  // An entry in pieces, out through a sink as it is coded. BeginEntry
  // starts it (solid as for Encode). Its bytes then come in segments: LZ
  // segments (BeginSegment, FeedSegment as often as needed, EndSegment)
  // code bytes as LZ blocks, of which the last either ends the entry or
  // announces new tables and is padded to a byte boundary, so that a PPM
  // block header can follow; SkipBytes (then EndSkip) enters bytes that a
  // PPM block codes into the window, so later matches may reach them.
  // AddRecord puts a filter record before the segment's bytes at its offset
  // (of the segment), and must come before those bytes are fed; Encode adds
  // the options' records. The pieces the bytes come in do not change the
  // output. Stats cover the whole entry.
  enum class SegmentEnd { kEntryEnd, kPpmBlock };
  void BeginEntry(bool solid);
  void BeginSegment(SegmentEnd end, yulwriter::ByteSink& out);
  void AddRecord(const LzFilterRecord& record);
  void FeedSegment(const uint8_t* data, size_t size);
  void EndSegment();
  void SkipBytes(const uint8_t* data, size_t size);
  void EndSkip();
  // A solid entry whose predecessor kept its tables starts in LZ mode with
  // them; a PPM block can only follow an LZ block start there.
  bool ContinuesTables() const;

private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  LzEncodeOptions options_;
  LzEncodeStats stats_;
};

// One non-solid entry with the given options.
std::vector<uint8_t> EncodeLz(const uint8_t* data, size_t size,
                              const LzEncodeOptions& options = LzEncodeOptions());

}  // namespace lzwriter
