// The GUI driver's commands on times and attributes (see GuiFileStamps.h).
#include "tests/frontend/GuiFileStamps.h"

#include <windows.h>

#include <cstdio>
#include <sstream>

#include "tests/frontend/GuiSystemState.h"

namespace {

// The attributes an archive entry keeps.
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                                  FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE;
// Seven fraction digits are 100-ns ticks, the same unit as FILETIME, so the parsed digits add
// straight to the tick count.
constexpr int kFractionDigits = 7;
constexpr ULONGLONG kTicksPerSecond = 10000000;

// A parsed or read stamp. Only the bits in kKeptAttributes are held, so the two sides of a
// comparison use the same attributes.
struct Stamp {
  ULONGLONG time = 0;  // 100-ns units since 1601, UTC
  DWORD attributes = 0;
};

// Sets both the letters ParseStamp accepts and the order R, H, S, A in which Text writes them.
const struct {
  char letter;
  DWORD attribute;
} kLetters[] = {{'R', FILE_ATTRIBUTE_READONLY},
                {'H', FILE_ATTRIBUTE_HIDDEN},
                {'S', FILE_ATTRIBUTE_SYSTEM},
                {'A', FILE_ATTRIBUTE_ARCHIVE}};

ULONGLONG Ticks(const FILETIME& t) {
  return static_cast<ULONGLONG>(t.dwHighDateTime) << 32 | t.dwLowDateTime;
}

FILETIME FileTime(ULONGLONG ticks) {
  return {static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
}

// "<date> <time> <attributes>" as the commands take them.
bool ParseStamp(const std::string& text, Stamp* stamp) {
  SYSTEMTIME st{};
  char fraction[kFractionDigits + 1] = "";
  char letters[8] = "";
  // All eight fields must convert and the fraction must have exactly seven digits, so "12:00:05.5
  // R" is refused rather than read as 5 ticks. The attribute word takes at most seven characters.
  if (std::sscanf(text.c_str(), "%4hu-%2hu-%2hu %2hu:%2hu:%2hu.%7[0-9] %7s", &st.wYear, &st.wMonth,
                  &st.wDay, &st.wHour, &st.wMinute, &st.wSecond, fraction, letters) != 8 ||
      std::string(fraction).size() != kFractionDigits)
    return Fail("no stamp in \"" + text + "\"");
  FILETIME whole;
  // Refuses fields out of range, such as month 13 or hour 24. The fields are taken as UTC.
  if (!SystemTimeToFileTime(&st, &whole))
    return Fail("no such time: " + text);
  // Example: ".0000250" adds 250 ticks, which is 25 microseconds, to the whole second.
  stamp->time = Ticks(whole) + std::strtoul(fraction, nullptr, 10);
  stamp->attributes = 0;
  // The loop stops at '-', so "-" yields no attributes. A repeated letter only sets the same bit
  // again.
  for (const char* c = letters; *c != '\0' && *c != '-'; c++) {
    bool found = false;
    for (const auto& l : kLetters) {
      if (l.letter == *c) {
        stamp->attributes |= l.attribute;
        found = true;
      }
    }
    // A letter other than R, H, S or A fails the whole stamp.
    if (!found)
      return Fail(std::string("no attribute ") + *c);
  }
  return true;
}

std::string Text(const Stamp& stamp) {
  SYSTEMTIME st;
  // Splits the time into whole seconds, which become calendar fields, and the remaining ticks,
  // which are printed as seven digits. Example: a remainder of 2500 ticks prints ".0002500".
  const FILETIME whole = FileTime(stamp.time - stamp.time % kTicksPerSecond);
  FileTimeToSystemTime(&whole, &st);
  char text[64];
  std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u.%07llu ", st.wYear, st.wMonth,
                st.wDay, st.wHour, st.wMinute, st.wSecond, stamp.time % kTicksPerSecond);
  std::string out = text;
  for (const auto& l : kLetters) {
    if (stamp.attributes & l.attribute)
      out += l.letter;
  }
  // Writes "-" for no attributes so that the text parses back through ParseStamp.
  return stamp.attributes == 0 ? out + "-" : out;
}

bool ReadStamp(const std::string& path, Stamp* stamp, bool* folder) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data))
    return Fail("no file " + path);
  // Only the last write time is read. Creation and access times play no part.
  stamp->time = Ticks(data.ftLastWriteTime);
  stamp->attributes = data.dwFileAttributes & kKeptAttributes;
  *folder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  return true;
}

