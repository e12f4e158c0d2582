// Path names: see Paths.h.
#include "platform/Paths.h"

#include <string.h>

namespace {

// The characters never valid in a file name; bytes below 32 are tested apart from these.
constexpr char kInvalidNameChars[] = "?*<>|\"";

inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }
inline bool IsDigit(WideChar c) { return c >= '0' && c <= '9'; }

// When a lead byte comes first, its trail byte is never taken for a drive separator.
inline bool IsFirstCharSingleByte(const char* path) {
  return NextCharDbcs(gLeadByteTable, path) == path + 1;
}

}  // namespace

const char* FindNamePart(const char* path) {
  const char* afterSeparator = nullptr;
  // Stepping by character keeps trail bytes from counting as separators, and the last separator
  // wins: "a\b\c.txt" gives "c.txt". Without any separator, "C:x.txt" gives "x.txt".
  for (const char* p = path; *p != '\0'; p = NextCharDbcs(gLeadByteTable, p)) {
    if (IsPathSeparator(static_cast<uint8_t>(*p)))
      afterSeparator = p + 1;
  }
  if (afterSeparator != nullptr)
    return afterSeparator;
  if (path[0] != '\0' && IsDriveSeparator(path[1]) && IsFirstCharSingleByte(path))
    return path + 2;
  return path;
}

const WideChar* FindNamePartW(const WideChar* path) {
  // The walk goes back from the end, so the first separator found is the last one in the path.
  for (const WideChar* p = path + WideLength(path); p > path; p--) {
    if (IsPathSeparator(p[-1]))
      return p;
  }
  if (path[0] != 0 && IsDriveSeparator(path[1]))
    return path + 2;
  return path;
}

const char* FindLastChar(const char* text) {
  const char* last = text;
  for (const char* p = text; *p != '\0'; p = NextCharDbcs(gLeadByteTable, p))
    last = p;
  return last;
}

const char* FindExtension(const char* path) {
  // Only the name part is searched, so a dot in a folder ("a.b\c") gives no extension (null).
  return FindLastCharDbcs(gLeadByteTable, FindNamePart(path), '.');
}

const WideChar* FindExtensionW(const WideChar* path) {
  const WideChar* dot = nullptr;
  for (const WideChar* p = FindNamePartW(path); *p != 0; p++)
    if (*p == '.')
      dot = p;
  return dot;
}

bool HasExtension(const char* path, const char* extension) {
  const char* dot = FindExtension(path);
  return dot != nullptr && CompareNoCase(dot + 1, extension) == 0;
}

bool HasWildcards(const char* name, const WideChar* wide) {
  // A non-empty wide form alone decides; the narrow name is then not looked at.
  if (wide != nullptr && wide[0] != 0) {
    for (; *wide != 0; wide++) {
      if (*wide == '*' || *wide == '?')
        return true;
    }
    return false;
  }
  return name != nullptr && strpbrk(name, "*?") != nullptr;
}

void CopyDirectoryPart(const char* path, char* destination, size_t size) {
  if (size == 0)
    return;
  // The length of the folder with its final separator: "a\b\c" gives "a\b\", cut to size - 1
  // characters.
  size_t length = static_cast<size_t>(FindNamePart(path) - path);
  if (length > size - 1)
    length = size - 1;
  memcpy(destination, path, length);
  destination[length] = '\0';
}

void TruncateToFolder(char* path) {
  char* name = FindNamePart(path);
  const ptrdiff_t offset = name - path;
  // A separator that is the root (offset 1 as in "\x", or up to 3 after a drive as in "C:\x")
  // stays, and the name is cut away. Any other separator before the name goes: "a\b\c" becomes
  // "a\b".
  if (offset < 2 || (IsDriveSeparator(path[1]) && offset < 4)) {
    *name = '\0';
  } else {
    name[-1] = '\0';
  }
}

// ---------------------------------------------------------------------------
// The safe relative path
//
// The narrow and wide forms share one walk. Parent references are found
// byte-wise: a trail byte taken for a separator can only make more of the
// name go, never let any of it climb out.
// ---------------------------------------------------------------------------

