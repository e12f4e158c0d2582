// The viewer window over a placeholder under Wine, whose browser control
// never gets a document: every text falls back to its plain form after the
// wait, which the tests shorten. Also the paths that host no browser at
// all, a viewer window destroyed from outside during the wait, and the OLE
// initialisation the viewer owns.
#include "viewer/HtmlViewer.h"

#include <gtest/gtest.h>
#include <objbase.h>

#include <string>
#include <thread>

#include "platform/FileSystem.h"

namespace {

constexpr DWORD kShortWaitMs = 150;
constexpr int kPlaceholderId = 101;

std::string TextOf(HWND window) {
  char text[4096] = {};
  GetWindowTextA(window, text, sizeof text);
  return text;
}

bool HasVisibleStyle(HWND window) {
  return (GetWindowLongPtrA(window, GWL_STYLE) & WS_VISIBLE) != 0;
}

// A parent window with an edit control as the placeholder, as LICENSEDLG
// has; shown, so that the viewer window could cover it.
struct TestDialog {
  HWND parent;
  HWND placeholder;

  TestDialog() {
    parent = CreateWindowExA(0, "STATIC", "viewer test", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300,
                             nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    placeholder = CreateWindowExA(0, "EDIT", "", WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_READONLY,
                                  20, 10, 300, 200, parent,
                                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(kPlaceholderId)),
                                  GetModuleHandleA(nullptr), nullptr);
  }
  ~TestDialog() {
    if (IsWindow(parent))
      DestroyWindow(parent);
  }
  HWND ViewerChild() const { return FindWindowExA(parent, nullptr, kHtmlViewerClassName, nullptr); }
};

class HtmlViewerTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_NE(dialog.parent, nullptr);
    ASSERT_NE(dialog.placeholder, nullptr);
    viewer.SetDocumentWait(kShortWaitMs);
  }
  void TearDown() override { gPlatformVersion = PlatformVersion{}; }

  // ShowText, returning how long it took.
  DWORD Show(const char* text) {
    const DWORD start = GetTickCount();
    viewer.ShowText(GetModuleHandleA(nullptr), dialog.placeholder, text);
    return GetTickCount() - start;
  }

  TestDialog dialog;
  HtmlViewer viewer;
};

TEST_F(HtmlViewerTest, PlainTextFallsBackAfterTheWait) {
  const DWORD took = Show("Line 1\r\nLine  2\r\n\r\nNext <https://fsf.org/>");
  EXPECT_GE(took, kShortWaitMs) << "the browser was hosted and its document awaited";
  EXPECT_LT(took, kDocumentWaitMs);
  EXPECT_EQ(TextOf(dialog.placeholder), "Line 1\r\nLine  2\r\n\r\nNext <https://fsf.org/>");
  EXPECT_TRUE(HasVisibleStyle(dialog.placeholder));
  EXPECT_EQ(dialog.ViewerChild(), nullptr) << "the viewer window went";
  EXPECT_EQ(viewer.ViewerWindow(), nullptr);
  EXPECT_TRUE(viewer.OleInitialised());

  WNDCLASSEXA registered = {};
  registered.cbSize = sizeof registered;
  ASSERT_TRUE(GetClassInfoExA(GetModuleHandleA(nullptr), kHtmlViewerClassName, &registered));
  EXPECT_EQ(registered.style, static_cast<UINT>(CS_DBLCLKS | CS_OWNDC | CS_SAVEBITS));
  EXPECT_EQ(registered.cbClsExtra, 0);
  EXPECT_EQ(registered.cbWndExtra, 0);
}

TEST_F(HtmlViewerTest, HtmlTextAndTheNextText) {
  Show("<p>Hello &amp; welcome</p><br>bye");
  EXPECT_EQ(TextOf(dialog.placeholder), "Hello & welcome\r\n\r\nbye");
  Show("second text");
  EXPECT_EQ(TextOf(dialog.placeholder), "second text");
  EXPECT_EQ(dialog.ViewerChild(), nullptr);
}

