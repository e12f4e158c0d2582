// The decoder of packing versions 29 and 36: Huffman-coded LZ blocks over a
// 4 MiB sliding window, with PPM blocks and filter records in the same stream.
//
// One object serves all entries of an extraction run, so that a solid entry
// continues in the window, the tables and the match history of the previous
// one. The decoder reads packed bytes and passes unpacked bytes on only
// through its DataFlowPort; it judges nothing itself: the caller checks the
// output's CRC.
//
// Calling order: construct with the data flow; PrepareWindow; for each entry
// store its unpacked size in outputLimit and call Decompress.
#pragma once

#include <stdint.h>

#include "decompress/BitReader.h"
#include "decompress/DataFlowPort.h"
#include "decompress/DecodeTable.h"
#include "decompress/FilterVm.h"
#include "decompress/LzFormat.h"
#include "decompress/PpmModel.h"
#include "platform/GrowableArray.h"

struct FilterEntry;

// First-level lookup bits of the decode loop's smaller alphabets: their
// codes are mostly short, and the smaller lookups keep all four tables in
// the first-level cache.
constexpr int32_t kDistanceLookupBits = 9;
constexpr int32_t kLowDistanceLookupBits = 7;
constexpr int32_t kRepeatLengthLookupBits = 8;

// Joins to each recent-distance entry of the main lookup the repeat length
// code that follows it, wherever the entry's own lookup bits determine that
// code: the entry then takes both codes, and carries the length's base
// (never zero, where a plain recent-distance entry has none) and extra bit
// count, so that the decode loop needs no second lookup for it.
void JoinRecentLengths(DecodeTable& mainCodes,
                       const DecodeTableOf<kRepeatLengthLookupBits>& lengthCodes);

// A byte behind the window, outside it: a burst that may take no second
// literal still writes the byte after its first back as it was, and that
// literal may be the window's last.
constexpr uint32_t kWindowSpare = 1;

// Whether a machine word of input bits holds two literal codes after a
// refill, so that the decode loop takes a second literal without a branch
// (64-bit words).
constexpr bool kLiteralPairs = sizeof(uintptr_t) * 8 - 8 >= 2 * kMaxCodeLength;

// For each index of the main lookup, the bits of its code when the entry is
// a literal and zero otherwise (a match, a record, or a code longer than
// the lookup), which is what the decode loop's second literal takes.
void MarkLiteralBits(const DecodeTable& mainCodes, uint8_t* literalBits);

// Puts kLongCodeEntry in place of every zero entry of the main lookup, so
// that the decode loop needs no test of its own for codes longer than it.
void MarkLongCodes(DecodeTable& mainCodes);

// For each index of the main lookup, the bits its entry takes. The decode
// loop loads them beside the entry, so that the shift that takes them does
// not wait for a mask of the entry.
void MarkEntryBits(const DecodeTable& mainCodes, uint8_t* entryBits);

class LzDecoder {
public:
  explicit LzDecoder(DataFlowPort* flow);
  ~LzDecoder();
  LzDecoder(const LzDecoder&) = delete;
  LzDecoder& operator=(const LzDecoder&) = delete;

  // Allocates the window (zeroed; failure ends the process) and resets.
  void PrepareWindow();
  // Decodes one entry of version 29 or 36; other versions write nothing.
  void Decompress(uint8_t version, bool solid);

  // Input: refills the buffer from the data flow; false when the reader
  // has run past the valid bytes or the flow failed.
  bool RefillInput();

  // Output, capped at outputLimit; written counts every byte offered.
  void WriteCapped(const uint8_t* data, int32_t n);
  void WriteWindowRange(uint32_t from, uint32_t to);

  void ResetState(bool solid);

  // Block starts and symbols (the Huffman tables).
  bool ReadTables();
  uint32_t DecodeSymbol(const DecodeTable& table);

  // The decode loop and its parts.
  void DecodeStream(bool solid);
  bool ReadEndOfBlock();
  void CopyMatch(uint32_t length, uint32_t distance);

