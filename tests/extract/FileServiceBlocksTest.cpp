// Security descriptors and alternate streams from "ACL" and "STM" blocks,
// through the extraction run under Wine with writer fixtures.
//
// Wine keeps no access lists and has no streams: SetFileSecurity succeeds
// and keeps nothing, and "file:stream" is a file of that name beside the
// file. So the descriptor is seen through the seam in place of
// SetFileSecurity (which object, which bytes, which information, which
// privileges during the call), and a stream as the file Wine makes of it.
// What Windows does to a file when its stream is written (a new write time
// and archive bit) and its refusal to delete a stream of a read-only file
// are put back by the test's own seams for writing and deleting, so that
// the run's answers to them show.
#include "platform/DiskFile.h"
#include "platform/FileSecurity.h"
#include "platform/FileSystem.h"
#include "tests/extract/ExtractionFixture.h"
#include "tests/platform/SecurityCalls.h"
#include "tools/writer/SecurityDescriptor.h"

namespace {

const uint32_t kModified = yw::MakeDosTime(2021, 6, 15, 13, 45, 30);
constexpr uint32_t kFileAllAccess = 0x1F01FF;
constexpr uint32_t kAllInformation = kSecurityInfoBase | kSecurityInfoSacl;

std::vector<uint8_t> Descriptor(uint32_t mask) {
  return yw::SelfRelativeBytes(yw::EveryoneDescriptor(mask));
}

yw::EntryOptions File(const std::string& name, const std::string& text) {
  yw::EntryOptions e = yw::FileEntry(name, TextBytes(text));
  e.dosTime = kModified;
  return e;
}

yw::EntryOptions Stream(const std::u16string& name, const std::string& text) {
  return yw::StreamEntry(name, TextBytes(text));
}

// The stream of a path, as Wine makes it: a file whose name goes on with
// the stream name.
fs::path StreamFile(const fs::path& path, const std::string& streamName) {
  return fs::path(path.wstring() + fs::path(streamName).wstring());
}

// The file of a stream's relative path (or name): the part before the
// stream name; empty for a path that names no stream.
std::wstring FileOfStream(const std::wstring& path) {
  const size_t colon = path.find(L':');
  return colon == std::wstring::npos ? std::wstring() : path.substr(0, colon);
}

std::wstring NameOf(const char* name, const WideChar* nameW) {
  return nameW != nullptr ? std::wstring(reinterpret_cast<const wchar_t*>(nameW))
                          : fs::path(name).wstring();
}

// Windows refuses to delete a stream of a read-only file.
std::vector<std::wstring> gDeleted;
int DeleteLikeWindows(const char* name, const WideChar* nameW) {
  const std::wstring path = NameOf(name, nameW);
  const std::wstring file = FileOfStream(path);
  const DWORD attributes = file.empty() ? 0 : GetFileAttributesW(file.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
    SetLastError(ERROR_ACCESS_DENIED);
    return 0;
  }
  gDeleted.push_back(path);
  return DeleteFileW(path.c_str());
}

// Writing a stream gives its file a new write time and the archive bit.
const FILETIME kTouched = {0x12345678, 0x01DD0000};
int WriteLikeWindows(void* handle, const void* data, uint32_t count, uint32_t* written) {
  DWORD done = 0;
  const BOOL ok = WriteFile(handle, data, count, &done, nullptr);
  *written = done;
  wchar_t path[MAX_PATH * 2] = {};
  if (GetFinalPathNameByHandleW(handle, path, MAX_PATH * 2, 0) == 0)
    return ok;
  const std::wstring file = FileOfStream(fs::path(path).filename().wstring());
  if (file.empty())
    return ok;
  const std::wstring full = (fs::path(path).parent_path() / file).wstring();
  HANDLE target = CreateFileW(full.c_str(), FILE_WRITE_ATTRIBUTES, 7, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (target != INVALID_HANDLE_VALUE) {
    SetFileTime(target, nullptr, nullptr, &kTouched);
    CloseHandle(target);
  }
  const DWORD attributes = GetFileAttributesW(full.c_str());
  SetFileAttributesW(full.c_str(), attributes | FILE_ATTRIBUTE_ARCHIVE);
  return ok;
}

struct Stamp {
  uint32_t attributes;
  uint64_t writeTime;
};

// The write time of kModified (local time is UTC in these tests).
uint64_t ModifiedFileTime() {
  SYSTEMTIME system = {2021, 6, 0, 15, 13, 45, 30, 0};
  FILETIME time = {};
  SystemTimeToFileTime(&system, &time);
  return static_cast<uint64_t>(time.dwHighDateTime) << 32 | time.dwLowDateTime;
}

class FileServiceBlocksTest : public ExtractionTest {
protected:
  void SetUp() override {
    ExtractionTest::SetUp();
    SecurityCalls().clear();
    SecurityCallResult() = 1;
    gDeleted.clear();
    gSetFileSecurityHook = RecordSecurityCall;
    gDeleteFileHook = DeleteLikeWindows;
    gWriteFileHook = WriteLikeWindows;
    SetPrivilege("SeSecurityPrivilege", false);
    SetPrivilege("SeRestorePrivilege", false);
  }
  void TearDown() override {
    gSetFileSecurityHook = nullptr;
    gDeleteFileHook = nullptr;
    gWriteFileHook = nullptr;
    gPlatformVersion = {};
    ExtractionTest::TearDown();
  }

  static Stamp StampOf(const fs::path& path) {
    const PathState state = StateOf(path);
    return {state.attributes, state.writeTime};
  }

  // The objects the descriptors went to, in order.
  static std::vector<std::string> SecuredNames() {
    std::vector<std::string> names;
    for (const SecurityCall& call : SecurityCalls())
      names.push_back(call.name);
    return names;
  }
};

// Files and folders the run made get their descriptors as stored, with the
// privileges on for each call only; a folder that stood there before keeps
// its security but takes the entry's attributes and times. A folder that
// the run made on the way to a file in it counts as the run's, and so does
// a file replaced with the user's consent.
TEST_F(FileServiceBlocksTest, DescriptorsGoToWhatTheRunCreated) {
  fs::create_directories(Dest() / "existing");
  WriteFile(Dest() / "replaced.txt", "old");
  yw::EntryOptions existing = yw::DirectoryEntry("existing");
  existing.attributes = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN;
  existing.dosTime = kModified;
  yw::EntryOptions wide = yw::FileEntry(u"f\u00FCr \u65E5.txt", TextBytes("w"));
  Ui().overwriteAnswers.push_back({'Y', ""});
  Extract(BuildArchive({File("file.txt", "f"), yw::SecurityEntry(Descriptor(1)),
                        yw::DirectoryEntry("made"), yw::SecurityEntry(Descriptor(2)),
                        File("parent\\inside.txt", "i"), yw::DirectoryEntry("parent"),
                        yw::SecurityEntry(Descriptor(3)), existing,
                        yw::SecurityEntry(Descriptor(4)), File("replaced.txt", "new"),
                        yw::SecurityEntry(Descriptor(5)), wide, yw::SecurityEntry(Descriptor(6))}));
  EXPECT_EQ(gErrorState.exitCode, kExitSuccess);
  EXPECT_TRUE(Ui().errorLines.empty());
  const std::vector<SecurityCall>& calls = SecurityCalls();
  ASSERT_EQ(SecuredNames(), (std::vector<std::string>{"file.txt", "made", "parent", "replaced.txt",
                                                      "f\xFCr ?.txt"}));
  const uint32_t masks[] = {1, 2, 3, 5, 6};
  for (size_t i = 0; i < calls.size(); i++) {
    SCOPED_TRACE(calls[i].name);
    EXPECT_EQ(calls[i].descriptor, Descriptor(masks[i]));
    EXPECT_EQ(calls[i].information, kAllInformation);
    EXPECT_TRUE(calls[i].securityEnabled);
    EXPECT_TRUE(calls[i].restoreEnabled);
    EXPECT_EQ(calls[i].wide, i == 4);
  }
  EXPECT_EQ(calls[4].wideName, u"f\u00FCr \u65E5.txt");
  EXPECT_FALSE(PrivilegeEnabled("SeSecurityPrivilege"));
  EXPECT_FALSE(PrivilegeEnabled("SeRestorePrivilege"));
  const Stamp stamp = StampOf(Dest() / "existing");
  EXPECT_TRUE(stamp.attributes & FILE_ATTRIBUTE_HIDDEN);
  EXPECT_EQ(stamp.writeTime, ModifiedFileTime());
}

// A descriptor the system must not see is reported (message 996, which has
// no text) with a warning; data that fails its check is a data error. The
// file stays, with the security it was created with.
TEST_F(FileServiceBlocksTest, MalformedDescriptorsNeverReachTheSystem) {
  std::vector<uint8_t> listBeyond = Descriptor(kFileAllAccess);
  listBeyond[16] = 0xF0;
  std::vector<uint8_t> invalid = Descriptor(kFileAllAccess);
  invalid[0] = 2;
  yw::EntryOptions endsEarly = yw::SecurityEntry(Descriptor(kFileAllAccess));
  endsEarly.raw.unpSize = endsEarly.data.size() + 8;
  struct Case {
    const char* what;
    yw::EntryOptions block;
    int exitCode;
  } cases[] = {
      {"empty", yw::SecurityEntry({}), kExitWarning},
      {"short", yw::SecurityEntry(std::vector<uint8_t>(12, 1)), kExitWarning},
      {"invalid", yw::SecurityEntry(invalid), kExitWarning},
      {"list beyond the data", yw::SecurityEntry(listBeyond), kExitWarning},
      {"data ending early", endsEarly, kExitCrcError},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FreshDest();
    Extract(BuildArchive({File("a.txt", "a"), c.block}));
    EXPECT_TRUE(SecurityCalls().empty());
    EXPECT_EQ(gErrorState.exitCode, c.exitCode);
    EXPECT_TRUE(Ui().errorLines.empty());
    EXPECT_EQ(ReadFile(Dest() / "a.txt"), "a");
  }
  // A descriptor the system refuses is the same warning.
  SecurityCallResult() = 0;
  FreshDest();
  Extract(BuildArchive({File("a.txt", "a"), yw::SecurityEntry(Descriptor(1))}));
  EXPECT_EQ(SecurityCalls().size(), 1u);
  EXPECT_EQ(gErrorState.exitCode, kExitWarning);
}

// Blocks belong to the entry before them: after one that was refused at the
// prompt, failed its check or was not selected, they are passed over. With
// the restore-security setting off, descriptors are passed over too, and
// streams are still written.
TEST_F(FileServiceBlocksTest, BlocksAfterAnEntryNotExtractedAreIgnored) {
  WriteFile(Dest() / "kept.txt", "old");
  yw::EntryOptions broken = File("broken.txt", "data");
  broken.raw.corruptFileCrc = true;
  const std::vector<yw::EntryOptions> blocks = {yw::SecurityEntry(Descriptor(1)),
                                                Stream(u":s", "stream")};
  std::vector<yw::EntryOptions> entries;
  for (const yw::EntryOptions& entry : {File("kept.txt", "new"), broken, File("__yul_x", "x")}) {
    entries.push_back(entry);
    entries.insert(entries.end(), blocks.begin(), blocks.end());
  }
  Ui().overwriteAnswers.push_back({'N', ""});
  Extract(BuildArchive(entries));
  EXPECT_TRUE(SecurityCalls().empty());
  EXPECT_EQ(ReadFile(Dest() / "kept.txt"), "old");
  EXPECT_EQ(std::distance(fs::directory_iterator(Dest()), fs::directory_iterator()), 1);

  FreshDest();
  restoreSecurity = false;
  Extract(BuildArchive(
      {File("a.txt", "a"), yw::SecurityEntry(Descriptor(1)), Stream(u":s", "stream")}));
  EXPECT_TRUE(SecurityCalls().empty());
  EXPECT_EQ(ReadFile(StreamFile(Dest() / "a.txt", ":s")), "stream");
  EXPECT_EQ(gErrorState.exitCode, kExitSuccess);
}

// Blocks stored, packed and encrypted; encrypted ones with the password
// the run was given for its files.
TEST_F(FileServiceBlocksTest, PackedAndEncryptedBlocks) {
  lzwriter::LzPacker lz29(29);
  lzwriter::LzPacker lz36(36);
  yw::PasswordEncryptor secret(u"open sesame");
  const std::string content(3000, 'z');
  struct Case {
    const char* what;
    yw::EntryPacker* packer;
    yw::Encryptor* encryptor;
  } cases[] = {{"lz29", &lz29, nullptr},
               {"lz36", &lz36, nullptr},
               {"encrypted", nullptr, &secret},
               {"packed and encrypted", &lz36, &secret}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FreshDest();
    SecurityCalls().clear();
    yw::EntryOptions file = File("a.txt", "a");
    yw::EntryOptions security = yw::SecurityEntry(Descriptor(kFileAllAccess));
    yw::EntryOptions stream = Stream(u":s", content);
    for (yw::EntryOptions* e : {&file, &security, &stream}) {
      e->packer = c.packer;
      e->encryptor = c.encryptor;
    }
    if (c.encryptor != nullptr)
      Ui().passwordAnswers.push_back(std::string("open sesame"));
    Extract(BuildArchive({file, security, stream}));
    EXPECT_EQ(gErrorState.exitCode, kExitSuccess);
    ASSERT_EQ(SecurityCalls().size(), 1u);
    EXPECT_EQ(SecurityCalls()[0].descriptor, Descriptor(kFileAllAccess));
    EXPECT_EQ(ReadFile(StreamFile(Dest() / "a.txt", ":s")), content);
  }
}

// Two streams of a read-only file and one of a folder: each lands under
// the path and name it was given, and the file and the folder end with the
// attributes and times the entries gave them, although every write of a
// stream changed them. (Wine shows every file with the archive bit.)
TEST_F(FileServiceBlocksTest, StreamsLeaveTheFileAsItWas) {
  yw::EntryOptions file = File("ro.txt", "file");
  file.attributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN;
  yw::EntryOptions folder = yw::DirectoryEntry("folder");
  folder.dosTime = kModified;
  Extract(BuildArchive({file, Stream(u":one", "first"), Stream(u":two:$DATA", "second"), folder,
                        Stream(u":s", "of a folder")}));
  EXPECT_EQ(gErrorState.exitCode, kExitSuccess);
  EXPECT_TRUE(Ui().errorLines.empty());
  EXPECT_EQ(ReadFile(Dest() / "ro.txt"), "file");
  EXPECT_EQ(ReadFile(StreamFile(Dest() / "ro.txt", ":one")), "first");
  EXPECT_EQ(ReadFile(StreamFile(Dest() / "ro.txt", ":two:$DATA")), "second");
  EXPECT_EQ(ReadFile(StreamFile(Dest() / "folder", ":s")), "of a folder");
  const Stamp ro = StampOf(Dest() / "ro.txt");
  EXPECT_EQ(ro.attributes, file.attributes | FILE_ATTRIBUTE_ARCHIVE);
  EXPECT_EQ(ro.writeTime, ModifiedFileTime());
  const Stamp folderStamp = StampOf(Dest() / "folder");
  EXPECT_EQ(folderStamp.attributes, static_cast<uint32_t>(FILE_ATTRIBUTE_DIRECTORY));
  EXPECT_EQ(folderStamp.writeTime, ModifiedFileTime());
}

// A file named with one letter: its stream goes under ".\a", not to the
// drive a:, and a one-letter stream name keeps its letter.
TEST_F(FileServiceBlocksTest, OneLetterNames) {
  Extract(BuildArchive({File("a", "one letter"), Stream(u":b:$DATA", "one letter each")}));
  EXPECT_EQ(gErrorState.exitCode, kExitSuccess);
  const std::wstring stream = (Dest() / "a").wstring() + L":b:$DATA";
  EXPECT_EQ(ReadFile(stream), "one letter each");
  EXPECT_EQ(StampOf(Dest() / "a").writeTime, ModifiedFileTime());
  // The library's paths take "a:b:$DATA" for a path on the drive a:, so
  // the fixture could not clear it away.
  EXPECT_TRUE(DeleteFileW(stream.c_str()));
}

// A stream whose data fails its check is deleted before the file is
// read-only again (else the deletion would fail), and the file's
// attributes and times come back all the same.
TEST_F(FileServiceBlocksTest, FailedStreamIsDeleted) {
  yw::EntryOptions wrongCrc = Stream(u":s", std::string(5000, 'q'));
  wrongCrc.raw.corruptFileCrc = true;
  yw::EntryOptions endsEarly = Stream(u":s", "short");
  endsEarly.raw.unpSize = 100;
  for (const yw::EntryOptions& block : {wrongCrc, endsEarly}) {
    FreshDest();
    gDeleted.clear();
    yw::EntryOptions file = File("ro.txt", "file");
    file.attributes = FILE_ATTRIBUTE_READONLY;
    Extract(BuildArchive({file, block, File("next.txt", "next")}));
    EXPECT_EQ(gErrorState.exitCode, kExitCrcError);
    EXPECT_FALSE(fs::exists(StreamFile(Dest() / "ro.txt", ":s")));
    EXPECT_EQ(gDeleted, (std::vector<std::wstring>{L"ro.txt:s"}));
    const Stamp ro = StampOf(Dest() / "ro.txt");
    EXPECT_EQ(ro.attributes, file.attributes | FILE_ATTRIBUTE_ARCHIVE);
    EXPECT_EQ(ro.writeTime, ModifiedFileTime());
    EXPECT_EQ(ReadFile(Dest() / "next.txt"), "next");
  }
}

// A name that is not one stream of the file is refused as damaged data
// (exit code 3, no message), and nothing anywhere changes.
TEST_F(FileServiceBlocksTest, StreamNamesThatAreNoStreamOfTheFile) {
  yw::EntryOptions odd = Stream(u":s", "x");
  odd.serviceData.push_back(0x41);  // an odd byte after ":s" is ignored
  const std::u16string refused[] = {u":..\\..\\x", u":a\\b",      u":a/b",
                                    u"..",         u"s",          u"::$DATA",
                                    u":s:$BITMAP", u":s:x:$DATA", std::u16string(1100, u'n')};
  std::vector<yw::EntryOptions> entries = {File("a.txt", "a")};
  for (const std::u16string& name : refused)
    entries.push_back(Stream(name, "bad"));
  entries.push_back(odd);
  StageArchive(BuildArchive(entries));
  WriteFile(root / "x", "outside");
  std::map<std::wstring, PathState> before = Snapshot();
  RunExtraction();
  std::map<std::wstring, PathState> after = Snapshot();
  EXPECT_EQ(gErrorState.exitCode, kExitCrcError);
  EXPECT_TRUE(Ui().errorLines.empty());
  before.erase(L"dest");
  after.erase(L"dest");
  after.erase(L"dest\\a.txt");
  after.erase(L"dest\\a.txt:s");
  EXPECT_EQ(after, before);
  EXPECT_EQ(ReadFile(StreamFile(Dest() / "a.txt", ":s")), "x");
}

// A stream that cannot be created is reported; the file gets its
// attributes and times back.
TEST_F(FileServiceBlocksTest, StreamThatCannotBeCreated) {
  yw::EntryOptions file = File("ro.txt", "file");
  file.attributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE;
  fs::create_directories(Dest() / "ro.txt:s");  // what Wine would make the stream
  Extract(BuildArchive({file, Stream(u":s", "data")}));
  EXPECT_EQ(gErrorState.exitCode, kExitCreateError);
  EXPECT_EQ(Ui().errorLines, (std::vector<std::string>{"Cannot create ro.txt:s"}));
  const Stamp ro = StampOf(Dest() / "ro.txt");
  EXPECT_EQ(ro.attributes, file.attributes | FILE_ATTRIBUTE_ARCHIVE);
  EXPECT_EQ(ro.writeTime, ModifiedFileTime());
}

// On Windows 9x there is neither security nor a stream.
TEST_F(FileServiceBlocksTest, Windows9xIgnoresTheBlocks) {
  gPlatformVersion = {true, VER_PLATFORM_WIN32_WINDOWS, 4};
  Extract(BuildArchive(
      {File("a.txt", "a"), yw::SecurityEntry(Descriptor(1)), Stream(u":s", "stream")}));
  EXPECT_EQ(gErrorState.exitCode, kExitSuccess);
  EXPECT_EQ(ReadFile(Dest() / "a.txt"), "a");
  EXPECT_TRUE(SecurityCalls().empty());
  EXPECT_FALSE(fs::exists(StreamFile(Dest() / "a.txt", ":s")));
}

}  // namespace
