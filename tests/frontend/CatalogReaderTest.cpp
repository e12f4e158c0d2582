// Finding and reading the translation block in module files made by the
// writer: where the scan finds it and where not, the archive marker that
// ends the scan, the size limit, blocks cut inside a line or at the file's
// end, damaged blocks, and the bound on the reads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/CatalogReader.h"
#include "frontend/CatalogText.h"
#include "platform/Memory.h"
#include "tests/frontend/MemoryCatalogSource.h"
#include "tools/writer/ArchiveWriter.h"
#include "tools/writer/SelfExtractor.h"

namespace {

using Bytes = std::vector<uint8_t>;

const std::string kFolder = "Select destination folder";
// The entry line for kFolder as a string text, keyed by the same value as kFolderKey in the
// catalog tests, so Load's folderText reads "Zielordner" only when the reader returned the block
// that holds it.
const std::string kFolderEntry = "28b64ee0=\"Zielordner\"\r\n";

// A one-entry archive from the project's writer, so WithBlock's files carry a real archive after
// the module and the block.
Bytes SmallArchive() {
  yulwriter::ArchiveWriter writer;
  writer.AddEntry(yulwriter::FileEntry("a", {'x'}));
  writer.Finish();
  return writer.Bytes();
}

// Filler of the given size, every byte 0x4D, in which neither a block nor the archive marker's
// bytes can occur.
Bytes Module(size_t size) { return Bytes(size, 0x4D); }

// What the module makes of a file: its text for "Select destination folder"
// and whether it had a block at all.
struct Loaded {
  bool found = false;
  std::string folderText;
  // The reads the source counted during ReadCatalogBlock only, taken before the catalog is used;
  // the scan test bounds it at 65.
  int reads = 0;
};

// Reads the file as the module does, then looks kFolder up in a catalog attached to the block, or
// in an unattached catalog when none came back, where Translate gives the source text back
// unchanged.
Loaded Load(const Bytes& file) {
  MemoryCatalogSource source(file);
  Loaded result;
  // Starts at -1 so a size the reader never set cannot pass the length check below.
  int32_t size = -1;
  char* block = ReadCatalogBlock(source, &size);
  result.reads = source.reads;
  CatalogText catalog;
  if (block != nullptr) {
    result.found = true;
    // The reader hands back decoded text ended by a NUL, and its size must count exactly the bytes
    // before that NUL.
    EXPECT_EQ(static_cast<size_t>(size), strlen(block));
    catalog.Attach(block, size);
  }
  char out[256];
  catalog.Translate(kFolder.c_str(), out, sizeof out, kTextKindString, nullptr);
  result.folderText = out;
  FreeMemory(block);
  return result;
}

// Builds a 1000-byte module, the block and SmallArchive into one file; with blockAt empty the
// block sits right after the module, and afterArchive puts it behind the archive.
Bytes WithBlock(const Bytes& block, std::optional<uint64_t> blockAt,
                std::optional<uint64_t> archiveAt = {}, bool afterArchive = false) {
  yulwriter::SfxLayout layout;
  layout.module = Module(1000);
  layout.translation = block;
  layout.translationOffset = blockAt;
  layout.archiveOffset = archiveAt;
  layout.translationAfterArchive = afterArchive;
  return yulwriter::BuildSelfExtractor(layout, SmallArchive());
}

TEST(CatalogReader, WhereTheScanFindsTheBlock) {
  const Bytes block = yulwriter::TranslationBlock(kFolderEntry);
  struct Case {
    const char* what;
    std::optional<uint64_t> blockAt;
    std::optional<uint64_t> archiveAt;
    bool found;
  };
  // The cases place chunk starts 8176 bytes apart (the second chunk starts at 8176, and the first
  // ends at 8192), so 523264 = 64 × 8176 is the start of the 65th chunk, which matches the bound
  // of 65 reads.
  const Case cases[] = {
      {"right after the module", {}, {}, true},
      {"straddling the first chunk's end", 8192 - 5, {}, true},
      {"at the second chunk's start", 8176, {}, true},
      {"at the last offset the scan examines", 523264, {}, true},
      {"one byte beyond it", 523265, {}, false},
  };
  for (const Case& c : cases) {
    const Loaded loaded = Load(WithBlock(block, c.blockAt, c.archiveAt));
    EXPECT_EQ(loaded.found, c.found) << c.what;
    EXPECT_EQ(loaded.folderText, c.found ? "Zielordner" : kFolder) << c.what;
    EXPECT_LE(loaded.reads, 65) << c.what;
  }
  // Only bytes before the archive are scanned, so a block behind it is never found.
  EXPECT_FALSE(Load(WithBlock(block, {}, {}, true)).found) << "behind the archive";
  EXPECT_FALSE(Load(Module(200000)).found) << "no block at all";
  // A file made only of the block's first 15 bytes, which end where its first entry would begin,
  // is not reported as a block.
  EXPECT_FALSE(Load(Bytes(block.begin(), block.begin() + 15)).found) << "a file of 15 bytes";
}

TEST(CatalogReader, TheArchiveMarkersFirstSixBytesEndTheScan) {
  Bytes file = Module(1000);
  // The marker's first six bytes followed by 'x' and not the rest of the marker, which is still
  // enough to end the scan at offset 500.
  const Bytes prefix = {'Y', 'u', 'l', '!', 0x1A, 0x07, 'x'};
  file.insert(file.begin() + 500, prefix.begin(), prefix.end());
  const Bytes block = yulwriter::TranslationBlock(kFolderEntry);
  file.insert(file.end(), block.begin(), block.end());
  // The NUL ends the block's text here, as an archive that follows it would.
  file.push_back(0);
  EXPECT_FALSE(Load(file).found);

  // Removing the seven inserted bytes leaves the same file without the marker, so the same block
  // is now found.
  file.erase(file.begin() + 500, file.begin() + 507);
  const Loaded loaded = Load(file);
  EXPECT_TRUE(loaded.found);
  EXPECT_EQ(loaded.folderText, "Zielordner");
}

TEST(CatalogReader, TheSizeLimitEndsTheBlockAndDropsTheLineItCuts) {
  const std::string first = "aaaaaaaa=\"x\"\r\n" + kFolderEntry;
  const std::string crossing = "c2f7663d=\"Entpacke %s\"\r\n";   // "Extracting %s"
  const std::string after = "e6184908=\"Ueberspringe %s\"\r\n";  // "Skipping %s"
  const size_t head = 13 + 2 + first.size();
  const size_t filler = kCatalogBlockLimit - head - 10;  // the limit falls 10 bytes into crossing
  const Bytes block = yulwriter::TranslationBlock(first + crossing + after, filler);
  ASSERT_GT(block.size(), static_cast<size_t>(kCatalogBlockLimit));

  MemoryCatalogSource source(WithBlock(block, {}));
  int32_t size = 0;
  char* text = ReadCatalogBlock(source, &size);
  ASSERT_NE(text, nullptr);
  // head + filler = limit − 10, so the size stops at the start of the crossing line and none of
  // its first 10 bytes are kept.
  EXPECT_EQ(static_cast<size_t>(size), head + filler) << "the text ends before the cut line";
  CatalogText catalog;
  catalog.Attach(text, size);
  char out[256];
  catalog.Translate(kFolder.c_str(), out, sizeof out, kTextKindString, nullptr);
  EXPECT_STREQ(out, "Zielordner");
  catalog.Translate("Extracting %s", out, sizeof out, kTextKindString, nullptr);
  EXPECT_STREQ(out, "Extracting %s");
  catalog.Translate("Skipping %s", out, sizeof out, kTextKindString, nullptr);
  EXPECT_STREQ(out, "Skipping %s");
  FreeMemory(text);
}

TEST(CatalogReader, ACutBlockNeverGivesPartOfALineOrWhatFollows) {
  const Bytes whole = yulwriter::TranslationBlock(kFolderEntry);
  struct Case {
    const char* what;
    size_t cut;  // bytes of the block kept
    bool atFileEnd;
    std::string expected;
  };
  const size_t entryStart = 15;
  // The entry is 23 bytes: key 8, '=' and '"' to 10, "Zielordner" to 20, the closing quote at 21,
  // then CR LF; at +15 the text is cut after "Zielo". When the archive follows, a line whose
  // closing quote came through counts; at the file's end only a line with its line break does.
  const Case cases[] = {
      {"inside the text, the archive follows", entryStart + 15, false, kFolder},
      {"after the closing quote, the archive follows", entryStart + 21, false, "Zielordner"},
      {"inside the text at the file's end", entryStart + 15, true, kFolder},
      {"after the quote at the file's end", entryStart + 21, true, kFolder},
      {"after the line break at the file's end", whole.size(), true, "Zielordner"},
  };
  for (const Case& c : cases) {
    const Bytes block(whole.begin(), whole.begin() + static_cast<long>(c.cut));
    Bytes file = Module(1000);
    // At the file's end the block is the last thing in the file, with no archive and no NUL after
    // it.
    if (c.atFileEnd)
      file.insert(file.end(), block.begin(), block.end());
    else
      file = WithBlock(block, {});
    EXPECT_EQ(Load(file).folderText, c.expected) << c.what;
  }
}

TEST(CatalogReader, DamagedBlocksKeepTheirGoodEntries) {
  uint32_t state = 12345;
  std::string noise;
  for (int i = 0; i < 20000; i++) {
    // A fixed-seed linear congruential generator, so every run gets the same noise; the top byte
    // of each step gives one character.
    state = state * 1103515245u + 12345u;
    const char c = static_cast<char>(state >> 24);
    // A NUL would end the block there, as the second half of this test shows, so NUL bytes become
    // blanks.
    noise += c == '\0' ? ' ' : c;
  }
  const Loaded loaded =
      Load(WithBlock(yulwriter::TranslationBlock(noise + "\r\n" + kFolderEntry), {}));
  EXPECT_TRUE(loaded.found);
  EXPECT_EQ(loaded.folderText, "Zielordner");

  // a NUL inside the block ends it there
  const Loaded ended =
      Load(WithBlock(yulwriter::TranslationBlock(std::string("x\0y\r\n", 5) + kFolderEntry), {}));
  EXPECT_TRUE(ended.found);
  EXPECT_EQ(ended.folderText, kFolder);
}

TEST(CatalogReader, DecodingInPlace) {
  struct Case {
    std::string data;
    std::string text;
  };
  const Case cases[] = {
      {std::string("a\r\nb\0c", 6),
       "a\x0c\x0c"
       "b"},
      {"\\n\\r\\t\\\"\\\\\\x\r",
       "\n\r\t\"\\\\x\x0c"},                   // ends without a NUL: the last line is whole
      {std::string("keep\\\0", 6), "keep\\"},  // a backslash before the end of the data stays
      {"whole\nhalf", "whole\x0c"},
      {"end\\", "end\\"},  // the data's last byte, a backslash, stays
      {"", ""},
  };
  for (const Case& c : cases) {
    std::vector<char> data(c.data.begin(), c.data.end());
    // One byte past the data gives the decoder room for its ending NUL when nothing is dropped; in
    // the empty case the NUL lands on this byte at data[0].
    data.push_back('#');
    const int32_t length = DecodeCatalogText(data.data(), static_cast<int32_t>(c.data.size()));
    EXPECT_EQ(std::string(data.data(), static_cast<size_t>(length)), c.text);
    EXPECT_EQ(data[static_cast<size_t>(length)], '\0');
  }
}

}  // namespace
