// Volume sets under Wine, written by the project's writer: entries split
// across two and three volumes in both naming schemes, a self-extracting
// first volume, solid and encrypted data across volumes, damaged parts, and
// every way a next volume can be missing: found under the old numbering,
// given at the prompt, refused there, or replaced by the wrong file.
#include "tests/extract/ExtractionFixture.h"
#include "tools/writer/SelfExtractor.h"
#include "tools/writer/VolumeFiles.h"

namespace {

constexpr uint16_t kVolumeSet = yw::MainFlags::Volume;

const char kAbsent[] = "The required volume is absent";

std::string Text(const std::vector<uint8_t>& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

yw::EntryOptions File(const std::string& name, const std::string& text) {
  return yw::FileEntry(name, TextBytes(text));
}

yw::ArchiveOptions SetOptions(bool newNumbering, uint16_t flags = 0) {
  yw::ArchiveOptions options;
  options.mainFlags =
      static_cast<uint16_t>(kVolumeSet | flags | (newNumbering ? yw::MainFlags::NewNumbering : 0));
  return options;
}

// Bytes that LZ packs to about half: pseudo-random letters of a small
// alphabet.
std::vector<uint8_t> Letters(size_t size, uint32_t seed) {
  std::vector<uint8_t> bytes(size);
  for (uint8_t& b : bytes) {
    seed = seed * 1103515245u + 12345u;
    b = static_cast<uint8_t>('a' + ((seed >> 16) & 15));
  }
  return bytes;
}

const char* FirstName(bool newNumbering) { return newNumbering ? "set.part1.yul" : "set.yul"; }

class VolumeTest : public ExtractionTest {
protected:
  // Writes the volumes beside the destination under the names of a set
  // whose first volume is `first`; their paths.
  std::vector<fs::path> StageSet(const std::vector<std::vector<uint8_t>>& volumes,
                                 const std::string& first, bool newNumbering) {
    std::vector<fs::path> paths;
    std::string name = (root / first).string();
    for (const std::vector<uint8_t>& volume : volumes) {
      WriteFile(name, volume);
      paths.push_back(name);
      name = yw::NextVolumeName(name, newNumbering);
    }
    return paths;
  }

  std::vector<fs::path> ExtractSet(const std::vector<std::vector<uint8_t>>& volumes,
                                   bool newNumbering) {
    std::vector<fs::path> paths = StageSet(volumes, FirstName(newNumbering), newNumbering);
    RunExtraction(paths[0]);
    return paths;
  }

  // The volumes after the first, as the switches announce them.
  static std::vector<std::string> Later(const std::vector<fs::path>& paths) {
    std::vector<std::string> names;
    for (size_t i = 1; i < paths.size(); i++)
      names.push_back(paths[i].string());
    return names;
  }
};

// One entry before, one split across every volume, one after: under both
// numbering schemes, two and three volumes; each switch announces the
// volume it opened, and nobody is asked.
TEST_F(VolumeTest, EntrySplitAcrossEveryVolumeArrivesWhole) {
  const std::vector<uint8_t> big = PatternBytes(200000, 7);
  for (bool newNumbering : {true, false}) {
    for (size_t count : {2u, 3u}) {
      SCOPED_TRACE(std::to_string(count) + (newNumbering ? " new" : " old"));
      FreshDest();
      yw::ArchiveWriter writer(SetOptions(newNumbering));
      writer.AddEntry(File("first.txt", "in the first volume"));
      yw::EntryOptions split = yw::FileEntry("dir\\big.bin", big);
      split.splitAfter =
          count == 2 ? std::vector<uint64_t>{70001} : std::vector<uint64_t>{70001, 65536};
      writer.AddEntry(split);
      writer.AddEntry(File("last.txt", "in the last volume"));
      writer.Finish();
      ASSERT_EQ(writer.Volumes().size(), count);
      const std::vector<fs::path> paths = ExtractSet(writer.Volumes(), newNumbering);
      EXPECT_EQ(gErrorState.exitCode, kExitSuccess);
      EXPECT_TRUE(Ui().errorLines.empty());
      EXPECT_TRUE(Ui().volumePrompts.empty());
      EXPECT_EQ(Ui().archiveLines, Later(paths));
      EXPECT_EQ(ReadFile(Dest() / "first.txt"), "in the first volume");
      EXPECT_EQ(ReadFile(Dest() / "dir" / "big.bin"), Text(big));
      EXPECT_EQ(ReadFile(Dest() / "last.txt"), "in the last volume");
      EXPECT_EQ(Ui().fileLines,
                (std::vector<std::string>{"Extracting first.txt", "Extracting dir\\big.bin",
                                          "Extracting last.txt"}));
    }
  }
}

// Whole entries in each volume: the End block names the next volume, and
// progress then counts in the new volume's length.
TEST_F(VolumeTest, EndBlockLeadsToTheNextVolume) {
  yw::ArchiveWriter writer(SetOptions(true));
  writer.AddEntry(File("one.txt", "volume one"));
  writer.NextVolume();
  writer.AddEntry(File("two.txt", "volume two"));
  writer.NextVolume();
  writer.AddEntry(yw::FileEntry("three.bin", PatternBytes(5000)));
  writer.Finish();
  const std::vector<fs::path> paths = ExtractSet(writer.Volumes(), true);
  EXPECT_EQ(gErrorState.exitCode, kExitSuccess);
  EXPECT_EQ(Ui().archiveLines, Later(paths));
  EXPECT_EQ(ReadFile(Dest() / "one.txt"), "volume one");
  EXPECT_EQ(ReadFile(Dest() / "two.txt"), "volume two");
  EXPECT_EQ(ReadFile(Dest() / "three.bin"), Text(PatternBytes(5000)));
  EXPECT_EQ(Ui().lastProgressTotal, writer.Volumes()[2].size());
}

// A split entry that is not extracted (the user keeps the existing file) is
// stepped over into the volumes it continues in, with or without End blocks
// between them; its later parts, marked as continued, are skipped there.
TEST_F(VolumeTest, SkippedSplitEntryIsFollowedToItsEnd) {
  for (bool endBlocks : {true, false}) {
    SCOPED_TRACE(endBlocks ? "End blocks" : "no End blocks");
    FreshDest();
    WriteFile(Dest() / "big.bin", "keep me");
    Ui().overwriteAnswers.push_back({'N', ""});
    yw::ArchiveOptions options = SetOptions(false);
    options.volumeEnd.write = endBlocks;
    yw::ArchiveWriter writer(options);
    yw::EntryOptions split = yw::FileEntry("big.bin", PatternBytes(3000));
    split.splitAfter = {1000, 1000};
    writer.AddEntry(split);
    writer.AddEntry(File("after.txt", "after the split"));
    writer.Finish();
    const std::vector<fs::path> paths = ExtractSet(writer.Volumes(), false);
    EXPECT_EQ(gErrorState.exitCode, kExitSuccess);
    EXPECT_EQ(Ui().archiveLines, Later(paths));
    EXPECT_EQ(ReadFile(Dest() / "big.bin"), "keep me");
    EXPECT_EQ(ReadFile(Dest() / "after.txt"), "after the split");
  }
}

// The module's own file is the first volume: its name (setup.exe or
// setup.part1.exe) steps to setup.y00 or setup.part2.yul.
TEST_F(VolumeTest, SelfExtractingFileIsTheFirstVolume) {
  const std::vector<uint8_t> data = PatternBytes(50000, 3);
  for (bool newNumbering : {true, false}) {
    SCOPED_TRACE(newNumbering ? "new" : "old");
    FreshDest();
    yw::ArchiveWriter writer(SetOptions(newNumbering));
    yw::EntryOptions split = yw::FileEntry("payload.bin", data);
    split.splitAfter = {20000};
    writer.AddEntry(split);
    writer.Finish();
    std::vector<std::vector<uint8_t>> volumes = writer.Volumes();
    yw::SfxLayout layout;
    layout.module = PatternBytes(30000, 9);
    volumes[0] = yw::BuildSelfExtractor(layout, volumes[0]);
    const std::vector<fs::path> paths =
        StageSet(volumes, newNumbering ? "setup.part1.exe" : "setup.exe", newNumbering);
    EXPECT_EQ(paths[1].filename().string(), newNumbering ? "setup.part2.yul" : "setup.y00");
    RunExtraction(paths[0]);
    EXPECT_EQ(gErrorState.exitCode, kExitSuccess);
    EXPECT_EQ(Ui().archiveLines, Later(paths));
    EXPECT_EQ(ReadFile(Dest() / "payload.bin"), Text(data));
  }
}

// A set in a folder whose name has no ANSI form, named to the run by its
// wide name (the narrow one is lossy): every next volume is opened by its
// stepped wide name, under both numbering schemes.
TEST_F(VolumeTest, VolumesWithoutAnAnsiNameOpenByTheirWideNames) {
  const fs::path folder = root / fs::path(u"\u65E5\u672C dir");
  const std::vector<uint8_t> data = PatternBytes(30000, 4);
  for (bool newNumbering : {true, false}) {
    SCOPED_TRACE(newNumbering ? "new" : "old");
    FreshDest();
    yw::ArchiveWriter writer(SetOptions(newNumbering));
    yw::EntryOptions split = yw::FileEntry("wide.bin", data);
    split.splitAfter = {10000, 10000};
    writer.AddEntry(split);
    writer.Finish();
    std::string name = FirstName(newNumbering);
    for (const std::vector<uint8_t>& volume : writer.Volumes()) {
      WriteFile(folder / name, volume);
      name = yw::NextVolumeName(name, newNumbering);
    }
    const std::wstring first = (folder / FirstName(newNumbering)).wstring();
    char narrow[kNameBufferSize];
    WideCharToMultiByte(CP_ACP, 0, first.c_str(), -1, narrow, sizeof(narrow), nullptr, nullptr);
    if (strchr(narrow, '?') == nullptr)
      GTEST_SKIP() << "the ANSI code page holds the folder's name";
    RunExtraction(narrow, reinterpret_cast<const WideChar*>(first.c_str()));
    EXPECT_EQ(gErrorState.exitCode, kExitSuccess);
    EXPECT_TRUE(Ui().errorLines.empty());
    EXPECT_TRUE(Ui().volumePrompts.empty());
    EXPECT_EQ(Ui().archiveLines.size(), 2u);
    EXPECT_EQ(ReadFile(Dest() / "wide.bin"), Text(data));
  }
}

// Solid LZ data split wherever the volume size falls, packing versions 29
// and 36: every entry decodes in the window the earlier ones left, across
// the volume boundaries.
TEST_F(VolumeTest, SolidArchiveAcrossVolumes) {
  for (uint8_t version : {uint8_t{29}, uint8_t{36}}) {
    SCOPED_TRACE(static_cast<int>(version));
    FreshDest();
    lzwriter::LzPacker packer(version);
    yw::ArchiveOptions options = SetOptions(true, yw::MainFlags::Solid);
    options.volumeSize = 20000;
    yw::ArchiveWriter writer(options);
    // Each entry repeats the start of the first, so later entries reach
    // back into the window across entries and volumes.
    std::vector<std::vector<uint8_t>> contents;
    for (int i = 0; i < 4; i++) {
      std::vector<uint8_t> bytes = Letters(30000 + 1000 * i, static_cast<uint32_t>(i));
      if (i > 0)
        bytes.insert(bytes.end(), contents[0].begin(), contents[0].begin() + 5000);
      contents.push_back(bytes);
      yw::EntryOptions entry = yw::FileEntry("solid" + std::to_string(i) + ".bin", bytes);
      entry.packer = &packer;
      if (i > 0)
        entry.flags = yw::EntryFlags::Solid;
      writer.AddEntry(entry);
    }
    writer.Finish();
    ASSERT_GE(writer.Volumes().size(), 3u);
    const std::vector<fs::path> paths = ExtractSet(writer.Volumes(), true);
    EXPECT_EQ(gErrorState.exitCode, kExitSuccess);
    EXPECT_TRUE(Ui().errorLines.empty());
    EXPECT_EQ(Ui().archiveLines, Later(paths));
    for (int i = 0; i < 4; i++)
      EXPECT_EQ(ReadFile(Dest() / ("solid" + std::to_string(i) + ".bin")), Text(contents[i]));
  }
}

// A file's stream split across two volumes, stored and LZ-packed: its data
// follows the reader into the next volume and arrives whole, the file keeps
// its own content, and the entry after the stream there is extracted.
TEST_F(VolumeTest, StreamSplitAcrossVolumesArrivesWhole) {
  lzwriter::LzPacker packer(29);
  const std::vector<uint8_t> data = Letters(60000, 9);
  for (bool packed : {false, true}) {
    SCOPED_TRACE(packed ? "packed" : "stored");
    FreshDest();
    yw::ArchiveWriter writer(SetOptions(true));
    writer.AddEntry(File("file.txt", "has a stream"));
    yw::EntryOptions stream = yw::StreamEntry(u":s", data);
    if (packed)
      stream.packer = &packer;
    stream.splitAfter = {10001};
    writer.AddEntry(stream);
    writer.AddEntry(File("after.txt", "after the stream"));
    writer.Finish();
    ASSERT_EQ(writer.Volumes().size(), 2u);
    const std::vector<fs::path> paths = ExtractSet(writer.Volumes(), true);
    EXPECT_EQ(gErrorState.exitCode, kExitSuccess);
    EXPECT_TRUE(Ui().errorLines.empty());
    EXPECT_TRUE(Ui().volumePrompts.empty());
    EXPECT_EQ(Ui().archiveLines, Later(paths));
    EXPECT_EQ(ReadFile(Dest() / "file.txt"), "has a stream");
    // Wine keeps a stream as a file whose name goes on with the stream name.
    EXPECT_EQ(ReadFile((Dest() / "file.txt").wstring() + L":s"), Text(data));
    EXPECT_EQ(ReadFile(Dest() / "after.txt"), "after the stream");
  }
}

// One CBC stream across the volumes, cut at odd offsets: stored (version
// 29 key) and LZ-packed (version 36 key) entries decrypt whole.
TEST_F(VolumeTest, EncryptedEntrySplitAcrossVolumes) {
  yw::PasswordEncryptor secret(u"split secret");
  lzwriter::LzPacker packer(36);
  const std::vector<uint8_t> data = Letters(90000, 5);
  for (bool packed : {false, true}) {
    SCOPED_TRACE(packed ? "packed" : "stored");
    FreshDest();
    Ui().passwordAnswers.push_back(std::string("split secret"));
    yw::ArchiveWriter writer(SetOptions(false));
    yw::EntryOptions entry = yw::FileEntry("secret.bin", data);
    entry.encryptor = &secret;
    if (packed)
      entry.packer = &packer;
    entry.splitAfter = {1001, 777};
    writer.AddEntry(entry);
    writer.Finish();
    const std::vector<fs::path> paths = ExtractSet(writer.Volumes(), false);
    EXPECT_EQ(gErrorState.exitCode, kExitSuccess);
    EXPECT_TRUE(Ui().errorLines.empty());
    EXPECT_EQ(Ui().archiveLines, Later(paths));
    EXPECT_EQ(ReadFile(Dest() / "secret.bin"), Text(data));
  }
}

// A part whose packed CRC is wrong is reported, and the entry's own CRC
// decides: a wrong stored part CRC alone keeps the file (no exit code), a
// damaged byte in the part fails the entry as well (exit code 3, no file).
TEST_F(VolumeTest, DamagedPartIsReported) {
  for (bool damagedData : {false, true}) {
    SCOPED_TRACE(damagedData ? "damaged data" : "wrong part CRC");
    FreshDest();
    yw::ArchiveWriter writer(SetOptions(true));
    yw::EntryOptions split = yw::FileEntry("dir\\big.bin", PatternBytes(30000));
    split.splitAfter = {10000};
    if (!damagedData)
      split.raw.corruptPartCrc = 0;
    const yw::EntryInfo info = writer.AddEntry(split);
    writer.AddEntry(File("after.txt", "after"));
    writer.Finish();
    std::vector<std::vector<uint8_t>> volumes = writer.Volumes();
    if (damagedData)
      volumes[0][info.parts[0].dataOffset + 500] ^= 0x10;
    ExtractSet(volumes, true);
    if (damagedData) {
      EXPECT_EQ(Ui().errorLines, (std::vector<std::string>{"Packed data CRC failed in dir\\big.bin",
                                                           "CRC failed in dir\\big.bin"}));
      EXPECT_EQ(gErrorState.exitCode, kExitCrcError);
      EXPECT_FALSE(fs::exists(Dest() / "dir" / "big.bin"));
    } else {
      EXPECT_EQ(Ui().errorLines,
                (std::vector<std::string>{"Packed data CRC failed in dir\\big.bin"}));
      EXPECT_EQ(gErrorState.exitCode, kExitSuccess);
      EXPECT_EQ(ReadFile(Dest() / "dir" / "big.bin"), Text(PatternBytes(30000)));
    }
    EXPECT_EQ(ReadFile(Dest() / "after.txt"), "after");
  }
}

// Two volumes whose only entry is split between them.
std::vector<std::vector<uint8_t>> SplitPair(bool newNumbering,
                                            const std::string& name = "big.bin") {
  yw::ArchiveWriter writer(SetOptions(newNumbering));
  writer.AddEntry(File("before.txt", "before"));
  yw::EntryOptions split = yw::FileEntry(name, PatternBytes(40000));
  split.splitAfter = {15000};
  writer.AddEntry(split);
  writer.Finish();
  return writer.Volumes();
}

// The next volume was moved: the prompt asks for it under its stepped name,
// a name typed that does not open is asked about again, and the file given
// then continues the entry.
TEST_F(VolumeTest, MissingVolumeIsGivenAtThePrompt) {
  const std::vector<fs::path> paths = StageSet(SplitPair(true), "set.part1.yul", true);
  const fs::path moved = root / "elsewhere" / "second volume.bin";
  fs::create_directories(moved.parent_path());
  fs::rename(paths[1], moved);
  const std::string typo = (root / "no such volume.yul").string();
  Ui().volumeAnswers = {typo, moved.string()};
  RunExtraction(paths[0]);
  EXPECT_EQ(Ui().volumePrompts, (std::vector<std::string>{paths[1].string(), typo}));
  EXPECT_EQ(gErrorState.exitCode, kExitSuccess);
  EXPECT_TRUE(Ui().errorLines.empty());
  EXPECT_EQ(Ui().archiveLines, (std::vector<std::string>{moved.string()}));
  EXPECT_EQ(ReadFile(Dest() / "big.bin"), Text(PatternBytes(40000)));
}

// A set under the new numbering whose next volume carries the old-numbering
// name is continued without a question.
TEST_F(VolumeTest, OldNumberingNameIsTriedSilently) {
  const std::vector<std::vector<uint8_t>> volumes = SplitPair(true);
  const fs::path first = root / "set.part1.yul";
  const fs::path second = root / "set.part1.y00";
  WriteFile(first, volumes[0]);
  WriteFile(second, volumes[1]);
  RunExtraction(first);
  EXPECT_TRUE(Ui().volumePrompts.empty());
  EXPECT_EQ(gErrorState.exitCode, kExitSuccess);
  EXPECT_EQ(Ui().archiveLines, (std::vector<std::string>{second.string()}));
  EXPECT_EQ(ReadFile(Dest() / "big.bin"), Text(PatternBytes(40000)));
}

// Cancel at the prompt: inside an entry's data the entry fails and leaves
// no partial file (exit code 3); at an End block the archive ends with a
// warning (exit code 1). What came before stays.
TEST_F(VolumeTest, RefusedVolumeEndsTheArchive) {
  for (bool insideData : {true, false}) {
    SCOPED_TRACE(insideData ? "inside the data" : "at the End block");
    FreshDest();
    std::vector<std::vector<uint8_t>> volumes;
    if (insideData) {
      volumes = SplitPair(false);
    } else {
      yw::ArchiveWriter writer(SetOptions(false));
      writer.AddEntry(File("before.txt", "before"));
      writer.NextVolume();
      writer.AddEntry(File("big.bin", "in the missing volume"));
      writer.Finish();
      volumes = writer.Volumes();
    }
    const std::vector<fs::path> paths = StageSet({volumes[0]}, "set.yul", false);
    RunExtraction(paths[0]);
    EXPECT_EQ(Ui().volumePrompts, (std::vector<std::string>{(root / "set.y00").string()}));
    EXPECT_TRUE(Ui().archiveLines.empty());
    EXPECT_EQ(ReadFile(Dest() / "before.txt"), "before");
    EXPECT_FALSE(fs::exists(Dest() / "big.bin"));
    if (insideData) {
      EXPECT_EQ(Ui().errorLines, (std::vector<std::string>{kAbsent, "CRC failed in big.bin"}));
      EXPECT_EQ(gErrorState.exitCode, kExitCrcError);
    } else {
      EXPECT_EQ(Ui().errorLines, (std::vector<std::string>{kAbsent}));
      EXPECT_EQ(gErrorState.exitCode, kExitWarning);
    }
  }
}

// A volume that is not the one continuing the entry: one of the same set
// whose first entry is another, given at the prompt, or another archive
// found under the next name, whose entry of the same name is no continued
// part. Their blocks are never taken for the entry's data. A later part of
// the same entry given in place of the next passes that check, and the
// entry's CRC fails instead; the run goes on from there.
TEST_F(VolumeTest, WrongVolumeIsRefused) {
  yw::ArchiveWriter set(SetOptions(true));
  yw::EntryOptions split = yw::FileEntry("big.bin", PatternBytes(40000));
  split.splitAfter = {15000, 15000};
  set.AddEntry(split);
  set.NextVolume();
  set.AddEntry(File("other.txt", "another entry"));
  set.Finish();
  const std::vector<uint8_t> stranger =
      BuildArchive({File("big.bin", "another archive's file")}, kVolumeSet);
  enum Given { kOtherEntry, kStranger, kLaterPart };
  for (Given given : {kOtherEntry, kStranger, kLaterPart}) {
    SCOPED_TRACE(given);
    FreshDest();
    const std::vector<fs::path> paths = StageSet(set.Volumes(), "set.part1.yul", true);
    if (given == kStranger) {
      WriteFile(paths[1], stranger);
    } else {
      fs::remove(paths[1]);
      Ui().volumeAnswers = {paths[given == kOtherEntry ? 3 : 2].string()};
    }
    RunExtraction(paths[0]);
    EXPECT_EQ(gErrorState.exitCode, kExitCrcError);
    EXPECT_FALSE(fs::exists(Dest() / "big.bin"));
    if (given == kLaterPart) {
      // The set goes on from the volume given.
      EXPECT_EQ(Ui().errorLines, (std::vector<std::string>{"CRC failed in big.bin"}));
      EXPECT_EQ(Ui().archiveLines, (std::vector<std::string>{Later(paths)[1], Later(paths)[2]}));
      EXPECT_EQ(ReadFile(Dest() / "other.txt"), "another entry");
    } else {
      EXPECT_EQ(Ui().errorLines, (std::vector<std::string>{kAbsent, "CRC failed in big.bin"}));
      EXPECT_TRUE(Ui().archiveLines.empty());
      EXPECT_FALSE(fs::exists(Dest() / "other.txt"));
    }
  }
}

// A file that is no archive at all, chosen at the prompt, ends the process
// (exit code 2) and takes the unfinished file with it.
TEST_F(VolumeTest, NonArchiveChosenEndsTheRun) {
  auto run = [this] {
    const std::vector<fs::path> paths = StageSet({SplitPair(true)[0]}, "set.part1.yul", true);
    const fs::path other = root / "notes.txt";
    WriteFile(other, "no archive here");
    Ui().volumeAnswers = {other.string()};
    RunExtraction(paths[0]);
  };
  EXPECT_EXIT(run(), ::testing::ExitedWithCode(kExitFatal), "");
  EXPECT_EQ(ReadFile(Dest() / "before.txt"), "before");
  EXPECT_FALSE(fs::exists(Dest() / "big.bin"));
}

}  // namespace
