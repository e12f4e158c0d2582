// Wildcard and mask matching: see Masks.h.
#include "platform/Masks.h"

#include <string.h>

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

// '*' followed by '.': the shortcuts for an extension mask. Sets *result and
// answers true when one applies; else the general search decides.
bool MatchStarDot(const char* rest, const char* name, bool* result) {
  if (IsExactly(rest, ".*")) {
    *result = true;
    return true;
  }
  const char* dot = strchr(name, '.');
  if (IsExactly(rest, ".")) {
    *result = dot == nullptr || dot[1] == '\0';
    return true;
  }
  if (dot != nullptr && strpbrk(rest + 1, "*?") == nullptr && strchr(dot + 1, '.') == nullptr) {
    *result = CompareNames(rest + 1, dot + 1) == 0;
    return true;
  }
  return false;
}

}  // namespace

int CompareNames(const char* a, const char* b) { return CompareNamesNoCase(a, b); }

int CompareNamesN(const char* a, const char* b, size_t n) { return CompareNoCaseN(a, b, n); }

bool MatchWildcard(const char* mask, const char* name) {
  for (;;) {
    const uint8_t n = Upper(*name);
    const uint8_t m = Upper(*mask++);
    if (m == '\0')
      return n == '\0';
    if (m == '?') {
      if (n == '\0')
        return false;
      name++;
      continue;
    }
    if (m == '*') {
      if (*mask == '\0')
        return true;
      bool result;
      if (*mask == '.' && MatchStarDot(mask, name, &result))
        return result;
      for (; *name != '\0'; name++) {
        if (MatchWildcard(mask, name))
          return true;
      }
      return false;
    }
    if (m == n) {
      name++;
      continue;
    }
    return m == '.' && n == '\0' && MatchWildcard(mask, name);
  }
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
