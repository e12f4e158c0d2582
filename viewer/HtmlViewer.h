// The viewer of the start and licence texts: it shows one text over a
// placeholder control of a dialog, as an HTML document in a hosted browser
// control when it can, otherwise as plain text in the placeholder itself.
// Main keeps the two records (start text and licence text) on its stack
// while STARTDLG exists; UI thread only.
#pragma once

#include <windows.h>

#include <stdint.h>

class BrowserSite;
struct IWebBrowser2;

// The window class of the viewer's child window.
constexpr char kHtmlViewerClassName[] = "YulHtmlClassName";
// How long the viewer waits for the browser's document, dispatching the
// messages that arrive meanwhile.
constexpr DWORD kDocumentWaitMs = 10000;

class HtmlViewer {
public:
  HtmlViewer() = default;
  ~HtmlViewer();
  HtmlViewer(const HtmlViewer&) = delete;
  HtmlViewer& operator=(const HtmlViewer&) = delete;

  // Shows the text (HTML or plain) over the placeholder; the text is
  // borrowed for the duration of the call only. Each call replaces the
  // previous viewer window. When the viewer window is destroyed from outside
  // while its document is awaited (its dialog went), nothing is shown.
  void ShowText(HINSTANCE instance, HWND placeholder, const char* text);
  // Destroys the viewer's own window, if any; the placeholder stays hidden.
  void DestroyViewerWindow();

  // How long ShowText waits for the document (kDocumentWaitMs unless set).
  void SetDocumentWait(DWORD milliseconds) { documentWaitMs = milliseconds; }
  // The viewer's child window while it exists, else null.
  HWND ViewerWindow() const { return window; }
  // Whether OLE was initialised by this viewer (and is uninitialised by its
  // destructor).
  bool OleInitialised() const { return oleInitialised; }

private:
  friend LRESULT CALLBACK HtmlViewerWindowProc(HWND, UINT, WPARAM, LPARAM);

  void RegisterWindowClass(HINSTANCE module);
  void CreateViewerWindow(HWND placeholder);
  void ShowPlainText(HWND placeholder, const char* shown);
  void OnCreate(HWND created);
  void OnDestroy();
  void OnSize(int32_t width, int32_t height);
  void LoadHtml(const char* shown);

  HINSTANCE instance = nullptr;
  HWND window = nullptr;
  BrowserSite* site = nullptr;      // one reference
  IWebBrowser2* browser = nullptr;  // one reference
  const char* text = nullptr;       // borrowed during ShowText
  bool oleInitialised = false;
  bool loaded = false;
  bool creating = false;   // ShowText is inside CreateWindowExA
  bool abandoned = false;  // the window went from outside while creating
  DWORD documentWaitMs = kDocumentWaitMs;
};

LRESULT CALLBACK HtmlViewerWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
