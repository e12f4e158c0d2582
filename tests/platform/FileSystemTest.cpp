// File-system operations and the directory scan under Wine, in a temporary
// folder: folder creation along '\' and '/' paths, relative and absolute,
// with the failing call's error; attributes, deletion, full paths, folder
// times; and a scan that yields only the long names matching its mask.
#include "platform/FileSystem.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "platform/Paths.h"
#include "tests/platform/Win32TestFolder.h"

namespace {

using FileSystemTest = Win32TestFolder;

TEST_F(FileSystemTest, CreateAllDirectoriesSplitsAtBothSeparators) {
  // Each case runs in the same test folder, in table order; skipLast marks a path whose last part
  // is a file name, which must not become a folder.
  struct Case {
    std::string path;
    bool skipLast;
    // Listed with backslashes even for the '/' cases, so each check also shows that a forward
    // slash split the path as a backslash does.
    std::vector<std::string> made;  // below the test folder
    std::vector<std::string> notMade;
  } cases[] = {
      {"a\\b\\c", false, {"a", "a\\b", "a\\b\\c"}, {}},
      {"a\\b\\c", false, {"a\\b\\c"}, {}},  // again: existing folders count as made
      {"s/t/u", false, {"s", "s\\t", "s\\t\\u"}, {}},
      {"v/w/", false, {"v", "v\\w"}, {}},
      {"m\\\\n\\", false, {"m", "m\\n"}, {}},
      {"f\\g\\file.txt", true, {"f", "f\\g"}, {"f\\g\\file.txt"}},
      {"h/i/file.txt", true, {"h", "h\\i"}, {"h\\i\\file.txt"}},
      {".\\dot\\x", false, {"dot", "dot\\x"}, {}},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(CreateAllDirectories(c.path.c_str(), nullptr, c.skipLast)) << c.path;
    for (const std::string& folder : c.made)
      EXPECT_TRUE(IsFolder(Path(folder))) << folder;
    for (const std::string& name : c.notMade)
      EXPECT_FALSE(Exists(Path(name))) << name;
  }
}

TEST_F(FileSystemTest, CreateAllDirectoriesOnAbsoluteAndWidePaths) {
  // Path gives a name that starts at a drive letter, so the split has to step over the drive and
  // the folders that already stand above the test folder.
  const std::string absolute = Path("abs\\one\\two");
  ASSERT_TRUE(StartsWithDriveLetter(absolute.c_str()));
  EXPECT_TRUE(CreateAllDirectories(absolute.c_str(), nullptr, false));
  EXPECT_TRUE(IsFolder(absolute));
  const std::string forward = Path("fwd/one/two");
  EXPECT_TRUE(CreateAllDirectories(forward.c_str(), nullptr, false));
  EXPECT_TRUE(IsFolder(Path("fwd\\one\\two")));

  // The narrow argument is empty, so the folders can only come from the wide name, and they are
  // checked through std::filesystem under their Cyrillic names.
  const std::wstring wide = (root_ / L"\u0416\\\u0438").wstring();
  EXPECT_TRUE(CreateAllDirectories("", reinterpret_cast<const WideChar*>(wide.c_str()), false));
  EXPECT_TRUE(std::filesystem::is_directory(root_ / L"\u0416" / L"\u0438"));
}

// The observer hears of the folders made, in order, in the form the call
// was given; not of those that stood already.
TEST_F(FileSystemTest, CreateAllDirectoriesTellsWhichFoldersItMade) {
  struct Log : FolderMadeObserver {
    void FolderMade(const char* name, const WideChar* nameW) override {
      made.push_back(nameW != nullptr
                         ? std::filesystem::path(reinterpret_cast<const wchar_t*>(nameW)).string()
                         : std::string(name));
    }
    std::vector<std::string> made;
  } log;
  // old stands before the call, so it must not be reported; with skipLast set, file.txt is neither
  // made nor reported.
  CreateDirectoryA("old", nullptr);
  EXPECT_TRUE(CreateAllDirectories("old\\new\\deeper\\file.txt", nullptr, true, &log));
  const std::wstring wide = L"old\\w\\x";
  EXPECT_TRUE(
      CreateAllDirectories("", reinterpret_cast<const WideChar*>(wide.c_str()), false, &log));
  // Parents come before their children, and the wide call is reported under the names it was
  // given, again without old.
  EXPECT_EQ(log.made,
            (std::vector<std::string>{"old\\new", "old\\new\\deeper", "old\\w", "old\\w\\x"}));
}

TEST_F(FileSystemTest, CreateAllDirectoriesReportsTheFailingCall) {
  WriteAll(Path("file.txt"), "not a folder");
  // A file named file.txt stands where the first folder should be, so making that folder fails;
  // clearing the error first keeps a left-over code from satisfying the check below.
  SetLastError(ERROR_SUCCESS);
  EXPECT_FALSE(CreateAllDirectories("file.txt\\sub\\deeper", nullptr, false));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS))
      << "the first failure's error, not that of the folders after it";
  // Without skipLast the single part must become a folder, which fails against the file; with
  // skipLast that part is the file name, so nothing is left to make and the result is true.
  EXPECT_FALSE(CreateAllDirectories("file.txt", nullptr, false));
  EXPECT_TRUE(CreateAllDirectories("file.txt", nullptr, true)) << "a file name alone makes nothing";
}

