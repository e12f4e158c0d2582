// The extraction run under Wine, with archives from the project's writer:
// what lands in the destination, with which times and attributes, what the
// user is asked and how each answer is followed, and how damaged data and
// cancels leave the destination.
#include "tests/extract/ExtractionFixture.h"

namespace {

// 2021-06-15 13:45:30 and friends, as DOS date and time.
const uint32_t kModified = yw::MakeDosTime(2021, 6, 15, 13, 45, 30);
const uint32_t kCreated = yw::MakeDosTime(2020, 1, 2, 3, 4, 6);
const uint32_t kAccessed = yw::MakeDosTime(2022, 2, 3, 4, 5, 8);

SYSTEMTIME Utc(const FILETIME& time) {
  SYSTEMTIME system = {};
  FileTimeToSystemTime(&time, &system);
  return system;
}

void ExpectTime(const FILETIME& time, int year, int month, int day, int hour, int minute,
                int second) {
  const SYSTEMTIME t = Utc(time);
  EXPECT_EQ(t.wYear, year);
  EXPECT_EQ(t.wMonth, month);
  EXPECT_EQ(t.wDay, day);
  EXPECT_EQ(t.wHour, hour);
  EXPECT_EQ(t.wMinute, minute);
  EXPECT_EQ(t.wSecond, second);
}

yw::EntryOptions File(const std::string& name, const std::string& text) {
  return yw::FileEntry(name, TextBytes(text));
}

yw::RawBlock Block(uint8_t type) {
  yw::RawBlock block;
  block.type = type;
  return block;
}

using ExtractorTest = ExtractionTest;

TEST_F(ExtractorTest, StoredFilesAndFoldersArriveExactly) {
  const std::vector<uint8_t> big = PatternBytes(65543);
  Extract(
      BuildArchive({yw::FileEntry("empty.txt", {}), yw::FileEntry("one.bin", {0x5A}),
                    yw::FileEntry("dir\\sub\\big.bin", big), yw::DirectoryEntry("folder\\inner")}));
  EXPECT_EQ(gErrorState.exitCode, kExitSuccess);
  EXPECT_TRUE(Ui().errorLines.empty());
  EXPECT_EQ(ReadFile(Dest() / "empty.txt"), "");
  EXPECT_EQ(ReadFile(Dest() / "one.bin"), "\x5A");
  EXPECT_EQ(ReadFile(Dest() / "dir" / "sub" / "big.bin"), std::string(big.begin(), big.end()));
  EXPECT_TRUE(fs::is_directory(Dest() / "folder" / "inner"));
  EXPECT_EQ(Ui().fileLines,
            (std::vector<std::string>{"Extracting empty.txt", "Extracting one.bin",
                                      "Extracting dir\\sub\\big.bin", "Extracting folder\\inner"}));
  EXPECT_EQ(extractor->filesProcessed, 4);
}

TEST_F(ExtractorTest, TimesAndAttributesAreApplied) {
  yw::EntryOptions file = File("stamped.txt", "times");
  file.dosTime = kModified;
  file.attributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE;
  file.extendedTimes = true;
  file.times[yw::kModification].present = true;
  file.times[yw::kCreation] = {true, kCreated};
  file.times[yw::kAccess] = {true, kAccessed};
  yw::EntryOptions folder = yw::DirectoryEntry("stamped");
  folder.dosTime = kModified;
  Extract(BuildArchive({file, folder}));
  EXPECT_EQ(gErrorState.exitCode, kExitSuccess);

  WIN32_FILE_ATTRIBUTE_DATA data = {};
  ASSERT_TRUE(GetFileAttributesExW((Dest() / "stamped.txt").wstring().c_str(),
                                   GetFileExInfoStandard, &data));
  EXPECT_EQ(data.dwFileAttributes, file.attributes);
  ExpectTime(data.ftLastWriteTime, 2021, 6, 15, 13, 45, 30);
  // Wine keeps no creation time on Linux file systems, so only the other
  // two are read back here.
  ExpectTime(data.ftLastAccessTime, 2022, 2, 3, 4, 5, 8);
  ASSERT_TRUE(
      GetFileAttributesExW((Dest() / "stamped").wstring().c_str(), GetFileExInfoStandard, &data));
  EXPECT_TRUE(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
  ExpectTime(data.ftLastWriteTime, 2021, 6, 15, 13, 45, 30);
}

// The wide name decides; the narrow form shown and asked about is derived
// from it, never the unrelated narrow name stored beside it.
TEST_F(ExtractorTest, UnicodeNamesInBothFormsNameTheSameFile) {
  const std::u16string wide =
      u"Gr\u00FC\u00DFe\\\u65E5\u672C.txt";  // the last part has no ANSI form
  for (yw::NameForm form : {yw::NameForm::Utf8, yw::NameForm::Compressed}) {
    FreshDest();
    WriteFile(Dest() / "other.txt", "keep");
    yw::EntryOptions entry = yw::FileEntry(wide, TextBytes("wide"), form);
    entry.name = "other.txt";
    Extract(BuildArchive({entry, yw::FileEntry(u"na\u00EFve.txt", TextBytes("ansi"), form)}));
    EXPECT_EQ(gErrorState.exitCode, kExitSuccess);
    EXPECT_EQ(ReadFile(Dest() / fs::path(wide)), "wide");
    EXPECT_EQ(ReadFile(Dest() / fs::path(u"na\u00EFve.txt")), "ansi");
    EXPECT_EQ(ReadFile(Dest() / "other.txt"), "keep");
    EXPECT_TRUE(Ui().overwritePrompts.empty());
    EXPECT_EQ(Ui().fileLines, (std::vector<std::string>{"Extracting Gr\xFC\xDF"
                                                        "e\\??.txt",
                                                        "Extracting na\xEFve.txt"}));
  }
}

struct PromptCase {
  const char* label;
  std::vector<OverwriteAnswer> answers;
  std::vector<std::string> prompts;
  std::map<std::string, std::string> files;  // after the run; "<missing>" for none
  int exitCode;                              // a run that extracted nothing records a warning
};

// dir\a.txt and dir\x.txt exist, and the archive brings dir\a.txt anew.
TEST_F(ExtractorTest, EveryPromptAnswerIsFollowed) {
  const PromptCase cases[] = {
      {"yes", {{'Y', ""}}, {"dir\\a.txt"}, {{"dir\\a.txt", "new"}}, kExitSuccess},
      {"no", {{'N', ""}}, {"dir\\a.txt"}, {{"dir\\a.txt", "old a"}}, kExitWarning},
      {"bare new name",
       {{'R', "b.txt"}},
       {"dir\\a.txt"},
       {{"dir\\a.txt", "old a"}, {"dir\\b.txt", "new"}},
       kExitSuccess},
      {"new path",
       {{'R', "other\\c.txt"}},
       {"dir\\a.txt"},
       {{"dir\\a.txt", "old a"}, {"other\\c.txt", "new"}},
       kExitSuccess},
      {"renamed onto another file, then yes",
       {{'R', "x.txt"}, {'Y', ""}},
       {"dir\\a.txt", "dir\\x.txt"},
       {{"dir\\a.txt", "old a"}, {"dir\\x.txt", "new"}},
       kExitSuccess},
      {"renamed onto another file, then no",
       {{'R', "x.txt"}, {'N', ""}},
       {"dir\\a.txt", "dir\\x.txt"},
       {{"dir\\a.txt", "old a"}, {"dir\\x.txt", "old x"}},
       kExitWarning},
  };
  for (const PromptCase& c : cases) {
    SCOPED_TRACE(c.label);
    FreshDest();
    WriteFile(Dest() / "dir" / "a.txt", "old a");
    WriteFile(Dest() / "dir" / "x.txt", "old x");
    Ui().overwriteAnswers.assign(c.answers.begin(), c.answers.end());
    Extract(BuildArchive({File("dir\\a.txt", "new")}));
    EXPECT_EQ(Ui().overwritePrompts, c.prompts);
    for (const auto& [name, content] : c.files)
      EXPECT_EQ(ReadFile(Dest() / name), content) << name;
    EXPECT_EQ(gErrorState.exitCode, c.exitCode);
    EXPECT_TRUE(Ui().errorLines.empty());
  }
}

TEST_F(ExtractorTest, ReadOnlyFileIsReplacedOnConsent) {
  WriteFile(Dest() / "ro.txt", "old");
  SetFileAttributesW((Dest() / "ro.txt").wstring().c_str(), FILE_ATTRIBUTE_READONLY);
  Ui().overwriteAnswers.push_back({'Y', ""});
  Extract(BuildArchive({File("ro.txt", "new")}));
  EXPECT_EQ(ReadFile(Dest() / "ro.txt"), "new");
  EXPECT_EQ(Attributes(Dest() / "ro.txt"), static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE));
  EXPECT_EQ(gErrorState.exitCode, kExitSuccess);
}

// A new file is left with the attributes it was made with, which are the
// entry's; a replaced one takes the entry's in place of its own.
TEST_F(ExtractorTest, NewAndReplacedFilesEndWithTheEntrysPlainAttributes) {
  WriteFile(Dest() / "hidden.txt", "old");
  SetFileAttributesW((Dest() / "hidden.txt").wstring().c_str(), FILE_ATTRIBUTE_HIDDEN);
  Ui().overwriteAnswers.push_back({'Y', ""});
  yw::EntryOptions replaced = File("hidden.txt", "new");
  yw::EntryOptions made = File("made.txt", "new");
  replaced.attributes = made.attributes = FILE_ATTRIBUTE_ARCHIVE;
  Extract(BuildArchive({replaced, made}));
  EXPECT_EQ(gErrorState.exitCode, kExitSuccess);
  EXPECT_EQ(ReadFile(Dest() / "hidden.txt"), "new");
  EXPECT_EQ(Attributes(Dest() / "hidden.txt"), static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE));
  EXPECT_EQ(Attributes(Dest() / "made.txt"), static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE));
}

