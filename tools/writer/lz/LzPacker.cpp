// Packing one entry through the LZ encoder, as its bytes arrive.
#include "tools/writer/lz/LzPacker.h"

namespace lzwriter {

void LzPacker::Begin(uint64_t, bool solid, yulwriter::ByteSink& out) {
  encoder_.BeginEntry(solid);
  encoder_.BeginSegment(LzEncoder::SegmentEnd::kEntryEnd, out);
  for (const LzFilterRecord& record : encoder_.options().filterRecords)
    encoder_.AddRecord(record);
}

void LzPacker::Feed(const uint8_t* data, size_t size) { encoder_.FeedSegment(data, size); }

void LzPacker::End() { encoder_.EndSegment(); }

}  // namespace lzwriter
