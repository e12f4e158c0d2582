// The translation block's scan, read and decoding; see CatalogReader.h.
#include "frontend/CatalogReader.h"

#include <string.h>

#include "archive/ArchiveFormat.h"
#include "frontend/CatalogFormat.h"
#include "platform/Memory.h"

namespace {

// The marker XOR-ed with a mask that is read through a volatile, so that the
// compiler cannot fold the marker back into a constant the module would hold.
constexpr uint8_t kMarkerMask = 0x5A;
const uint8_t kMaskedMarker[kCatalogMarkerSize] = {
    0x2A ^ kMarkerMask, 0x2A ^ kMarkerMask, '*' ^ kMarkerMask, 'm' ^ kMarkerMask, 'e' ^ kMarkerMask,
    's' ^ kMarkerMask,  's' ^ kMarkerMask,  'a' ^ kMarkerMask, 'g' ^ kMarkerMask, 'e' ^ kMarkerMask,
    's' ^ kMarkerMask,  '*' ^ kMarkerMask,  '*' ^ kMarkerMask};

void BuildCatalogMarker(uint8_t* out) {
  volatile uint8_t mask = kMarkerMask;
  for (int i = 0; i < kCatalogMarkerSize; ++i)
    out[i] = static_cast<uint8_t>(kMaskedMarker[i] ^ mask);
}

bool StartsWith(const uint8_t* bytes, const uint8_t* prefix, int length) {
  return bytes[0] == prefix[0] && memcmp(bytes, prefix, length) == 0;
}

// The byte an escape stands for, or 0 when the backslash is an ordinary byte.
char Unescape(char c) {
  switch (c) {
    case 'n':
      return '\n';
    case 'r':
      return '\r';
    case 't':
      return '\t';
    case '"':
      return '"';
    case '\\':
      return '\\';
    default:
      return 0;
  }
}

// The length up to and including the last line break; all of the text when
// it has none (then it is the marker's own line, never an entry).
int32_t WholeLines(const char* text, int32_t length) {
  for (int32_t end = length; end > 0; --end)
    if (text[end - 1] == kCatalogLineBreak)
      return end;
  return length;
}

}  // namespace

int64_t FindCatalogBlock(CatalogSource& source) {
  uint8_t marker[kCatalogMarkerSize];
  uint8_t archiveMarker[kMarkerSize];
  BuildCatalogMarker(marker);
  BuildArchiveMarker(archiveMarker);
  uint8_t chunk[kCatalogScanChunk];
  for (int scanned = 0; scanned < kCatalogScanChunks; ++scanned) {
    const int64_t position = source.SourceTell();
    const int32_t count = source.SourceRead(chunk, kCatalogScanChunk);
    if (count < kCatalogScanOverlap)
      return -1;
    for (int32_t i = 0; i <= count - kCatalogScanOverlap; ++i) {
      if (StartsWith(chunk + i, marker, kCatalogMarkerSize))
        return position + i;
      if (StartsWith(chunk + i, archiveMarker, kArchiveMarkerStop))
        return -1;
    }
    source.SourceSeek(position + count - kCatalogScanOverlap);
  }
  return -1;
}

char* ReadCatalogBlock(CatalogSource& source, int32_t* size) {
  const int64_t start = FindCatalogBlock(source);
  if (start < 0)
    return nullptr;
  source.SourceSeek(start);
  char* block = static_cast<char*>(AllocMemory(kCatalogBlockLimit + kCatalogBufferSlack));
  if (block == nullptr)
    return nullptr;
  const int32_t count = source.SourceRead(block, kCatalogBlockLimit);
  *size = DecodeCatalogText(block, count > 0 ? count : 0);
  return block;
}

int32_t DecodeCatalogText(char* data, int32_t count) {
  int32_t read = 0;
  int32_t written = 0;
  while (read < count && data[read] != '\0') {
    const char c = data[read];
    const char escaped = c == '\\' && read + 1 < count ? Unescape(data[read + 1]) : 0;
    if (escaped != 0) {
      data[written++] = escaped;
      read += 2;
    } else {
      data[written++] = c == '\r' || c == '\n' ? kCatalogLineBreak : c;
      read++;
    }
  }
  if (read == count)
    written = WholeLines(data, written);
  data[written] = '\0';
  return written;
}
