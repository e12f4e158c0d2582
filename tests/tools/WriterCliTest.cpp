// The command-line tool, run as a program on a folder tree: stored names and
// order, content, comment, self-extracting layout, volume sets, streams and
// descriptors, and its exit codes.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "tests/tools/BlockWalk.h"
#include "tools/writer/NameEncoding.h"
#include "tools/writer/VolumeFiles.h"
#include "tools/writer/WriterFormat.h"

namespace fs = std::filesystem;
using blockwalk::Block;
using blockwalk::Walk;

namespace {

using Bytes = std::vector<uint8_t>;

class WriterCli : public ::testing::Test {
protected:
  void SetUp() override {
    // The process id keeps runs from other build folders at the same time apart.
    dir = fs::temp_directory_path() /
          ("yulwriter-cli-" + std::to_string(getpid()) + "-" +
           std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir);
    fs::create_directories(dir / "payload" / "sub");
    Write("payload/a.txt", "hello\n");
    Write("payload/sub/big.bin", std::string(3000, 'x'));
    Write("payload/sub/\xC3\xA9.txt", "");
    Write("script.txt", "Title=Demo\r\n");
  }
  void TearDown() override { fs::remove_all(dir); }

  void Write(const std::string& name, const std::string& text) {
    std::ofstream(dir / name, std::ios::binary) << text;
  }

