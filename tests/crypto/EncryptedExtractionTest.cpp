// Encrypted archives through the extraction run under Wine, with the
// writer's encrypted archives and the scripted password prompt: entries of
// both key variants with and without salt, stored and packed; encrypted
// headers, whose password serves the entries too; a wrong password gives
// the encrypted-file message and code 3 and leaves no file; a header that
// fails closes the archive and the run goes on to its end; an entry
// encrypted below the first version with a key derivation is refused.
#include "tests/extract/ExtractionFixture.h"

#include "archive/ArchiveReader.h"
#include "crypto/KeyCache.h"
#include "tests/crypto/EncryptedArchive.h"

namespace {

using encrypted::EncryptedFile;
using encrypted::kLongPassword;
using encrypted::Pattern;
using encrypted::Utf16;

const yw::Salt kSaltA{1, 2, 3, 4, 5, 6, 7, 8};
const yw::Salt kSaltB{9, 10, 11, 12, 13, 14, 15, 16};

class EncryptedExtractionTest : public ExtractionTest {
protected:
  void SetUp() override {
    ExtractionTest::SetUp();
    WipeKeyCache();
  }
  void TearDown() override {
    WipeKeyCache();
    ExtractionTest::TearDown();
  }

  // Every entry of both variants, with and without salt, stored and packed,
  // beside one that is not encrypted.
  std::vector<yw::EntryOptions> MixedEntries(yw::Encryptor* secret) {
    std::vector<yw::EntryOptions> entries = {
        EncryptedFile("v29 salt.txt", Pattern(70001, 1), secret, 29, kSaltA),
        EncryptedFile("v29.txt", Pattern(33, 2), secret, 29, std::nullopt),
        EncryptedFile("dir\\v36 salt.txt", Pattern(100, 3), secret, 36, kSaltB),
        EncryptedFile("dir\\v36.txt", Pattern(16, 4), secret, 36, std::nullopt),
        EncryptedFile("packed29.txt", prose29, secret, 29, kSaltB),
        EncryptedFile("packed36.txt", prose36, secret, 36, std::nullopt),
        yw::FileEntry("plain.txt", TextBytes("not encrypted")),
    };
    entries[4].packer = &packer29;
    entries[5].packer = &packer36;
    return entries;
  }

  void ExpectMixedEntries(bool decrypted) {
    const std::vector<yw::EntryOptions> entries = MixedEntries(nullptr);
    for (const yw::EntryOptions& entry : entries) {
      const bool expected = decrypted || entry.name == "plain.txt";
      EXPECT_EQ(ReadFile(Dest() / entry.name),
                expected ? std::string(entry.data.begin(), entry.data.end()) : "<missing>")
          << entry.name;
    }
  }

