// The prompts, run in-process and answered from a driver thread: the
// password prompt, the file-exists prompt with each of its answers and its
// texts, the rename prompt, the next-volume prompt and its file filter, the
// licence dialog without a licence, and the folder browser.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>
#include <shlobj.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "frontend/FileChooser.h"
#include "frontend/FolderBrowser.h"
#include "frontend/FrontendState.h"
#include "frontend/Prompts.h"
#include "platform/UiCallbacks.h"
#include "resources/ResourceIds.h"
#include "tests/frontend/FrontendFixture.h"
#include "tests/frontend/UiDriver.h"

namespace {

// The driver threads find each prompt by its title, and Visit in UiDriver compares the whole title
// text, so these must equal the dialog titles exactly.
constexpr char kPasswordCaption[] = "Enter password";
constexpr char kReplaceCaption[] = "Confirm file replace";
constexpr char kRenameCaption[] = "Rename";
constexpr char kVolumeCaption[] = "Next volume is required";

class Prompts : public ::testing::Test {
protected:
  // Each test starts with reset front-end globals. It gets its own folder under the temporary
  // path, named with the process id so that test programs running beside it never share it.
  void SetUp() override {
    uitest::ResetFrontendState();
    char folder[MAX_PATH];
    GetTempPathA(sizeof folder, folder);
    dir_ = std::string(folder) + "yul_prompts_" + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(dir_.c_str(), nullptr);
  }
  // Attributes go back to normal first because some files are made read-only, and DeleteFileA
  // fails on those. The sub folder goes before its parent because RemoveDirectoryA removes only
  // empty folders. State is reset again so that flags set by one test do not leak into the next.
  void TearDown() override {
    for (const std::string& f : files_) {
      SetFileAttributesA(f.c_str(), FILE_ATTRIBUTE_NORMAL);
      DeleteFileA(f.c_str());
    }
    RemoveDirectoryA((dir_ + "\\sub").c_str());
    RemoveDirectoryA(dir_.c_str());
    uitest::ResetFrontendState();
  }
  // Writes size bytes of 'x', so the size texts of the replace prompt are known in advance. Every
  // path is recorded for TearDown, and attributes of 0 leave the file as created.
  std::string MakeFile(const std::string& name, size_t size, DWORD attributes = 0) {
    std::string path = dir_ + "\\" + name;
    std::ofstream(path, std::ios::binary) << std::string(size, 'x');
    if (attributes != 0)
      SetFileAttributesA(path.c_str(), attributes);
    files_.push_back(path);
    return path;
  }
  std::string dir_;
  std::vector<std::string> files_;
};

// The password for a file, typed into GETPASSWORD1 and answered with OK or
// Cancel; passes back the name the prompt showed.
bool TypePassword(const char* typed, int button, std::string* shown, char* buffer) {
  // The driver thread must exist before AskPassword runs, because the prompt is modal and blocks
  // this thread until the driver presses a button.
  uitest::Driver driver(kPasswordCaption, [&](HWND dialog) {
    *shown = uitest::ControlText(dialog, kIdPasswordName);
    uitest::SetControlText(dialog, kIdPasswordEdit, typed);
    uitest::Press(dialog, button);
  });
  bool result = AskPassword(1, "secret.txt", buffer, kPasswordFieldSize);
  // This is read after AskPassword has returned, when the press has already closed the dialog, so
  // the driver has set found() by then.
  EXPECT_TRUE(driver.found());
  return result;
}

TEST_F(Prompts, PasswordTypedOnceAnswersEveryLaterRequest) {
  char buffer[kPasswordFieldSize];
  std::string shown;
  EXPECT_TRUE(TypePassword("s3cret", IDOK, &shown, buffer));
  EXPECT_STREQ(buffer, "s3cret");
  EXPECT_EQ(shown, "secret.txt");
  EXPECT_STREQ(gPassword, "s3cret");
  EXPECT_STREQ(gTypedPassword, "") << "the typed text is wiped once handed on";
  // For 500 ms this would cancel any password prompt. answered() staying 0 shows that the second
  // request took the stored gPassword without asking.
  uitest::Answerer none(kPasswordCaption, {IDCANCEL}, 500);
  // The buffer starts as "junk" so that the test shows the stored password overwrites it.
  char again[kPasswordFieldSize] = "junk";
  EXPECT_TRUE(AskPassword(2, "archive.exe", again, sizeof again));
  EXPECT_STREQ(again, "s3cret");
  EXPECT_EQ(none.answered(), 0) << "no second prompt";
}

TEST_F(Prompts, PasswordCancelledOrEmpty) {
  // The buffer starts as "old" so that the test shows a failed prompt clears it rather than
  // leaving it as it was.
  char buffer[kPasswordFieldSize] = "old";
  std::string shown;
  EXPECT_FALSE(TypePassword("", IDOK, &shown, buffer));
  EXPECT_STREQ(buffer, "");
  EXPECT_EQ(gCancelState, kCancelNone) << "OK with nothing typed is no cancel";
  EXPECT_STREQ(gPassword, "");
  // Unlike OK on an empty field, Cancel sets kCancelRequested. Neither case stores a password.
  EXPECT_FALSE(TypePassword("typed", IDCANCEL, &shown, buffer));
  EXPECT_STREQ(buffer, "");
  EXPECT_EQ(gCancelState, kCancelRequested);
  EXPECT_STREQ(gPassword, "");
}

TEST_F(Prompts, PasswordOfTheCommandLineAndLongPasswords) {
  // A password set before any prompt, as from the command line, is handed out with no dialog at
  // all.
  std::string given(127, 'p');
  std::snprintf(gPassword, sizeof gPassword, "%s", given.c_str());
  // Eight bytes hold 7 characters and the terminator, so the copy is cut at 7.
  char small[8];
  uitest::Answerer none(kPasswordCaption, {IDCANCEL}, 500);
  EXPECT_TRUE(AskPassword(1, "a", small, sizeof small));
  EXPECT_EQ(std::string(small), std::string(7, 'p')) << "bounded by the caller's buffer";
  EXPECT_EQ(none.answered(), 0);
  // Clearing the stored password makes the next request show the prompt again.
  gPassword[0] = '\0';
  char buffer[kPasswordFieldSize];
  std::string shown;
  // The edit control is given 300 characters by WM_SETTEXT, but only 127 come back, so the prompt
  // bounds the password whatever the control held.
  EXPECT_TRUE(TypePassword(std::string(300, 'q').c_str(), IDOK, &shown, buffer));
  EXPECT_EQ(std::string(buffer), std::string(127, 'q'));
}

TEST_F(Prompts, HeaderPasswordWithoutAVisibleMainWindowHasNoOwner) {
  uitest::MainWindow main;  // created hidden, as during STARTDLG's initialisation
  // The value starts as a non-null dummy, so the expectation below passes only if the driver
  // really read a null owner.
  HWND owner = reinterpret_cast<HWND>(1);
  uitest::Driver driver(kPasswordCaption, [&](HWND dialog) {
    owner = GetWindow(dialog, GW_OWNER);
    uitest::Press(dialog, IDCANCEL);
  });
  char buffer[kPasswordFieldSize];
  AskPassword(2, "archive.exe", buffer, sizeof buffer);
  ASSERT_TRUE(driver.found());
  EXPECT_EQ(owner, nullptr);
}

// One expected outcome per button: the reply character ConfirmOverwrite writes, the two "to all"
// flags, the cancel state, and whether the read-only attribute was cleared.
struct ReplaceCase {
  int button;
  char reply;
  int overwriteAll, skipAll, cancel;
  bool attributesCleared;
};

TEST_F(Prompts, ReplaceAnswers) {
  // Yes and Yes to All clear read-only so that the file can be replaced, while No and No to All
  // leave it. The dialog's own Cancel button and IDCANCEL (Esc or the close box) both end as 'C'
  // with a cancel requested.
  const ReplaceCase cases[] = {
      {kIdReplaceYes, 'Y', 0, 0, kCancelNone, true},
      {kIdReplaceNo, 'N', 0, 0, kCancelNone, false},
      {kIdReplaceYesToAll, 'Y', 1, 0, kCancelNone, true},
      {kIdReplaceNoToAll, 'N', 0, 1, kCancelNone, false},
      {kIdReplaceCancel, 'C', 0, 0, kCancelRequested, false},
      {IDCANCEL, 'C', 0, 0, kCancelRequested, false},
  };
  for (const ReplaceCase& c : cases) {
    // The reset each round keeps a flag from the last answer, such as gOverwriteAll, from making
    // ConfirmOverwrite answer without showing the prompt.
    uitest::ResetFrontendState();
    std::string path = MakeFile("old.txt", 10, FILE_ATTRIBUTE_READONLY);
    char name[kPathSize];
    // ConfirmOverwrite takes a writable buffer, because a rename writes the new name back into it.
    std::snprintf(name, sizeof name, "%s", path.c_str());
    uitest::Answerer answer(kReplaceCaption, {c.button});
    char reply = '?';
    // The arguments after the name are the wide name (none here), the new time, the new size and a
    // flag, in the order ReplaceTexts also uses.
    ConfirmOverwrite(&reply, name, nullptr, 0, 5, false);
    EXPECT_EQ(answer.answered(), 1) << c.button;
    EXPECT_EQ(reply, c.reply) << c.button;
    EXPECT_EQ(gOverwriteAll, c.overwriteAll) << c.button;
    EXPECT_EQ(gSkipAll, c.skipAll) << c.button;
    EXPECT_EQ(gCancelState, c.cancel) << c.button;
    EXPECT_EQ((GetFileAttributesA(name) & FILE_ATTRIBUTE_READONLY) == 0, c.attributesCleared)
        << c.button;
  }
}

TEST_F(Prompts, YesOrNoToAllAnswersWithoutAsking) {
  // With gOverwriteAll set, the answer is 'Y' at once and read-only is cleared. With gSkipAll set,
  // the answer is 'N'. The 500 ms Answerer would catch any prompt shown.
  std::string path = MakeFile("kept.txt", 3, FILE_ATTRIBUTE_READONLY);
  char name[kPathSize];
  std::snprintf(name, sizeof name, "%s", path.c_str());
  uitest::Answerer none(kReplaceCaption, {kIdReplaceCancel}, 500);
  char reply = '?';
  gOverwriteAll = 1;
  ConfirmOverwrite(&reply, name, nullptr, 0, 1, false);
  EXPECT_EQ(reply, 'Y');
  EXPECT_EQ(GetFileAttributesA(name) & FILE_ATTRIBUTE_READONLY, 0u) << "cleared before replacing";
  gOverwriteAll = 0;
  gSkipAll = 1;
  ConfirmOverwrite(&reply, name, nullptr, 0, 1, false);
  EXPECT_EQ(reply, 'N');
  EXPECT_EQ(none.answered(), 0);
}

TEST_F(Prompts, RenameKeeps79CharactersAndCancelAsksAgain) {
  std::string path = MakeFile("clash.txt", 1);
  // 600 characters plus ".txt" after the folder is far past 79, so the cut is certain to show.
  const std::string newName = dir_ + "\\" + std::string(600, 'r') + ".txt";
  int replacePrompts = 0;
  std::string oldShown;
  LRESULT limit = 0;
  // A plain thread is used here instead of a Driver, because two replace prompts and two rename
  // prompts come one after another.
  std::thread driver([&] {
    // Rename, then Cancel in RENAMEDLG: the replace prompt comes again;
    // Rename once more and set a long name, which the box holds whole when
    // it is set, not typed: only its first 79 characters are the new name.
    for (int round = 0; round < 2; round++) {
      HWND replace = uitest::WaitForWindow(kReplaceCaption);
      if (replace == nullptr)
        return;
      replacePrompts++;
      uitest::Press(replace, kIdReplaceRename);
      HWND rename = uitest::WaitForWindow(kRenameCaption);
      if (rename == nullptr)
        return;
      oldShown = uitest::ControlText(rename, kIdRenameOldName);
      if (round == 0) {
        uitest::Press(rename, IDCANCEL);
      } else {
        limit = SendDlgItemMessageA(rename, kIdRenameNewName, EM_GETLIMITTEXT, 0, 0);
        uitest::SetControlText(rename, kIdRenameNewName, newName);
        uitest::Press(rename, IDOK);
      }
      // Waiting until the rename box is gone keeps the next round from searching before
      // ConfirmOverwrite has shown the replace prompt again.
      while (IsWindow(rename))
        Sleep(10);
    }
  });
  char name[kPathSize];
  std::snprintf(name, sizeof name, "%s", path.c_str());
  char reply = '?';
  ConfirmOverwrite(&reply, name, nullptr, 0, 1, false);
  driver.join();
  // Two replace prompts prove that cancelling the rename returned to the replace prompt instead of
  // ending the call.
  EXPECT_EQ(replacePrompts, 2);
  EXPECT_EQ(oldShown, path);
  EXPECT_EQ(reply, 'R');
  EXPECT_EQ(limit, 79) << "the box takes no more than a new name keeps";
  EXPECT_EQ(std::string(name), newName.substr(0, 79));
}

// Reads the name, size and time texts, then answers No. That leaves the file and the "to all"
// flags as they were, so a test can call this again.
std::map<int, std::string> ReplaceTexts(const std::string& path, uint64_t newSize,
                                        uint32_t newTime) {
  std::map<int, std::string> texts;
  uitest::Driver driver(kReplaceCaption, [&](HWND dialog) {
    for (int id : {kIdReplaceName, kIdReplaceOldSize, kIdReplaceOldTime, kIdReplaceNewSize,
                   kIdReplaceNewTime}) {
      texts[id] = uitest::ControlText(dialog, id);
    }
    uitest::Press(dialog, kIdReplaceNo);
  });
  char name[kPathSize];
  std::snprintf(name, sizeof name, "%s", path.c_str());
  char reply = '?';
  ConfirmOverwrite(&reply, name, nullptr, newTime, newSize, false);
  EXPECT_TRUE(driver.found());
  return texts;
}

TEST_F(Prompts, ReplaceDialogTexts) {
  std::string path = MakeFile("sizes.txt", 1234567);
  const uint32_t dosTime =
      (44u << 25) | (3u << 21) | (4u << 16) | (13u << 11) | (14u << 5);  // 2024-03-04 13:14
  // The name is passed with forward slashes so that the name control can be checked for
  // backslashes.
  std::string slashed = path;
  for (char& c : slashed)
    if (c == '\\')
      c = '/';
  // 5,000,000,000 is above 2^32, so the size must be formatted from the full 64 bits.
  auto texts = ReplaceTexts(slashed, 5000000000ull, dosTime);
  EXPECT_EQ(texts[kIdReplaceName], path) << "slashes shown as backslashes";
  EXPECT_EQ(texts[kIdReplaceOldSize], "1,234,567 bytes");
  EXPECT_EQ(texts[kIdReplaceOldTime].rfind("modified on ", 0), 0u) << texts[kIdReplaceOldTime];
  EXPECT_EQ(texts[kIdReplaceNewSize], "5,000,000,000 bytes") << "sizes of 4 GiB and more in full";
  EXPECT_EQ(texts[kIdReplaceNewTime], "modified on 3/4/2024 1:14 PM");
  // In 0xFFFFFFFF every field is all ones: month 15, hour 31 and minute 63 are out of range. "1
  // bytes" shows that no singular form is used.
  texts = ReplaceTexts(path, 1, 0xFFFFFFFFu);
  EXPECT_EQ(texts[kIdReplaceNewTime], "") << "an impossible DOS time shows nothing";
  EXPECT_EQ(texts[kIdReplaceNewSize], "1 bytes");
}

TEST_F(Prompts, ReplaceDialogForAFolderOrAMissingFile) {
  CreateDirectoryA((dir_ + "\\sub").c_str(), nullptr);
  // A folder has no size line, and a new size of 0 gives none either, but the folder's time is
  // still shown.
  auto texts = ReplaceTexts(dir_ + "\\sub", 0, 0);
  EXPECT_EQ(texts[kIdReplaceOldSize], "");
  EXPECT_EQ(texts[kIdReplaceNewSize], "") << "a folder against an empty file: no size line";
  EXPECT_NE(texts[kIdReplaceOldTime], "");
  // For a missing file, only the name is shown and all four size and time texts stay empty.
  texts = ReplaceTexts(dir_ + "\\missing.txt", 7, 0);
  EXPECT_EQ(texts[kIdReplaceName], dir_ + "\\missing.txt");
  for (int id : {kIdReplaceOldSize, kIdReplaceOldTime, kIdReplaceNewSize, kIdReplaceNewTime}) {
    EXPECT_EQ(texts[id], "") << id;
  }
}

// A name without an exact ANSI form: the prompt finds and changes the file
// by its wide name, never by the narrow form, whose '?' a search would take
// as a wildcard (and here match ab.txt).
TEST_F(Prompts, ReplaceDialogGoesByTheWideName) {
  MakeFile("ab.txt", 1234);
  const std::wstring wide = std::wstring(dir_.begin(), dir_.end()) + L"\\\u65E5\u672C.txt";
  { std::ofstream(wide.c_str(), std::ios::binary) << "12345"; }
  SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_READONLY);
  char name[kPathSize];
  // Builds by hand the narrow form that the ANSI conversion gives for the wide name.
  std::snprintf(name, sizeof name, "%s\\??.txt", dir_.c_str());
  std::map<int, std::wstring> texts;
  // The texts are read as wide strings, so the name with characters outside the code page compares
  // whole.
  uitest::Driver driver(kReplaceCaption, [&](HWND dialog) {
    for (int id : {kIdReplaceName, kIdReplaceOldSize}) {
      wchar_t text[kPathSize] = {};
      GetDlgItemTextW(dialog, id, text, kPathSize);
      texts[id] = text;
    }
    uitest::Press(dialog, kIdReplaceYes);
  });
  char reply = '?';
  ConfirmOverwrite(&reply, name, reinterpret_cast<const WideChar*>(wide.c_str()), 0, 5, false);
  EXPECT_TRUE(driver.found());
  EXPECT_EQ(reply, 'Y');
  EXPECT_EQ(texts[kIdReplaceName], wide);
  EXPECT_EQ(texts[kIdReplaceOldSize], L"5 bytes");
  // Yes cleared read-only on the wide-named file itself.
  EXPECT_EQ(GetFileAttributesW(wide.c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
  DeleteFileW(wide.c_str());
}

// A prompt that cannot be shown gives no answer: that is a cancel, never a
// silent No that would keep every existing file and end the run as a
// success.
TEST_F(Prompts, ReplaceDialogThatCannotBeShownCancels) {
  std::string path = MakeFile("kept.txt", 3);
  char name[kPathSize];
  std::snprintf(name, sizeof name, "%s", path.c_str());
  // The resource instance is saved and restored, so that later tests load their templates
  // normally.
  const HINSTANCE saved = gResourceInstance;
  gResourceInstance = GetModuleHandleA("kernel32.dll");  // holds no such template
  char reply = '?';
  ConfirmOverwrite(&reply, name, nullptr, 0, 1, false);
  gResourceInstance = saved;
  EXPECT_EQ(reply, 'C');
  EXPECT_EQ(gCancelState, kCancelRequested);
}

TEST_F(Prompts, NextVolumeEditedOrCancelled) {
  char name[kPathSize] = "C:\\in\\setup.part2.yul";
  std::string shown;
  {
    uitest::Driver driver(kVolumeCaption, [&](HWND dialog) {
      shown = uitest::ControlText(dialog, kIdNextVolumeName);
      uitest::SetControlText(dialog, kIdNextVolumeName, "D:\\other\\setup.part2.yul");
      uitest::Press(dialog, IDOK);
    });
    // The Driver lives in this inner scope, so its destructor joins before the cancelling Answerer
    // starts. The two threads never compete for one prompt.
    EXPECT_EQ(AskNextVolume(name), 1);
  }
  EXPECT_EQ(shown, "C:\\in\\setup.part2.yul");
  EXPECT_STREQ(name, "D:\\other\\setup.part2.yul");
  uitest::Answerer cancel(kVolumeCaption, {IDCANCEL});
  EXPECT_EQ(AskNextVolume(name), 0);
  // Cancel returns 0 and leaves the name as the last edit set it.
  EXPECT_STREQ(name, "D:\\other\\setup.part2.yul");
}

TEST_F(Prompts, NextVolumeBrowseChoosesAFile) {
  // The volume file exists, while the name first shown lies in a folder that does not.
  std::string volume = MakeFile("setup.part2.yul", 4);
  char name[kPathSize];
  std::snprintf(name, sizeof name, "%s", (dir_ + "\\nothere\\setup.part2.yul").c_str());
  std::string chosen;
  std::thread driver([&] {
    HWND dialog = uitest::WaitForWindow(kVolumeCaption);
    if (dialog == nullptr)
      return;
    uitest::Press(dialog, kIdNextVolumeBrowse);
    // This is an exact match, so the open dialog titled "Next volume" is never confused with the
    // prompt's longer title.
    HWND open = uitest::WaitForWindow("Next volume");
    if (open != nullptr) {
      // Setting the text of the open dialog's control with this id and pressing OK chooses the
      // file.
      const int kFileNameEdit = 1148;
      uitest::SetControlText(open, kFileNameEdit, volume);
      uitest::Press(open, IDOK);
      while (IsWindow(open))
        Sleep(10);
    }
    // The pause gives the prompt time to put the chosen path into its name box before the box is
    // read.
    Sleep(100);
    chosen = uitest::ControlText(dialog, kIdNextVolumeName);
    uitest::Press(dialog, IDOK);
  });
  EXPECT_EQ(AskNextVolume(name), 1);
  driver.join();
  EXPECT_EQ(chosen, volume);
  EXPECT_EQ(std::string(name), volume);
}

TEST_F(Prompts, FileFilter) {
  // The filter is a list of description and pattern pairs ending in a double null. The explicit
  // lengths keep the embedded nulls in std::string.
  struct Case {
    const char* mask;
    size_t size;
    std::string filter;
    bool fits;
  } cases[] = {
      {"part2.dat", 512, std::string("part2.dat\0part2.dat\0All files\0*\0\0", 32), true},
      {nullptr, 512, std::string("All files\0*\0\0", 13), true},
      {"", 512, std::string("All files\0*\0\0", 13), true},
      {"m", 17, std::string("m\0m\0All files\0*\0\0", 17), true},
      {"m", 16, std::string("All files\0*\0\0", 13), true},
      {"x", 12, std::string("\0", 1), false},
  };
  for (const Case& c : cases) {
    std::string out(c.size, '#');
    EXPECT_EQ(BuildFileFilter(c.mask, "All files", &out[0], c.size), c.fits) << c.size;
    EXPECT_EQ(out.substr(0, c.filter.size()), c.filter) << c.size;
  }
  std::string longMask(400, 'v');
  std::string out(kFileFilterSize, '#');
  // The result is still true because the "All files" part fits.
  EXPECT_TRUE(BuildFileFilter(longMask.c_str(), "All files", &out[0], out.size()));
  EXPECT_EQ(out.substr(0, 13), std::string("All files\0*\0\0", 13))
      << "a mask too long is left out";
}

TEST_F(Prompts, LicenseWithoutTextAcceptsAtOnce) {
  // Visit finds only visible windows. No answer within 500 ms means the dialog ended during its
  // initialisation without being shown.
  uitest::Answerer none("License", {IDCANCEL}, 500);
  EXPECT_EQ(DialogBoxParamA(nullptr, kLicenseDialog, nullptr, LicenseDialogProc, 0), 1);
  EXPECT_EQ(none.answered(), 0);
}

// The text of the folder selected in the folder browser's tree.
std::string SelectedFolder(HWND browser) {
  // The tree view may be a direct child or one level deeper, so each child is searched as well.
  HWND tree = FindWindowExA(browser, nullptr, WC_TREEVIEWA, nullptr);
  if (tree == nullptr) {
    for (HWND child = GetWindow(browser, GW_CHILD); child != nullptr && tree == nullptr;
         child = GetWindow(child, GW_HWNDNEXT)) {
      tree = FindWindowExA(child, nullptr, WC_TREEVIEWA, nullptr);
    }
  }
  // With no tree or no selection the text is empty, and the caller keeps setting the selection.
  HTREEITEM item = tree == nullptr ? nullptr : TreeView_GetSelection(tree);
  if (item == nullptr)
    return "";
  char text[MAX_PATH] = {};
  TVITEMA query = {};
  query.mask = TVIF_TEXT;
  query.hItem = item;
  query.pszText = text;
  // cchTextMax counts characters, and for this char array that equals sizeof text, MAX_PATH.
  query.cchTextMax = sizeof text;
  SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&query));
  return text;
}

