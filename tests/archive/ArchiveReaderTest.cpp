// The archive reader on real files under Wine: opening and recognising the
// module file, the messages of the failures, a closed archive after a
// failed encrypted header, and service data that continues in the next
// volume.
#include <filesystem>

#include "archive/ArchiveReader.h"
#include "tests/archive/ArchiveTestSupport.h"
#include "tools/writer/VolumeFiles.h"

namespace {

namespace fs = std::filesystem;
using yulwriter::FileEntry;

// Gives each test its own folder under the system temp folder, named after the running test, so
// that the files one test writes are never seen by another; the folder is emptied before the test
// and removed after it.
class ArchiveFileTest : public ArchiveTest {
protected:
  void SetUp() override {
    ArchiveTest::SetUp();
    folder = fs::temp_directory_path() /
             ("yul-archive-" +
              std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
    // Leftovers of an earlier run under the same name are removed first, so create_directories
    // starts from an empty folder.
    fs::remove_all(folder);
    fs::create_directories(folder);
  }
  void TearDown() override { fs::remove_all(folder); }

  // A failed write only marks the test failed; the path is returned all the same, and the open
  // that follows then reports its own failure.
  std::string Write(const std::string& fileName, const std::vector<uint8_t>& bytes) {
    const std::string path = (folder / fileName).string();
    EXPECT_TRUE(yulwriter::WriteFileBytes(path, bytes));
    return path;
  }

  fs::path folder;
};

const char kUnknown[] = "The archive is either in unknown format or damaged";

// A comment block followed by two stored files, which gives the File blocks that the walk in the
// first test collects.
std::vector<uint8_t> TwoFiles() {
  return ArchiveOf({yulwriter::CommentEntry("Title=t"), FileEntry("a.txt", Bytes("first")),
                    FileEntry("b.txt", Bytes("second"))});
}

TEST_F(ArchiveFileTest, OpensTheModuleFileAndWalksItsBlocks) {
  const std::string path = Write("setup.exe", Prefixed(30000, TwoFiles()));
  ArchiveReader reader;
  ASSERT_TRUE(reader.OpenAndCheck(path.c_str(), nullptr));
  EXPECT_TRUE(reader.IsOpen());
  EXPECT_EQ(reader.markerOffset, 30000u);
  EXPECT_TRUE(reader.hasComment);
  // After recognition the reader stands at the first block after the 7-byte marker and the 13-byte
  // Main block: 30000 + 7 + 13.
  EXPECT_EQ(reader.SourceTell(), 30000 + 20);

  std::vector<std::string> names;
  // ReadBlockHeader returns 0 once nothing follows the End block, and currentType is left at End,
  // which the check after the loop relies on.
  while (reader.ReadBlockHeader() != 0) {
    if (reader.currentType == BlockType::File) {
      names.push_back(reader.fileEntry.name);
      // The header read leaves the position at the packed data, so position plus packSize lands
      // exactly on nextBlockPos.
      EXPECT_EQ(static_cast<int64_t>(reader.SourceTell()),
                reader.nextBlockPos - int64_t(reader.fileEntry.packSize));
    }
    reader.SkipToNextBlock();
  }
  EXPECT_EQ(names, (std::vector<std::string>{"a.txt", "b.txt"}));
  EXPECT_EQ(reader.currentType, BlockType::End);
  EXPECT_TRUE(Lines().empty());
  EXPECT_EQ(gErrorState.exitCode, 0);
}

struct OpenCase {
  const char* what;
  std::vector<uint8_t> bytes;
  bool recognised;
  std::vector<std::string> lines;
};

// Gives googletest the case's label to print, so a failing case is shown by its label and not as a
// dump of its bytes.
void PrintTo(const OpenCase& c, std::ostream* os) { *os << c.what; }

// The writer corrupts only the Main block's header CRC, so recognition fails with two lines: the
// corrupt header first, then the unknown format.
std::vector<uint8_t> BadMainCrc() {
  yulwriter::ArchiveOptions options;
  options.mainRaw.corruptHeaderCrc = true;
  return ArchiveOf({FileEntry("a", Bytes("1"))}, options);
}

class OpenFiles : public ArchiveFileTest, public testing::WithParamInterface<OpenCase> {};

TEST_P(OpenFiles, ReportWhyAnArchiveIsRefused) {
  const OpenCase& c = GetParam();
  const std::string path = Write("case.exe", c.bytes);
  ArchiveReader reader;
  EXPECT_EQ(reader.OpenAndCheck(path.c_str(), nullptr), c.recognised) << c.what;
  EXPECT_EQ(reader.IsOpen(), c.recognised) << c.what;
  EXPECT_EQ(Lines(), c.lines) << c.what;
}

// A marker that starts at 524272 is found and one that starts a byte later is not; six bytes are
// one short of the 7-byte marker, and an empty file is refused with the same message.
INSTANTIATE_TEST_SUITE_P(
    Files, OpenFiles,
    testing::Values(OpenCase{"marker at the last offset", Prefixed(524272, TwoFiles()), true, {}},
                    OpenCase{"marker one past it", Prefixed(524273, TwoFiles()), false, {kUnknown}},
                    OpenCase{"a file of 6 bytes", Bytes("Yul!\x1a\x07"), false, {kUnknown}},
                    OpenCase{"an empty file", {}, false, {kUnknown}},
                    OpenCase{"bad Main block CRC",
                             BadMainCrc(),
                             false,
                             {"The archive header is corrupt", kUnknown}}));

// No file is written, so the open fails on the path itself, and the message repeats that path in
// full.
TEST_F(ArchiveFileTest, MissingFileCannotBeOpened) {
  const std::string path = (folder / "absent.exe").string();
  ArchiveReader reader;
  EXPECT_FALSE(reader.OpenAndCheck(path.c_str(), nullptr));
  EXPECT_EQ(Lines(), std::vector<std::string>{"Cannot open " + path});
}

TEST_F(ArchiveFileTest, TruncatedDataIsAnUnexpectedEnd) {
  std::vector<uint8_t> bytes = TwoFiles();
  bytes.resize(bytes.size() - 7 - 3);  // the End block and 3 bytes of b.txt
  const std::string path = Write("cut.exe", bytes);
  ArchiveReader reader;
  ASSERT_TRUE(reader.OpenAndCheck(path.c_str(), nullptr));
  // The walk runs into the cut data; it reports the unexpected end once, and the exit code becomes
  // 1, not the fatal 3.
  while (reader.ReadBlockHeader() != 0)
    reader.SkipToNextBlock();
  EXPECT_EQ(Lines(), std::vector<std::string>{"Unexpected end of archive"});
  EXPECT_EQ(gErrorState.exitCode, 1);
}

// After a failed encrypted header the file is closed; reading on must not ask
// the closed file for its position, which would end the process.
TEST_F(ArchiveFileTest, FailedEncryptedHeaderLeavesAClosedReaderThatReadsNothing) {
  yulwriter::ArchiveOptions options;
  options.mainFlags = yulwriter::MainFlags::EncryptedHeaders;
  const std::string path = Write("enc.exe", ArchiveOf({FileEntry("a", Bytes("1"))}, options));
  // The queued answer is what the password prompt receives; the header decrypted with it fails its
  // CRC.
  Ui().passwordAnswers.push_back(std::string("secret"));
  gErrorState.Reset();  // a fatal exit would now end the test
  ArchiveReader reader;
  EXPECT_FALSE(reader.OpenAndCheck(path.c_str(), nullptr));
  EXPECT_FALSE(reader.IsOpen());
  // Only the last two lines are checked, so any lines reported before them do not matter here.
  ASSERT_GE(Lines().size(), 2u);
  EXPECT_EQ(Lines()[Lines().size() - 2],
            "CRC failed in the encrypted file " + path + " (wrong password ?)");
  EXPECT_EQ(Lines().back(), kUnknown);
  // Both reads return 0 at once on the closed reader, and the exit code stays at the 3 of the
  // failed open.
  EXPECT_EQ(reader.ReadBlockHeader(), 0);
  EXPECT_EQ(reader.FindServiceBlock("CMT"), 0);
  EXPECT_EQ(gErrorState.exitCode, 3);
}

TEST_F(ArchiveFileTest, CheckOrFailEndsTheProcessForANonArchive) {
  const std::string path = Write("text.exe", Bytes("just some text, no archive"));
  // EXPECT_EXIT runs the block in a child process, so CheckOrFail may end it; a stream that is no
  // archive ends it with code 2.
  EXPECT_EXIT(
      {
        gErrorState.Reset();
        ArchiveReader reader;
        reader.Open(path.c_str(), nullptr, false, false);
        reader.CheckOrFail(true);
      },
      testing::ExitedWithCode(2), "");
}

// The archive comment split across three volumes of a self-extracting set:
// the reader's own service flow follows it into each next volume, or, with
// the next volume missing, reports it and gives no comment; the reader is
// then back in the volume it started from.
TEST_F(ArchiveFileTest, ServiceDataFollowsItsVolumes) {
  // Two hundred text lines make the comment long enough to be cut after 1000 and 1700 bytes, which
  // gives the three volumes checked below.
  std::string script;
  for (int i = 0; i < 200; i++)
    script += "Text=line " + std::to_string(i) + "\r\n";
  yulwriter::ArchiveOptions options;
  options.mainFlags = yulwriter::MainFlags::Volume | yulwriter::MainFlags::NewNumbering;
  yulwriter::ArchiveWriter writer(options);
  yulwriter::EntryOptions comment = yulwriter::CommentEntry(script);
  comment.splitAfter = {1000, 1700};
  writer.AddEntry(comment);
  writer.AddEntry(FileEntry("a.txt", Bytes("after the comment")));
  writer.Finish();
  ASSERT_EQ(writer.Volumes().size(), 3u);
  std::vector<std::string> names;
  std::string name = "setup.part1.exe";
  // Only the first volume gets 5000 module bytes in front; each next name comes from the writer's
  // own numbering, beginning from setup.part1.exe.
  for (size_t i = 0; i < writer.Volumes().size(); i++) {
    const std::vector<uint8_t> bytes =
        i == 0 ? Prefixed(5000, writer.Volumes()[0]) : writer.Volumes()[i];
    names.push_back(Write(name, bytes));
    name = yulwriter::NextVolumeName(name, true);
  }

  ByteBuffer text;
  {
    ArchiveReader reader;
    ASSERT_TRUE(reader.OpenAndCheck(names[0].c_str(), nullptr));
    ASSERT_TRUE(reader.ReadMainComment(text));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(text.data), text.count), script);
    // The front end is told of the second and the third volume in that order, and the reader's
    // name is left on the third.
    EXPECT_EQ(Ui().archiveLines, (std::vector<std::string>{names[1], names[2]}));
    EXPECT_TRUE(Lines().empty());
    EXPECT_EQ(std::string(reader.name), names[2]);
  }

  ResetScriptedUi();
  fs::remove(names[2]);
  ArchiveReader reader;
  ASSERT_TRUE(reader.OpenAndCheck(names[0].c_str(), nullptr));
  EXPECT_FALSE(reader.ReadMainComment(text));
  // The prompt names the missing volume with the .yul extension, not the .exe name the file was
  // written under.
  EXPECT_EQ(Ui().volumePrompts, (std::vector<std::string>{(folder / "setup.part3.yul").string()}));
  EXPECT_EQ(Lines(), (std::vector<std::string>{"The required volume is absent"}));
  // After the failure the reader stays open on the second volume, the last one it could read.
  EXPECT_EQ(std::string(reader.name), names[1]);
  EXPECT_TRUE(reader.IsOpen());
}

}  // namespace
