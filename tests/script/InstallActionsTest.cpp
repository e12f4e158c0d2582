// The installation actions on the real system (under Wine): the destination
// from Path values, the remembered destination's value name, Delete by mask
// in the destination only, the temporary folder created when it is named and
// the removal of only that folder (also when it is released late), and the
// name of a shortcut.
#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "script/InstallActions.h"
#include "script/ScriptInterpreter.h"
#include "script/ScriptState.h"
#include "tests/platform/FolderLinks.h"
#include "tests/platform/Win32TestFolder.h"
#include "tests/script/RecordingHost.h"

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

// The temporary folders are named in a folder of the test's own.
class TempFolderTest : public Win32TestFolder {
protected:
  void SetUp() override {
    Win32TestFolder::SetUp();
    std::filesystem::create_directories(Path("temp"));
    SetTempPath(Path("temp"));
  }

  void TearDown() override {
    RemoveTempFolder();
    gTempFolderName[0] = '\0';
    for (const std::string& link : links_)
      EXPECT_TRUE(folder_links::RemoveFolderLink(link)) << link;
    SetTempPath(savedTemp_);
    Win32TestFolder::TearDown();
  }

  void SetTempPath(const std::string& path) { SetEnvironmentVariableA("TMP", path.c_str()); }

  bool MakeLink(const std::string& link, const std::string& target) {
    links_.push_back(link);
    return folder_links::MakeFolderLink(link, target);
  }

  std::vector<std::string> links_;

  std::string savedTemp_ = std::getenv("TMP") != nullptr ? std::getenv("TMP") : "";
};

// The folder is created when it is named, under the first name that is
// free (a folder or a file may hold the others), once a run, and goes at
// the end of a run that never entered it, the question declined; where none
// can be created, the name is given and nothing is left to remove.
TEST_F(TempFolderTest, CreatesItsFolderWhenNamed) {
  std::filesystem::create_directories(Path("temp\\YulSFX0"));
  WriteAll(Path("temp\\YulSFX1"), "x");
  char folder[kScriptPathSize];
  MakeTempFolderName(folder);
  EXPECT_EQ(folder, Path("temp\\YulSFX2"));
  EXPECT_TRUE(IsFolder(folder));
  MakeTempFolderName(folder);  // a second TempMode line
  EXPECT_EQ(folder, Path("temp\\YulSFX2"));
  EXPECT_FALSE(Exists(Path("temp\\YulSFX3")));

  RecordingHost host;
  host.answerYes = false;
  RunScriptPhase(host, "TempMode=Go?", PhaseTempFolder);
  RemoveTempFolder();
  EXPECT_FALSE(Exists(folder));
  EXPECT_TRUE(IsFolder(Path("temp\\YulSFX0")));
  EXPECT_TRUE(Exists(Path("temp\\YulSFX1")));

  SetTempPath(Path("missing"));
  MakeTempFolderName(folder);
  EXPECT_EQ(folder, Path("missing\\YulSFX0"));
  EXPECT_STREQ(gTempFolderName, "");
}

// A folder named like a temporary folder that this run did not make stays,
// also as the current folder, and so does the one it made while the
// question is asked; the one it made goes, entered or not.
TEST_F(TempFolderTest, RemovesOnlyItsOwnFolder) {
  std::filesystem::create_directories(Path("YulSFX0"));
  SetCurrentDirectoryA(Path("YulSFX0").c_str());
  RemoveTempFolder();
  EXPECT_TRUE(IsFolder(Path("YulSFX0")));

  char folder[kScriptPathSize];
  MakeTempFolderName(folder);
  EXPECT_EQ(folder, Path("temp\\YulSFX0"));
  RemoveTempFolder();
  EXPECT_FALSE(Exists(folder));
  EXPECT_TRUE(IsFolder(Path("YulSFX0")));

  MakeTempFolderName(folder);
  WriteAll(std::string(folder) + "\\setup.exe", "x");
  SetCurrentDirectoryA(folder);
  RemoveTempFolder();
  EXPECT_FALSE(Exists(folder));
  EXPECT_TRUE(IsFolder(Path("YulSFX0")));
}

// Another program may put a link to a folder of its own in the place of
// the temporary folder (a process outside the system's sharing rules can
// move the held folder aside): the name no longer leads to the folder this
// run created, which Install would refuse, and the removal leaves the link
// and the folder it leads to alone, also as the current folder.
TEST_F(TempFolderTest, LeavesALinkInItsPlaceAlone) {
  std::filesystem::create_directories(Path("other"));
  WriteAll(Path("other\\keep.txt"), "k");
  char folder[kScriptPathSize];
  MakeTempFolderName(folder);
  EXPECT_TRUE(IsOwnTempFolder(folder));
  EXPECT_FALSE(IsOwnTempFolder(Path("other").c_str()));
  ASSERT_TRUE(folder_links::MoveAside(folder, Path("temp\\moved")));
  ASSERT_TRUE(MakeLink(folder, Path("other")));
  EXPECT_FALSE(IsOwnTempFolder(folder));
  SetCurrentDirectoryA(folder);
  RemoveTempFolder();
  EXPECT_EQ(ReadAll(Path("other\\keep.txt")), "k");
  EXPECT_TRUE(IsFolder(folder));
}

// Everything inside the temporary folder goes, read-only files and
// subfolders too, but a link in it is removed as itself and never entered:
// the folder it leads to keeps all it holds, read-only as it was. (Wine
// removes what a link leads to rather than the link, and fails while that
// holds files, so there the link stays, and the folder with it.)
TEST_F(TempFolderTest, RemovesALinkInsideAsItself) {
  std::filesystem::create_directories(Path("other\\inner"));
  WriteAll(Path("other\\inner\\keep.txt"), "k");
  WriteAll(Path("other\\locked.txt"), "r");
  SetFileAttributesA(Path("other\\locked.txt").c_str(), FILE_ATTRIBUTE_READONLY);
  char folder[kScriptPathSize];
  MakeTempFolderName(folder);
  const std::string inside = std::string(folder) + "\\";
  std::filesystem::create_directories(inside + "sub");
  WriteAll(inside + "sub\\data.txt", "d");
  WriteAll(inside + "readonly.txt", "r");
  SetFileAttributesA((inside + "readonly.txt").c_str(), FILE_ATTRIBUTE_READONLY);
  ASSERT_TRUE(MakeLink(inside + "linked", Path("other")));
  SetCurrentDirectoryA(folder);
  RemoveTempFolder();
  EXPECT_EQ(ReadAll(Path("other\\inner\\keep.txt")), "k");
  EXPECT_NE(GetFileAttributesA(Path("other\\locked.txt").c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
  SetFileAttributesA(Path("other\\locked.txt").c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_FALSE(Exists(inside + "sub"));
  EXPECT_FALSE(Exists(inside + "readonly.txt"));
}

// A program the Setup program left running may hold the emptied folder for
// a moment after the module's wait has ended: the folder still goes once it
// is released, and the folder beside it stays.
TEST_F(TempFolderTest, RemovesItsFolderOnceReleased) {
  std::filesystem::create_directories(Path("YulSFX0"));
  char folder[kScriptPathSize];
  MakeTempFolderName(folder);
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
