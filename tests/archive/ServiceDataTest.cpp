// Service data and the archive comment: stored, LZ-packed and encrypted
// blocks into memory or a sink, narrow and UTF-16 comments, and the blocks
// a hostile or damaged archive brings (lying sizes, short data, bad CRCs,
// methods and versions the reader refuses).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "archive/OutputSink.h"
#include "platform/ErrorState.h"
#include "tests/archive/ArchiveTestSupport.h"
#ifndef _WIN32
#include "platform/NativeOs.h"
#endif
#include "tools/writer/crypto/PasswordEncryptor.h"
#include "tools/writer/lz/LzPacker.h"

namespace yw = yulwriter;

namespace {

// Exactly count bytes are copied, so any zero bytes are kept and no terminator is needed.
std::string Text(const ByteBuffer& buffer) {
  return std::string(reinterpret_cast<const char*>(buffer.data), buffer.count);
}

// The bytes are deterministic, so each case compares its output with this same input.
std::vector<uint8_t> Pattern(size_t size) {
  std::vector<uint8_t> bytes(size);
  for (size_t i = 0; i < size; i++)
    bytes[i] = static_cast<uint8_t>(i * 31 + (i >> 5));
  return bytes;
}

struct VectorSink : OutputSink {
  // Every write is appended in call order, so the vector ends up holding the whole stream.
  void SinkWrite(const uint8_t* data, uint32_t count) override {
    bytes.insert(bytes.end(), data, data + count);
  }
  std::vector<uint8_t> bytes;
};

class ServiceDataTest : public ArchiveTest {
protected:
#ifndef _WIN32
  // CapsMemoryOutputBeforeAllocating sets gAllocationLimit, and resetting it here keeps that limit
  // from reaching later tests.
  void TearDown() override { gAllocationLimit = 0; }
#endif

