// The installation actions on the real system (under Wine): the destination
// from Path values, the remembered destination's value name, Delete by mask
// in the destination only, the removal of only the temporary folder this run
// made (also when it is released late), and the name of a shortcut.
#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>

#include "script/InstallActions.h"
#include "script/ScriptState.h"
#include "tests/platform/Win32TestFolder.h"

namespace {

std::string ProgramFilesFolder() {
  char value[1024] = "";
  DWORD size = sizeof value;
  RegGetValueA(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion",
               "ProgramFilesDir", RRF_RT_REG_SZ, nullptr, value, &size);
  return value;
}

TEST(InstallActions, DestinationFromPathValues) {
  const std::string programFiles = ProgramFilesFolder();
  ASSERT_FALSE(programFiles.empty());
  struct Case {
    std::string value, path;
  } cases[] = {
      {".\\Sub", "Sub"},
      {"\\Apps", "\\Apps"},
      {"D:\\Apps", "D:\\Apps"},
      {"\"D:\\Quoted App\"", "D:\\Quoted App"},
      {"App", programFiles + "\\App"},
      {"Vendor\\App", programFiles + "\\Vendor\\App"},
      {std::string(1010, 'x'), programFiles + "\\"},  // too long to join: the folder alone
  };
  for (const Case& c : cases) {
    char path[kScriptPathSize];
    ASSERT_TRUE(ResolveDestinationPath(c.value.c_str(), path)) << c.value;
    EXPECT_EQ(path, c.path) << c.value;
  }
  char path[kScriptPathSize];
  EXPECT_FALSE(ResolveDestinationPath(("\"" + std::string(1024, 'x')).c_str(), path));
}

TEST(InstallActions, RememberedValueNameAndTrailingBackslash) {
  char name[kScriptPathSize];
  MakePathValueName("C:\\Program Files\\App/x", name);
  EXPECT_STREQ(name, "C%%Program Files%App%x");
  char path[kScriptPathSize] = "C:\\x";
  AddTrailingBackslash(path);
  EXPECT_STREQ(path, "C:\\x\\");
  AddTrailingBackslash(path);
  EXPECT_STREQ(path, "C:\\x\\");
  char empty[kScriptPathSize] = "";
  AddTrailingBackslash(empty);
  EXPECT_STREQ(empty, "\\");
}

class DeleteByMaskTest : public Win32TestFolder {};

TEST_F(DeleteByMaskTest, DeletesMatchesInsideTheDestinationOnly) {
  std::filesystem::create_directories(Path("dest\\old.tmp\\inner"));
  WriteAll(Path("dest\\old.tmp\\inner\\f.txt"), "x");
  WriteAll(Path("dest\\a.tmp"), "a");
  WriteAll(Path("dest\\locked.tmp"), "r");
  SetFileAttributesA(Path("dest\\locked.tmp").c_str(), FILE_ATTRIBUTE_READONLY);
  WriteAll(Path("dest\\keep.txt"), "k");
  WriteAll(Path("sibling.tmp"), "s");
  std::filesystem::create_directories(Path("dest\\sub"));
  WriteAll(Path("dest\\sub\\deep.tmp"), "d");
  SetCurrentDirectoryA(Path("dest").c_str());

  DeleteByMask("..\\*.tmp");
  DeleteByMask("sub\\..\\..\\*");
  EXPECT_TRUE(Exists(Path("sibling.tmp")));
  EXPECT_TRUE(Exists(Path("dest\\a.tmp")));

  DeleteByMask("*.tmp");
  EXPECT_FALSE(Exists(Path("dest\\a.tmp")));
  EXPECT_FALSE(Exists(Path("dest\\locked.tmp")));
  EXPECT_FALSE(Exists(Path("dest\\old.tmp")));
  EXPECT_TRUE(Exists(Path("dest\\keep.txt")));
  EXPECT_TRUE(Exists(Path("dest\\sub\\deep.tmp")));  // no descent into subfolders

  DeleteByMask("sub\\*.tmp");
  EXPECT_FALSE(Exists(Path("dest\\sub\\deep.tmp")));
  EXPECT_TRUE(Exists(Path("sibling.tmp")));
}

class ShortcutTest : public Win32TestFolder {};

// A link name is a file name from the archive: a ':' in it would save the
// link as a stream of another file of that folder ("Read me" with the stream
// " first.lnk"), so it is repaired as an entry's name is.
TEST_F(ShortcutTest, LinkNameNeverNamesAStream) {
  WriteAll(Path("app.exe"), "x");
  char desktop[kScriptPathSize];
  GetSpecialFolderPath(desktop, CSIDL_DESKTOPDIRECTORY);
  ASSERT_NE(desktop[0], '\0');
  const std::string folder = std::string(desktop) + "\\";
  struct Case {
    const char* linkName;
    std::string link, unrepaired, stray;
  } cases[] = {
      {"Yul Read me: first", "Yul Read me_ first.lnk", "Yul Read me: first.lnk", "Yul Read me"},
      // a drive prefix goes, the name after it is repaired
      {"C:Yul drive:relative", "Yul drive_relative.lnk", "Yul drive:relative.lnk", "Yul drive"},
  };
  for (const Case& c : cases) {
    char kind[] = "D", target[] = "app.exe", none[] = "";
    char linkName[kScriptPathSize];
    CopyStringTruncated(linkName, c.linkName, sizeof linkName);
    char* fields[] = {kind, target, none, none, linkName, none};
    CreateScriptShortcut(fields);
    EXPECT_TRUE(Exists(folder + c.link)) << c.linkName;
    EXPECT_FALSE(Exists(folder + c.unrepaired)) << c.linkName;
    EXPECT_FALSE(Exists(folder + c.stray)) << c.linkName;
    for (const std::string* name : {&c.link, &c.unrepaired, &c.stray})
      DeleteFileA((folder + *name).c_str());
  }
}

class TempFolderTest : public Win32TestFolder {
protected:
  void TearDown() override {
    gTempFolderName[0] = '\0';
    gKeepTempFolder = false;
    Win32TestFolder::TearDown();
  }
};

// A folder named like a temporary folder that this run did not make stays,
// and so does this run's own after the question was declined.
TEST_F(TempFolderTest, RemovesOnlyItsOwnFolder) {
  std::filesystem::create_directories(Path("YulSFX0"));
  SetCurrentDirectoryA(Path("YulSFX0").c_str());
  RemoveTempFolder();
  EXPECT_TRUE(IsFolder(Path("YulSFX0")));

  char folder[kScriptPathSize];
  MakeTempFolderName(folder);
  EXPECT_FALSE(Exists(folder));
  EXPECT_NE(std::string(folder).find("YulSFX"), std::string::npos);
  RemoveTempFolder();  // not created yet, and not the current folder
  EXPECT_TRUE(IsFolder(Path("YulSFX0")));

  ASSERT_TRUE(CreateDirectoryA(folder, nullptr));
  WriteAll(std::string(folder) + "\\setup.exe", "x");
  SetCurrentDirectoryA(folder);
  gKeepTempFolder = true;
  RemoveTempFolder();
  EXPECT_TRUE(IsFolder(folder));
  gKeepTempFolder = false;
  RemoveTempFolder();
  EXPECT_FALSE(Exists(folder));
  EXPECT_TRUE(IsFolder(Path("YulSFX0")));
}

// A program the Setup program left running may hold the emptied folder for
// a moment after the module's wait has ended: the folder still goes once it
// is released, and the folder beside it stays.
TEST_F(TempFolderTest, RemovesItsFolderOnceReleased) {
  std::filesystem::create_directories(Path("YulSFX0"));
  char folder[kScriptPathSize];
  MakeTempFolderName(folder);
  ASSERT_TRUE(CreateDirectoryA(folder, nullptr));
  WriteAll(std::string(folder) + "\\setup.exe", "x");
  HANDLE held = CreateFileA(folder, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  std::thread release([held] {
    Sleep(300);
    CloseHandle(held);
  });
  SetCurrentDirectoryA(folder);
  RemoveTempFolder();
  release.join();
  EXPECT_FALSE(Exists(folder));
  EXPECT_TRUE(IsFolder(Path("YulSFX0")));
}

}  // namespace