  std::vector<uint8_t> prose29 = TextBytes(std::string(60000, 'a') + "some text to pack twice");
  std::vector<uint8_t> prose36 = Pattern(120000, 5);
  lzwriter::LzPacker packer29{29};
  lzwriter::LzPacker packer36{36};
};

struct PasswordCase {
  const char* label;
  std::u16string password;  // as the archive was encrypted
  std::string typed;        // as the user types it, in the ANSI code page
  bool right;
};

// The first encrypted entry asks; its answer serves the rest of the archive.
// A wrong answer fails every encrypted entry's check, and none of them is
// left behind, not even partly written.
TEST_F(EncryptedExtractionTest, EntriesOfBothVariantsDecryptWithThePromptedPassword) {
  const PasswordCase cases[] = {
      {"short", u"secret", "secret", true},
      {"long", Utf16(kLongPassword), kLongPassword, true},
      {"outside ASCII", u"p\u00E4ssw\u00F6rd \u20AC", "p\xE4ssw\xF6rd \x80", true},
      {"one character off", Utf16(kLongPassword), kLongPassword + ".", false},
  };
  for (const PasswordCase& c : cases) {
    SCOPED_TRACE(c.label);
    FreshDest();
    WipeKeyCache();
    yw::PasswordEncryptor secret(c.password);
    Ui().passwordAnswers.push_back(c.typed);
    Extract(BuildArchive(MixedEntries(&secret)));

    EXPECT_EQ(Ui().passwordPrompts, std::vector<std::string>{"v29 salt.txt"});
    ExpectMixedEntries(c.right);
    if (c.right) {
      EXPECT_EQ(gErrorState.exitCode, kExitSuccess);
      EXPECT_TRUE(Ui().errorLines.empty());
      continue;
    }
    EXPECT_EQ(gErrorState.exitCode, kExitCrcError);
    std::vector<std::string> lines;
    for (const yw::EntryOptions& entry : MixedEntries(nullptr))
      if (entry.name != "plain.txt")
        lines.push_back("CRC failed in the encrypted file " + entry.name + " (wrong password ?)");
    EXPECT_EQ(Ui().errorLines, lines);
    EXPECT_FALSE(fs::exists(Dest() / "dir" / "v36.txt"));
  }
}

struct HeaderCase {
  const char* label;
  std::optional<uint8_t> encryptVersion;
  std::string typed;  // empty: the prompt is refused
  int damagedEntry;   // this entry's header fails its check; -1 for none
  size_t extracted;   // entries extracted before the run ends
  int exitCode;
};

// The headers' password is asked once, for the archive, and also opens the
// entries. A header that fails its check (a wrong password fails the first)
// is reported with the archive's name and closes it: the entries before it
// stay, nothing after it is read, and the run ends normally with code 3
// instead of the process ending on a read of the closed file.
TEST_F(EncryptedExtractionTest, EncryptedHeadersAndTheirPassword) {
  const HeaderCase cases[] = {
      {"standard variant", 36, kLongPassword, -1, 7, kExitSuccess},
      {"older variant", 29, kLongPassword, -1, 7, kExitSuccess},
      {"no version byte", std::nullopt, kLongPassword, -1, 7, kExitSuccess},
      {"wrong password", 36, "secret", -1, 0, kExitCrcError},
      {"damaged header after two entries", 29, kLongPassword, 2, 2, kExitCrcError},
  };
  yw::PasswordEncryptor secret(Utf16(kLongPassword));
  for (const HeaderCase& c : cases) {
    SCOPED_TRACE(c.label);
    FreshDest();
    std::vector<yw::EntryOptions> entries = MixedEntries(&secret);
    if (c.damagedEntry >= 0)
      entries[c.damagedEntry].raw.corruptHeaderCrc = true;
    yw::ArchiveOptions options;
    options.headerEncryptor = &secret;
    options.encryptVersion = c.encryptVersion;
    yw::ArchiveWriter writer(options);
    for (const yw::EntryOptions& entry : entries)
      writer.AddEntry(entry);
    writer.Finish();
    Ui().passwordAnswers.push_back(c.typed);
    Extract(writer.Bytes());

    const std::string archive = ArchivePath().string();
    EXPECT_EQ(Ui().passwordPrompts, std::vector<std::string>{archive});
    EXPECT_EQ(gErrorState.exitCode, c.exitCode);
    for (size_t i = 0; i < entries.size(); i++) {
      const std::string expected(entries[i].data.begin(), entries[i].data.end());
      EXPECT_EQ(ReadFile(Dest() / entries[i].name), i < c.extracted ? expected : "<missing>")
          << entries[i].name;
    }
    if (c.exitCode == kExitSuccess) {
      EXPECT_TRUE(Ui().errorLines.empty());
    } else {
      ASSERT_FALSE(Ui().errorLines.empty());
      EXPECT_EQ(Ui().errorLines.back(),
                "CRC failed in the encrypted file " + archive + " (wrong password ?)");
    }
  }
}

// The module's reader on the file, as the comment reader and the run use it.
// Once a header has failed and closed the file, every further read returns
// nothing at once: asking the closed file for its position would end the
// process with code 2 and no word about the password.
TEST_F(EncryptedExtractionTest, ClosedArchiveReadsNothingAfterAFailedHeader) {
  struct Case {
    const char* label;
    const char* typed;
    int damagedEntry;  // -1: the wrong password fails the comment scan
  } cases[] = {{"wrong password", "secreT", -1}, {"damaged header after the scan", "secret", 2}};
  yw::PasswordEncryptor secret(u"secret");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ResetScriptedUi();
    InitProcessState();
    std::vector<yw::EntryOptions> entries = {yw::CommentEntry("Title=x\r\n"),
                                             yw::FileEntry("a.txt", TextBytes("a")),
                                             yw::FileEntry("b.txt", TextBytes("b"))};
    if (c.damagedEntry >= 0)
      entries[c.damagedEntry].raw.corruptHeaderCrc = true;
    StageArchive(encrypted::WriteArchive(entries, &secret, 36).bytes);
    const std::string name = ArchivePath().string();
    char password[kPasswordBufferSize] = {};
    CopyStringTruncated(password, c.typed, sizeof(password));
    ArchiveReader reader(password);
    if (c.damagedEntry < 0) {
      EXPECT_FALSE(reader.OpenAndCheck(name.c_str(), nullptr));
    } else {
      ASSERT_TRUE(reader.OpenAndCheck(name.c_str(), nullptr));
      int headers = 0;
      while (reader.ReadBlockHeader() != 0 && headers++ < 8)
        reader.SkipToNextBlock();
      EXPECT_EQ(headers, 2);
      EXPECT_EQ(Ui().errorLines.back(),
                "CRC failed in the encrypted file " + name + " (wrong password ?)");
    }
    EXPECT_FALSE(reader.IsOpen());
    EXPECT_EQ(reader.ReadBlockHeader(), 0);
    EXPECT_EQ(reader.FindServiceBlock("CMT"), 0);
    EXPECT_EQ(reader.FindBlockOfType(BlockType::End), 0);
    EXPECT_EQ(gErrorState.exitCode, kExitCrcError);
  }
}

