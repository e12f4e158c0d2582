// The wait for the browser's document and the load of the stream into it.
// The browser builds its document on this thread, through the messages it
// posts itself, so the wait dispatches them one at a time and asks for the
// document after each. With none queued it sleeps until the next message
// arrives, for a few milliseconds at most, instead of spinning.
#include "viewer/DocumentLoad.h"

namespace {

constexpr DWORD kIdleLookMs = 10;  // the longest pause between two looks

// One queued message dispatched, or a short wait for one. False when the
// quit message came: it is posted again for the loop it belongs to.
bool PumpOneMessage() {
  MSG message;
  if (!PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, kIdleLookMs, QS_ALLINPUT);
    return true;
  }
  if (message.message == WM_QUIT) {
    PostQuitMessage(static_cast<int>(message.wParam));
    return false;
  }
  TranslateMessage(&message);
  DispatchMessageA(&message);
  return true;
}

// The browser's document, or null when none came within waitMs.
IDispatch* AwaitDocument(IWebBrowser2* browser, DWORD waitMs, HWND window) {
  const DWORD start = GetTickCount();
  for (;;) {
    IDispatch* document = nullptr;
    if (SUCCEEDED(browser->get_Document(&document)) && document != nullptr)
      return document;
    if (GetTickCount() - start > waitMs || !IsWindow(window) || !PumpOneMessage())
      return nullptr;
  }
}

}  // namespace

bool LoadDocumentStream(IWebBrowser2* browser, IStream* stream, DWORD waitMs, HWND window) {
  IDispatch* document = AwaitDocument(browser, waitMs, window);
  if (document == nullptr)
    return false;
  bool loaded = false;
  IPersistStreamInit* persist = nullptr;
  if (SUCCEEDED(
          document->QueryInterface(IID_IPersistStreamInit, reinterpret_cast<void**>(&persist)))) {
    loaded = SUCCEEDED(persist->InitNew()) && SUCCEEDED(persist->Load(stream));
    persist->Release();
  }
  document->Release();
  return loaded;
}
