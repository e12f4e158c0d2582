// The callbacks the core calls, run in-process against a real STARTDLG
// window: texts by id, the log lines and their formats, error counting,
// the announcements, the progress bar, the keep-alive and the Close state.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>
#include <richedit.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "frontend/FrontendState.h"
#include "frontend/KeepAlive.h"
#include "frontend/Log.h"
#include "frontend/NumberFormat.h"
#include "frontend/Progress.h"
#include "platform/ErrorState.h"
#include "platform/UiCallbacks.h"
#include "resources/MessageIds.h"
#include "resources/ResourceIds.h"
#include "tests/frontend/FrontendFixture.h"
#include "tests/frontend/UiDriver.h"

namespace {

// Each test starts and ends from the reset front-end state, so the error count, cancel state,
// close state and busy flag set by one test never carry into the next.
class Callbacks : public ::testing::Test {
protected:
  void SetUp() override { uitest::ResetFrontendState(); }
  void TearDown() override { uitest::ResetFrontendState(); }
};

// CPU time a thread has used, in milliseconds.
double ThreadCpuMs(HANDLE thread) {
  FILETIME created, exited, kernel, user;
  // GetThreadTimes counts kernel and user time in 100-nanosecond units, so dividing by 10000 gives
  // milliseconds: 5,000,000 units are 500 ms.
  GetThreadTimes(thread, &created, &exited, &kernel, &user);
  auto ms = [](const FILETIME& t) {
    return (static_cast<uint64_t>(t.dwHighDateTime) << 32 | t.dwLowDateTime) / 10000.0;
  };
  return ms(kernel) + ms(user);
}

// Selecting the span with EM_SETSEL and asking for SCF_SELECTION returns the character format of
// just that span; cbSize must be set so the control knows which structure it fills.
CHARFORMATA FormatAt(HWND log, int start, int end) {
  SendMessageA(log, EM_SETSEL, start, end);
  CHARFORMATA format = {};
  format.cbSize = sizeof format;
  SendMessageA(log, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
  return format;
}

// LoadText hands out one of eight rotating buffers. Eight loads must all stay readable, the ninth
// must overwrite the first, and the other seven must keep their texts.
TEST_F(Callbacks, LoadTextRotatesEightBuffers) {
  const int ids[8] = {kTextSelectFolder, kTextExtracting, kTextSkipping,       kTextOutOfMemory,
                      kTextCannotOpen,   kTextCrcFailed,  kTextExtractingFrom, kTextClose};
  const char* expected[8] = {"Select destination folder", "Extracting %s",  "Skipping %s",
                             "Not enough memory",         "Cannot open %s", "CRC failed in %s",
                             "Extracting from %s",        "Close"};
  const char* loaded[8];
  for (int i = 0; i < 8; i++)
    loaded[i] = LoadText(ids[i]);
  for (int i = 0; i < 8; i++)
    EXPECT_STREQ(loaded[i], expected[i]) << "valid for seven more loads";
  EXPECT_STREQ(LoadText(kTextError), "Error");
  EXPECT_STREQ(loaded[0], "Error") << "the ninth load reuses the first buffer";
  for (int i = 1; i < 8; i++)
    EXPECT_STREQ(loaded[i], expected[i]);
  // Ids with no text, named or bare, load as an empty string rather than a null pointer.
  EXPECT_STREQ(LoadText(kTextNothingExtracted), "") << "an id without text";
  EXPECT_STREQ(LoadText(122), "");
}

// The cases cover a zero total (0), done beyond total (clamped to 100), and values past 32 bits:
// 1<<41 of 1<<40 must still give 100 without overflow. The expected 49 for 2,000,000 of 4,000,000
// is checked exactly as written.
TEST_F(Callbacks, ComputePercent) {
  struct Case {
    uint64_t done, total;
    int percent;
  } cases[] = {
      {500, 1000, 50},
      {2000000, 4000000, 49},
      {5, 0, 0},
      {10, 5, 100},
      {0, 0, 0},
      {1000000, 1000000, 100},
      {0xFFFFFFFFu, 0xFFFFFFFFu, 100},
      {1ull << 40, 1ull << 41, 50},
      {5, 1ull << 40, 0},
      {1ull << 41, 1ull << 40, 100},
      {3ull << 33, 4ull << 33, 75},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ComputePercent(c.done, c.total), c.percent) << c.done << " of " << c.total;
  }
}

TEST_F(Callbacks, FormatNumberGroupsByThree) {
  struct Case {
    uint64_t value;
    const char* text;
  } cases[] = {{0, "0"},
               {999, "999"},
               {1234567, "1,234,567"},
               {4294967301ull, "4,294,967,301"},
               {UINT64_MAX, "18,446,744,073,709,551,615"}};
  // The expected texts are written with commas, so the separator is asserted before any case runs.
  ASSERT_EQ(GetThousandSeparator(), ',');
  for (const Case& c : cases) {
    char out[kNumberTextSize];
    // Filling the buffer with 'x' first makes a missing terminator or leftover byte show up in the
    // comparison. The largest case needs 26 characters plus the terminator, so kNumberTextSize
    // must hold at least 27.
    std::memset(out, 'x', sizeof out);
    FormatNumber(c.value, out);
    EXPECT_STREQ(out, c.text);
  }
}

TEST_F(Callbacks, ErrorLinesAreBoldDarkRedAndCounted) {
  uitest::MainWindow main;
  ASSERT_NE(main.window(), nullptr);
  LogText("plain 1");
  LogError("bad %s", "thing");
  LogText("plain 2");
  ASSERT_EQ(main.LogText(), "plain 1\r\nbad thing\r\nplain 2\r\n");
  EXPECT_EQ(gLogErrorCount, 1);
  // Offsets follow the text as read back: "plain 1\r\n" is 9 characters, so the error starts at 9,
  // "bad thing" ends at 18, and after its line break "plain 2" starts at 20.
  const int errorStart = 9, errorEnd = errorStart + 9, plainStart = errorEnd + 2;
  CHARFORMATA error = FormatAt(main.log(), errorStart, errorEnd);
  EXPECT_TRUE(error.dwEffects & CFE_BOLD);
  EXPECT_FALSE(error.dwEffects & CFE_AUTOCOLOR);
  // A cleared CFE_AUTOCOLOR means the control uses crTextColor, which must be this dark red.
  EXPECT_EQ(error.crTextColor, RGB(160, 0, 0));
  // Both plain lines, at 0 and at 20, are 7 characters long. They must keep the automatic colour
  // and no bold, so the error format does not leak into later lines.
  for (int start : {0, plainStart}) {
    CHARFORMATA plain = FormatAt(main.log(), start, start + 7);
    EXPECT_FALSE(plain.dwEffects & CFE_BOLD) << start;
    EXPECT_TRUE(plain.dwEffects & CFE_AUTOCOLOR) << start;
  }
}

// The caret position, which reading it leaves as it is: a read of the text
// would put the gathered lines in first.
LONG CaretAt(HWND log) {
  CHARRANGE range = {};
  SendMessageA(log, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&range));
  // cpMax is the end of the selection, where the caret stands.
  return range.cpMax;
}