// The time goes on first: a read-only file takes no more writes.
bool SetStamp(const std::string& path, const std::string& text) {
  Stamp stamp;
  if (!ParseStamp(text, &stamp))
    return false;
  // A folder opens only with FILE_FLAG_BACKUP_SEMANTICS, so the path is checked for being a folder
  // before opening.
  const bool folder = (GetFileAttributesA(path.c_str()) & FILE_ATTRIBUTE_DIRECTORY) != 0;
  HANDLE handle = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, folder ? FILE_FLAG_BACKUP_SEMANTICS : 0, nullptr);
  if (handle == INVALID_HANDLE_VALUE)
    return Fail("cannot open " + path);
  const FILETIME time = FileTime(stamp.time);
  // The null arguments leave creation and access times unchanged. The handle is closed before the
  // attributes are set.
  const bool timed = SetFileTime(handle, nullptr, nullptr, &time) != FALSE;
  CloseHandle(handle);
  // Zero attributes become FILE_ATTRIBUTE_NORMAL, which clears any R, H, S or A bits left from
  // before.
  const DWORD attributes = stamp.attributes != 0 ? stamp.attributes : FILE_ATTRIBUTE_NORMAL;
  if (!timed || !SetFileAttributesA(path.c_str(), attributes))
    return Fail("cannot stamp " + path);
  return true;
}

bool ExpectStamp(const std::string& path, const std::string& text) {
  Stamp expected, actual;
  bool folder;
  if (!ParseStamp(text, &expected) || !ReadStamp(path, &actual, &folder))
    return false;
  // Times must match to the tick and attributes must match exactly. The message shows the actual
  // stamp in the same text form the command takes.
  if (actual.time != expected.time || actual.attributes != expected.attributes)
    return Fail(path + " is stamped " + Text(actual));
  return true;
}

bool ExpectSameStamps(const std::string& from, const std::string& to) {
  WIN32_FIND_DATAA found;
  // Walks only the entries below from. An extra entry below to goes unnoticed, while an entry
  // missing there fails in ReadStamp.
  HANDLE search = FindFirstFileA((from + "\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE)
    return Fail("nothing in " + from);
  bool same = true;
  do {
    const std::string name = found.cFileName;
    // In a do-while loop, continue jumps to the loop condition, which moves on to the next entry.
    if (name == "." || name == "..")
      continue;
    Stamp a, b;
    bool folderA, folderB;
    same = ReadStamp(from + "\\" + name, &a, &folderA) && ReadStamp(to + "\\" + name, &b, &folderB);
    // Folder times are skipped because writing a folder's files changes its time. Attributes are
    // compared for files and folders alike.
    if (same && ((!folderA && a.time != b.time) || a.attributes != b.attributes))
      same = Fail(to + "\\" + name + " is stamped " + Text(b) + ", " + from + "\\" + name + " " +
                  Text(a));
    if (same && folderA)
      same = ExpectSameStamps(from + "\\" + name, to + "\\" + name);
  } while (same && FindNextFileA(search, &found));
  FindClose(search);
  return same;
}

}  // namespace

bool RunStampCommand(const std::string& command, const std::string& rest, bool* known) {
  *known = true;
  std::istringstream args(rest);
  std::string path, text;
  // The path is the first blank-delimited word, so it cannot hold blanks. The rest of the line
  // after the blanks is the stamp, or the second folder for expect-same-stamps.
  args >> path;
  std::getline(args >> std::ws, text);
  if (command == "set-stamp")
    return SetStamp(path, text);
  if (command == "expect-stamp")
    return ExpectStamp(path, text);
  if (command == "expect-same-stamps")
    return ExpectSameStamps(path, text);
  *known = false;
  return false;
}
