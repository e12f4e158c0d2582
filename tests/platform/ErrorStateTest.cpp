// The error state: the exit-code priority rules, the reset, and the fatal
// exit and fatal reporters, each run in a child process and judged by its
// exit code (and, natively, by the lines it logged before it ended).
#include "platform/ErrorState.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/Crc32.h"
#include "tests/support/ScriptedUi.h"
#ifndef _WIN32
#include "platform/NativeOs.h"
#endif

namespace {

// Replaces gErrorState with a default-constructed one and clears the UI, so codes and flags from
// earlier tests cannot carry over.
class ErrorStateTest : public ::testing::Test {
protected:
  void SetUp() override {
    ResetScriptedUi();
    gErrorState = ErrorState{};
  }
};

TEST_F(ErrorStateTest, StartsZeroedAndResetEnablesBreak) {
  EXPECT_EQ(gErrorState.exitCode, 0);
  EXPECT_FALSE(gErrorState.exitOnBreak);
  gErrorState.exitCode = 3;
  // InitProcessState clears the recorded code and enables exit on break. It also builds the CRC
  // table, so entry 1 is no longer zero.
  InitProcessState();
  EXPECT_EQ(gErrorState.exitCode, 0);
  EXPECT_TRUE(gErrorState.exitOnBreak);
  EXPECT_NE(gCrcTable[1], 0u);
}

// SetExitCode does not simply overwrite. From the table: 255 does not replace 1, and 1 does not
// replace 255. However, 8 replaces 255, 3 replaces 9 and 9 replaces 3.
TEST_F(ErrorStateTest, PriorityOfExitCodes) {
  struct Case {
    int recorded, given, expected;
  } cases[] = {
      {0, 1, 1},     {0, 255, 255}, {0, 2, 2},     {0, 3, 3}, {0, 9, 9}, {1, 255, 1},
      {255, 1, 255}, {1, 2, 2},     {255, 2, 255}, {2, 1, 2}, {3, 1, 3}, {3, 2, 3},
      {3, 255, 3},   {9, 3, 3},     {3, 9, 9},     {8, 5, 5}, {5, 6, 6}, {2, 3, 3},
      {255, 8, 8},   {1, 1, 1},     {2, 2, 2},     {6, 6, 6},
  };
  for (const Case& c : cases) {
    gErrorState.exitCode = c.recorded;
    gErrorState.SetExitCode(c.given);
    EXPECT_EQ(gErrorState.exitCode, c.expected) << c.given << " after " << c.recorded;
  }
}

// Before InitProcessState enables exit on break, a user break neither ends the process nor records
// a code or closes the state.
TEST_F(ErrorStateTest, UserBreakBeforeResetReturnsAndChangesNothing) {
  gErrorState.TerminateProgram(kExitUserBreak);
  gErrorState.Exit(kExitUserBreak);
  EXPECT_EQ(gErrorState.exitCode, 0);
  EXPECT_EQ(Ui().closeStateCalls, 0);
}

TEST_F(ErrorStateTest, NonFatalReportersLogAndRecordNothing) {
  gErrorState.ReportOpenError("a.txt");
  gErrorState.ReportOpenErrorIn("arc", "b.txt");
  gErrorState.ReportCreateError("c.txt");
  gErrorState.ReportCreateErrorIn("arc", "d.txt");
  gErrorState.ReportReadError(nullptr, "e.txt");
  gErrorState.ReportWriteError("arc", "f.txt");
  const std::vector<std::string> expected = {
      "Cannot open a.txt",
      "Cannot open b.txt",
      "Cannot create c.txt",
      "Cannot create d.txt",
      "Read error in the file e.txt",
      "Write error in the file f.txt. Probably the disk is full",
  };
  EXPECT_EQ(Ui().errorLines, expected);
  EXPECT_EQ(gErrorState.exitCode, 0);
}

// A pending cancel drops ordinary report lines, but the out-of-memory line is still logged.
TEST_F(ErrorStateTest, ReportersDropLinesWhileCancelPending) {
  Ui().cancelPending = true;
  gErrorState.ReportOpenError("a.txt");
  EXPECT_TRUE(Ui().errorLines.empty());
  LogOutOfMemory();
  EXPECT_EQ(Ui().errorLines, std::vector<std::string>{"Not enough memory"});
}

#ifndef _WIN32
// Prints the child's logged lines, its close-state calls and recorded code
// on stderr just before it ends, for the parent to match.
void PrintRecord(uint32_t) {
  for (const std::string& line : Ui().errorLines)
    fprintf(stderr, "[%s]", line.c_str());
  // This format is what the RECORD regexes below match: the bracketed lines, then the close count
  // and the code.
  fprintf(stderr, " close=%d recorded=%d\n", Ui().closeStateCalls, gErrorState.exitCode);
}
#define RECORD(regex) regex
#else
// Without the record printer, an empty regex accepts any output, so only the exit code is checked.
#define RECORD(regex) ""
#endif

// The printer is installed before InitProcessState. After it, a user break ends the process.
void StartChild() {
#ifndef _WIN32
  gOnProcessEnd = PrintRecord;
#endif
  InitProcessState();
}

TEST_F(ErrorStateTest, FatalPathsEndWithTheirCode) {
  EXPECT_EXIT((StartChild(), gErrorState.TerminateProgram(kExitUserBreak)),
              ::testing::ExitedWithCode(255), RECORD("close=1 recorded=255"));
  // The process exits with 255, but the recorded 1 is kept, since 255 does not replace 1.
  EXPECT_EXIT((StartChild(), gErrorState.SetExitCode(1), gErrorState.Exit(kExitUserBreak)),
              ::testing::ExitedWithCode(255), RECORD("recorded=1"));
  // TerminateProgram exits with the code it is given, here 2, while the recorded 3 stays.
  EXPECT_EXIT((StartChild(), gErrorState.SetExitCode(3), gErrorState.TerminateProgram(2)),
              ::testing::ExitedWithCode(2), RECORD("close=1 recorded=3"));
  EXPECT_EXIT((StartChild(), gErrorState.FailReadError("in.bin")), ::testing::ExitedWithCode(2),
              RECORD("\\[Read error in the file in.bin\\] close=1 recorded=2"));
  EXPECT_EXIT(
      (StartChild(), gErrorState.FailWriteError(nullptr, "out.bin")), ::testing::ExitedWithCode(5),
      RECORD(
          "\\[Write error in the file out.bin. Probably the disk is full\\] close=1 recorded=5"));
  EXPECT_EXIT((StartChild(), gErrorState.FailCloseError("x")), ::testing::ExitedWithCode(2),
              RECORD("\\[File close error\\] close=1 recorded=2"));
  // The anchor requires that nothing is logged before the record, because a failed seek logs no
  // line.
  EXPECT_EXIT((StartChild(), gErrorState.FailSeekError("x")), ::testing::ExitedWithCode(2),
              RECORD("^ close=1 recorded=2"));
  EXPECT_EXIT((StartChild(), Ui().cancelPending = true, gErrorState.FailOutOfMemory()),
              ::testing::ExitedWithCode(8), RECORD("\\[Not enough memory\\] close=1 recorded=8"));
}

}  // namespace