void DispatchFor(DWORD milliseconds) {
  const DWORD start = GetTickCount();
  // The unsigned subtraction stays correct across a GetTickCount wrap. Sleep(5) keeps the loop
  // from spinning while it waits for timer messages.
  while (GetTickCount() - start < milliseconds) {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
      DispatchMessageA(&message);
    Sleep(5);
  }
}

// Lines that wait for the next batch reach the control within its interval
// without anyone reading the log: a read would put them in itself, moving
// the caret.
TEST_F(Callbacks, GatheredLinesGoInOnTheirTimerUnread) {
  uitest::MainWindow main;
  LogText("first");
  LogText("second");
  LogText("third");
  // Pumping for 200 ms lets the log's batching timer fire. Nothing here reads the text.
  DispatchFor(200);
  // The caret is read before LogText. If lines were still gathered, the read would put them in and
  // move the caret, so the check at the end would fail.
  const LONG caret = CaretAt(main.log());
  EXPECT_EQ(main.LogText(), "first\r\nsecond\r\nthird\r\n");
  EXPECT_EQ(CaretAt(main.log()), caret) << "nothing was left for the read to put in";
}

TEST_F(Callbacks, FirstLineReplacesTheStartText) {
  uitest::MainWindow main;
  // The start text stands in the log the way the dialog shows it before extraction.
  SetWindowTextA(main.log(), "Press Install button to start extraction.");
  LogText("line");
  EXPECT_TRUE(gLogStarted);
  EXPECT_EQ(main.LogText(), "line\r\n");
}

