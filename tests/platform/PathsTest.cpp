// Path names: splitting, the safe relative path (narrow and wide alike),
// validity and repair, roots, volume numbers and version suffixes, and the
// double-byte cases with a synthetic lead-byte table.
#include "platform/Paths.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Widens each byte to one UTF-16 unit without decoding it, and Narrow keeps each unit as one char,
// so ASCII names map to the same characters both ways and the wide checks can reuse the narrow
// expectations.
std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }
std::string Narrow(const std::u16string& text) { return std::string(text.begin(), text.end()); }

// Lead bytes 0x81..0x9F and 0xE0..0xFC, as in the Japanese code page; the
// table is restored after each test.
class DbcsScope {
public:
  // Saves the whole global table before marking the lead-byte ranges, so the destructor puts back
  // whatever was there before, not just a cleared table.
  DbcsScope() {
    memcpy(saved_, gLeadByteTable, sizeof saved_);
    for (int b = 0x81; b <= 0x9F; b++)
      gLeadByteTable[b] = 1;
    for (int b = 0xE0; b <= 0xFC; b++)
      gLeadByteTable[b] = 1;
    // The multi-byte flag entry is set as well as the ranges; the TextTest stepping checks show
    // that with this entry at 0 every byte counts as one character.
    gLeadByteTable[kMultiByteFlag] = 1;
  }
  ~DbcsScope() { memcpy(gLeadByteTable, saved_, sizeof saved_); }

private:
  // Sized to the full table, so one memcpy each way saves and restores all of it.
  uint8_t saved_[kLeadByteTableSize];
};

TEST(Paths, NamePartExtensionAndFolder) {
  struct Case {
    const char* path;
    const char* namePart;
    const char* extension;  // null: none
    // A dot only counts inside the name part, so "dir.x\\file" has no extension while ".profile"
    // is wholly its own extension; the folder keeps a root's separator ("\\x" gives "\\", "C:\\x"
    // gives "C:\\") but drops any other trailing one ("dir\\" gives "dir").
    const char* folder;     // TruncateToFolder
  } cases[] = {
      {"dir/sub\\file.txt", "file.txt", ".txt", "dir/sub"},
      {"C:file", "file", nullptr, "C:"},
      {"file", "file", nullptr, ""},
      {"dir\\", "", nullptr, "dir"},
      {"dir.x\\file", "file", nullptr, "dir.x"},
      {"a.tar.gz", "a.tar.gz", ".gz", ""},
      {".profile", ".profile", ".profile", ""},
      {"\\x", "x", nullptr, "\\"},
      {"C:\\x", "x", nullptr, "C:\\"},
      {"C:\\", "", nullptr, "C:\\"},
      {"a\\b\\c", "c", nullptr, "a\\b"},
      {"", "", nullptr, ""},
  };
  for (const Case& c : cases) {
    EXPECT_STREQ(FindNamePart(c.path), c.namePart) << c.path;
    const char* extension = FindExtension(c.path);
    if (c.extension == nullptr) {
      EXPECT_EQ(extension, nullptr) << c.path;
    } else {
      EXPECT_STREQ(extension, c.extension) << c.path;
    }
    // TruncateToFolder writes into its argument, so each literal is copied first; 64 bytes holds
    // every case path.
    char folder[64];
    strcpy(folder, c.path);
    TruncateToFolder(folder);
    EXPECT_STREQ(folder, c.folder) << c.path;
    const std::u16string wide = Wide(c.path);
    // Wide keeps ASCII unchanged, so the wide name part must equal the narrow expectation.
    EXPECT_EQ(Narrow(FindNamePartW(wide.c_str())), c.namePart) << c.path;
  }
  char directory[8];
  // The directory part "dir\\sub" has 7 characters, exactly size - 1 for the 8-byte buffer, so
  // this is the boundary where the copy just fits with its terminator.
  CopyDirectoryPart("dir\\sub\\name", directory, sizeof directory);
  EXPECT_STREQ(directory, "dir\\sub") << "cut to size - 1";
  CopyDirectoryPart("a\\b", directory, sizeof directory);
  EXPECT_STREQ(directory, "a\\");
  // The extension is given without its dot and compared without case; a ".exe" on a folder does
  // not count.
  EXPECT_TRUE(HasExtension("x\\setup.EXE", "exe"));
  EXPECT_FALSE(HasExtension("x\\setup", "exe"));
  EXPECT_FALSE(HasExtension("x.exe\\setup", "exe"));
  // On an empty string the result is the terminator's position, which compares equal to "".
  EXPECT_STREQ(FindLastChar("abc"), "c");
  EXPECT_STREQ(FindLastChar(""), "");
}

