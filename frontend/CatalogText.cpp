// Lookups on the decoded translation block; see CatalogText.h.
//
// The decoded text is a run of lines separated by line breaks (one or more
// in a row); its first line holds the marker and is never an entry. An
// entry's text runs from after its opening quote to the last double quote of
// its line; a line without that closing quote is not an entry, so a block cut
// inside a line never gives the rest of the line, or what follows the block,
// as a text.
#include "frontend/CatalogText.h"

#include <string.h>

#include "platform/Crc32.h"
#include "platform/Text.h"

namespace {

constexpr int32_t kPerHundred = 100;

bool ScaleIsUsable(uint32_t percent) {
  return percent >= kMinScalePercent && percent <= kMaxScalePercent;
}

const char* FindByte(const char* text, char byte) {
  for (; *text != '\0'; ++text)
    if (*text == byte)
      return text;
  return nullptr;
}

void KeepSource(const char* source, char* destination, int destinationSize) {
  if (destination != source)
    CopyStringTruncated(destination, source, static_cast<size_t>(destinationSize));
}

}  // namespace

void ComputeTextKey(int kind, const char* context, const char* source, char* key) {
  const char kindByte = kind == kTextKindString ? kStringKeyByte : kDialogKeyByte;
  uint32_t crc = UpdateCrc32(kCrcInitial, &kindByte, 1);
  if (context != nullptr)
    crc = UpdateCrc32(crc, context, static_cast<uint32_t>(strlen(context)));
  crc = UpdateCrc32(crc, source, static_cast<uint32_t>(strlen(source)));
  FormatString(key, kCatalogKeyDigits + 1, "%08x", crc ^ kCrcInitial);
}

// The whole hundreds of value scale exactly and the rest, under 100 in
// size, cannot overflow: the quotient of the 64-bit product, truncated the
// same way, without a 64-bit division (a helper call in the 32-bit module).
int32_t ScaleByPercent(int32_t value, uint32_t percent) {
  const int32_t rest = value % kPerHundred;
  return static_cast<int32_t>(
      static_cast<uint32_t>(value / kPerHundred) * percent +
      static_cast<uint32_t>(rest * static_cast<int32_t>(percent) / kPerHundred));
}

bool CatalogText::LineIsEntry(const char* line, const char* key) const {
  const char* end = text + size;
  if (end - line < kCatalogEntryPrefix || memcmp(line, key, kCatalogKeyDigits) != 0 ||
      line[kCatalogKeyDigits] != '=' || line[kCatalogKeyDigits + 1] != '"') {
    return false;
  }
  for (const char* p = line + kCatalogEntryPrefix; p < end && *p != kCatalogLineBreak; ++p)
    if (*p == '"')
      return true;
  return false;
}

const char* CatalogText::FindEntry(const char* key) const {
  const char* end = text + size;
  for (const char* line = text; line < end;) {
    if (LineIsEntry(line, key))
      return line;
    while (line < end && *line != kCatalogLineBreak)
      ++line;
    while (line < end && *line == kCatalogLineBreak)
      ++line;
  }
  return nullptr;
}

int32_t CatalogText::EntryText(const char* line, int32_t limit, const char** start) const {
  const char* end = text + size;
  *start = line + kCatalogEntryPrefix;
  const char* lineEnd = *start;
  const char* closingQuote = nullptr;
  for (; lineEnd < end && *lineEnd != kCatalogLineBreak; ++lineEnd)
    if (*lineEnd == '"')
      closingQuote = lineEnd;
  int32_t length = static_cast<int32_t>(closingQuote - *start);
  if (lineEnd == end && length > kCatalogLastLineLimit)
    length = kCatalogLastLineLimit;
  return length < limit ? length : limit;
}

void CatalogText::Translate(const char* source, char* destination, int destinationSize, int kind,
                            const char* context) const {
  if (destinationSize <= 0)
    return;
  char key[kCatalogKeyDigits + 1];
  const char* entry = nullptr;
  if (text != nullptr) {
    ComputeTextKey(kind, context, source, key);
    entry = FindEntry(key);
  }
  if (entry == nullptr) {
    KeepSource(source, destination, destinationSize);
    return;
  }
  const char* translated;
  if (kind != kTextKindString) {
    const int32_t length = EntryText(entry, destinationSize - 1, &translated);
    memmove(destination, translated, static_cast<size_t>(length));
    destination[length] = '\0';
    return;
  }
  // A format: checked whole before it replaces the source, which may be the
  // destination itself.
  char format[kFormatLimit];
  const int32_t limit =
      destinationSize < static_cast<int>(kFormatLimit) ? destinationSize : kFormatLimit;
  const int32_t length = EntryText(entry, limit - 1, &translated);
  memcpy(format, translated, static_cast<size_t>(length));
  format[length] = '\0';
  if (FormatsReadSameArguments(source, format))
    CopyStringTruncated(destination, format, static_cast<size_t>(destinationSize));
  else
    KeepSource(source, destination, destinationSize);
}

bool CatalogText::GetDialogScale(const char* templateName, uint32_t* x, uint32_t* y) const {
  char scale[kScaleTextSize];
  Translate("", scale, sizeof scale, kTextKindDialog, templateName);
  *x = *y = kUnscaledPercent;
  if (const char* star = FindByte(scale, '*')) {
    *x = ParseDecimal(scale);
    *y = ParseDecimal(star + 1);
  }
  if (!ScaleIsUsable(*x) || !ScaleIsUsable(*y))
    *x = *y = kUnscaledPercent;
  return *x != kUnscaledPercent || *y != kUnscaledPercent;
}

bool CatalogText::ProbeRightToLeft() const {
  char direction[kProbeTextSize];
  Translate(kDirectionProbe, direction, sizeof direction, kTextKindDialog, kDirectionProbe);
  return strlen(direction) == strlen(kRightToLeft) &&
         memcmp(direction, kRightToLeft, strlen(kRightToLeft)) == 0;
}
