// Entries from disk; see DiskSource.h. The only platform-specific part is
// reading a file's modification time and attributes.
#include "tools/writer/DiskSource.h"

#include <algorithm>
#include <filesystem>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#include <time.h>
#endif

namespace yulwriter {

namespace fs = std::filesystem;

namespace {

// Add counts one level per folder entered and fails once a path lies more than 256 levels below
// the starting one; fs::status follows links, so a link to an enclosing folder would otherwise
// recurse without end.
constexpr int kMaxDepth = 256;  // deeper than this is taken for a link loop
constexpr int kFirstDosYear = 1980;
constexpr int kLastDosYear = 2107;

// A file's local modification time in calendar fields, with the fraction below the second and the
// attribute bits the entry will carry.
struct Stamp {
  int year, month, day, hour, minute, second;
  uint32_t remainder;  // 100-ns units below the second
  uint32_t attributes;
};

// Both platforms read the time as local time. Windows keeps five attribute bits from the file
// system; elsewhere they are made up: directory or archive, plus read-only when the owner has no
// write permission. False when the file cannot be examined or its time cannot be converted.
bool ReadStamp(const fs::path& path, bool directory, Stamp& stamp) {
#ifdef _WIN32
  WIN32_FILE_ATTRIBUTE_DATA data;
  FILETIME local;
  SYSTEMTIME st;
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data) ||
      !FileTimeToLocalFileTime(&data.ftLastWriteTime, &local) || !FileTimeToSystemTime(&local, &st))
    return false;
  // FILETIME counts 100-ns ticks, so the count modulo 10,000,000 is the fraction below the second,
  // in the unit Stamp keeps.
  const uint64_t ticks = static_cast<uint64_t>(local.dwHighDateTime) << 32 | local.dwLowDateTime;
  stamp = {st.wYear,
           st.wMonth,
           st.wDay,
           st.wHour,
           st.wMinute,
           st.wSecond,
           static_cast<uint32_t>(ticks % 10000000),
           (data.dwFileAttributes &
            (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
             FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_ARCHIVE)) |
               (directory ? kAttrDirectory : 0)};
  return true;
#else
  struct stat st;
  struct tm t;
  if (stat(path.c_str(), &st) != 0 || !localtime_r(&st.st_mtime, &t))
    return false;
  stamp = {
      t.tm_year + 1900,
      t.tm_mon + 1,
      t.tm_mday,
      t.tm_hour,
      t.tm_min,
      t.tm_sec,
      static_cast<uint32_t>(st.st_mtim.tv_nsec / 100),
      (directory ? kAttrDirectory : kAttrArchive) | ((st.st_mode & S_IWUSR) ? 0 : kAttrReadOnly)};
  return true;
#endif
}

// The DOS time and the extended modification time that keeps the odd
// second and the fraction. Years outside the DOS range are clamped.
void ApplyStamp(const Stamp& s, EntryOptions& e) {
  e.attributes = s.attributes;
  // Out-of-range years get the nearest DOS time and no extended modification time at all.
  if (s.year < kFirstDosYear) {
    e.dosTime = MakeDosTime(kFirstDosYear, 1, 1, 0, 0, 0);
    return;
  }
  if (s.year > kLastDosYear) {
    e.dosTime = MakeDosTime(kLastDosYear, 12, 31, 23, 59, 58);
    return;
  }
  e.dosTime = MakeDosTime(s.year, s.month, s.day, s.hour, s.minute, s.second);
  e.extendedTimes = true;
  ExtendedTime& t = e.times[kModification];
  t.present = true;
  // The DOS time keeps seconds in two-second steps, and addSecond carries the odd one. Example:
  // 10:15:37 is stored as 10:15:36 with addSecond set.
  t.addSecond = (s.second & 1) != 0;
  t.remainder = s.remainder;
}

bool IsAscii(const std::string& text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<uint8_t>(c) < 0x80; });
}

// An all-ASCII name goes into name alone; any other name is stored as UTF-16 in wideName, and form
// decides how it is written.
void SetName(const std::string& stored, NameForm form, EntryOptions& e) {
  if (IsAscii(stored)) {
    e.name = stored;
    return;
  }
  e.wideName = Utf8ToUtf16(stored);
  e.nameForm = form;
}