  // Filter stage: the window flush and the filter records. AddFilter takes
  // a record's flags and body, whatever framed it.
  void FlushWindow();
  bool ReadLzFilterRecord();
  bool ReadPpmFilterRecord();
  bool AddFilter(uint8_t flags, const uint8_t* record, int32_t length);
  void RunFilter(VmProgram* program);
  void ClearFilters();

  // The next PPM byte, or -1 after which the model has been reset and the
  // decoder is back in LZ mode.
  int32_t DecodePpmByte();

  BitReader bitReader;
  DataFlowPort* dataFlow;
  PpmModel ppmModel;
  int32_t ppmEscape = kPpmEscapeDefault;
  FilterVm filterVm;
  GrowableArray<FilterEntry*> filterDefinitions;  // indexed by filter number
  GrowableArray<FilterEntry*> pendingFilters;     // record order; null once run
  IntArray oldFilterLengths;                      // last block length per number
  uint32_t lastFilterNumber = 0;                  // compared unsigned
  bool tablesRead = false;
  DecodeTable mainTable;
  uint8_t literalBits[1 << DecodeTable::kFastBits];  // MarkLiteralBits of mainTable
  uint8_t entryBits[1 << DecodeTable::kFastBits];    // MarkEntryBits of mainTable
  DecodeTableOf<kDistanceLookupBits> distanceTable;
  DecodeTableOf<kLowDistanceLookupBits> lowDistanceTable;
  DecodeTableOf<kRepeatLengthLookupBits> repeatLengthTable;
  DecodeTable bitLengthTable;
  uint32_t oldDistances[kRecentDistances] = {};
  uint32_t lastDistance = 0;
  uint32_t lastLength = 0;
  uint32_t windowPos = 0;
  uint32_t flushedPos = 0;
  int32_t inputFillEnd = 0;
  int32_t inputBorder = 0;
  uint8_t previousLengths[kTableLengths] = {};
  int32_t blockMode = kBlockLz;
  uint8_t* window = nullptr;  // kWindowSize bytes and kWindowSpare
  uint64_t outputLimit = 0;
  uint64_t written = 0;
  // The most filter work an entry may have left at a time, whatever its
  // data earns (FilterFormat.h); callers that must bound filter programs
  // more tightly lower it.
  uint32_t filterWorkLimit = UINT32_MAX;
  int32_t previousLowDistance = 0;
  int32_t lowDistanceRepeat = 0;

private:
  enum class StepResult { kGoOn, kStop };
  StepResult DecodeLzSymbols();
  StepResult DecodePpmStep();
  void ResetPpmModel();
  void ClearTables();
  void FinishMainLookup();
  bool WindowNearlyFull() const;
  bool ReadCodeLengths(uint8_t* lengths);
  bool FlushFullWindow();
  void ResetFilterWork();
  void GrantFilterWork();
  bool FiltersExhausted() const;
  bool ReadFilterCode(BitReader& in, FilterEntry* definition, uint32_t* codeLength);
  bool ReadFilterGlobalData(BitReader& in, uint8_t flags, FilterEntry* instance);
  void CompactPendingFilters();
  void RunInstance(int32_t index, const uint8_t** out, uint32_t* size);
  int32_t RunBlockFilters(int32_t index);
  void WriteByte(uint8_t value) {
    window[windowPos] = value;
    windowPos = (windowPos + 1) & kWindowMask;
  }

  BitReader recordReader;        // one filter record's body
  int32_t recordReaderUsed = 0;  // bytes of it that may be non-zero
  ByteBuffer filterCode;         // a new definition's code
  uint32_t liveFilterCode = 0;   // code bytes of all definitions
  bool pendingHasGaps = false;   // pendingFilters holds null entries
  // What earns the entry's filters their next work: the packed bytes read
  // and the bytes decoded from grantedPos on since the last grant.
  uint32_t packedSinceGrant = 0;
  uint32_t grantedPos = 0;
};
