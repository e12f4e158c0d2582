// Wildcard and mask matching: see Masks.h.
#include "platform/Masks.h"

#include <string.h>

#include "platform/GrowableArray.h"
#include "platform/Paths.h"
#include "platform/Text.h"

namespace {

constexpr char kReservedPrefix[] = "__yul_";
constexpr size_t kReservedPrefixLength = sizeof kReservedPrefix - 1;

inline uint8_t Upper(char c) { return UpperCaseAnsiChar(static_cast<uint8_t>(c)); }

inline bool IsExactly(const char* text, const char* expected) {
  while (*text != '\0' && *text == *expected)
    text++, expected++;
  return *text == *expected;
}

constexpr int32_t kNoDot = -1;
constexpr uint8_t kUnknown = 0;
constexpr uint8_t kNoMatch = 1;
constexpr uint8_t kMatch = 2;

// The wildcard match as its recursive definition gives it, walked with one
// change: whether the mask's rest after a given '*' matches from some name
// position at or after a given one is remembered. Every (star, position)
// pair is then tried once, so the cost stays within the mask's length times
// the name's, where the plain recursion is exponential in the stars. The
// tables are made only when a '*' has to search.
class WildcardMatcher {
public:
  WildcardMatcher(const char* mask, const char* name)
      : mask(mask), name(name), nameLength(static_cast<int32_t>(strlen(name))) {
    for (int32_t i = 0; mask[i] != '\0'; i++) {
      if (mask[i] == '*')
        stars++;
      if (mask[i] == '*' || mask[i] == '?')
        lastWildcard = i;
    }
  }

  bool Match() { return Walk(0, 0, 0); }

private:
  // From mask position i and name position j; star is the number of '*'
  // before i.
  bool Walk(int32_t i, int32_t j, int32_t star) {
    for (;;) {
      const uint8_t n = Upper(name[j]);
      const uint8_t m = Upper(mask[i++]);
      if (m == '\0')
        return n == '\0';
      if (m == '?') {
        if (n == '\0')
          return false;
        j++;
      } else if (m == '*') {
        return AfterStar(i, j, star);
      } else if (m == n) {
        j++;
      } else if (m != '.' || n != '\0') {
        return false;
      }
      // A '.' facing the end of the name matches it; the walk goes on.
    }
  }

  // The '*' with this ordinal was met; i is the mask position after it.
  bool AfterStar(int32_t i, int32_t j, int32_t star) {
    if (mask[i] == '\0')
      return true;
    bool result;
    if (mask[i] == '.' && MatchStarDot(i, j, &result))
      return result;
    return SearchFrom(i, j, star);
  }

  // '*' followed by '.': the shortcuts for an extension mask. Sets *result
  // and answers true when one applies; else the search decides.
  bool MatchStarDot(int32_t i, int32_t j, bool* result) {
    const char* rest = mask + i;
    if (IsExactly(rest, ".*")) {
      *result = true;
      return true;
    }
    Prepare();
    const int32_t dot = nextDot.data[j];
    if (IsExactly(rest, ".")) {
      *result = dot == kNoDot || dot == nameLength - 1;
      return true;
    }
    if (dot != kNoDot && i + 1 > lastWildcard && nextDot.data[dot + 1] == kNoDot) {
      *result = CompareNames(rest + 1, name + dot + 1) == 0;
      return true;
    }
    return false;
  }

  // Whether the mask from i matches the name from any position from j up to
  // its last character. Positions tried in vain, and the one that matched,
  // take the answer, so a later search stops at the first known one.
  bool SearchFrom(int32_t i, int32_t j, int32_t star) {
    Prepare();
    uint8_t* known = tried.data + static_cast<size_t>(star) * (nameLength + 1);
    uint8_t answer = kNoMatch;
    int32_t p = j;
    for (; p < nameLength; p++) {
      if (known[p] != kUnknown) {
        answer = known[p];
        break;
      }
      if (Walk(i, p, star + 1)) {
        answer = kMatch;
        known[p] = kMatch;
        break;
      }
    }
    for (int32_t q = j; q < p; q++)
      known[q] = answer;
    return answer == kMatch;
  }

  void Prepare() {
    if (nextDot.data != nullptr)
      return;
    nextDot.Resize(nameLength + 2);
    nextDot.data[nameLength] = kNoDot;
    nextDot.data[nameLength + 1] = kNoDot;
    for (int32_t p = nameLength - 1; p >= 0; p--)
      nextDot.data[p] = name[p] == '.' ? p : nextDot.data[p + 1];
    tried.Resize(stars * (nameLength + 1));
    memset(tried.data, kUnknown, static_cast<size_t>(tried.count));
  }

  const char* mask;
  const char* name;
  int32_t nameLength;
  int32_t stars = 0;
  int32_t lastWildcard = -1;
  IntArray nextDot;  // by name position: the first '.' at or after it
  ByteBuffer tried;  // by star and name position: kUnknown, kNoMatch or kMatch
};

}  // namespace

int CompareNames(const char* a, const char* b) { return CompareNamesNoCase(a, b); }

int CompareNamesN(const char* a, const char* b, size_t n) { return CompareNoCaseN(a, b, n); }

bool MatchWildcard(const char* mask, const char* name) {
  return WildcardMatcher(mask, name).Match();
}

bool MatchMaskToName(const char* mask, const char* name) {
  // A mask naming a folder (or the entry itself) selects all below it. The
  // length test keeps the look at the byte after the compared part inside
  // the name, whatever the locale counts as equal.
  const size_t maskLength = strlen(mask);
  if (strlen(name) >= maskLength && CompareNamesN(name, mask, maskLength) == 0 &&
      (name[maskLength] == '\0' || IsPathSeparator(static_cast<uint8_t>(name[maskLength])))) {
    return true;
  }
  char maskFolder[kNameBufferSize];
  char nameFolder[kNameBufferSize];
  CopyDirectoryPart(mask, maskFolder, sizeof maskFolder);
  CopyDirectoryPart(name, nameFolder, sizeof nameFolder);
  if (CompareNames(mask, nameFolder) == 0)
    return true;
  if (HasWildcards(maskFolder, nullptr))
    return MatchWildcard(mask, name);
  if (HasWildcards(mask, nullptr)) {
    if (maskFolder[0] != '\0' && CompareNamesN(nameFolder, maskFolder, strlen(maskFolder)) != 0)
      return false;
  } else if (CompareNames(maskFolder, nameFolder) != 0) {
    return false;
  }
  const char* namePart = FindNamePart(name);
  if (CompareNamesN(namePart, kReservedPrefix, kReservedPrefixLength) == 0)
    return false;
  return MatchWildcard(FindNamePart(mask), namePart);
}