namespace {

template <typename Char>
const Char* SkipParentReferences(const Char* name) {
  const Char* start = name;
  for (const Char* p = name; *p != 0; p++) {
    // All up to and including the last "\..\" is dropped: "a\..\..\b" gives "b". A ".." at the
    // very start has no separator before it and is left to the later steps.
    if (IsPathSeparator(p[0]) && p[1] == '.' && p[2] == '.' && IsPathSeparator(p[3]))
      start = p + 4;
  }
  return start;
}

// "\\server\share\" at p: the position after it, or p when either backslash
// after the server or the share is missing.
template <typename Char>
const Char* SkipSharePrefix(const Char* p) {
  if (p[0] != '\\' || p[1] != '\\')
    return p;
  const Char* q = p + 2;
  while (*q != 0 && *q != '\\')
    q++;
  if (*q == 0)
    return p;
  q++;
  while (*q != 0 && *q != '\\')
    q++;
  return *q == 0 ? p : q + 1;
}

// After a run of separators and dots at p: the position after its last
// separator, or p when the run holds none.
template <typename Char>
const Char* SkipLeadingSeparatorsAndDots(const Char* p) {
  const Char* start = p;
  // ".\..\x" gives "x"; "..x" has no separator in its run and stays as it is.
  for (const Char* q = p; *q == '.' || IsPathSeparator(*q); q++) {
    if (IsPathSeparator(*q))
      start = q + 1;
  }
  return start;
}

template <typename Char>
const Char* SkipPrefixes(const Char* start, bool shareAfterDrive) {
  // Each pass strips one drive or share prefix and the separators and dots after it, and passes
  // repeat while one removes something. "C:\D:\x" becomes "D:\x" and then "x".
  while (*start != 0) {
    const Char* p = start;
    if (IsDriveSeparator(p[1])) {
      p += 2;
      // Only the wide form looks for a share after a drive. The wide "C:\\srv\sh\x" gives "x"; the
      // narrow form only strips the backslashes and keeps "srv\sh\x".
      if (shareAfterDrive)
        p = SkipSharePrefix(p);
    } else {
      p = SkipSharePrefix(p);
    }
    const Char* next = SkipLeadingSeparatorsAndDots(p);
    if (next == start)
      break;
    start = next;
  }
  return start;
}

template <typename Char>
const Char* SafeRelativePath(const Char* name, Char* destination, bool shareAfterDrive) {
  const Char* start = SkipPrefixes(SkipParentReferences(name), shareAfterDrive);
  // A ".." alone has no separator for the earlier steps to catch, so it becomes the empty name.
  if (start[0] == '.' && start[1] == '.' && start[2] == 0)
    start += 2;
  if (destination != nullptr) {
    // The copy goes through scratch, capped at kNameBufferSize - 1 characters, so destination may
    // be the very buffer name lies in. The returned pointer still points into name.
    Char scratch[kNameBufferSize];
    size_t length = 0;
    for (; length < kNameBufferSize - 1 && start[length] != 0; length++)
      scratch[length] = start[length];
    scratch[length] = 0;
    memcpy(destination, scratch, (length + 1) * sizeof(Char));
  }
  return start;
}

}  // namespace

const char* GetSafeRelativePath(const char* name, char* destination) {
  return SafeRelativePath(name, destination, false);
}

// ".." alone gives the empty name here too, as in the narrow form.
const WideChar* GetSafeRelativePathW(const WideChar* name, WideChar* destination) {
  return SafeRelativePath(name, destination, true);
}

// ---------------------------------------------------------------------------
// Volume numbers, validity, roots, version suffixes
// ---------------------------------------------------------------------------

namespace {

const char* FirstDot(const char* name) { return FindCharDbcs(gLeadByteTable, name, '.'); }

const WideChar* FirstDot(const WideChar* name) {
  for (; *name != 0; name++)
    if (*name == '.')
      return name;
  return nullptr;
}

// Only the name part is searched: a digit or a first character of the
// folders or the drive, stepped, would name a volume in another folder.
template <typename Char>
const Char* FindVolumeNumberIn(const Char* namePart, size_t length) {
  if (length == 0)
    return namePart;
  const Char* last = namePart + length - 1;
  // This finds the last digit; with no digit at all, the name part's first character is returned.
  while (last > namePart && !IsDigit(*last))
    last--;
  const Char* q = last;
  while (q > namePart && IsDigit(*q))
    q--;
  // This looks between the last run of digits and the nearest dot before it. A digit there that
  // lies after the name's first dot is returned instead: "a.7z1" gives the "7", while "x7z1",
  // having no dot, gives the "1".
  for (; q > namePart && *q != '.'; q--) {
    if (IsDigit(*q)) {
      const Char* firstDot = FirstDot(namePart);
      return firstDot != nullptr && q > firstDot ? q : last;
    }
  }
  return last;
}

}  // namespace