TEST(Paths, SafeRelativePathNarrowAndWide) {
  struct Case {
    const char* name;
    const char* narrow;
    const char* wide;
  } cases[] = {
      {"..\\..\\x", "x", "x"},
      {"a/../b", "b", "b"},
      {"a\\b\\..\\c", "c", "c"},
      {"a\\..\\b\\..\\c\\d", "c\\d", "c\\d"},
      {"C:\\Windows\\x", "Windows\\x", "Windows\\x"},
      {"\\\\srv\\share\\x", "x", "x"},
      {"\\\\\\x", "x", "x"},
      {"\\\\srv", "srv", "srv"},
      {".\\x", "x", "x"},
      {"/etc/passwd", "etc/passwd", "etc/passwd"},
      {"C:../x", "x", "x"},
      {"C:D:\\x", "x", "x"},
      {"..", "", ""},  // the wide form once kept ".."
      {"x\\..", "x\\..", "x\\.."},
      {".", ".", "."},
      {".hidden", ".hidden", ".hidden"},
      {"...\\x", "x", "x"},
      {"a..\\b", "a..\\b", "a..\\b"},
      {"C:\\\\srv\\share\\f", "srv\\share\\f", "f"},
      {"", "", ""},
  };
  // Drives, server prefixes, leading separators and everything up to the last parent reference are
  // dropped: "a\\..\\b\\..\\c\\d" leaves "c\\d", while a trailing ".." as in "x\\.." stays. Only
  // the last case differs between the forms: after "C:\\" the narrow result keeps "srv\\share\\f"
  // but the wide one keeps only "f".
  for (const Case& c : cases) {
    char narrow[kNameBufferSize];
    // The return value points into the source name, at the same text the copy holds, so both must
    // equal the expectation.
    const char* start = GetSafeRelativePath(c.name, narrow);
    EXPECT_STREQ(narrow, c.narrow) << c.name;
    EXPECT_STREQ(start, c.narrow) << "the position in the name: " << c.name;
    const std::u16string name = Wide(c.name);
    WideChar wide[kNameBufferSize];
    GetSafeRelativePathW(name.c_str(), wide);
    EXPECT_EQ(Narrow(wide), c.wide) << c.name;
  }
}

TEST(Paths, SafeRelativePathInPlaceAndLong) {
  // Source and destination may be the same buffer; the remaining text is moved down to its start.
  char inPlace[kNameBufferSize] = "..\\..\\dir\\file";
  GetSafeRelativePath(inPlace, inPlace);
  EXPECT_STREQ(inPlace, "dir\\file");
  const char* name = "C:\\x";
  // With a null destination nothing is copied and only the position is returned: for "C:\\x" it is
  // name + 3, past the drive and its separator.
  EXPECT_EQ(GetSafeRelativePath(name, nullptr), name + 3) << "a position in the name itself";

  const std::string longName(1500, 'n');
  std::string narrow(2000, '#');
  GetSafeRelativePath(longName.c_str(), &narrow[0]);
  // A 1500-character name is cut to 1023 characters plus the terminator, so byte 1024 of the
  // '#'-filled buffer must stay untouched.
  EXPECT_EQ(strlen(narrow.c_str()), 1023u);
  EXPECT_EQ(narrow[1024], '#');
  const std::u16string longWide(1500, u'n');
  std::u16string wide(2000, u'#');
  GetSafeRelativePathW(longWide.c_str(), &wide[0]);
  EXPECT_EQ(WideLength(wide.c_str()), 1023u);
  EXPECT_EQ(wide[1024], u'#');
}

