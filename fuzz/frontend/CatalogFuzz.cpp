// Feeds arbitrary bytes to the message catalog as a module file: the scan for
// the translation block, its read and decoding, then the lookups every text
// of the module makes (string-table formats, dialog texts, scale entries and
// the direction probe) into destinations of several sizes. Nothing may
// crash, hang, read outside the block or write beyond a destination, and
// every result is terminated within its size.
//
// The first input byte selects: bit 0 puts the block's marker and a line
// break in front of the rest, so the fuzzer reaches the lines without having
// to find the marker; bit 1 replaces each "@0" to "@3" with the key of the
// lookup of that number, so that entries can match.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

#include "frontend/CatalogReader.h"
#include "frontend/CatalogText.h"
#include "platform/Memory.h"
#include "tests/frontend/MemoryCatalogSource.h"

namespace {

constexpr uint8_t kPrependMarker = 1;
constexpr uint8_t kPlaceKeys = 2;
const char kMarkerLine[] = "***messages**\r\n";

struct Lookup {
  int kind;
  const char* context;
  const char* source;
};
const Lookup kLookups[] = {
    {kTextKindString, nullptr, "Extracting %s"},
    {kTextKindDialog, "STARTDLG", "Install"},
    {kTextKindDialog, "STARTDLG", ""},
    {kTextKindDialog, "LTR", "LTR"},
};
constexpr int kSizes[] = {1, 2, 11, 256, 1024};

std::vector<uint8_t> PlaceKeys(const std::vector<uint8_t>& in) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i < in.size(); i++) {
    const int n = i + 1 < in.size() && in[i] == '@' ? in[i + 1] - '0' : -1;
    if (n < 0 || n >= static_cast<int>(sizeof kLookups / sizeof kLookups[0])) {
      out.push_back(in[i]);
      continue;
    }
    char key[kCatalogKeyDigits + 1];
    ComputeTextKey(kLookups[n].kind, kLookups[n].context, kLookups[n].source, key);
    out.insert(out.end(), key, key + kCatalogKeyDigits);
    i++;
  }
  return out;
}

void CheckLookups(const CatalogText& catalog) {
  for (const Lookup& lookup : kLookups) {
    for (int size : kSizes) {
      std::vector<char> out(static_cast<size_t>(size) + 1, '#');
      catalog.Translate(lookup.source, out.data(), size, lookup.kind, lookup.context);
      if (out[static_cast<size_t>(size)] != '#' || memchr(out.data(), 0, size) == nullptr)
        __builtin_trap();
    }
  }
  uint32_t x, y;
  const bool scaled = catalog.GetDialogScale("STARTDLG", &x, &y);
  if (x < kMinScalePercent || x > kMaxScalePercent || y < kMinScalePercent ||
      y > kMaxScalePercent || scaled != (x != kUnscaledPercent || y != kUnscaledPercent)) {
    __builtin_trap();
  }
  catalog.ProbeRightToLeft();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0)
    return 0;
  std::vector<uint8_t> file;
  if (data[0] & kPrependMarker)
    file.assign(kMarkerLine, kMarkerLine + strlen(kMarkerLine));
  file.insert(file.end(), data + 1, data + size);
  if (data[0] & kPlaceKeys)
    file = PlaceKeys(file);

  MemoryCatalogSource source(std::move(file));
  int32_t length = 0;
  char* block = ReadCatalogBlock(source, &length);
  CatalogText catalog;
  if (block != nullptr) {
    if (length < 0 || length > kCatalogBlockLimit || block[length] != '\0')
      __builtin_trap();
    catalog.Attach(block, length);
  }
  CheckLookups(catalog);
  FreeMemory(block);
  return 0;
}