  // The archive's first block after the Main block, read as a Service block.
  static std::unique_ptr<MemoryArchive> ServiceBlock(const yw::EntryOptions& entry) {
    auto archive = FirstBlock(ArchiveOf({entry}));
    // The block type is checked here so that each caller goes on with a Service block.
    EXPECT_EQ(archive->currentType, BlockType::Service);
    return archive;
  }
};

// A successful read of 70000 bytes under kMaxCommentSize shows that size is within the limit. Each
// packing must give back the input byte for byte.
TEST_F(ServiceDataTest, ReadsEveryPackingIntoMemoryExactly) {
  const std::vector<uint8_t> data = Pattern(70000);
  lzwriter::LzPacker lz29(kPackVersion29);
  lzwriter::LzPacker lz36(kPackVersion36);
  struct Case {
    const char* what;
    yw::EntryPacker* packer;
  } cases[] = {{"stored", nullptr}, {"lz29", &lz29}, {"lz36", &lz36}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    yw::EntryOptions entry = yw::ServiceEntry("XYZ", data);
    entry.packer = c.packer;
    auto archive = ServiceBlock(entry);
    ByteBuffer out;
    EXPECT_TRUE(archive->ReadServiceData(&out, nullptr, kMaxCommentSize));
    EXPECT_EQ(std::vector<uint8_t>(out.data, out.data + out.count), data);
    EXPECT_TRUE(Lines().empty());
    EXPECT_EQ(gErrorState.exitCode, 0);
  }
}

TEST_F(ServiceDataTest, StreamsToASinkWithoutTheMemoryLimit) {
  const std::vector<uint8_t> data = Pattern(5000);
  auto archive = ServiceBlock(yw::StreamEntry(u":extra", data));
  VectorSink sink;
  ByteBuffer unused;
  // The limit of 16 is far below 5000, yet the read succeeds and the buffer stays empty. The limit
  // bounds only memory output, not data passed to a sink.
  EXPECT_TRUE(archive->ReadServiceData(&unused, &sink, 16));
  EXPECT_EQ(sink.bytes, data);
  EXPECT_EQ(unused.count, 0);
}

TEST_F(ServiceDataTest, EncryptedDataNeedsThePassword) {
  yw::PasswordEncryptor encryptor(u"secret");
  lzwriter::LzPacker lz36(kPackVersion36);
  for (yw::EntryPacker* packer :
       {static_cast<yw::EntryPacker*>(nullptr), static_cast<yw::EntryPacker*>(&lz36)}) {
    for (bool withSalt : {false, true}) {
      SCOPED_TRACE(std::string(packer ? "lz36" : "stored") + (withSalt ? ", salt" : ""));
      yw::EntryOptions entry = yw::CommentEntry("Title=Secret\r\n");
      entry.packer = packer;
      entry.encryptor = &encryptor;
      entry.autoSalt = withSalt;
      const std::vector<uint8_t> bytes = ArchiveOf({entry});

      // The right password yields the 14 characters of "Title=Secret\r\n", counting CR and LF.
      char password[kPasswordBufferSize] = "secret";
      MemoryArchive keyed(bytes, password);
      ASSERT_TRUE(keyed.Recognize(false));
      ASSERT_NE(keyed.ReadBlockHeader(), 0);
      ByteBuffer text;
      EXPECT_EQ(keyed.ReadCommentBlock(text), 14);
      EXPECT_EQ(Text(text), "Title=Secret\r\n");

      // A password differing only in case fails as a CRC error with an empty result. A wrong key
      // is not told apart from damaged data.
      char wrong[kPasswordBufferSize] = "Secret";
      MemoryArchive mistyped(bytes, wrong);
      ASSERT_TRUE(mistyped.Recognize(false));
      ASSERT_NE(mistyped.ReadBlockHeader(), 0);
      EXPECT_EQ(mistyped.ReadCommentBlock(text), 0);
      EXPECT_EQ(text.count, 0);
      EXPECT_EQ(gErrorState.exitCode, kExitCrcError);

      // No password known: no comment, and nothing said about it.
      gErrorState.exitCode = 0;
      ResetScriptedUi();
      // ServiceBlock opens the archive without a password, so ReadServiceData just returns false.
      auto without = ServiceBlock(entry);
      EXPECT_FALSE(without->ReadServiceData(&text, nullptr, kMaxCommentSize));
      EXPECT_TRUE(Lines().empty());
      EXPECT_EQ(gErrorState.exitCode, 0);
    }
  }
}

// Encryption older than the first key derivation has no key: the block is
// refused as the extraction refuses such entries, not read undecrypted.
TEST_F(ServiceDataTest, RefusesEncryptionWithoutAKeyDerivation) {
  yw::PasswordEncryptor encryptor(u"secret");
  yw::EntryOptions entry = yw::CommentEntry("Text=old\r\n");
  entry.encryptor = &encryptor;
  // Setting unpVersion to 20 marks encryption older than the first key derivation. Even with the
  // right password, the read ends in a warning exit code and one "Unknown method in CMT" message.
  entry.unpVersion = 20;
  const std::vector<uint8_t> bytes = ArchiveOf({entry});
  char password[kPasswordBufferSize] = "secret";
  MemoryArchive archive(bytes, password);
  ASSERT_TRUE(archive.Recognize(false));
  ASSERT_NE(archive.ReadBlockHeader(), 0);
  ByteBuffer text;
  EXPECT_FALSE(archive.ReadServiceData(&text, nullptr, kMaxCommentSize));
  ASSERT_EQ(Lines().size(), 1u);
  EXPECT_NE(Lines()[0].find("Unknown method in CMT"), std::string::npos) << Lines()[0];
  EXPECT_EQ(gErrorState.exitCode, kExitWarning);
}

// A claimed size beyond the limit is refused before anything is allocated
// (natively, the allocation limit would end the test with code 8
// otherwise); the limit itself still fits.
TEST_F(ServiceDataTest, CapsMemoryOutputBeforeAllocating) {
  struct Case {
    uint32_t claimed;
    uint32_t limit;
    bool read;
  } cases[] = {
      {0x7FFFFFFF, kMaxCommentSize, false},
      {kMaxCommentSize + 1, kMaxCommentSize, false},
      {kMaxSecurityDescriptorSize + 1, kMaxSecurityDescriptorSize, false},
      {kMaxSecurityDescriptorSize, kMaxSecurityDescriptorSize, true},
  };
#ifndef _WIN32
  // 32 MiB is far below the 0x7FFFFFFF claim, so allocating first would hit this limit. Refusing
  // first does not.
  gAllocationLimit = 32u << 20;
#endif
  for (const Case& c : cases) {
    SCOPED_TRACE(c.claimed);
    gErrorState.exitCode = 0;
    // Claims above 1 MiB carry only 100 real bytes. The claim itself comes from raw.unpSize, so
    // the archive stays small.
    const std::vector<uint8_t> data = Pattern(c.claimed > (1u << 20) ? 100 : c.claimed);
    yw::EntryOptions entry = yw::SecurityEntry(data);
    entry.raw.unpSize = c.claimed;
    auto archive = ServiceBlock(entry);
    ByteBuffer out;
    EXPECT_EQ(archive->ReadServiceData(&out, nullptr, c.limit), c.read);
    EXPECT_EQ(gErrorState.exitCode, c.read ? 0 : kExitCrcError);
    // A refused claim leaves count at 0. The case at exactly the limit returns every claimed byte.
    EXPECT_EQ(out.count, c.read ? static_cast<int32_t>(c.claimed) : 0);
  }
}

// Data that ends before the claimed size, with the CRC of what is there:
// the rest of the buffer would be uninitialised text.
TEST_F(ServiceDataTest, RefusesDataShorterThanItsSize) {
  lzwriter::LzPacker lz29(kPackVersion29);
  for (yw::EntryPacker* packer :
       {static_cast<yw::EntryPacker*>(nullptr), static_cast<yw::EntryPacker*>(&lz29)}) {
    SCOPED_TRACE(packer ? "lz29" : "stored");
    gErrorState.exitCode = 0;
    yw::EntryOptions entry = yw::CommentEntry("Title=Short\r\n");
    entry.packer = packer;
    // 4096 exceeds the 13 bytes actually present, both stored and LZ-packed.
    entry.raw.unpSize = 4096;
    auto archive = ServiceBlock(entry);
    ByteBuffer text;
    EXPECT_EQ(archive->ReadCommentBlock(text), 0);
    EXPECT_EQ(text.count, 0);
    // After the failure no buffer is left attached to text.
    EXPECT_EQ(text.data, nullptr);
    EXPECT_EQ(gErrorState.exitCode, kExitCrcError);
  }
}

TEST_F(ServiceDataTest, RefusesDamagedAndUnknownBlocks) {
  struct Case {
    const char* what;
    void (*spoil)(yw::EntryOptions&);
    int exitCode;
  } cases[] = {
      {"data CRC", [](yw::EntryOptions& e) { e.raw.corruptFileCrc = true; }, kExitCrcError},
      {"method below stored", [](yw::EntryOptions& e) { e.method = 0x2F; }, 0},
      {"method above best", [](yw::EntryOptions& e) { e.method = 0x36; }, 0},
      {"version 37", [](yw::EntryOptions& e) { e.unpVersion = 37; }, 0},
      // Within range but no decoder of ours: nothing is written.
      {"packed version 20", [](yw::EntryOptions& e) { e.method = 0x33, e.unpVersion = 20; },
       kExitCrcError},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gErrorState.exitCode = 0;
    yw::EntryOptions entry = yw::CommentEntry("Title=Damaged\r\n");
    c.spoil(entry);
    auto archive = ServiceBlock(entry);
    ByteBuffer text;
    EXPECT_EQ(archive->ReadCommentBlock(text), 0);
    EXPECT_EQ(text.count, 0);
    EXPECT_EQ(gErrorState.exitCode, c.exitCode);
  }
}

TEST_F(ServiceDataTest, RefusesAHeaderWhoseCrcFailed) {
  auto archive = ServiceBlock(yw::CommentEntry("Title=x\r\n"));
  // The CRC result of the header that was already read is spoiled afterwards. ReadServiceData
  // checks it before touching any data.
  archive->serviceEntry.headerCrc ^= 1;
  ByteBuffer text;
  EXPECT_FALSE(archive->ReadServiceData(&text, nullptr, kMaxCommentSize));
  EXPECT_EQ(gErrorState.exitCode, kExitCrcError);
}

TEST_F(ServiceDataTest, CommentTextForms) {
  std::u16string withZero = u"ab";
  withZero.push_back(0);
  withZero += u"cd";
  const std::string stored(300, 'x');
  struct Case {
    const char* what;
    yw::EntryOptions entry;
    std::string text;
  } cases[] = {
      {"narrow, kept as stored", yw::CommentEntry(stored + "\r\n\xE9"), stored + "\r\n\xE9"},
      {"utf-16", yw::CommentEntry(std::u16string(u"Title=Caf\u00E9")), "Title=Caf\xE9"},
      {"utf-16 ends at a zero", yw::CommentEntry(withZero), "ab"},
  };
  // An odd last byte of UTF-16 text is dropped: 7 bytes are 3 characters.
  cases[1].entry.data.push_back('Z');
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto archive = Open(ArchiveOf({c.entry, yw::FileEntry("a.txt", Bytes("a"))}));
    ASSERT_TRUE(archive->Recognize(false));
    // ReadMainComment must leave the reader where Recognize put it, so block reading can go on.
    const int64_t position = archive->position;
    ByteBuffer text;
    EXPECT_TRUE(archive->ReadMainComment(text));
    EXPECT_EQ(Text(text), c.text);
    EXPECT_EQ(archive->position, position);
  }
  yw::EntryOptions seven = yw::CommentEntry(std::u16string(u"abc"));
  seven.data.push_back('d');
  auto archive = ServiceBlock(seven);
  ByteBuffer text;
  // "abc" plus 'd' is 7 bytes, and the odd byte is dropped, leaving 3 characters.
  EXPECT_EQ(archive->ReadCommentBlock(text), 3);
  EXPECT_EQ(Text(text), "abc");
}