TEST(Paths, ValidityAndRepair) {
  struct Case {
    const char* name;
    bool valid;
    const char* repaired;
  } cases[] = {
      {"ab:c", false, "ab_c"},
      {"C:x", true, "C:x"},
      {"a \\b", false, "a_\\b"},
      {"a /b", false, "a_/b"},
      {"", false, ""},
      {"a?b:c", false, "a_b_c"},
      {"x<y>z|\"", false, "x_y_z__"},
      {"tab\there", false, "tab_here"},
      {"file name.txt", true, "file name.txt"},
      {"*", false, "_"},
  };
  // Each refused character becomes '_': a colon after a single drive letter is allowed ("C:x") but
  // elsewhere replaced ("ab:c"), and a space before either separator is refused. An empty name is
  // invalid yet repairs to itself, which is why the recheck after repair skips it.
  for (const Case& c : cases) {
    EXPECT_EQ(IsValidFileName(c.name), c.valid) << c.name;
    char repaired[64];
    strcpy(repaired, c.name);
    MakeValidFileName(repaired);
    EXPECT_STREQ(repaired, c.repaired) << c.name;
    if (c.name[0] != '\0') {
      EXPECT_TRUE(IsValidFileName(repaired)) << repaired;
    }
  }
}

TEST(Paths, RootsSlashesWildcardsAndVersions) {
  struct RootCase {
    const char* path;
    const char* root;
  } roots[] = {
      {"d:\\temp", "d:\\"},
      {"C:", "C:\\"},
      {"\\\\srv\\share\\dir", "\\\\srv\\share\\"},
      {"\\\\srv\\share", "\\\\srv\\share"},
      {"\\\\srv", ""},
      {"dir\\x", ""},
      {"1:\\x", ""},
  };
  for (const RootCase& c : roots) {
    // Starting with "junk" shows that GetRootPart writes the empty string when there is no root: a
    // server without a share and "1:" both have none, and "C:" gains a backslash.
    char root[64] = "junk";
    GetRootPart(c.path, root);
    EXPECT_STREQ(root, c.root) << c.path;
  }
  EXPECT_TRUE(StartsWithDriveLetter("z:"));
  EXPECT_FALSE(StartsWithDriveLetter("zz:"));

  char slashes[] = "a/b\\c/";
  ConvertSlashes(slashes);
  EXPECT_STREQ(slashes, "a\\b\\c\\");

  // A non-empty wide name alone decides; an empty wide name leaves the decision to the narrow one,
  // and both null count as no wildcards.
  EXPECT_TRUE(HasWildcards("a*b", u""));
  EXPECT_TRUE(HasWildcards("ab", u"a?b"));
  EXPECT_FALSE(HasWildcards("a*b", u"ab")) << "a wide name decides when given";
  EXPECT_FALSE(HasWildcards(nullptr, nullptr));

  struct VolumeCase {
    const char* name;
    int offset;  // of the digit found
  } volumes[] = {{"arc.part07.yul", 9},
                 {"vol3of5.yul", 6},
                 {"a.vol3of5", 5},
                 {"arc.y01", 6},
                 {"12", 1},
                 {"", 0},
                 {"name", 0}};
  // Offsets count from the name's start: in "arc.part07.yul" 9 is the '7', the last digit of the
  // number, and "12" gives 1, its '2'; a name without digits gives 0, its first character, and ""
  // its terminator.
  for (const VolumeCase& c : volumes) {
    EXPECT_EQ(FindVolumeNumber(c.name) - c.name, c.offset) << c.name;
  }

  char name[] = "file.txt;3";
  // The number is read either way, but only a true third argument cuts ";3" off the name.
  EXPECT_EQ(SplitVersionSuffix(name, nullptr, false), 3u);
  EXPECT_STREQ(name, "file.txt;3");
  EXPECT_EQ(SplitVersionSuffix(name, nullptr, true), 3u);
  EXPECT_STREQ(name, "file.txt");
  char plain[] = "file";
  EXPECT_EQ(SplitVersionSuffix(plain, nullptr, true), 0u);
  char narrow[] = "f;x";
  WideChar wide[] = u"f;12";
  // The narrow "f;x" reads as 0, so the wide "f;12" supplies 12, and both strings are cut at their
  // ';'.
  EXPECT_EQ(SplitVersionSuffix(narrow, wide, true), 12u)
      << "the wide number when the narrow gives 0";
  EXPECT_STREQ(narrow, "f");
  EXPECT_EQ(std::u16string(wide), u"f");
}