// The times found before are put back on a read-only file and on a folder.
TEST_F(FileSystemTest, FoundTimesGoBack) {
  WriteAll(Path("ro.txt"), "x");
  SetFileAttributesA("ro.txt", FILE_ATTRIBUTE_READONLY);
  CreateDirectoryA("dir", nullptr);
  for (const char* name : {"ro.txt", "dir"}) {
    SCOPED_TRACE(name);
    FoundEntry found;
    ASSERT_TRUE(FindSingleFile(name, nullptr, &found));
    // Moves the write time back 400 days in 100-nanosecond units: 10,000,000 per second × 3,600 ×
    // 24 × 400 = 345,600,000,000,000; the access time takes the same value, so both are checked
    // against a time unlike the current one.
    found.writeFileTime -= 10000000ull * 3600 * 24 * 400;
    found.accessFileTime = found.writeFileTime;
    EXPECT_TRUE(SetFoundTimes(name, nullptr, found));
    FoundEntry now;
    ASSERT_TRUE(FindSingleFile(name, nullptr, &now));
    EXPECT_EQ(now.writeFileTime, found.writeFileTime);
    EXPECT_EQ(now.accessFileTime, found.accessFileTime);
  }
  EXPECT_EQ(GetAttributes("ro.txt", nullptr) & FILE_ATTRIBUTE_READONLY,
            static_cast<uint32_t>(FILE_ATTRIBUTE_READONLY));
  FoundEntry found = {};
  EXPECT_FALSE(SetFoundTimes("missing.txt", nullptr, found));
}

TEST_F(FileSystemTest, MakeDirectoryResults) {
  EXPECT_EQ(MakeDirectory("made", nullptr, FILE_ATTRIBUTE_HIDDEN), 0);
  EXPECT_NE(GetAttributes("made", nullptr) & FILE_ATTRIBUTE_HIDDEN, 0u);
  EXPECT_EQ(MakeDirectory("made", nullptr, 0), 1) << "exists";
  // 1 tells an existing folder from 2, a missing parent, and only the latter leaves
  // ERROR_PATH_NOT_FOUND as the last error.
  EXPECT_EQ(MakeDirectory("missing\\child", nullptr, 0), 2) << "parent missing";
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
}