// A refused prompt for the headers is a user break: the process ends with
// code 255 and nothing is extracted.
TEST_F(EncryptedExtractionTest, RefusedHeaderPasswordEndsTheProcess) {
  yw::PasswordEncryptor secret(u"secret");
  yw::ArchiveOptions options;
  options.headerEncryptor = &secret;
  yw::ArchiveWriter writer(options);
  writer.AddEntry(yw::FileEntry("a.txt", TextBytes("a")));
  writer.Finish();
  EXPECT_EXIT(Extract(writer.Bytes()), ::testing::ExitedWithCode(kExitUserBreak), "");
  EXPECT_TRUE(fs::is_empty(Dest()));
}

// Such an entry cannot be decrypted here: it is reported as of an unknown
// method, with code 1, no file is made for it, and the run goes on. A folder
// flagged so has no data and is still made.
TEST_F(EncryptedExtractionTest, EntryEncryptedBelowVersion29IsRefused) {
  yw::PasswordEncryptor secret(u"secret");
  for (uint8_t version : {20, 28}) {
    SCOPED_TRACE(static_cast<int>(version));
    FreshDest();
    yw::EntryOptions folder = yw::DirectoryEntry("folder");
    folder.flags |= yw::EntryFlags::Encrypted;
    folder.unpVersion = version;
    Ui().passwordAnswers.push_back(std::string("secret"));
    Extract(BuildArchive({EncryptedFile("old.bin", Pattern(40, 6), &secret, version, kSaltA),
                          folder, EncryptedFile("new.bin", Pattern(40, 7), &secret, 29, kSaltA)}));
    EXPECT_EQ(Ui().errorLines, std::vector<std::string>{"Unknown method in old.bin"});
    EXPECT_EQ(gErrorState.exitCode, kExitWarning);
    EXPECT_FALSE(fs::exists(Dest() / "old.bin"));
    EXPECT_TRUE(fs::is_directory(Dest() / "folder"));
    const std::vector<uint8_t> data = Pattern(40, 7);
    EXPECT_EQ(ReadFile(Dest() / "new.bin"), std::string(data.begin(), data.end()));
  }
}

}  // namespace