// The log that shows the start text is a rich edit control, which would
// read a text beginning "{\rtf" as RTF: the text shows as its characters.
TEST_F(HtmlViewerTest, RichEditPlaceholderShowsRtfAsText) {
  HMODULE richEdit = LoadLibraryA("riched32.dll");
  ASSERT_NE(richEdit, nullptr);
  HWND log = CreateWindowExA(0, "RichEdit", "", WS_CHILD | WS_VISIBLE | ES_MULTILINE, 20, 10, 300,
                             200, dialog.parent, nullptr, GetModuleHandleA(nullptr), nullptr);
  ASSERT_NE(log, nullptr);
  struct Case {
    const char* text;
    const char* shown;
  } cases[] = {
      {"{\\rtf1{\\colortbl;\\red255\\green0\\blue0;}\\cf1\\b\\fs48 RED}",
       "{\\rtf1{\\colortbl;\\red255\\green0\\blue0;}\\cf1\\b\\fs48 RED}"},
      {"{\\rtf1 {\\b bold}}<br>{\\urtf1 x}\r\n\r\nend",
       "{\\rtf1 {\\b bold}}\r\n{\\urtf1 x}\r\n\r\nend"},
  };
  for (const Case& c : cases) {
    viewer.ShowText(GetModuleHandleA(nullptr), log, c.text);
    EXPECT_EQ(TextOf(log), c.shown);
  }
  DestroyWindow(log);
  FreeLibrary(richEdit);
}

// Windows NT 4.0 hosts no browser: the text goes to the placeholder at
// once, and the viewer window created for it does not stay behind.
TEST_F(HtmlViewerTest, NoBrowserOnNt4) {
  gPlatformVersion = {true, VER_PLATFORM_WIN32_NT, 4};
  viewer.SetDocumentWait(kDocumentWaitMs);
  const DWORD took = Show("a  b");
  EXPECT_LT(took, kDocumentWaitMs / 2) << "nothing was awaited";
  EXPECT_EQ(TextOf(dialog.placeholder), "a  b");
  EXPECT_EQ(dialog.ViewerChild(), nullptr);
  EXPECT_EQ(viewer.ViewerWindow(), nullptr);
}

// Timer procedures run from the messages the wait dispatches.
HtmlViewer* gTimedViewer;
HWND gTimedWindow;

void CALLBACK DestroyParentSoon(HWND, UINT, UINT_PTR id, DWORD) {
  KillTimer(nullptr, id);
  DestroyWindow(gTimedWindow);
}

void CALLBACK DestroyViewerSoon(HWND, UINT, UINT_PTR id, DWORD) {
  KillTimer(nullptr, id);
  gTimedViewer->DestroyViewerWindow();
}

TEST_F(HtmlViewerTest, DialogDestroyedDuringTheWait) {
  viewer.SetDocumentWait(kDocumentWaitMs);
  gTimedWindow = dialog.parent;
  SetTimer(nullptr, 0, 50, DestroyParentSoon);
  const DWORD took = Show("<b>gone</b>");
  EXPECT_LT(took, kDocumentWaitMs / 2) << "the wait ends with the window";
  EXPECT_FALSE(IsWindow(dialog.parent));
  EXPECT_EQ(viewer.ViewerWindow(), nullptr);

  // The same viewer serves the next dialog.
  TestDialog next;
  viewer.SetDocumentWait(kShortWaitMs);
  viewer.ShowText(GetModuleHandleA(nullptr), next.placeholder, "again");
  EXPECT_EQ(TextOf(next.placeholder), "again");
}

// The log takes the placeholder's place during the wait: the viewer goes
// and leaves the placeholder alone.
TEST_F(HtmlViewerTest, ViewerWindowDestroyedDuringTheWait) {
  viewer.SetDocumentWait(kDocumentWaitMs);
  gTimedViewer = &viewer;
  SetTimer(nullptr, 0, 50, DestroyViewerSoon);
  const DWORD took = Show("start text");
  EXPECT_LT(took, kDocumentWaitMs / 2);
  EXPECT_EQ(TextOf(dialog.placeholder), "");
  EXPECT_FALSE(HasVisibleStyle(dialog.placeholder));
  EXPECT_EQ(dialog.ViewerChild(), nullptr);
}

// On a thread whose COM is multithreaded OleInitialize fails: the viewer
// hosts no browser there (its calls would hang), shows the plain text, and
// leaves the thread's COM as it found it.
TEST(HtmlViewerOle, FailedInitialisationIsNotUndone) {
  bool initialisedByViewer = true;
  std::string shown;
  HRESULT again = E_FAIL;
  std::thread([&] {
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    {
      TestDialog dialog;
      HtmlViewer viewer;
      viewer.ShowText(GetModuleHandleA(nullptr), dialog.placeholder, "text");
      initialisedByViewer = viewer.OleInitialised();
      shown = TextOf(dialog.placeholder);
    }
    again = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    CoUninitialize();
    CoUninitialize();
  }).join();
  EXPECT_FALSE(initialisedByViewer);
  EXPECT_EQ(shown, "text");
  EXPECT_EQ(again, S_FALSE) << "the thread's COM is still initialised";
}

}  // namespace
