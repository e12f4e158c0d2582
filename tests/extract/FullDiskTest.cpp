// A write that fails because the disk is full, on a real small file system
// (see small-disk.sh): the user declines to retry, the run ends with the
// write-error code, and no part of the file stays on the disk.
#include "platform/WriteRetryBox.h"
#include "tests/extract/ExtractionFixture.h"

namespace {

// The small disk's folder as Wine sees it: the Unix root is drive Z.
fs::path SmallDisk() {
  const char* folder = getenv("YUL_SMALL_DISK");
  if (folder == nullptr)
    return {};
  std::string path = std::string("Z:") + folder;
  for (char& c : path)
    if (c == '/')
      c = '\\';
  return path;
}

bool IsSmall(const fs::path& folder) {
  ULARGE_INTEGER total = {};
  return GetDiskFreeSpaceExW(folder.wstring().c_str(), nullptr, &total, nullptr) &&
         total.QuadPart <= 1 << 20;
}

class FullDiskTest : public ExtractionTest {
protected:
  void SetUp() override {
    ExtractionTest::SetUp();
    disk = SmallDisk();
    if (disk.empty() || !IsSmall(disk))
      GTEST_SKIP() << "no small disk mounted";
    RemoveTree(disk / "dest");
    fs::create_directories(disk / "dest");
    fs::current_path(disk / "dest");
  }
  void TearDown() override {
    ExtractionTest::TearDown();
    if (!disk.empty())
      RemoveTree(disk / "dest");
  }
  fs::path disk;
};

TEST_F(FullDiskTest, WriteErrorEndsTheRunAndLeavesNoPartialFile) {
  auto run = [&] {
    // Retry once, into the same full disk, then give up.
    gWriteRetryBoxHook = [](const char*, const char*, UINT) {
      static int asked = 0;
      return ++asked == 1 ? IDRETRY : IDCANCEL;
    };
    Extract(BuildArchive({yw::FileEntry("small.txt", TextBytes("fits")),
                          yw::FileEntry("large.bin", PatternBytes(1 << 20))}));
  };
  EXPECT_EXIT(run(), ::testing::ExitedWithCode(kExitWriteError), "");
  EXPECT_EQ(ReadFile(disk / "dest" / "small.txt"), "fits");
  EXPECT_FALSE(fs::exists(disk / "dest" / "large.bin"));
}

}  // namespace