// Digits and first characters of folders, drives and shares never count:
// stepped, they would name a volume somewhere else.
TEST(Paths, VolumeNumbersLieInTheNamePart) {
  struct Case {
    const char* path;
    const char* found;  // the text from the character found on
  } cases[] = {
      {"C:\\Users\\bob\\Downloads\\v2\\setup.exe", "setup.exe"},
      {"C:\\Users\\bob\\Downloads\\setup.exe", "setup.exe"},
      {"\\\\fileserver\\share\\setup.exe", "setup.exe"},
      {"C:setup.exe", "setup.exe"},
      {"d1/d2/setup.yul", "setup.yul"},
      {"C:\\v2\\set.part1.yul", "1.yul"},
      {"C:\\7\\9.yul", "9.yul"},
      {"C:\\v2\\", ""},
  };
  // Each result must point into the name part, at its last digit or at its first character when it
  // has none, so "v2" and server names never take part; "C:\\v2\\" has an empty name part and
  // yields its terminator.
  for (const Case& c : cases) {
    EXPECT_STREQ(FindVolumeNumber(c.path), c.found) << c.path;
    const std::u16string wide = Wide(c.path);
    EXPECT_EQ(Narrow(FindVolumeNumberW(wide.c_str())), c.found) << c.path << " (wide)";
  }
}

// 0x95 0x5C is one double-byte character whose trail byte is a backslash.
TEST(Paths, DoubleByteTrailBytesAreNotSeparators) {
  // The scope restores the table when the test ends, also after a failed EXPECT, since these do
  // not leave the test.
  DbcsScope dbcs;
  EXPECT_STREQ(FindNamePart("dir\\\x95\x5C"
                            "name"),
               "\x95\x5C"
               "name");
  // 0x95 is a lead byte, so the 0x2E after it is a trail byte and the name has no dot at all.
  EXPECT_EQ(FindExtension("\x95\x2E"
                          "x"),
            nullptr)
      << "a trail byte is no dot";
  // The only real separator is the one after "a", so the folder is cut there.
  char folder[] = "a\\\x95\x5C";
  TruncateToFolder(folder);
  EXPECT_STREQ(folder, "a");
  char slashes[] = "\x95/a/b";
  ConvertSlashes(slashes);
  EXPECT_STREQ(slashes, "\x95/a\\b") << "0x2F after a lead byte is a trail byte";
  char invalid[] = "\x95?x";  // '?' here is a trail byte; the byte-wise test still refuses it
  EXPECT_FALSE(IsValidFileName(invalid));
  MakeValidFileName(invalid);
  EXPECT_STREQ(invalid, "\x95?x") << "the repair walks by characters";
  EXPECT_STREQ(FindLastChar("a\x95\x5C"), "\x95\x5C");
  // The safe path finds parent references byte-wise: more may go, never less.
  char safe[kNameBufferSize];
  // Byte-wise, the 0x5C trail byte ends a component, so the ".." after it is taken as a parent
  // reference and only "x" stays.
  GetSafeRelativePath("\x95\x5C..\\x", safe);
  EXPECT_STREQ(safe, "x");
  // A name part without digits gives its first character, here a lead byte.
  EXPECT_STREQ(FindVolumeNumber("v2\\\x95\x5C"
                                "set.exe"),
               "\x95\x5C"
               "set.exe");
}

}  // namespace
