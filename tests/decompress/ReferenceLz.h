// A plain decoder of the LZ format, written for clarity and not for speed:
// per-symbol refill and flush tests, bit fields read through a three-byte
// peek, the linear search over the code limits, byte-by-byte copies. The
// tests compare the real decoder with it on valid and on damaged streams,
// where both must produce exactly the same bytes.
#pragma once

#include <cstdint>
#include <vector>

#include "decompress/DataFlowPort.h"

class ReferenceLz {
public:
  ReferenceLz();
  // Decodes one entry from the flow, passing at most limit bytes on. It
  // knows no PPM blocks and no filters: it stops at a PPM block start or at
  // a filter record, after which its window no longer follows the real
  // decoder's. The real output then begins with the reference's (no filter
  // block starts before its record).
  void Decode(DataFlowPort* flow, uint64_t limit, bool solid);
  bool reachedPpm() const { return reachedPpm_; }
  // Where in the entry's packed data that PPM block starts.
  uint64_t ppmBlockOffset() const { return dropped_ + uint64_t(bytePos_); }
  // The last Decode stopped at a filter record.
  bool stoppedAtFilterRecord() const { return stoppedAtFilterRecord_; }
  // Zeroes the window, for a test that zeroes the real decoder's as well
  // after the reference stopped at a PPM block or a filter record.
  void ClearWindow();

private:
  struct Table {
    int count = 0;
    uint32_t limits[16] = {};
    uint32_t bases[16] = {};
    std::vector<uint32_t> symbols = std::vector<uint32_t>(299, 0);
    void Build(const uint8_t* lengths, int n);
  };

  uint32_t Peek16() const;
  void Skip(int n);
  uint32_t Bits(int n);
  bool Refill();
  uint32_t Symbol(const Table& t);
  bool ReadTables();
  void Put(uint8_t b);
  void Copy(uint32_t length, uint32_t distance);
  void Flush();
  void Write(const uint8_t* p, uint32_t n);

  DataFlowPort* flow_ = nullptr;
  std::vector<uint8_t> in_;
  int bytePos_ = 0, bitPos_ = 0, fillEnd_ = 0;
  uint64_t dropped_ = 0;  // packed bytes moved out of in_ before bytePos_
  std::vector<uint8_t> window_;
  uint32_t windowPos_ = 0, flushedPos_ = 0;
  uint32_t dirtyEnd_ = 0;  // every byte from here on is still zero
  uint64_t limit_ = 0, written_ = 0;
  Table main_, dist_, low_, rep_, bitLen_;
  uint8_t prevLengths_[404] = {};
  bool tablesRead_ = false;
  bool reachedPpm_ = false;
  uint32_t old_[4] = {}, lastDist_ = 0, lastLen_ = 0;
  int prevLow_ = 0, lowRepeat_ = 0;
  bool stoppedAtFilterRecord_ = false;
  uint32_t distBase_[60], distBits_[60];
};