TEST_F(ServiceDataTest, NoCommentWhereNoneIsRead) {
  struct Case {
    const char* what;
    std::vector<uint8_t> archive;
  };
  yw::ArchiveOptions oldComment;
  oldComment.mainFlags = yw::MainFlags::OldComment;
  const yw::EntryOptions file = yw::FileEntry("a.txt", Bytes("a"));
  Case cases[] = {
      {"empty comment", ArchiveOf({yw::CommentEntry(""), file})},
      {"old comment flag", ArchiveOf({yw::CommentEntry("Title=x"), file}, oldComment)},
      {"comment after a file", ArchiveOf({file, yw::CommentEntry("Title=x")})},
      {"no comment", ArchiveOf({file})},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto archive = Open(c.archive);
    ASSERT_TRUE(archive->Recognize(true));
    ByteBuffer text;
    EXPECT_FALSE(archive->ReadMainComment(text));
    EXPECT_EQ(text.count, 0);
    EXPECT_EQ(gErrorState.exitCode, 0);
  }
  // The empty block itself reads as no data.
  auto empty = ServiceBlock(yw::CommentEntry(""));
  ByteBuffer text;
  // The empty block reads successfully but yields 0 characters. That empty text is why
  // ReadMainComment returned false above.
  EXPECT_TRUE(empty->ReadServiceData(&text, nullptr, kMaxCommentSize));
  EXPECT_EQ(empty->ReadCommentBlock(text), 0);
}

}  // namespace