  // Runs the tool in the test folder; the exit code. errors, when given,
  // receives what it wrote on the standard error.
  int Run(const std::string& arguments, std::string* errors = nullptr) {
    const std::string command = "cd '" + dir.string() +
                                "' && " YULWRITER_RUNNER " '" YULWRITER_TOOL "' -q " + arguments +
                                " >/dev/null 2>" + (errors != nullptr ? "errors.txt" : "&1");
    const int status = system(command.c_str());
    if (errors != nullptr) {
      const Bytes text = Read("errors.txt");
      errors->assign(text.begin(), text.end());
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  Bytes Read(const std::string& name) {
    Bytes bytes;
    EXPECT_TRUE(yulwriter::ReadFileBytes((dir / name).string(), bytes)) << name;
    return bytes;
  }

  fs::path dir;
};

TEST_F(WriterCli, PacksATreeWithComment) {
  ASSERT_EQ(Run("--comment script.txt -o out.yul -C payload ."), 0);
  bool ok = false;
  const std::vector<Block> blocks = Walk(Read("out.yul"), 0, &ok);
  ASSERT_TRUE(ok);
  ASSERT_EQ(blocks.size(), 7u);

  EXPECT_EQ(blocks[1].type, yulwriter::BlockType::Service);
  EXPECT_EQ(blocks[1].Name(), "CMT");
  EXPECT_EQ(blocks[1].data, (Bytes{'T', 'i', 't', 'l', 'e', '=', 'D', 'e', 'm', 'o', '\r', '\n'}));

  struct Expected {
    const char* name;
    bool directory;
    size_t size;
  };
  const Expected entries[] = {{"a.txt", false, 6},
                              {"sub", true, 0},
                              {"sub\\big.bin", false, 3000},
                              {"sub\\\xC3\xA9.txt", false, 0}};
  for (size_t i = 0; i < 4; i++) {
    const Block& b = blocks[2 + i];
    SCOPED_TRACE(entries[i].name);
    EXPECT_EQ(b.type, yulwriter::BlockType::File);
    EXPECT_EQ(b.Name(), entries[i].name);
    EXPECT_EQ(b.data.size(), entries[i].size);
    EXPECT_EQ((b.flags & 0x00E0) == 0x00E0, entries[i].directory);
    EXPECT_EQ(blockwalk::U32(b.header, 28) & 0x10, entries[i].directory ? 0x10u : 0u);
    EXPECT_TRUE(b.flags & yulwriter::EntryFlags::ExtendedTimes);
  }
  EXPECT_TRUE(blocks[5].flags & yulwriter::EntryFlags::UnicodeName);  // the UTF-8 form
  EXPECT_EQ(blocks[2].data, (Bytes{'h', 'e', 'l', 'l', 'o', '\n'}));
  EXPECT_EQ(blocks[6].type, yulwriter::BlockType::End);

  // a path of its own is stored under that relative name
  ASSERT_EQ(Run("-o one.yul payload/sub/big.bin"), 0);
  EXPECT_EQ(Walk(Read("one.yul"))[1].Name(), "payload\\sub\\big.bin");
}

// The script as its author saved it: ASCII stored as it stands, other text
// of UTF-8 or UTF-16 in the Unicode form, text that is not UTF-8 as it
// stands with a note; the lines that the module would not read as they
// look are named on the standard error, and the exit code stays 0.
TEST_F(WriterCli, CommentReadAsSaved) {
  const std::u16string cafe = u"Title=Caf\u00E9 Notes \u2013 Setup\r\n";
  const std::string cafeUtf8 = yulwriter::Utf16ToUtf8(cafe);
  const Bytes cafeStored = yulwriter::Utf16ToLeBytes(cafe);
  std::string cafeBigEndian = "\xFE\xFF";
  for (char16_t c : cafe)
    cafeBigEndian += {static_cast<char>(c >> 8), static_cast<char>(c)};
  const std::string ascii = "Title=Demo\r\n", ansi = "Title=Caf\xE9\r\n",
                    misspelt = "Titel=Demo\r\nPath = App\r\n";
  struct Case {
    std::string file;
    uint32_t attributes;
    Bytes stored;
    std::vector<std::string> errors;  // a part of each line
  } cases[] = {
      {ascii, 0, Bytes(ascii.begin(), ascii.end()), {}},
      {cafeUtf8, 1, cafeStored, {}},
      {"\xEF\xBB\xBF" + cafeUtf8, 1, cafeStored, {}},
      {cafeBigEndian, 1, cafeStored, {}},
      {ansi,
       0,
       Bytes(ansi.begin(), ansi.end()),
       {"yulwriter: script.txt: not valid UTF-8 (byte 0xE9 at offset 9)"}},
      {misspelt,
       0,
       Bytes(misspelt.begin(), misspelt.end()),
       {"yulwriter: script.txt:1: unknown command \"Titel\"",
        "script.txt:2: blanks around the command's name"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    Write("script.txt", c.file);
    std::string errors;
    ASSERT_EQ(Run("--comment script.txt -o out.yul", &errors), 0);
    const std::vector<Block> blocks = Walk(Read("out.yul"));
    ASSERT_EQ(blocks.size(), 3u);
    EXPECT_EQ(blockwalk::U32(blocks[1].header, 28), c.attributes);
    EXPECT_EQ(blocks[1].data, c.stored);
    EXPECT_EQ(static_cast<size_t>(std::count(errors.begin(), errors.end(), '\n')), c.errors.size())
        << errors;
    for (const std::string& part : c.errors)
      EXPECT_NE(errors.find(part), std::string::npos) << errors;
  }
}

TEST_F(WriterCli, SelfExtractingFileAtAnOffset) {
  Write("module.exe", std::string(700, 'M'));
  Write("lines.txt", "28b64ee0=\"Zielordner\"\r\n");
  ASSERT_EQ(
      Run("--sfx module.exe --translation lines.txt --offset 4096 -o setup.exe -C payload a.txt"),
      0);
  const Bytes file = Read("setup.exe");
  EXPECT_EQ(Bytes(file.begin(), file.begin() + 700), Bytes(700, 'M'));
  EXPECT_EQ(file[700], 0x2A);  // the translation block's marker
  bool ok = false;
  const std::vector<Block> blocks = Walk(file, 4096, &ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(blocks.size(), 3u);
}

TEST_F(WriterCli, TranslationBlockPaddedCutOrBehindTheArchive) {
  Write("module.exe", std::string(700, 'M'));
  const std::string lines = "28b64ee0=\"Zielordner\"\r\n";
  Write("lines.txt", lines);
  const std::string blockStart = "***messages**\r\n";

  ASSERT_EQ(Run("--sfx module.exe --translation lines.txt --translation-pad 70000 -o padded.exe "
                "-C payload a.txt"),
            0);
  Bytes file = Read("padded.exe");
  const size_t archiveAt = 700 + blockStart.size() + 70000 + lines.size();
  EXPECT_EQ(std::string(file.begin() + archiveAt - lines.size(), file.begin() + archiveAt), lines);
  EXPECT_EQ(Walk(file, archiveAt).size(), 3u);

  ASSERT_EQ(Run("--sfx module.exe --translation lines.txt --translation-cut 23 -o cut.exe "
                "-C payload a.txt"),
            0);
  file = Read("cut.exe");
  EXPECT_EQ(std::string(file.begin() + 700, file.begin() + 723), blockStart + "28b64ee0");
  EXPECT_EQ(Walk(file, 723).size(), 3u);

  ASSERT_EQ(Run("--sfx module.exe --translation lines.txt --translation-after -o after.exe "
                "-C payload a.txt"),
            0);
  file = Read("after.exe");
  EXPECT_EQ(Walk(file, 700).size(), 3u);
  const size_t blockSize = blockStart.size() + lines.size();
  EXPECT_EQ(std::string(file.end() - blockSize, file.end()), blockStart + lines);
}

TEST_F(WriterCli, VolumeSet) {
  ASSERT_EQ(Run("--volume-size 1k -o set.part1.yul -C payload sub/big.bin"), 0);
  // 1024 bytes less 20 of marker and Main, 43 of header and 7 of End: 954
  // bytes of data in each volume, so four volumes
  Bytes joined;
  std::string name = "set.part1.yul";
  for (int i = 0; i < 4; i++, name = yulwriter::NextVolumeName(name, true)) {
    const Bytes volume = Read(name);
    EXPECT_LE(volume.size(), 1024u);
    const std::vector<Block> blocks = Walk(volume);
    ASSERT_EQ(blocks.size(), 3u) << name;
    EXPECT_TRUE(blocks[0].flags & yulwriter::MainFlags::NewNumbering);
    joined.insert(joined.end(), blocks[1].data.begin(), blocks[1].data.end());
  }
  EXPECT_EQ(name, "set.part5.yul");
  EXPECT_FALSE(fs::exists(dir / name));
  EXPECT_EQ(joined, Bytes(3000, 'x'));

  ASSERT_EQ(Run("--old-numbering --volume-size 1k -o old.yul -C payload sub/big.bin"), 0);
  EXPECT_TRUE(fs::exists(dir / "old.y00"));
  EXPECT_TRUE(fs::exists(dir / "old.y01"));
}

// A file NAME:STREAM beside NAME becomes a stream of NAME, after the
// descriptor every entry gets; beside nothing it stays a file of its own.
TEST_F(WriterCli, StreamsAndDescriptors) {
  Write("payload/a.txt:s", "stream");
  Write("payload/sub:t", "of a folder");
  Write("payload/lone:x", "no file a stream could belong to");
  ASSERT_EQ(Run("--streams --acl-everyone --method lz36 -o out.yul -C payload ."), 0);
  bool ok = false;
  const std::vector<Block> blocks = Walk(Read("out.yul"), 0, &ok);
  ASSERT_TRUE(ok);
  std::vector<std::string> names;
  for (const Block& b : blocks)
    if (b.type == yulwriter::BlockType::File || b.type == yulwriter::BlockType::Service)
      names.push_back(b.Name());
  EXPECT_EQ(names,
            (std::vector<std::string>{"a.txt", "ACL", "STM", "lone:x", "ACL", "sub", "ACL", "STM",
                                      "sub\\big.bin", "ACL", "sub\\\xC3\xA9.txt", "ACL"}));
  const Block& stream = blocks[3];
  const size_t extra = stream.NameOffset() + stream.NameSize();
  EXPECT_EQ(Bytes(stream.header.begin() + extra, stream.header.end()), (Bytes{':', 0, 's', 0}));
}

TEST_F(WriterCli, ExitCodes) {
  struct Case {
    const char* arguments;
    int exitCode;
  };
  const Case cases[] = {
      {"--help", 0},
      {"payload", 1},  // no output
      {"--bogus -o x.yul payload", 1},
      {"--offset 524273 --sfx script.txt -o x.exe payload", 1},
      {"--volume-size 1k -o novolnumber.yul -C payload sub/big.bin", 1},
      {"--translation-cut 10 --sfx script.txt -o x.exe payload", 1},  // no --translation
      {"--translation script.txt --translation-pad x --sfx script.txt -o x.exe payload", 1},
      {"--comment script.txt -o x.yul -C payload", 1},  // the '.' left out
      {"-o x.yul -C payload -C payload/sub big.bin", 1},
      {"-o x.yul ../outside", 2},
      {"-o x.yul /etc/hostname", 2},
      {"-o x.yul missing.txt", 2},
      {"-o no/such/folder/x.yul payload", 2},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Run(c.arguments), c.exitCode) << c.arguments;
  // a run that fails leaves no volume behind
  EXPECT_FALSE(fs::exists(dir / "novolnumber.yul"));
}

// An archive packed into the folder it packs is not read while it is
// written again: the run fails and the archive stays as it was.
TEST_F(WriterCli, OutputAmongTheInputs) {
  ASSERT_EQ(Run("-o payload/out.yul -C payload a.txt"), 0);
  const Bytes archive = Read("payload/out.yul");
  EXPECT_EQ(Run("-o payload/out.yul -C payload ."), 2);
  EXPECT_EQ(Read("payload/out.yul"), archive);
}

}  // namespace