const char* FindVolumeNumber(const char* name) {
  const char* namePart = FindNamePart(name);
  return FindVolumeNumberIn(namePart, strlen(namePart));
}

const WideChar* FindVolumeNumberW(const WideChar* name) {
  const WideChar* namePart = FindNamePartW(name);
  return FindVolumeNumberIn(namePart, WideLength(namePart));
}

namespace {

inline bool IsInvalidNameChar(uint8_t c) {
  return c < 32 || strchr(kInvalidNameChars, c) != nullptr;
}

}  // namespace

bool IsValidFileName(const char* name) {
  if (name[0] == '\0')
    return false;
  // A ':' is allowed only as the second character, as after a drive letter: "C:a" passes, "ab:c"
  // fails.
  if (name[1] != '\0' && strchr(name + 2, ':') != nullptr)
    return false;
  if (strpbrk(name, kInvalidNameChars) != nullptr)
    return false;
  for (const char* p = name; *p != '\0'; p = NextCharDbcs(gLeadByteTable, p)) {
    if (static_cast<uint8_t>(*p) < 32)
      return false;
    // A space just before a separator makes the name invalid: "a \b".
    if (*p == ' ' && IsPathSeparator(static_cast<uint8_t>(p[1])))
      return false;
  }
  return true;
}

void MakeValidFileName(char* name) {
  for (char* p = name; *p != '\0'; p = NextCharDbcs(gLeadByteTable, p)) {
    const uint8_t c = static_cast<uint8_t>(*p);
    // These are the same tests as in IsValidFileName, but each offending character becomes '_',
    // and a ':' at index 0 or 1 is kept.
    if (IsInvalidNameChar(c) || (c == ':' && p - name >= 2) ||
        (c == ' ' && IsPathSeparator(static_cast<uint8_t>(p[1])))) {
      *p = '_';
    }
  }
}

void ConvertSlashes(char* path) {
  for (char* p = path; *p != '\0'; p = NextCharDbcs(gLeadByteTable, p)) {
    // Stepping by character, a trail byte is never taken for a slash.
    if (*p == '/')
      *p = '\\';
  }
}

bool StartsWithDriveLetter(const char* path) {
  const uint8_t upper = UpperChar(static_cast<uint8_t>(path[0]));
  return upper >= 'A' && upper <= 'Z' && IsDriveSeparator(path[1]);
}

void GetRootPart(const char* path, char* destination) {
  destination[0] = '\0';
  if (StartsWithDriveLetter(path)) {
    // Four characters hold the letter, ':', '\' and the NUL; the letter keeps its case.
    FormatString(destination, 4, "%c:\\", path[0]);
    return;
  }
  // For "\\srv\share\dir" the root is "\\srv\share\"; with no backslash after the share, the whole
  // path; with none after the server, empty.
  if (path[0] != '\\' || path[1] != '\\')
    return;
  const char* server = FindCharDbcs(gLeadByteTable, path + 2, '\\');
  if (server == nullptr)
    return;
  const char* share = FindCharDbcs(gLeadByteTable, server + 1, '\\');
  const size_t length = share != nullptr ? static_cast<size_t>(share + 1 - path) : strlen(path);
  memcpy(destination, path, length);
  destination[length] = '\0';
}

uint32_t SplitVersionSuffix(char* name, WideChar* wide, bool cut) {
  uint32_t version = 0;
  // The version follows the last ';': "FILE.TXT;3" gives 3, and with cut the name becomes
  // "FILE.TXT".
  if (char* mark = FindLastCharDbcs(gLeadByteTable, name, ';')) {
    version = ParseDecimal(mark + 1);
    if (cut)
      *mark = '\0';
  }
  if (wide == nullptr)
    return version;
  WideChar* mark = nullptr;
  for (WideChar* p = wide; *p != 0; p++) {
    if (*p == ';')
      mark = p;
  }
  if (mark != nullptr) {
    // The wide suffix is read only when the narrow one gave 0, but with cut the wide name is cut
    // either way.
    if (version == 0)
      version = ParseDecimalW(mark + 1);
    if (cut)
      *mark = 0;
  }
  return version;
}
