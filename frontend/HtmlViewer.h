// The viewer of the start and licence texts over a placeholder control of a
// dialog (the log in STARTDLG, the edit control in LICENSEDLG). Main keeps
// the two records on its stack while STARTDLG exists.
#pragma once

#include <windows.h>

class HtmlViewer {
public:
  HtmlViewer() = default;
  ~HtmlViewer() = default;
  HtmlViewer(const HtmlViewer&) = delete;
  HtmlViewer& operator=(const HtmlViewer&) = delete;

  // Shows text (HTML or plain) over the placeholder; the caller frees the
  // text afterwards.
  void ShowText(HINSTANCE instance, HWND placeholder, const char* text);
  // Destroys the viewer's own window, if any.
  void DestroyViewerWindow();
};
