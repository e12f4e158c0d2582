// The window flush and the filter records. Until the filter stage is built,
// a filter record is refused, which ends its entry with a data error (the
// output stops there and the CRC check fails); with no filter pending a
// flush passes the unflushed part of the window on as it stands.
#include "decompress/LzDecoder.h"

void LzDecoder::FlushWindow() {
  WriteWindowRange(flushedPos, windowPos);
  flushedPos = windowPos;
}

bool LzDecoder::ReadLzFilterRecord() { return false; }

bool LzDecoder::ReadPpmFilterRecord() { return false; }

void LzDecoder::ClearFilters() {}
