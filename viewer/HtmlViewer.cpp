// The viewer window and its document. ShowText creates a child window of
// class "YulHtmlClassName" over the placeholder; its creation hosts the
// browser control in a BrowserSite and loads the document from a stream on
// global memory, waiting for the browser's document while dispatching
// messages. When no document could be loaded, for whatever reason, the
// window goes again and the placeholder shows the text's plain form.
//
// The wait dispatches messages inside the dialog's initialisation, so the
// viewer window, and with it the browser and the site, may be destroyed
// before the wait ends; the load holds its own reference on the browser and
// then finds the window gone.
#include "viewer/HtmlViewer.h"

#include <commctrl.h>
#include <exdisp.h>

#include "platform/FileSystem.h"
#include "platform/Memory.h"
#include "viewer/BrowserSite.h"
#include "viewer/DocumentBlock.h"
#include "viewer/DocumentLoad.h"
#include "viewer/PlainControlText.h"
#include "viewer/TextConversions.h"

namespace {

constexpr UINT kClassStyle = CS_DBLCLKS | CS_OWNDC | CS_SAVEBITS;
constexpr wchar_t kBrowserProgId[] = L"Shell.Explorer";
constexpr wchar_t kBlankPage[] = L"about:blank";
constexpr int32_t kLastNtWithoutBrowser = 4;  // Windows NT 4.0

// Windows 9x (0) and NT 5 and later host the browser.
bool HostsBrowser() {
  const int32_t nt = GetNtMajorVersion();
  return nt == 0 || nt > kLastNtWithoutBrowser;
}

void NavigateToBlank(IWebBrowser2* browser) {
  BSTR url = SysAllocString(kBlankPage);
  if (url == nullptr)
    return;
  VARIANT none = {};  // VT_EMPTY
  browser->Navigate(url, &none, &none, &none, &none);
  SysFreeString(url);
}

}  // namespace

HtmlViewer::~HtmlViewer() {
  DestroyViewerWindow();
  if (oleInitialised)
    OleUninitialize();
}

void HtmlViewer::ShowText(HINSTANCE module, HWND placeholder, const char* shown) {
  if (!oleInitialised) {
    oleInitialised = SUCCEEDED(OleInitialize(nullptr));
    InitCommonControls();
  }
  loaded = false;
  ShowWindow(placeholder, SW_HIDE);
  RegisterWindowClass(module);
  DestroyViewerWindow();
  text = shown;
  CreateViewerWindow(placeholder);
  text = nullptr;
  if (abandoned) {
    abandoned = false;
    return;
  }
  if (loaded && window != nullptr) {
    ShowWindow(window, SW_SHOW);
    UpdateWindow(window);
    return;
  }
  DestroyViewerWindow();
  ShowWindow(placeholder, SW_SHOW);
  ShowPlainText(placeholder, shown);
}

void HtmlViewer::DestroyViewerWindow() {
  if (window != nullptr)
    DestroyWindow(window);
  window = nullptr;
}

void HtmlViewer::RegisterWindowClass(HINSTANCE module) {
  instance = module;
  WNDCLASSEXA windowClass = {};
  windowClass.cbSize = sizeof windowClass;
  windowClass.style = kClassStyle;
  windowClass.lpfnWndProc = HtmlViewerWindowProc;
  windowClass.hInstance = module;
  windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1));
  windowClass.lpszClassName = kHtmlViewerClassName;
  RegisterClassExA(&windowClass);  // fails harmlessly when the class exists
}

// One pixel in from each side of the placeholder, in its parent's client
// coordinates. Creating the window loads the document (OnCreate).
void HtmlViewer::CreateViewerWindow(HWND placeholder) {
  HWND parent = GetParent(placeholder);
  RECT place;
  GetWindowRect(placeholder, &place);
  MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&place), 2);
  creating = true;
  CreateWindowExA(0, kHtmlViewerClassName, nullptr, WS_CHILD, place.left + 1, place.top,
                  place.right - place.left - 2, place.bottom - place.top, parent, nullptr, instance,
                  this);
  creating = false;
}

void HtmlViewer::ShowPlainText(HWND placeholder, const char* shown) {
  char* plain = HtmlToPlainText(shown);
  SetPlainControlText(placeholder, plain != nullptr ? plain : shown);
  FreeMemory(plain);
}

// The window is kept first, so that the fallback destroys it whatever
// follows. A control is hosted only on a thread that OLE serves: where
// OleInitialize failed (the thread's COM is multithreaded), the control's
// windows would wait on calls this thread never dispatches.
void HtmlViewer::OnCreate(HWND created) {
  window = created;
  if (!oleInitialised || !HostsBrowser())
    return;
  site = BrowserSite::Create();
  if (site == nullptr)
    return;
  site->SetWindow(created);
  site->CreateControl(kBrowserProgId);
  site->ShowControl(true);
  site->ActivateControl(true);
  if (IUnknown* control = site->GetControl()) {
    if (SUCCEEDED(control->QueryInterface(IID_IWebBrowser2, reinterpret_cast<void**>(&browser))))
      browser->put_Offline(VARIANT_TRUE);
    else
      browser = nullptr;
    control->Release();
  }
  LoadHtml(text);
}

void HtmlViewer::OnDestroy() {
  if (browser != nullptr) {
    browser->Release();
    browser = nullptr;
  }
  if (site != nullptr) {
    site->CloseControl();
    site->Release();
    site = nullptr;
  }
  window = nullptr;
  if (creating)
    abandoned = true;
}

void HtmlViewer::OnSize(int32_t width, int32_t height) {
  if (site != nullptr)
    site->SetRect(0, 0, width, height);
}

void HtmlViewer::LoadHtml(const char* shown) {
  if (browser == nullptr || shown == nullptr)
    return;
  IWebBrowser2* held = browser;
  held->AddRef();
  HWND own = window;
  NavigateToBlank(held);
  HGLOBAL block = BuildDocumentBlock(shown, SystemTakesUtf8Documents());
  IStream* stream = nullptr;
  if (block != nullptr && FAILED(CreateStreamOnHGlobal(block, TRUE, &stream))) {
    GlobalFree(block);
    stream = nullptr;
  }
  if (stream != nullptr) {
    loaded = LoadDocumentStream(held, stream, documentWaitMs, own) && window == own;
    stream->Release();  // frees the block
  }
  if (loaded)
    site->LockNavigation();  // nothing the document asks for navigates
  held->Release();
}

LRESULT CALLBACK HtmlViewerWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    const auto* creation = reinterpret_cast<const CREATESTRUCTA*>(lParam);
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(creation->lpCreateParams));
  }
  auto* viewer = reinterpret_cast<HtmlViewer*>(GetWindowLongPtrA(window, GWLP_USERDATA));
  if (viewer != nullptr) {
    switch (message) {
      case WM_CREATE:
        viewer->OnCreate(window);
        break;
      case WM_DESTROY:
        viewer->OnDestroy();
        SetWindowLongPtrA(window, GWLP_USERDATA, 0);
        break;
      case WM_SIZE:
        viewer->OnSize(LOWORD(lParam), HIWORD(lParam));
        break;
      default:
        break;
    }
  }
  return DefWindowProcA(window, message, wParam, lParam);
}
