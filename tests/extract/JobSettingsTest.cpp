// Job settings: entry selection by mask, the archive list, and the wipe of
// the password when the settings go away.
#include <gtest/gtest.h>

#include <string.h>

#include <new>

#include "archive/BlockRecords.h"
#include "extract/JobSettings.h"

namespace {

// One row per check: masks are added in order, position is the 1-based index of the first mask
// selecting the name (0 for none), and exact is compared only on a match.
struct MatchCase {
  std::vector<const char*> masks;
  const char* name;
  int32_t position;
  bool exact;  // when position is not 0
};

TEST(JobSettingsTest, MatchFileArgumentFindsTheFirstSelectingMask) {
  // "A.TXT" is selected exactly by "a.txt", so case is ignored; "b.txt" skips "a.txt" and matches
  // "*.txt" at 2; the __yul_ names get 0 even under "*".
  const MatchCase cases[] = {
      {{"*"}, "dir\\file.txt", 1, false},     {{"*"}, "*", 1, true},
      {{"*"}, "__yul_setup.exe", 0, false},   {{"*"}, "dir\\__YUL_x", 0, false},
      {{"a.txt", "*.txt"}, "A.TXT", 1, true}, {{"a.txt", "*.txt"}, "b.txt", 2, false},
      {{"a.txt"}, "b.txt", 0, false},         {{}, "anything", 0, false},
  };
  for (const MatchCase& c : cases) {
    JobSettings job;
    for (const char* mask : c.masks)
      job.fileArguments.Add(mask);
    EntryHeader entry;
    strcpy(entry.name, c.name);
    // Starts true so a miss can be seen to leave it untouched; the third call shows a null pointer
    // gives the same position.
    bool exact = true;
    EXPECT_EQ(job.MatchFileArgument(entry, &exact), c.position) << c.name;
    EXPECT_EQ(exact, c.position != 0 ? c.exact : true) << c.name;  // untouched without a match
    EXPECT_EQ(job.MatchFileArgument(entry, nullptr), c.position) << c.name;
  }
}

TEST(JobSettingsTest, ArchiveNamesAreTakenOnceInOrder) {
  JobSettings job;
  const WideChar wide[] = {'w', '.', 'y', 'u', 'l', 0};
  job.AppendArchiveName("first.yul", nullptr);
  job.AppendArchiveName("second.yul", wide);
  char name[kNameBufferSize];
  WideChar wideName[kNameBufferSize];
  ASSERT_TRUE(job.TakeNextArchiveName(name, wideName));
  EXPECT_STREQ(name, "first.yul");
  // A name appended with a null wide name comes back with an empty wide name.
  EXPECT_EQ(wideName[0], 0);
  ASSERT_TRUE(job.TakeNextArchiveName(name, wideName));
  EXPECT_STREQ(name, "second.yul");
  EXPECT_EQ(std::u16string(wideName), u"w.yul");
  // Each name is handed out once in appended order, then the call returns false.
  EXPECT_FALSE(job.TakeNextArchiveName(name, wideName));
}

TEST(JobSettingsTest, DefaultsAndThePasswordWipe) {
  alignas(JobSettings) unsigned char storage[sizeof(JobSettings)];
  // The 0xA5 fill proves the defaults below come from the constructor, not zeroed memory.
  memset(storage, 0xA5, sizeof(storage));
  auto* job = new (storage) JobSettings;
  EXPECT_EQ(job->password[0], '\0');
  EXPECT_FALSE(job->restoreSecurity);
  EXPECT_EQ(job->modificationTimeMode, 4);
  EXPECT_EQ(job->creationTimeMode, 0);
  EXPECT_EQ(job->accessTimeMode, 0);
  EXPECT_EQ(job->command[0], '\0');
  strcpy(job->password, "correct horse battery staple");
  // Taken before destruction, so the raw storage can be checked afterwards for an all-zero
  // password.
  const size_t offset =
      static_cast<size_t>(reinterpret_cast<unsigned char*>(job->password) - storage);
  job->~JobSettings();
  for (size_t i = 0; i < kPasswordBufferSize; i++)
    ASSERT_EQ(storage[offset + i], 0) << i;
}

}  // namespace