TEST_F(Callbacks, LogErrorAndReportErrorCounting) {
  uitest::MainWindow main;
  LogError(nullptr);
  EXPECT_EQ(gLogErrorCount, 1) << "a null format only counts";
  LogError("");
  EXPECT_EQ(gLogErrorCount, 1) << "an empty format changes nothing";
  ReportError(nullptr, LoadText(kTextNothingExtracted), "x");
  EXPECT_EQ(gLogErrorCount, 1) << "an id without text reports nothing";
  EXPECT_EQ(main.LogText(), "");
  // Setting the cancel state directly makes ReportError drop its line, while LogError still logs
  // and counts.
  gCancelState = kCancelRequested;
  ReportError("arc", LoadText(kTextCrcFailed), "a.txt");
  EXPECT_EQ(gLogErrorCount, 1) << "dropped while a cancel is pending";
  LogError(LoadText(kTextOutOfMemory));
  EXPECT_EQ(gLogErrorCount, 2) << "LogError logs also while a cancel is pending";
  gCancelState = kCancelNone;
  // The last-error value is set before the call, so the check below shows that ReportError
  // restores it after its own API calls.
  SetLastError(1234);
  ReportError("arc", LoadText(kTextCrcFailed), "a.txt");
  EXPECT_EQ(GetLastError(), 1234u) << "the caller's last-error value survives";
  EXPECT_EQ(gLogErrorCount, 3);
  // Only the two lines that reached the log appear. The null-format LogError was counted but wrote
  // no line.
  EXPECT_EQ(main.LogText(), "Not enough memory\r\nCRC failed in a.txt\r\n");
}

TEST_F(Callbacks, AnnouncementsLogNamesAsTheyStand) {
  uitest::MainWindow main;
  // A name containing % directives must appear verbatim, so names are passed as data and never as
  // a format.
  EXPECT_TRUE(AnnounceFile("100%s %d.txt", false));
  EXPECT_TRUE(AnnounceFile("dir\\old.txt", true));
  // An archive is announced by its base name only: D:\in\part2.dat logs as part2.dat.
  AnnounceArchive("D:\\in\\part2.dat");
  EXPECT_EQ(main.LogText(),
            "Extracting 100%s %d.txt\r\nSkipping dir\\old.txt\r\nExtracting from part2.dat\r\n");
  gCancelState = kCancelRequested;
  EXPECT_FALSE(AnnounceFile("b.txt", false)) << "a pending cancel stops the run";
  EXPECT_EQ(gLogErrorCount, 0);
}

TEST_F(Callbacks, LongLinesAreCutNotOverrun) {
  uitest::MainWindow main;
  std::string name(3000, 'n');
  AnnounceFile(name.c_str(), false);
  LogError("%s", name.c_str());
  std::string text = main.LogText();
  // Each line is cut to 1023 characters before its break: "Extracting " takes 11, leaving 1012 of
  // the name, and the error line keeps 1023 characters.
  EXPECT_EQ(text,
            "Extracting " + std::string(1023 - 11, 'n') + "\r\n" + std::string(1023, 'n') + "\r\n");
}

TEST_F(Callbacks, ProgressMovesTheBar) {
  uitest::MainWindow main;
  // 250 of 1000 sets the bar to 25; 5000 of 1000 is clamped to 100.
  ShowProgress(1000, 250, 0, 0);
  EXPECT_EQ(SendDlgItemMessageA(main.window(), kIdStartProgress, PBM_GETPOS, 0, 0), 25);
  ShowProgress(1000, 5000, 0, 0);
  EXPECT_EQ(SendDlgItemMessageA(main.window(), kIdStartProgress, PBM_GETPOS, 0, 0), 100);
}

TEST_F(Callbacks, WithoutAMainWindowNothingBreaks) {
  LogError("x");
  LogText("y");
  ShowProgress(10, 5, 0, 0);
  EXPECT_TRUE(AnnounceFile("a", false));
  EXPECT_EQ(gLogErrorCount, 1);
  // With no window to wait on, EnterCloseState returns at once but still sets the close and
  // fatal-error flags this test expects.
  EnterCloseState();
  EXPECT_EQ(gCloseState, 1);
  EXPECT_EQ(gFatalErrorSeen, 1);
}

