// Entering the destination folder: the parameters of the elevated copy, and
// the folder error for a destination that cannot be made for a reason other
// than denied access.
#include <gtest/gtest.h>

#include <string>

#include "frontend/DestinationAccess.h"
#include "frontend/FrontendState.h"
#include "platform/ErrorState.h"
#include "tests/frontend/FrontendFixture.h"
#include "tests/frontend/UiDriver.h"

namespace {

TEST(Relaunch, Parameters) {
  struct Case {
    std::string destination, password, setup;
    bool built;
    std::string parameters;
  } cases[] = {
      {"C:\\Program Files\\App", "pw", "", true,
       "-el -s2 \"-dC:\\Program Files\\App\" \"-ppw\" \"-sp\""},
      {"C:\\A\\", "", "/S /D=x", true, "-el -s2 \"-dC:\\A\\\" \"-p\" \"-sp/S /D=x\""},
      {"C:\\a\" -p\"other", "", "", false, ""},
      {"C:\\a", "p\"w", "", false, ""},
      {"C:\\a", "", "x\" \"-dD:\\", false, ""},
      {std::string(1023, 'd'), std::string(127, 'p'), std::string(1023, 's'), true,
       "-el -s2 \"-d" + std::string(1023, 'd') + "\" \"-p" + std::string(127, 'p') + "\" \"-sp" +
           std::string(1023, 's') + "\""},
  };
  for (const Case& c : cases) {
    char out[kRelaunchParametersSize];
    EXPECT_EQ(BuildRelaunchParameters(c.destination.c_str(), c.password.c_str(), c.setup.c_str(),
                                      out, sizeof out),
              c.built)
        << c.destination;
    EXPECT_EQ(std::string(out), c.parameters) << c.destination;
  }
  char small[16];
  // When the line does not fit, the function returns false and leaves an empty string instead of a
  // partial command line.
  EXPECT_FALSE(BuildRelaunchParameters("C:\\long folder", "", "", small, sizeof small));
  EXPECT_STREQ(small, "") << "a cut command line is never used";
}

TEST(Destination, InvalidNameShowsTheFolderErrorAndRecordsWarning) {
  uitest::ResetFrontendState();
  char before[MAX_PATH];
  GetCurrentDirectoryA(sizeof before, before);
  char temp[MAX_PATH];
  GetTempPathA(sizeof temp, temp);
  // '|' cannot appear in a Windows file name, so the folder cannot be created for a reason other
  // than denied access.
  const std::string destination = std::string(temp) + "bad|name";
  std::string message;
  // Handles the message box captioned "Error": it reads the box's text from control 0xFFFF and
  // presses OK so EnterDestination can return.
  uitest::Driver box("Error", [&](HWND window) {
    message = uitest::ControlText(window, 0xFFFF);
    uitest::Press(window, IDOK);
  });
  EXPECT_FALSE(EnterDestination(nullptr, destination.c_str()));
  EXPECT_TRUE(box.found());
  EXPECT_EQ(message, "\"" + destination + "\"\nfolder is not accessible");
  EXPECT_EQ(gErrorState.exitCode, kExitWarning);
  EXPECT_EQ(gElevatedProcess, nullptr) << "no elevated copy for a bad name";
  char after[MAX_PATH];
  GetCurrentDirectoryA(sizeof after, after);
  // A failed destination leaves the process's current folder where it was.
  EXPECT_STREQ(after, before);
}

TEST(Destination, NewFolderIsCreatedAndEntered) {
  uitest::ResetFrontendState();
  char before[MAX_PATH];
  GetCurrentDirectoryA(sizeof before, before);
  char temp[MAX_PATH];
  GetTempPathA(sizeof temp, temp);
  // The process id keeps the folder unique to this run; a and b make the call create two levels
  // under it.
  const std::string destination =
      std::string(temp) + "yul_dest_" + std::to_string(GetCurrentProcessId()) + "\\a\\b";
  EXPECT_TRUE(EnterDestination(nullptr, destination.c_str()));
  char now[MAX_PATH];
  GetCurrentDirectoryA(sizeof now, now);
  EXPECT_EQ(std::string(now), destination);
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((destination + "\\*").c_str(), &found);
  int entries = 0;
  if (search != INVALID_HANDLE_VALUE) {
    do {
      if (found.cFileName[0] != '.')
        entries++;
    } while (FindNextFileA(search, &found));
    FindClose(search);
  }
  EXPECT_EQ(entries, 0) << "the access-check file is gone again";
  EXPECT_EQ(gErrorState.exitCode, kExitSuccess);
  // The current folder is moved away first, because Windows does not remove a folder that is some
  // process's current folder.
  SetCurrentDirectoryA(before);
  RemoveDirectoryA(destination.c_str());
  // Cutting 2 characters removes "\b" and cutting 4 removes "\a\b", so the three calls remove the
  // folders from the deepest one up.
  RemoveDirectoryA(destination.substr(0, destination.size() - 2).c_str());
  RemoveDirectoryA(destination.substr(0, destination.size() - 4).c_str());
}

}  // namespace