// The file cannot be replaced even with its attributes cleared (another
// program holds it): it keeps them, and the run reports the failure.
TEST_F(ExtractorTest, FailedReplacementGivesTheAttributesBack) {
  const fs::path path = Dest() / "held.txt";
  WriteFile(path, "old");
  SetFileAttributesW(path.wstring().c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);
  const uint32_t attributes = Attributes(path);
  HANDLE held =
      CreateFileW(path.wstring().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  Ui().overwriteAnswers.push_back({'Y', ""});
  Extract(BuildArchive({File("held.txt", "new")}));
  CloseHandle(held);
  EXPECT_EQ(Attributes(path), attributes);
  EXPECT_EQ(ReadFile(path), "old");
  EXPECT_EQ(gErrorState.exitCode, kExitCreateError);
  EXPECT_EQ(Ui().errorLines, (std::vector<std::string>{"Cannot create held.txt"}));
}

// 'C', and answers the prompt does not define (a dialog that failed), end
// the run as a user break; the existing file is left as it was.
TEST_F(ExtractorTest, CancelAndUndefinedAnswersEndTheRun) {
  for (char reply : {'C', '\0', 'x'}) {
    SCOPED_TRACE(static_cast<int>(reply));
    WriteFile(Dest() / "a.txt", "old");
    EXPECT_EXIT((Ui().overwriteAnswers.push_back({reply, ""}),
                 Extract(BuildArchive({File("a.txt", "new"), File("b.txt", "b")}))),
                ::testing::ExitedWithCode(kExitUserBreak), "");
    EXPECT_EQ(ReadFile(Dest() / "a.txt"), "old");
    EXPECT_FALSE(fs::exists(Dest() / "b.txt"));
  }
}

TEST_F(ExtractorTest, ExistingFolderTakesTheEntrysAttributesAndTimes) {
  fs::create_directories(Dest() / "there");
  yw::EntryOptions folder = yw::DirectoryEntry("there");
  folder.attributes = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN;
  folder.dosTime = kModified;
  Extract(BuildArchive({folder}));
  EXPECT_EQ(gErrorState.exitCode, kExitSuccess);
  EXPECT_TRUE(Ui().errorLines.empty());
  EXPECT_TRUE(Ui().overwritePrompts.empty());
  WIN32_FILE_ATTRIBUTE_DATA data = {};
  ASSERT_TRUE(
      GetFileAttributesExW((Dest() / "there").wstring().c_str(), GetFileExInfoStandard, &data));
  EXPECT_TRUE(data.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN);
  ExpectTime(data.ftLastWriteTime, 2021, 6, 15, 13, 45, 30);
}

TEST_F(ExtractorTest, FolderEntryInPlaceOfAFile) {
  struct Case {
    char reply;
    bool folder;
    int exitCode;
  } cases[] = {{'Y', true, kExitSuccess}, {'N', false, kExitCreateError}};
  for (const Case& c : cases) {
    FreshDest();
    WriteFile(Dest() / "place", "a file");
    Ui().overwriteAnswers.push_back({c.reply, ""});
    Extract(BuildArchive({yw::DirectoryEntry("place")}));
    EXPECT_EQ(fs::is_directory(Dest() / "place"), c.folder) << c.reply;
    EXPECT_EQ(gErrorState.exitCode, c.exitCode) << c.reply;
    EXPECT_EQ(Ui().overwritePrompts, (std::vector<std::string>{"place"}));
    if (!c.folder) {
      EXPECT_EQ(Ui().errorLines, (std::vector<std::string>{"Cannot create folder place"}));
    }
  }
}

// Data that fails its check leaves no file: a wrong CRC, and a stream that
// ends before the size the header gives even where its bytes match the CRC.
TEST_F(ExtractorTest, DamagedDataLeavesNoFile) {
  yw::EntryOptions wrongCrc = File("crc.txt", "some data");
  wrongCrc.raw.corruptFileCrc = true;
  yw::EntryOptions shortStream = File("short.txt", "some data");
  shortStream.raw.unpSize = 20;
  for (const yw::EntryOptions& entry : {wrongCrc, shortStream}) {
    FreshDest();
    Extract(BuildArchive({entry, File("next.txt", "fine")}));
    EXPECT_EQ(gErrorState.exitCode, kExitCrcError) << entry.name;
    EXPECT_EQ(Ui().errorLines, (std::vector<std::string>{"CRC failed in " + entry.name}));
    EXPECT_FALSE(fs::exists(Dest() / entry.name));
    EXPECT_EQ(ReadFile(Dest() / "next.txt"), "fine");
  }
}

// A packed entry of another packing version is reported and skipped; a
// stored one of any version is extracted.
TEST_F(ExtractorTest, UnknownPackingVersionIsReported) {
  yw::EntryOptions entry = File("old.bin", "xx");
  entry.unpVersion = 20;
  entry.method = 0x33;
  yw::EntryOptions stored = File("ok.txt", "ok");
  stored.unpVersion = 20;
  Extract(BuildArchive({entry, stored}));
  EXPECT_EQ(Ui().errorLines, (std::vector<std::string>{"Unknown method in old.bin"}));
  EXPECT_EQ(gErrorState.exitCode, kExitWarning);
  EXPECT_FALSE(fs::exists(Dest() / "old.bin"));
  EXPECT_EQ(ReadFile(Dest() / "ok.txt"), "ok");
}

TEST_F(ExtractorTest, RefusedPasswordEndsTheArchive) {
  yw::EntryOptions secret = File("secret.txt", "xxxxxxxxxxxxxxxx");
  secret.raw.flags = yw::EntryFlags::Encrypted;
  Extract(BuildArchive({secret, File("after.txt", "after")}));
  EXPECT_EQ(Ui().passwordPrompts, (std::vector<std::string>{"secret.txt"}));
  EXPECT_EQ(Ui().errorLines, (std::vector<std::string>{"Wrong password for secret.txt"}));
  EXPECT_EQ(Ui().errorCount, 2);
  EXPECT_FALSE(fs::exists(Dest() / "after.txt"));
  EXPECT_EQ(gErrorState.exitCode, kExitWarning);  // nothing extracted
}

TEST_F(ExtractorTest, CancelBetweenFilesStopsTheRun) {
  Ui().onAnnounceFile = [](const std::string& name) {
    if (name == "b.txt")
      Ui().cancelPending = true;
  };
  Extract(BuildArchive({File("a.txt", "a"), File("b.txt", "b"), File("c.txt", "c")}));
  EXPECT_EQ(ReadFile(Dest() / "a.txt"), "a");
  EXPECT_FALSE(fs::exists(Dest() / "b.txt"));
  EXPECT_FALSE(fs::exists(Dest() / "c.txt"));
  EXPECT_EQ(Ui().fileLines.size(), 2u);
}

// The real pump ends the process from inside the data (exit code 255): the
// half-written file goes with it.
TEST_F(ExtractorTest, CancelDuringALargeFileLeavesNoPartialFile) {
  auto run = [this] {
    Ui().onKeepAlive = [] {
      static int callsInBigFile = 0;
      if (Ui().fileLines.size() == 2 && ++callsInBigFile > 40)
        gErrorState.Exit(kExitUserBreak);
    };
    Extract(BuildArchive({File("a.txt", "a"), yw::FileEntry("big.bin", PatternBytes(4 << 20))}));
  };
  EXPECT_EXIT(run(), ::testing::ExitedWithCode(kExitUserBreak), "");
  EXPECT_EQ(ReadFile(Dest() / "a.txt"), "a");
  EXPECT_FALSE(fs::exists(Dest() / "big.bin"));
}

// A name that opens a device is no file to write: the run ends at once with
// the write-error code, before any data.
TEST_F(ExtractorTest, DeviceOutputEndsTheRun) {
  EXPECT_EXIT(
      (Ui().overwriteAnswers.push_back({'Y', ""}), Extract(BuildArchive({File("NUL", "x")}))),
      ::testing::ExitedWithCode(kExitWriteError), "");
}

// After a signature block, or a Service block named "AV" (in that case
// only), nothing more of the volume is extracted.
TEST_F(ExtractorTest, SignatureMarksEndTheArchive) {
  yw::EntryOptions av = yw::CommentEntry("x");
  av.name = "AV";
  yw::EntryOptions lower = av;
  lower.name = "av";
  struct Case {
    const char* label;
    bool ends;
    std::function<void(yw::ArchiveWriter&)> add;
  } cases[] = {
      {"signature", true, [](yw::ArchiveWriter& w) { w.AddBlock(Block(0x79)); }},
      {"old signature", true, [](yw::ArchiveWriter& w) { w.AddBlock(Block(0x76)); }},
      {"AV", true, [&](yw::ArchiveWriter& w) { w.AddEntry(av); }},
      {"av", false, [&](yw::ArchiveWriter& w) { w.AddEntry(lower); }},
  };
  for (const Case& c : cases) {
    FreshDest();
    yw::ArchiveWriter writer;
    writer.AddEntry(File("first.txt", "1"));
    c.add(writer);
    writer.AddEntry(File("second.txt", "2"));
    writer.Finish();
    Extract(writer.Bytes());
    EXPECT_EQ(ReadFile(Dest() / "first.txt"), "1") << c.label;
    EXPECT_EQ(fs::exists(Dest() / "second.txt"), !c.ends) << c.label;
    EXPECT_EQ(gErrorState.exitCode, kExitSuccess) << c.label;
  }
}

// Folders and volume labels carry no data of their own; where a header
// claims some, it is skipped by the header's sizes and never read as blocks.
TEST_F(ExtractorTest, DataBehindFoldersAndLabelsIsNeverReadAsBlocks) {
  // A complete File block, as it would be read if the data were parsed.
  yw::ArchiveWriter inner;
  const yw::PartInfo hidden = inner.AddEntry(File("smuggled.txt", "evil")).parts[0];
  const std::vector<uint8_t>& bytes = inner.Volumes()[0];
  const std::vector<uint8_t> smuggled(bytes.begin() + hidden.headerOffset,
                                      bytes.begin() + hidden.dataOffset + hidden.dataBytes);

  yw::EntryOptions folder = yw::DirectoryEntry("folder");
  folder.raw.storedData = smuggled;
  folder.raw.packSize = smuggled.size();
  yw::EntryOptions label = File("LABEL", "");
  label.hostSystem = yw::HostSystem::MsDos;
  label.attributes = 0x08;
  label.raw.storedData = smuggled;
  label.raw.packSize = smuggled.size();
  for (const yw::EntryOptions& entry : {folder, label}) {
    FreshDest();
    Extract(BuildArchive({entry, File("after.txt", "after")}));
    EXPECT_FALSE(fs::exists(Dest() / "smuggled.txt")) << entry.name;
    EXPECT_EQ(ReadFile(Dest() / "after.txt"), "after") << entry.name;
    EXPECT_FALSE(fs::exists(Dest() / "LABEL"));
  }
}

// A name the file system refuses is retried once repaired, and from then on
// goes by the repaired narrow name alone.
TEST_F(ExtractorTest, InvalidNameIsRetriedRepaired) {
  Extract(BuildArchive({yw::FileEntry(u"q?.txt", TextBytes("q"), yw::NameForm::Utf8)}));
  EXPECT_EQ(ReadFile(Dest() / "q_.txt"), "q");
  EXPECT_EQ(gErrorState.exitCode, kExitCreateError);
  EXPECT_EQ(Ui().errorLines, (std::vector<std::string>{"Cannot create q?.txt"}));
  EXPECT_STREQ(extractor->outputName, "q_.txt");
  EXPECT_EQ(extractor->outputNameW[0], 0);
}

// A wide name without an exact ANSI form decides everything: its narrow
// form ("??" for the two characters lost in code page 1252) is shown, never
// created, repaired or looked up.
TEST_F(ExtractorTest, InexactNarrowFormIsNeverUsedAsAName) {
  const std::u16string japan = u"\u65E5\u672C";
  struct Case {
    const char* label;
    std::u16string name;
    std::function<void(const fs::path&)> prepare;
    std::vector<std::string> errors;
    std::set<std::wstring> after;  // the destination's tree afterwards
    int exitCode;
  } cases[] = {
      {"a folder holds the name",
       japan + u".txt",
       [&](const fs::path& dest) { fs::create_directories(dest / fs::path(japan + u".txt")); },
       {"Cannot create ??.txt"},
       {fs::path(japan + u".txt").wstring()},
       kExitCreateError},
      {"a file holds the folder's name",
       japan + u"\\a.txt",
       [&](const fs::path& dest) { WriteFile(dest / fs::path(japan), "a file"); },
       {"Cannot create ??\\a.txt"},
       {fs::path(japan).wstring()},
       kExitCreateError},
      {"repaired by the wide name",
       japan + u"?.txt",
       [](const fs::path&) {},
       {"Cannot create ???.txt"},
       {fs::path(japan + u"_.txt").wstring()},
       kExitCreateError},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    FreshDest();
    c.prepare(Dest());
    Ui().overwriteAnswers.push_back({'Y', ""});
    Extract(BuildArchive({yw::FileEntry(c.name, TextBytes("data"), yw::NameForm::Utf8)}));
    EXPECT_EQ(gErrorState.exitCode, c.exitCode);
    EXPECT_EQ(Ui().errorLines, c.errors);
    std::set<std::wstring> tree;
    for (const auto& item : fs::recursive_directory_iterator(Dest()))
      tree.insert(fs::relative(item.path(), Dest()).wstring());
    EXPECT_EQ(tree, c.after);
  }
  EXPECT_EQ(ReadFile(Dest() / fs::path(japan + u"_.txt")), "data");
}

// The existing file is asked about by its wide name, so that the prompt
// finds that file and not one its narrow form matches as a wildcard.
TEST_F(ExtractorTest, PromptGetsTheWideName) {
  const std::u16string name = u"\u65E5\u672C.txt";
  WriteFile(Dest() / fs::path(name), "old");
  WriteFile(Dest() / "ab.txt", "unrelated");
  Ui().overwriteAnswers.push_back({'Y', ""});
  Extract(BuildArchive({yw::FileEntry(name, TextBytes("new"), yw::NameForm::Compressed)}));
  EXPECT_EQ(Ui().overwritePrompts, (std::vector<std::string>{"??.txt"}));
  EXPECT_EQ(Ui().overwritePromptsW, (std::vector<std::u16string>{name}));
  EXPECT_EQ(ReadFile(Dest() / fs::path(name)), "new");
  EXPECT_EQ(ReadFile(Dest() / "ab.txt"), "unrelated");
  EXPECT_EQ(gErrorState.exitCode, kExitSuccess);
}

// A ':' would name a stream of another file or folder, of the destination
// itself, or of the folder above it. Such a name is never tried: it is
// reported as a name that cannot be created and written repaired, ':' as
// '_', and what it would have reached keeps its content, attributes and
// times.
TEST_F(ExtractorTest, NamesWithColonsAreRepairedNeverTried) {
  const uint32_t old = yw::MakeDosTime(1990, 1, 1, 0, 0, 0);
  WriteFile(root / "sentinel.txt", "outside");
  WriteFile(Dest() / "readme.txt", "keep");
  fs::create_directories(Dest() / "sub");
  auto entry = [&](yw::EntryOptions e) {
    e.dosTime = old;
    e.attributes |= FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN;
    return e;
  };
  yw::EntryOptions wideFolder = yw::FileEntry(u"wd:x", {}, yw::NameForm::Utf8);
  wideFolder.flags = yw::EntryFlags::Directory;
  wideFolder.attributes = FILE_ATTRIBUTE_DIRECTORY;
  const std::vector<yw::EntryOptions> entries = {
      entry(File(":x", "1")),
      entry(File("readme.txt:s", "2")),
      entry(yw::DirectoryEntry("sub:s")),
      entry(File("..:x", "3")),
      entry(File("x::$INDEX_ALLOCATION\\y", "4")),
      entry(File("12:30 notes.txt", "5")),
      entry(yw::FileEntry(u"\u65E5\u672C:s.txt", TextBytes("6"), yw::NameForm::Utf8)),
      entry(wideFolder),
  };
  StageArchive(BuildArchive(entries));
  std::map<std::wstring, PathState> before = Snapshot();
  Ui().overwriteAnswers.assign(entries.size(), {'Y', ""});
  RunExtraction();
  std::map<std::wstring, PathState> after = Snapshot();

  EXPECT_EQ(gErrorState.exitCode, kExitCreateError);
  EXPECT_TRUE(Ui().overwritePrompts.empty());
  EXPECT_EQ(Ui().errorLines,
            (std::vector<std::string>{
                "Cannot create :x", "Cannot create readme.txt:s", "Cannot create sub:s",
                "Cannot create ..:x", "Cannot create :$INDEX_ALLOCATION\\y",
                "Cannot create 12:30 notes.txt", "Cannot create ??:s.txt", "Cannot create wd:x"}));
  for (const auto& [path, state] : before) {
    if (path != L"dest") {
      EXPECT_TRUE(after.count(path) && after[path] == state) << fs::path(path).string();
    }
  }
  EXPECT_EQ(after[L"dest"].attributes, before[L"dest"].attributes);
  std::set<std::wstring> added;
  for (const auto& [path, state] : after) {
    if (!before.count(path))
      added.insert(path);
  }
  EXPECT_EQ(added, (std::set<std::wstring>{L"dest\\_x", L"dest\\readme.txt_s", L"dest\\sub_s",
                                           L"dest\\.._x", L"dest\\_$INDEX_ALLOCATION",
                                           L"dest\\_$INDEX_ALLOCATION\\y", L"dest\\12_30 notes.txt",
                                           L"dest\\\u65E5\u672C_s.txt", L"dest\\wd_x"}));
  EXPECT_EQ(ReadFile(Dest() / "12_30 notes.txt"), "5");
  EXPECT_EQ(ReadFile(Dest() / fs::path(u"\u65E5\u672C_s.txt")), "6");
  EXPECT_EQ(
      Attributes(Dest() / "readme.txt_s"),
      static_cast<DWORD>(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
}

}  // namespace

namespace {

// Names that, once made relative, still reach the destination itself or
// above it are skipped with an error; the others land inside as their last
// part. The same for folders, whose attributes and times would otherwise go
// to the folder the name reaches.
TEST_F(ExtractorTest, HostileNamesNeverReachBeyondTheDestination) {
  WriteFile(root / "sentinel.txt", "outside");
  WriteFile(root / "outside" / "deep.txt", "deep");
  WriteFile(Dest() / "keep.txt", "inside");
  const uint32_t old = yw::MakeDosTime(1990, 1, 1, 0, 0, 0);
  const char* rejected[] = {"..", "a\\..\\..", ".", "x\\.."};
  const char* relative[] = {"C:..\\%s1", "\\\\srv\\share\\%s2", "C:\\%s3", "..\\%s4"};
  std::vector<yw::EntryOptions> entries;
  std::vector<std::string> expectedErrors;
  for (bool folder : {false, true}) {
    auto entry = [&](const std::string& name) {
      yw::EntryOptions e = folder ? yw::DirectoryEntry(name) : File(name, "data");
      e.dosTime = old;
      e.attributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                     (folder ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE);
      return e;
    };
    for (const char* name : rejected) {
      entries.push_back(entry(name));
      expectedErrors.push_back(std::string("The file \"") + name + "\" header is corrupt");
    }
    for (const char* format : relative) {
      char name[64];
      snprintf(name, sizeof(name), format, folder ? "d" : "f");
      entries.push_back(entry(name));
    }
    // A harmless narrow name beside a wide one that is not.
    yw::EntryOptions wide =
        yw::FileEntry(u"..", TextBytes(folder ? "" : "data"), yw::NameForm::Compressed);
    wide.name = "harmless";
    wide.dosTime = old;
    if (folder)
      wide.flags = yw::EntryFlags::Directory;
    entries.push_back(wide);
    expectedErrors.push_back("The file \"..\" header is corrupt");
  }

  StageArchive(BuildArchive(entries));
  std::map<std::wstring, PathState> before = Snapshot();
  // Consent to everything: no prompt may come, and none may do harm.
  Ui().overwriteAnswers.assign(entries.size(), {'Y', ""});
  RunExtraction();
  EXPECT_TRUE(Ui().overwritePrompts.empty());
  std::map<std::wstring, PathState> after = Snapshot();

  EXPECT_EQ(gErrorState.exitCode, kExitCrcError);
  EXPECT_EQ(Ui().errorLines, expectedErrors);
  std::set<std::wstring> inside;
  for (const auto& [path, state] : after) {
    if (path.rfind(L"dest\\", 0) == 0) {
      inside.insert(path.substr(5));
    } else if (path != L"dest") {
      EXPECT_TRUE(before.count(path) && before[path] == state) << fs::path(path).string();
    }
  }
  EXPECT_EQ(inside, (std::set<std::wstring>{L"keep.txt", L"f1", L"f2", L"f3", L"f4", L"d1", L"d2",
                                            L"d3", L"d4"}));
  EXPECT_EQ(after[L"dest"].attributes, before[L"dest"].attributes);
  const PathState& dest = after[L"dest"];
  SYSTEMTIME destTime =
      Utc({static_cast<DWORD>(dest.writeTime), static_cast<DWORD>(dest.writeTime >> 32)});
  EXPECT_NE(destTime.wYear, 1990);
  EXPECT_EQ(ReadFile(Dest() / "keep.txt"), "inside");
  EXPECT_EQ(ReadFile(Dest() / "f4"), "data");
  EXPECT_TRUE(fs::is_directory(Dest() / "d4"));
  EXPECT_EQ(before.size() + 8, after.size());
}

}  // namespace

namespace {

// The wanted name is the 8.3 short name of an existing file with another
// long name: that file is renamed away and back so that it gets another
// short name, keeping its content and long name; no placeholder is left.
// (Where the file system hands out the same short name again, the user is
// asked as for any existing file.)
TEST_F(ExtractorTest, ShortNameClashKeepsTheExistingFile) {
  const fs::path existing = Dest() / "A long file name.text";
  WriteFile(existing, "existing");
  WIN32_FIND_DATAW found = {};
  HANDLE search = FindFirstFileW(existing.wstring().c_str(), &found);
  ASSERT_NE(search, INVALID_HANDLE_VALUE);
  FindClose(search);
  const std::string shortName = fs::path(found.cAlternateFileName).string();
  if (shortName.empty())
    GTEST_SKIP() << "no 8.3 names here";
  Ui().overwriteAnswers.push_back({'N', ""});
  Extract(BuildArchive({File(shortName, "new")}));
  EXPECT_EQ(ReadFile(existing), "existing");
  std::set<std::string> names;
  for (const auto& item : fs::directory_iterator(Dest()))
    names.insert(item.path().filename().string());
  EXPECT_TRUE(names.count("A long file name.text"));
  for (const std::string& name : names)
    EXPECT_EQ(name.rfind("rtmp", 0), std::string::npos) << name;
  if (Ui().overwritePrompts.empty()) {
    EXPECT_EQ(ReadFile(Dest() / shortName), "new");
    EXPECT_EQ(gErrorState.exitCode, kExitSuccess);
  }
}

}  // namespace

namespace {

std::vector<uint8_t> Prose(size_t size, int variant) {
  static const char* const kWords[] = {"archive ", "volume ", "entry ",  "window ",
                                       "solid ",   "header ", "folder ", "stream "};
  std::string text;
  for (size_t i = 0; text.size() < size; i++)
    text += kWords[(i * 5 + variant + i / 7) % 8];
  text.resize(size);
  return TextBytes(text);
}

// Packed entries decode through the one decoder of the run. In a solid
// archive an entry no mask selects ("__yul_" names) is still decoded,
// without output, so that the entries after it find their window; in a
// plain archive it is passed over unannounced.
TEST_F(ExtractorTest, PackedEntriesAndUnselectedSolidEntries) {
  for (bool solid : {true, false}) {
    SCOPED_TRACE(solid ? "solid" : "plain");
    FreshDest();
    lzwriter::LzPacker packer;
    const std::vector<uint8_t> first = Prose(150000, 0);
    const std::vector<uint8_t> second = Prose(120000, 0);  // refers back into the first
    const std::vector<uint8_t> third = Prose(1, 3);
    std::vector<yw::EntryOptions> entries = {yw::FileEntry("__yul_skip.txt", first),
                                             yw::FileEntry("real.txt", second),
                                             yw::FileEntry("third.txt", third)};
    for (size_t i = 0; i < entries.size(); i++) {
      entries[i].packer = &packer;
      if (solid && i > 0)
        entries[i].flags = yw::EntryFlags::Solid;
    }
    Extract(BuildArchive(entries, solid ? yw::MainFlags::Solid : 0));
    EXPECT_EQ(gErrorState.exitCode, kExitSuccess);
    EXPECT_TRUE(Ui().errorLines.empty());
    EXPECT_FALSE(fs::exists(Dest() / "__yul_skip.txt"));
    EXPECT_EQ(ReadFile(Dest() / "real.txt"), std::string(second.begin(), second.end()));
    EXPECT_EQ(ReadFile(Dest() / "third.txt"), std::string(third.begin(), third.end()));
    std::vector<std::string> lines = {"Extracting real.txt", "Extracting third.txt"};
    if (solid)
      lines.insert(lines.begin(), "Skipping __yul_skip.txt");
    EXPECT_EQ(Ui().fileLines, lines);
  }
}

}  // namespace

namespace {

// Encrypted entries, stored and packed, of both key variants: the password
// asked for the first serves the archive; a wrong one fails every entry's
// check and leaves no file.
TEST_F(ExtractorTest, EncryptedEntriesDecryptWithThePromptedPassword) {
  yw::PasswordEncryptor secret(u"open sesame");
  lzwriter::LzPacker packer(36);
  const std::vector<uint8_t> packedData = Prose(100000, 1);
  yw::EntryOptions stored = File("stored.txt", "the contents of an encrypted entry");
  stored.encryptor = &secret;
  stored.salt = yw::Salt{1, 2, 3, 4, 5, 6, 7, 8};
  yw::EntryOptions packed = yw::FileEntry("packed.txt", packedData);
  packed.encryptor = &secret;
  packed.packer = &packer;
  struct Case {
    const char* typed;
    bool right;
  } cases[] = {{"open sesame", true}, {"open sesame!", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    FreshDest();
    Ui().passwordAnswers.push_back(std::string(c.typed));
    Extract(BuildArchive({stored, packed}));
    EXPECT_EQ(Ui().passwordPrompts, (std::vector<std::string>{"stored.txt"}));
    if (c.right) {
      EXPECT_EQ(gErrorState.exitCode, kExitSuccess);
      EXPECT_EQ(ReadFile(Dest() / "stored.txt"), "the contents of an encrypted entry");
      EXPECT_EQ(ReadFile(Dest() / "packed.txt"), std::string(packedData.begin(), packedData.end()));
    } else {
      EXPECT_EQ(gErrorState.exitCode, kExitCrcError);
      EXPECT_EQ(Ui().errorLines,
                (std::vector<std::string>{
                    "CRC failed in the encrypted file stored.txt (wrong password ?)",
                    "CRC failed in the encrypted file packed.txt (wrong password ?)"}));
      EXPECT_FALSE(fs::exists(Dest() / "stored.txt"));
      EXPECT_FALSE(fs::exists(Dest() / "packed.txt"));
    }
  }
}

}  // namespace