TEST_F(Callbacks, CloseStateWaitsForTheDialogToEnd) {
  const double kIdleCpuLimitMs = 100;
  uitest::MainWindow main;
  // gBusy is set so the end of the test can show that entering the close state clears it.
  gBusy = 1;
  LogText("Extracting a.txt");
  // IDOK starts disabled, so finding it enabled shows that the close state enabled it.
  EnableWindow(GetDlgItem(main.window(), IDOK), FALSE);
  std::string caption;
  bool enabled = false;
  HANDLE waiting = nullptr;
  // GetCurrentThread returns a pseudo-handle that means whichever thread uses it. The driver
  // measures this thread from its own thread, so it needs a real duplicated handle.
  DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &waiting, 0, FALSE,
                  DUPLICATE_SAME_ACCESS);
  double idleCpuMs = 1e9;
  // The driver finds the window with this caption and runs the lambda on it while this thread is
  // blocked in EnterCloseState.
  uitest::Driver close("Morvex self-extracting archive", [&](HWND window) {
    caption = uitest::ControlText(window, IDOK);
    enabled = IsWindowEnabled(GetDlgItem(window, IDOK));
    // Once the dialog has settled, the thread that waits for its end takes
    // no time while nothing happens; a loop that spun would take most of
    // every spell. Showing the dialog takes time of its own, much more where
    // the processor is emulated and busy, so the quietest of a few spells
    // counts.
    const int kSpells = 6;
    Sleep(300);
    for (int spell = 0; spell < kSpells && idleCpuMs >= kIdleCpuLimitMs; spell++) {
      const double before = ThreadCpuMs(waiting);
      Sleep(500);
      idleCpuMs = std::min(idleCpuMs, ThreadCpuMs(waiting) - before);
    }
    // Marking the dialog as ended, then posting WM_NULL, lets the waiting loop wake, see the state
    // and return.
    gCancelState = kCancelDialogEnded;
    PostMessageA(window, WM_NULL, 0, 0);  // wakes the waiting loop
  });
  const DWORD start = GetTickCount();
  EnterCloseState();
  CloseHandle(waiting);
  EXPECT_TRUE(close.found());
  // The driver sleeps at least 800 ms before ending the dialog, so a return under 400 ms would
  // mean EnterCloseState did not wait.
  EXPECT_GE(GetTickCount() - start, 400u) << "it stayed until the dialog ended";
  EXPECT_LT(idleCpuMs, kIdleCpuLimitMs) << "it waited for messages instead of spinning";
  EXPECT_EQ(caption, "Close");
  EXPECT_TRUE(enabled) << "the Close button can be pressed";
  EXPECT_EQ(gBusy, 0);
}

TEST_F(Callbacks, KeepUiAliveIgnoresCancelForItsFirst100Ms) {
  // The first call starts a 100 ms span during which a pending cancel is ignored.
  KeepUiAlive();
  gCancelState = kCancelRequested;
  KeepUiAlive();  // within 100 ms of the first call: nothing happens
  // A death test runs in a child process that repeats the calls above. After 150 ms the span has
  // passed, so KeepUiAlive acts on the cancel and exits with kExitUserBreak. The empty pattern
  // accepts any output.
  EXPECT_EXIT(
      {
        Sleep(150);
        KeepUiAlive();
      },
      ::testing::ExitedWithCode(kExitUserBreak), "");
}

TEST_F(Callbacks, PumpOneMessageHandlesOneAndNeverWaits) {
  uitest::MainWindow main;
  MSG message;
  // Draining the queue first means the next PumpOneMessage finds nothing and must return at once
  // instead of blocking.
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
  }
  const DWORD start = GetTickCount();
  PumpOneMessage();
  EXPECT_LT(GetTickCount() - start, 1000u);
  PostThreadMessageA(GetCurrentThreadId(), WM_USER, 0, 0);
  PostThreadMessageA(GetCurrentThreadId(), WM_USER + 1, 0, 0);
  PumpOneMessage();
  // If exactly one message was handled, the second posted message is still queued.
  ASSERT_TRUE(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(message.message, static_cast<UINT>(WM_USER + 1)) << "exactly one was handled";
}

}  // namespace
