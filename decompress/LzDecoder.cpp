// The LZ decoder object: its life cycle, the packed input refill and the
// output side (window ranges passed to the data flow, capped at the entry's
// unpacked size).
#include "decompress/LzDecoder.h"

#include <string.h>

#include "decompress/LzSlots.h"

#include "platform/ErrorState.h"
#include "platform/Memory.h"

[[gnu::cold]] LzDecoder::LzDecoder(DataFlowPort* flow) : dataFlow(flow) { ClearTables(); }

[[gnu::cold]] void LzDecoder::ClearTables() {
  BuildDistanceSlots();
  mainTable.Clear(gMainFields);
  distanceTable.Clear(gDistanceFields);
  lowDistanceTable.Clear();
  repeatLengthTable.Clear(gRepeatLengthFields);
  bitLengthTable.Clear();
  FinishMainLookup();
}

[[gnu::cold]] LzDecoder::~LzDecoder() {
  FreeMemory(window);
  ClearFilters();
  ppmModel.heap.Release();
}

[[gnu::cold]] void LzDecoder::PrepareWindow() {
  if (window == nullptr) {
    // A damaged stream can reach back before the first decoded byte: it
    // then reads zeros, never old heap contents. The system hands the window
    // out zeroed, so a decoder that decodes a few bytes touches a few pages.
    window = static_cast<uint8_t*>(AllocZeroedMemory(kWindowSize + kWindowSpare));
    if (window == nullptr) {
      gErrorState.FailOutOfMemory();
      return;
    }
  }
  ResetState(false);
}

void LzDecoder::Decompress(uint8_t version, bool solid) {
  if (window == nullptr)
    return;
  if (version == kPackVersion29 || version == kPackVersion36)
    DecodeStream(solid);
}

[[gnu::cold]] void LzDecoder::ResetState(bool solid) {
  if (!solid) {
    tablesRead = false;
    memset(oldDistances, 0, sizeof(oldDistances));
    lastDistance = 0;
    lastLength = 0;
    memset(previousLengths, 0, sizeof(previousLengths));
    ClearTables();
    windowPos = 0;
    flushedPos = 0;
    ppmEscape = kPpmEscapeDefault;
    blockMode = kBlockLz;
    ClearFilters();
  }
  bitReader.bytePos = 0;
  bitReader.bitPos = 0;
  written = 0;
  ResetFilterWork();
  // The bytes of the previous entry are dropped; the buffer reads as zero
  // past the valid length.
  memset(bitReader.buffer, 0, size_t(inputFillEnd));
  inputFillEnd = 0;
  inputBorder = 0;
}

// Unread bytes move to the buffer's start only once more than half of it was
// consumed, so most refills append. Everything from inputFillEnd to the end
// of the spare bytes is zero whenever this returns. The bytes a move leaves
// behind are mostly read over at once, so only what the read leaves of them
// is cleared.
[[gnu::cold]] bool LzDecoder::RefillInput() {
  uint8_t* buffer = bitReader.buffer;
  int32_t kept = inputFillEnd - bitReader.bytePos;
  if (kept < 0)
    return false;
  int32_t staleEnd = inputFillEnd;  // bytes below it past the fill may be old
  if (bitReader.bytePos > kInputMoveThreshold) {
    if (kept > 0)
      memmove(buffer, buffer + bitReader.bytePos, size_t(kept));
    bitReader.bytePos = 0;
    inputFillEnd = kept;
  }
  int32_t request = (kInputSize - inputFillEnd) & ~(kInputReadGranule - 1);
  int32_t got = dataFlow->ReadPacked(buffer + inputFillEnd, request);
  if (got > request)
    got = request;
  // The flow may change the bytes up to its count rounded up to whole
  // cipher blocks, and on a failure anything it was offered.
  int32_t touched = got < 0 ? request : (got + kInputReadGranule - 1) & ~(kInputReadGranule - 1);
  if (touched > request)
    touched = request;
  if (got > 0) {
    inputFillEnd += got;
    packedSinceGrant += uint32_t(got);
  }
  int32_t dirtyEnd = inputFillEnd - (got > 0 ? got : 0) + touched;
  if (dirtyEnd < staleEnd)
    dirtyEnd = staleEnd;
  if (dirtyEnd > inputFillEnd)
    memset(buffer + inputFillEnd, 0, size_t(dirtyEnd - inputFillEnd));
  inputBorder = inputFillEnd - kInputBorderMargin;
  return got >= 0;
}

// The early stop of the decode loop relies on written passing outputLimit,
// so bytes offered past the limit are counted too, though not passed on.
void LzDecoder::WriteCapped(const uint8_t* data, int32_t n) {
  if (written < outputLimit) {
    uint64_t room = outputLimit - written;
    int32_t m = uint64_t(n) < room ? n : int32_t(room);
    dataFlow->WriteUnpacked(data, m);
  }
  written += uint64_t(n);
}

void LzDecoder::WriteWindowRange(uint32_t from, uint32_t to) {
  if (from <= to) {
    WriteCapped(window + from, int32_t(to - from));
  } else {
    WriteCapped(window + from, int32_t(kWindowSize - from));
    WriteCapped(window, int32_t(to));
  }
}