TEST_F(FileSystemTest, AttributesDeletionAndFullPaths) {
  WriteAll(Path("x.txt"), "x");
  EXPECT_TRUE(PathExists("x.txt", nullptr));
  EXPECT_FALSE(PathExists("y.txt", nullptr));
  EXPECT_EQ(GetAttributes("y.txt", nullptr), kInvalidAttributes);
  EXPECT_FALSE(IsDirectoryAttribute(kInvalidAttributes));
  EXPECT_FALSE(IsDirectoryAttribute(GetAttributes("x.txt", nullptr)));
  EXPECT_TRUE(IsDirectoryAttribute(GetAttributes(".", nullptr)));
  EXPECT_TRUE(SetAttributes("x.txt", nullptr, FILE_ATTRIBUTE_READONLY));
  // A read-only file cannot be deleted until ClearAttributes removes the attribute; those two
  // calls get the narrow and the wide name together.
  EXPECT_FALSE(DeleteOneFile("x.txt", nullptr)) << "read-only";
  EXPECT_TRUE(ClearAttributes("x.txt", u"x.txt"));
  EXPECT_TRUE(DeleteOneFile("x.txt", u"x.txt"));
  EXPECT_FALSE(PathExists("x.txt", nullptr));

  char full[kNameBufferSize];
  // Resolved against the current folder, which is the test folder, so the .. undoes sub.
  GetFullPath("sub\\..\\name.txt", full);
  EXPECT_STREQ(full, Path("name.txt").c_str());
  char same[kNameBufferSize];
  const std::string tooLong(1100, 'n');
  // A 1023-character name that GetFullPath leaves unresolved; the destination must then hold the
  // source unchanged, even when both are the same buffer.
  strcpy(same, std::string(tooLong, 0, 1023).c_str());
  GetFullPath(same, same);
  EXPECT_EQ(std::string(same), std::string(tooLong, 0, 1023)) << "unresolved: the source stays";
  GetFullPath(same, full);
  EXPECT_STREQ(full, same);
}

TEST_F(FileSystemTest, DirectoryTimes) {
  ASSERT_EQ(MakeDirectory("timed", nullptr, 0), 0);
  TimeRecord modified;
  // The write time is later compared with ToFileTime of this same record, so no calendar value
  // needs spelling out.
  modified.SetFromDosTime(0x2B3A5C40);
  TimeRecord impossible;
  // A DOS time of 0 is passed as the last time argument; the write time must still be set despite
  // it.
  impossible.SetFromDosTime(0);
  SetDirectoryTimes("timed", &modified, nullptr, &impossible);
  WIN32_FILE_ATTRIBUTE_DATA data;
  ASSERT_TRUE(GetFileAttributesExA("timed", GetFileExInfoStandard, &data));
  uint64_t expected = 0;
  ASSERT_TRUE(modified.ToFileTime(&expected));
  EXPECT_EQ(
      (uint64_t{data.ftLastWriteTime.dwHighDateTime} << 32) | data.ftLastWriteTime.dwLowDateTime,
      expected);

  SetDirectoryTimes("no-such-folder", &modified, nullptr, nullptr);  // nothing to open: no harm

  // Not on the NT platform: nothing happens.
  ASSERT_EQ(MakeDirectory("untouched", nullptr, 0), 0);
  ASSERT_TRUE(GetFileAttributesExA("untouched", GetFileExInfoStandard, &data));
  // VER_PLATFORM_WIN32_WINDOWS with major version 4 makes GetNtMajorVersion give 0, and the empty
  // version brings the real answer back.
  gPlatformVersion = {true, VER_PLATFORM_WIN32_WINDOWS, 4};
  EXPECT_EQ(GetNtMajorVersion(), 0);
  SetDirectoryTimes("untouched", &modified, nullptr, nullptr);
  gPlatformVersion = {};
  EXPECT_NE(GetNtMajorVersion(), 0);
  WIN32_FILE_ATTRIBUTE_DATA after;
  ASSERT_TRUE(GetFileAttributesExA("untouched", GetFileExInfoStandard, &after));
  EXPECT_EQ(CompareFileTime(&after.ftLastWriteTime, &data.ftLastWriteTime), 0);
}

// Wine keeps no read-only attribute on folders; on Windows this shows that
// the attribute cleared for the time change comes back.
TEST_F(FileSystemTest, DirectoryTimesKeepReadOnlyFolders) {
  ASSERT_EQ(MakeDirectory("locked", nullptr, FILE_ATTRIBUTE_READONLY), 0);
  if ((GetAttributes("locked", nullptr) & FILE_ATTRIBUTE_READONLY) == 0) {
    GTEST_SKIP() << "this platform keeps no read-only folders";
  }
  TimeRecord modified;
  modified.SetFromDosTime(0x2B3A5C40);
  SetDirectoryTimes("locked", &modified, nullptr, nullptr);
  EXPECT_NE(GetAttributes("locked", nullptr) & FILE_ATTRIBUTE_READONLY, 0u);
  // A missing child of the read-only folder must not leave the folder's attribute cleared either.
  SetDirectoryTimes("locked\\missing", &modified, nullptr, nullptr);
  EXPECT_NE(GetAttributes("locked", nullptr) & FILE_ATTRIBUTE_READONLY, 0u);
  SetAttributes("locked", nullptr, 0);
}

