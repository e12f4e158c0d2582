// Self-extracting assembly (module, translation block, archive at a chosen
// offset up to the marker's last findable position) and volume files under
// both numbering schemes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "tests/tools/BlockWalk.h"
#include "tools/writer/ArchiveWriter.h"
#include "tools/writer/SelfExtractor.h"
#include "tools/writer/VolumeFiles.h"

using namespace yulwriter;

namespace {

using Bytes = std::vector<uint8_t>;

// Builds a finished one-entry archive that serves as the payload in the self-extractor tests; a
// walk from its start is expected to find three blocks.
Bytes SmallArchive() {
  ArchiveWriter writer;
  writer.AddEntry(FileEntry("a", {'x'}));
  writer.Finish();
  return writer.Bytes();
}

TEST(SelfExtractor, Layouts) {
  const Bytes module(1000, 0x4D);
  const Bytes archive = SmallArchive();
  const Bytes translation = TranslationBlock("28b64ee0=\"Zielordner\"\r\n");
  // Each translation block opens with a fixed 13-byte marker, and the tests below locate the block
  // by it.
  ASSERT_EQ(Bytes(translation.begin(), translation.begin() + 13),
            (Bytes{0x2A, 0x2A, 0x2A, 'm', 'e', 's', 's', 'a', 'g', 'e', 's', 0x2A, 0x2A}));

  struct Case {
    const char* what;
    bool withTranslation;
    // Left empty, the offsets let BuildSelfExtractor choose the placement; set, they demand an
    // exact position.
    std::optional<uint64_t> translationOffset;
    std::optional<uint64_t> archiveOffset;
    size_t expectTranslationAt;  // 0: none
    size_t expectArchiveAt;
  };
  // Worked numbers: a 1000-byte module puts a default archive at 1000; kMaxMarkerOffset lands at
  // 524272 and one more at 524273, so the builder keeps an offset past the last findable one; a
  // translation at 8192 - 5 = 8187 runs across the 8192 boundary before the archive at 20000.
  const Case cases[] = {
      {"archive right after the module", false, {}, {}, 0, 1000},
      {"archive at the last findable offset", false, {}, kMaxMarkerOffset, 0, 524272},
      {"one byte beyond it", false, {}, kMaxMarkerOffset + 1, 0, 524273},
      {"translation, then archive", true, {}, {}, 1000, 1000 + translation.size()},
      {"translation straddling a chunk", true, 8192 - 5, 20000, 8187, 20000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SfxLayout layout;
    layout.module = module;
    if (c.withTranslation)
      layout.translation = translation;
    layout.translationOffset = c.translationOffset;
    layout.archiveOffset = c.archiveOffset;
    const Bytes file = BuildSelfExtractor(layout, archive);
    // Nothing follows the archive: the file ends exactly where the archive does.
    ASSERT_EQ(file.size(), c.expectArchiveAt + archive.size());
    EXPECT_EQ(Bytes(file.begin(), file.begin() + 1000), module);
    EXPECT_EQ(Bytes(file.begin() + c.expectArchiveAt, file.end()), archive);
    if (c.withTranslation) {
      EXPECT_EQ(Bytes(file.begin() + c.expectTranslationAt,
                      file.begin() + c.expectTranslationAt + translation.size()),
                translation);
    }
    // the gaps hold the fill byte only, so no stray marker lies in them
    const size_t gapStart = c.withTranslation ? c.expectTranslationAt + translation.size() : 1000;
    // The fill byte is zero, so every byte of the gap must count as a zero.
    EXPECT_EQ(std::count(file.begin() + gapStart, file.begin() + c.expectArchiveAt, 0),
              static_cast<long>(c.expectArchiveAt - gapStart));
    // The archive must still be walkable from its offset inside the larger file.
    EXPECT_EQ(blockwalk::Walk(file, c.expectArchiveAt).size(), 3u);
  }
}

TEST(SelfExtractor, TranslationBlockFillerAndPlaceBehindTheArchive) {
  const std::string lines = "28b64ee0=\"Zielordner\"\r\n";
  const Bytes plain = TranslationBlock(lines);
  const std::string marker(plain.begin(), plain.begin() + 13);
  // the entries start on a line of their own: the marker's line is no entry
  EXPECT_EQ(std::string(plain.begin(), plain.end()), marker + "\r\n" + lines);

  // Filler sizes run from single bytes to 70000, larger than the whole plain block.
  for (size_t filler : {1u, 2u, 3u, 64u, 65u, 70000u}) {
    const Bytes padded = TranslationBlock(lines, filler);
    ASSERT_EQ(padded.size(), plain.size() + filler) << filler;
    // Filler sits right after the 15-byte marker line and before the entries.
    const std::string between(padded.begin() + 15, padded.begin() + 15 + filler);
    EXPECT_EQ(between.find_first_not_of("#\r\n"), std::string::npos) << filler;
    // Entry lines end in a quote followed by CR, so the filler must never contain that pair.
    EXPECT_EQ(between.find("\"\r"), std::string::npos);
    EXPECT_EQ(std::string(padded.end() - lines.size(), padded.end()), lines) << filler;
  }

  SfxLayout layout;
  layout.module = Bytes(100, 0x4D);
  layout.translation = plain;
  // With the block behind the archive, the archive starts at the module's end (100) and no gap is
  // expected.
  layout.translationAfterArchive = true;
  const Bytes archive = SmallArchive();
  const Bytes file = BuildSelfExtractor(layout, archive);
  ASSERT_EQ(file.size(), 100 + archive.size() + plain.size());
  EXPECT_EQ(Bytes(file.begin() + 100, file.begin() + 100 + archive.size()), archive);
  EXPECT_EQ(Bytes(file.end() - plain.size(), file.end()), plain);
}

TEST(SelfExtractor, OverlappingOffsetIsRefused) {
  SfxLayout layout;
  layout.module = Bytes(100, 1);
  layout.archiveOffset = 99;
  // An archive offset of 99 would start inside the 100-byte module, so the builder must abort with
  // a message containing "overlaps".
  EXPECT_DEATH(BuildSelfExtractor(layout, SmallArchive()), "overlaps");
}

TEST(VolumeFiles, NextVolumeName) {
  struct Case {
    const char* from;
    bool newNumbering;
    const char* to;
  };
  // New numbering raises the number before the extension and forces ".yul", growing its width as
  // needed (part99 to part100), and yields "" when there are no digits. Old numbering starts any
  // other extension at ".y00", counts up to y99, then moves to z00; "999" moves to A00.
  const Case cases[] = {
      {"name.part1.exe", true, "name.part2.yul"},
      {"name.part9.yul", true, "name.part10.yul"},
      {"name.part09.yul", true, "name.part10.yul"},
      {"name.part99.yul", true, "name.part100.yul"},
      {"dir.v2\\arc.part1.yul", true, "dir.v2\\arc.part2.yul"},
      {"nodigits.yul", true, ""},
      {"setup.exe", false, "setup.y00"},
      {"setup.SFX", false, "setup.y00"},
      {"setup.", false, "setup.y00"},
      {"setup", false, "setup.y00"},
      {"setup.y00", false, "setup.y01"},
      {"setup.y09", false, "setup.y10"},
      {"setup.y99", false, "setup.z00"},
      {"setup.999", false, "setup.A00"},
      {"data.abcd", false, "data.a00"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(NextVolumeName(c.from, c.newNumbering), c.to) << c.from;
}

TEST(VolumeFiles, WritesEveryVolumeUnderItsName) {
  ArchiveOptions options;
  // At 40 data bytes per volume, the 100-byte entry needs 40 + 40 + 20, hence three volumes.
  options.volumeSize = 100;  // 20 bytes of marker and Main, 33 of header, 7 of End: 40 of data
  ArchiveWriter writer(options);
  writer.AddEntry(FileEntry("f", Bytes(100, 7)));
  writer.Finish();
  ASSERT_EQ(writer.Volumes().size(), 3u);

  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / "yulwriter-volume-files";
  // Clearing first keeps leftovers of an earlier run from being mistaken for this run's output.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  for (bool newNumbering : {true, false}) {
    const std::string first = (dir / (newNumbering ? "set.part1.yul" : "set.yul")).string();
    std::vector<std::string> names;
    // names receives the full path of each volume written, in order.
    ASSERT_TRUE(WriteVolumes(first, writer.Volumes(), newNumbering, &names));
    const std::vector<std::string> expected =
        newNumbering ? std::vector<std::string>{"set.part1.yul", "set.part2.yul", "set.part3.yul"}
                     : std::vector<std::string>{"set.yul", "set.y00", "set.y01"};
    ASSERT_EQ(names.size(), 3u);
    for (size_t i = 0; i < 3; i++) {
      EXPECT_EQ(std::filesystem::path(names[i]).filename().string(), expected[i]);
      Bytes read;
      ASSERT_TRUE(ReadFileBytes(names[i], read));
      EXPECT_EQ(read, writer.Volumes()[i]);
    }
  }
  // A first name with no digits cannot be numbered under the new scheme, matching NextVolumeName's
  // empty result, so the write fails.
  EXPECT_FALSE(WriteVolumes((dir / "nodigits.yul").string(), writer.Volumes(), true));
  std::filesystem::remove_all(dir);
}

}  // namespace
