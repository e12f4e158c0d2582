// Stream names and paths; see StreamName.h.
#include "extract/StreamName.h"

#include <string.h>

namespace {

constexpr WideChar kStreamSeparator = ':';
constexpr WideChar kDataType[] = u"$DATA";
constexpr WideChar kCurrentFolderPrefix[] = u".\\";

bool IsSeparator(WideChar c) { return c == '\\' || c == '/'; }

WideChar AsciiUpper(WideChar c) { return c >= 'a' && c <= 'z' ? static_cast<WideChar>(c - 32) : c; }

// Matches only when both strings end together: "$data" and "$Data" pass, while "$DATA2" and an
// empty type fail.
bool IsDataType(const WideChar* type) {
  const WideChar* expected = kDataType;
  while (*expected != 0 && AsciiUpper(*type) == *expected) {
    type++;
    expected++;
  }
  return *expected == 0 && *type == 0;
}

}  // namespace

bool DecodeStreamName(const uint8_t* data, uint32_t size, WideChar* name) {
  // An odd last byte is dropped, so a size of 7 gives 3 characters.
  const size_t count = size / 2;
  // The comparison uses >= so that one slot stays free for the terminator.
  if (count >= static_cast<size_t>(kNameBufferSize))
    return false;
  LeBytesToWide(data, name, count);
  name[count] = 0;
  return true;
}

bool IsSafeStreamName(const WideChar* name) {
  if (name[0] != kStreamSeparator)
    return false;
  const WideChar* p = name + 1;
  // The loop stops at the second ':', if there is one, so p points at the separator before the
  // type.
  for (; *p != 0 && *p != kStreamSeparator; p++) {
    // ".." is refused anywhere in the name, "a..b" included.
    if (IsSeparator(*p) || (p[0] == '.' && p[1] == '.'))
      return false;
  }
  if (p == name + 1)
    return false;  // "::$DATA" is the file's own data, no stream of it
  return *p == 0 || IsDataType(p + 1);
}

bool MakeStreamPath(const WideChar* base, const WideChar* streamName, WideChar* path) {
  const size_t baseLength = WideLength(base);
  if (baseLength == 0)
    return false;  // the stream would be one of the current folder
  // A one-character base "a" with ":s" gives ".\a:s", 5 characters.
  const size_t prefixLength = baseLength == 1 ? WideLength(kCurrentFolderPrefix) : 0;
  const size_t nameLength = WideLength(streamName);
  if (prefixLength + baseLength + nameLength >= static_cast<size_t>(kNameBufferSize))
    return false;
  WideChar* end = path;
  memcpy(end, kCurrentFolderPrefix, prefixLength * sizeof(WideChar));
  end += prefixLength;
  memcpy(end, base, baseLength * sizeof(WideChar));
  end += baseLength;
  // The count is nameLength + 1 so that the stream name's terminator is copied too.
  memcpy(end, streamName, (nameLength + 1) * sizeof(WideChar));
  return true;
}