// Walks a tree depth first into out and stops at the first failure; entries added before it stay
// in out, and error holds that one message.
class Collector {
public:
  Collector(NameForm form, std::vector<DiskEntry>& out, std::string& error)
      : form_(form), out_(out), error_(error) {}

  bool Add(const fs::path& path, const std::string& stored, int depth) {
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    if (ec)
      return Fail(path, ec.message());
    const bool directory = fs::is_directory(status);
    if (!directory && !fs::is_regular_file(status))
      return Fail(path, "not a file or folder");
    if (depth > kMaxDepth)
      return Fail(path, "folders nested too deep (a link loop?)");
    // An empty stored name marks the starting folder given as "."; its content is added, but it
    // gets no entry of its own.
    if (!stored.empty() && !AddOne(path, stored, directory))
      return false;
    return !directory || AddChildren(path, stored, depth);
  }

private:
  bool AddOne(const fs::path& path, const std::string& stored, bool directory) {
    DiskEntry d;
    Stamp stamp;
    if (!ReadStamp(path, directory, stamp))
      return Fail(path, "cannot read its time and attributes");
    ApplyStamp(stamp, d.entry);
    SetName(stored, form_, d.entry);
    if (directory) {
      d.entry.flags |= EntryFlags::Directory;
    } else {
      std::error_code ec;
      d.size = fs::file_size(path, ec);
      if (ec)
        return Fail(path, ec.message());
      d.path = path.u8string();
    }
    d.shownName = stored;
    out_.push_back(std::move(d));
    return true;
  }

  bool AddChildren(const fs::path& path, const std::string& stored, int depth) {
    std::error_code ec;
    std::vector<fs::path> children;
    // The whole listing is taken before any child is visited; an error ends the loop through ec.
    for (fs::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec))
      children.push_back(it->path());
    if (ec)
      return Fail(path, ec.message());
    // Sorting makes the entry order independent of the order in which the file system lists names.
    std::sort(children.begin(), children.end());
    for (const fs::path& child : children) {
      const std::string name = child.filename().u8string();
      // Children of the "." root keep their bare names; any other child gets its parent's stored
      // name and a backslash, as in "a\b".
      if (!Add(child, stored.empty() ? name : stored + "\\" + name, depth + 1))
        return false;
    }
    return true;
  }

  bool Fail(const fs::path& path, const std::string& why) {
    error_ = path.u8string() + ": " + why;
    return false;
  }

  NameForm form_;
  std::vector<DiskEntry>& out_;
  std::string& error_;
};

}  // namespace

std::string StoredName(const std::string& path) {
  // Absolute paths are refused: a leading slash or backslash, or a drive prefix such as "C:".
  if (path.empty() || path[0] == '/' || path[0] == '\\' || (path.size() > 1 && path[1] == ':'))
    return std::string();
  std::string stored;
  size_t start = 0;
  // Using <= takes the last part even after a trailing separator. Example: "./a//b\c/" splits into
  // ".", "a", "", "b", "c" and "", which gives "a\b\c".
  while (start <= path.size()) {
    size_t end = path.find_first_of("/\\", start);
    if (end == std::string::npos)
      end = path.size();
    const std::string part = path.substr(start, end - start);
    if (part == "..")
      return std::string();
    if (!part.empty() && part != ".")
      stored += (stored.empty() ? "" : "\\") + part;
    start = end + 1;
  }
  // A path made only of "." parts, such as "./.", gives "." so that it is not taken for a refusal.
  return stored.empty() ? "." : stored;
}

bool CollectFromDisk(const std::string& base, const std::string& path, NameForm form,
                     std::vector<DiskEntry>& out, std::string& error) {
  const std::string stored = StoredName(path);
  if (stored.empty()) {
    error = path + ": give paths relative to the current folder or to -C (no root, drive or '..')";
    return false;
  }
  const fs::path full = base.empty() ? fs::u8path(path) : fs::u8path(base) / fs::u8path(path);
  Collector collector(form, out, error);
  // The "." result becomes an empty stored name, which Add takes to mean no entry for the starting
  // folder.
  return collector.Add(full, stored == "." ? std::string() : stored, 0);
}

}  // namespace yulwriter
