// Path names: splitting into folder, name and extension; the safe relative
// form of an archived name; file-name checks and repairs; roots, volume
// numbers and version suffixes. Narrow scans step by characters over
// gLeadByteTable, so a trail byte is never taken for a separator, a dot or a
// colon, except where a function is said to work byte-wise.
//
// Both '\' and '/' separate components; only '\' counts in the network-share
// tests.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "platform/Text.h"

inline bool IsPathSeparator(uint32_t c) { return c == '\\' || c == '/'; }
inline bool IsDriveSeparator(uint32_t c) { return c == ':'; }

// The name part: after the last separator; without one, after a drive
// prefix ("C:file" gives "file"); otherwise the whole path.
const char* FindNamePart(const char* path);
inline char* FindNamePart(char* path) {
  return const_cast<char*>(FindNamePart(static_cast<const char*>(path)));
}
const WideChar* FindNamePartW(const WideChar* path);
inline WideChar* FindNamePartW(WideChar* path) {
  return const_cast<WideChar*>(FindNamePartW(static_cast<const WideChar*>(path)));
}

// The start of the last character; the string itself when it is empty.
const char* FindLastChar(const char* text);

// The last '.' of the name part, or null.
const char* FindExtension(const char* path);
inline char* FindExtension(char* path) {
  return const_cast<char*>(FindExtension(static_cast<const char*>(path)));
}
const WideChar* FindExtensionW(const WideChar* path);
inline WideChar* FindExtensionW(WideChar* path) {
  return const_cast<WideChar*>(FindExtensionW(static_cast<const WideChar*>(path)));
}
// Whether the text after the extension's dot equals extension (no dot),
// without regard to case.
bool HasExtension(const char* path, const char* extension);

// '*' or '?' in the wide name when it is given and not empty, else in the
// narrow name (false for none).
bool HasWildcards(const char* name, const WideChar* wide);

// The folder part with its closing separator, at most size - 1 characters,
// terminated (size >= 1).
void CopyDirectoryPart(const char* path, char* destination, size_t size);

// Cuts the path in place to its folder: "a\b\c" gives "a\b", "\x" gives
// "\", "C:\x" gives "C:\", "C:x" gives "C:" and "x" gives "".
void TruncateToFolder(char* path);

// The part of an archived name that cannot lead outside the destination:
// everything up to the last "\..\" goes, then drive prefixes, network-share
// prefixes and leading separators and dots; ".." alone gives the empty name.
// Returns where that part begins in name; with a destination, also copies it
// there (at most 1023 characters, terminated; the destination may be name).
// Names still holding a "." or ".." component ("x\..") come out unchanged;
// the extraction refuses them.
const char* GetSafeRelativePath(const char* name, char* destination);
// The wide twin, which also removes a share prefix right after a drive
// prefix ("C:\\srv\share\f" gives "f").
const WideChar* GetSafeRelativePathW(const WideChar* name, WideChar* destination);

// The last digit of a volume number in the name part: its last digit group,
// or the group before it when that one lies after the name part's first dot
// ("arc.part07.yul" gives the 7, "a.vol3of5" the 3); the name part's first
// character when it holds no digit. Byte-wise (the wide form unit by unit).
const char* FindVolumeNumber(const char* name);
inline char* FindVolumeNumber(char* name) {
  return const_cast<char*>(FindVolumeNumber(static_cast<const char*>(name)));
}
const WideChar* FindVolumeNumberW(const WideChar* name);
inline WideChar* FindVolumeNumberW(WideChar* name) {
  return const_cast<WideChar*>(FindVolumeNumberW(static_cast<const WideChar*>(name)));
}

// False for the empty name, a ':' from the third byte on, a control
// character, a space before a separator, or any of ?*<>|".
bool IsValidFileName(const char* name);
// Replaces with '_' what IsValidFileName refuses (a drive colon stays).
void MakeValidFileName(char* name);

// Every '/' becomes '\'.
void ConvertSlashes(char* path);

// A letter A to Z (either case) followed by ':'.
bool StartsWithDriveLetter(const char* path);

// "d:\" for a drive path (the letter as written), "\\srv\share\" for a share
// path, else empty. The destination holds at least the path's length + 1
// and at least 4 characters.
void GetRootPart(const char* path, char* destination);

// The number after the last ';' of the narrow name, else of the wide one;
// 0 without. With cut, each name ends at its last ';'.
uint32_t SplitVersionSuffix(char* name, WideChar* wide, bool cut);
