// The module's switches and the published "sfxcmd" copy of the command line.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "frontend/CommandLine.h"
#include "frontend/FrontendState.h"

namespace {

struct Switches {
  std::string destination;
  std::string password;
  std::string setupParameters;
  int silentMode;
  bool silentFromCommandLine;
  bool elevated;
};

// Every global the parser sets is reset first, so no earlier case's switches can show in this one.
Switches Parse(const std::string& commandLine) {
  gCommandLineDestination[0] = gPassword[0] = gSetupParameters[0] = '\0';
  gSilentMode = 0;
  gSilentFromCommandLine = false;
  gStartedElevated = false;
  ParseCommandLine(commandLine.c_str());
  return {gCommandLineDestination, gPassword,       gSetupParameters, gSilentMode,
          gSilentFromCommandLine,  gStartedElevated};
}

std::string Published(const std::string& commandLine, size_t size = 4096) {
  // The string is filled with 'x' so that only the NUL the function writes ends the result, and
  // the end of the buffer cannot.
  std::string out(size, 'x');
  BuildPublishedCommandLine(commandLine.c_str(), &out[0], size);
  return out.c_str();
}

TEST(CommandLine, SilentSwitches) {
  struct Case {
    const char* token;
    int mode;
  } cases[] = {{"/S", 1},   {"-s", 1},  {"-S1", 1}, {"-s1x", 1}, {"-s2", 2},
               {"-S2x", 2}, {"-sx", 0}, {"-s3", 0}, {"s", 0},    {"-", 0}};
  for (const Case& c : cases) {
    Switches s = Parse(std::string("sfx.exe ") + c.token);
    EXPECT_EQ(s.silentMode, c.mode) << c.token;
    EXPECT_EQ(s.silentFromCommandLine, c.mode != 0) << c.token;
  }
}

TEST(CommandLine, ElevatedSwitch) {
  EXPECT_TRUE(Parse("sfx.exe -el").elevated);
  EXPECT_TRUE(Parse("sfx.exe /EL").elevated);
  EXPECT_FALSE(Parse("sfx.exe -elx").elevated);
  EXPECT_FALSE(Parse("sfx.exe -e").elevated);
}

TEST(CommandLine, QuotesGroupAnywhereInAToken) {
  EXPECT_EQ(Parse("sfx.exe \"-dC:\\My Folder\"").destination, "C:\\My Folder");
  EXPECT_EQ(Parse("sfx.exe -d\"C:\\My Folder\"").destination, "C:\\My Folder");
  EXPECT_EQ(Parse("sfx.exe -dC:\\My\" \"Folder -s").destination, "C:\\My Folder");
  // An unclosed quote runs to the end of the line.
  EXPECT_EQ(Parse("sfx.exe \"-dC:\\a b -s2").destination, "C:\\a b -s2");
  EXPECT_EQ(Parse("sfx.exe \"-dC:\\a b -s2").silentMode, 0);
}

TEST(CommandLine, ValuesAndLaterSwitchesWin) {
  Switches s = Parse("sfx.exe\t-dfirst -psecret -sp/quiet /verysilent -dsecond -d");
  EXPECT_EQ(s.password, "secret");
  EXPECT_EQ(s.setupParameters, "/quiet");
  EXPECT_EQ(s.destination, "");  // the last -d, empty, leaves no destination
  // A token that is not a switch is ignored and leaves the value set before it.
  EXPECT_EQ(Parse("sfx.exe -dsecond notaswitch").destination, "second");
}

TEST(CommandLine, LongValuesAreCut) {
  std::string password(200, 'p');
  EXPECT_EQ(Parse("sfx.exe -p" + password).password, std::string(127, 'p'));

  std::string longToken = "-d" + std::string(1498, 'a');  // 1500 characters
  Switches s = Parse("sfx.exe " + longToken + " -s2");
  // The token is kept to 1023 characters, so the destination gets 1023 − 2 = 1021 of them.
  EXPECT_EQ(s.destination, std::string(1021, 'a'));  // 1023 kept, minus "-d"
  EXPECT_EQ(s.silentMode, 2);                        // the next token starts after the next blank
}

TEST(CommandLine, ProgramPathIsNeverASwitch) {
  // The first token is the program path and is skipped even when it looks like a switch; later
  // switches are still read.
  EXPECT_EQ(Parse("-s2 -dX").silentMode, 0);
  EXPECT_EQ(Parse("-s2 -dX").destination, "X");
  EXPECT_EQ(Parse("\"/s\" -p1").silentMode, 0);
}

TEST(CommandLine, PublishedCopyLosesOnlyPasswordSwitches) {
  EXPECT_EQ(Published("sfx.exe -s -psecret \"-dC:\\a b\""), "sfx.exe -s \"-dC:\\a b\"");
  // A password token is dropped together with the blanks before it, here two blanks and a quoted
  // token holding a blank, while the tab before -s2 and the trailing blanks stay.
  EXPECT_EQ(Published("sfx.exe  \"-Psec ret\"\t-s2  "), "sfx.exe\t-s2  ");
  EXPECT_EQ(Published("sfx.exe -p\"x y\" -d\"C:\\t\""), "sfx.exe -d\"C:\\t\"");
  EXPECT_EQ(Published("-pprogram.exe -s"), "-pprogram.exe -s");
  EXPECT_EQ(Published("sfx.exe -sp/x -px"), "sfx.exe -sp/x");
  // The copy is cut to the buffer: 11 characters and the NUL fill the 12 bytes.
  EXPECT_EQ(Published("sfx.exe -d123456789", 12), "sfx.exe -d1");
}

}  // namespace