// Gathers the names one scan yields into a set, so their order does not matter, marking folders
// with a trailing '/'; names come back with the mask's folder part, as in dir\page.htm.
std::set<std::string> Scan(const char* mask) {
  DirScanner scanner;
  scanner.SetMask(mask);
  std::set<std::string> names;
  FoundEntry entry;
  while (scanner.Next(&entry)) {
    names.insert(std::string(entry.name) + (entry.isDirectory ? "/" : ""));
  }
  EXPECT_FALSE(scanner.Next(&entry)) << "a finished search stays finished";
  return names;
}

TEST_F(FileSystemTest, ScanYieldsOnlyMatchingLongNames) {
  CreateDirectoryA("dir", nullptr);
  CreateDirectoryA("dir\\sub", nullptr);
  WriteAll(Path("dir\\page.htm"), "1");
  WriteAll(Path("dir\\page.html"), "22");
  WriteAll(Path("dir\\notes.txt"), "333");
  // page.html can have a short name ending in .HTM, which a Windows search also matches against
  // *.htm; the scanner must yield only names whose long form matches.
  EXPECT_EQ(Scan("dir\\*.htm"), (std::set<std::string>{"dir\\page.htm"}));
  EXPECT_EQ(Scan("dir\\*"), (std::set<std::string>{"dir\\page.htm", "dir\\page.html",
                                                   "dir\\notes.txt", "dir\\sub/"}));
  EXPECT_EQ(Scan("dir\\*.*"), (std::set<std::string>{"dir\\page.htm", "dir\\page.html",
                                                     "dir\\notes.txt", "dir\\sub/"}));
  EXPECT_EQ(Scan("dir\\nothing*"), std::set<std::string>{});
  EXPECT_EQ(Scan(""), std::set<std::string>{});
  EXPECT_EQ(Scan("missing\\*"), std::set<std::string>{});

  FoundEntry entry;
  // FindSingleFile takes a name, not a pattern: the wildcard finds nothing although exactly one
  // file fits it.
  EXPECT_FALSE(FindSingleFile("dir\\*.txt", nullptr, &entry));
  ASSERT_TRUE(FindSingleFile("dir\\notes.txt", nullptr, &entry));
  EXPECT_STREQ(entry.name, "dir\\notes.txt");
  EXPECT_EQ(entry.size, 3u);
  EXPECT_FALSE(entry.isDirectory);
  EXPECT_NE(entry.writeFileTime, 0u);
  ASSERT_TRUE(FindSingleFile("dir\\sub", u"dir\\sub", &entry));
  EXPECT_TRUE(entry.isDirectory);
  EXPECT_FALSE(FindSingleFile("dir\\none", nullptr, &entry));

  // The non-NT path takes the narrow calls.
  gPlatformVersion = {true, VER_PLATFORM_WIN32_WINDOWS, 4};
  EXPECT_EQ(Scan("dir\\*.txt"), (std::set<std::string>{"dir\\notes.txt"}));
  gPlatformVersion = {};
}

// A name that the ANSI code page cannot hold comes out with the default
// character, never with a look-alike that changes what the path means.
TEST_F(FileSystemTest, ScanNamesUseNoBestFit) {
  CreateDirectoryA("fw", nullptr);
  // Two fullwidth full stops and a fullwidth reverse solidus: a best-fit conversion to the ANSI
  // code page could turn them into '.', '.' and '\', making the name step up a folder.
  const std::filesystem::path odd = root_ / L"fw" / L"\uFF0E\uFF0E\uFF3Cx";
  HANDLE file =
      CreateFileW(odd.wstring().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  CloseHandle(file);
  const std::set<std::string> names = Scan("fw\\*");
  ASSERT_EQ(names.size(), 1u);
  // Each of the three becomes the default character '?', while x stays as it is.
  EXPECT_EQ(*names.begin(), "fw\\???x");
}

}  // namespace