TEST_F(Prompts, FolderBrowserGivesTheChosenFolder) {
  // A folder at the top of the drive: the tree fills only a few folders to
  // show it, and none that other programs keep changing. Below the
  // temporary folder, with other test programs at work beside it on a slow
  // machine, the tree did not come to show the folder in minutes.
  const std::string top = "C:\\yul_browse_" + std::to_string(GetCurrentProcessId());
  const std::string wanted = top + "\\sub";
  CreateDirectoryA(top.c_str(), nullptr);
  CreateDirectoryA(wanted.c_str(), nullptr);
  // The browser fills its tree while it opens: the selection is set again
  // until the tree shows it.
  uitest::Driver driver("Browse for Folder", [&](HWND dialog) {
    // This makes up to 200 tries 100 ms apart, about 20 seconds. Only the leaf text "sub" is
    // compared.
    for (int tries = 0; tries < 200 && SelectedFolder(dialog) != "sub"; tries++) {
      SendMessageA(dialog, BFFM_SETSELECTIONA, TRUE, reinterpret_cast<LPARAM>(wanted.c_str()));
      Sleep(100);
    }
    uitest::Press(dialog, IDOK);
  });
  char path[kPathSize] = {};
  EXPECT_TRUE(BrowseForFolder(nullptr, "Select destination folder", path));
  EXPECT_TRUE(driver.found());
  EXPECT_EQ(std::string(path), wanted);
  // After Cancel only the false result and the single answer are checked; path is not inspected.
  uitest::Answerer cancel("Browse for Folder", {IDCANCEL});
  EXPECT_FALSE(BrowseForFolder(nullptr, "Select destination folder", path));
  EXPECT_EQ(cancel.answered(), 1);
  RemoveDirectoryA(wanted.c_str());
  RemoveDirectoryA(top.c_str());
}

}  // namespace
