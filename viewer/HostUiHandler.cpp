// The site's host UI handler; see HostUiHandler.h. S_OK from a "show"
// method tells the browser that the host showed it, so the browser shows
// nothing of its own; S_FALSE and E_NOTIMPL leave the browser's default.
#include "viewer/HostUiHandler.h"

namespace {

// Keys whose command would refresh the document (which the navigation
// events do not report), open another location or a new window: F5 alone
// or with any modifier, and Ctrl with N, O, L or R.
bool IsBrowserCommandKey(const MSG* message) {
  if (message->message != WM_KEYDOWN)
    return false;
  switch (message->wParam) {
    case VK_F5:
      return true;
    case 'N':
    case 'O':
    case 'L':
    case 'R':
      return GetKeyState(VK_CONTROL) < 0;
    default:
      return false;
  }
}

}  // namespace

STDMETHODIMP HostUiHandler::QueryInterface(REFIID iid, void** object) {
  return site->QueryInterface(iid, object);
}

STDMETHODIMP_(ULONG) HostUiHandler::AddRef() { return site->AddRef(); }
STDMETHODIMP_(ULONG) HostUiHandler::Release() { return site->Release(); }

STDMETHODIMP HostUiHandler::ShowContextMenu(DWORD, POINT*, IUnknown*, IDispatch*) { return S_OK; }

STDMETHODIMP HostUiHandler::GetHostInfo(DOCHOSTUIINFO* info) {
  info->dwFlags = kHostUiFlags;
  info->dwDoubleClick = DOCHOSTUIDBLCLK_DEFAULT;
  return S_OK;
}

STDMETHODIMP HostUiHandler::ShowUI(DWORD, IOleInPlaceActiveObject*, IOleCommandTarget*,
                                   IOleInPlaceFrame*, IOleInPlaceUIWindow*) {
  return S_OK;
}

STDMETHODIMP HostUiHandler::HideUI() { return S_OK; }
STDMETHODIMP HostUiHandler::UpdateUI() { return S_OK; }
STDMETHODIMP HostUiHandler::EnableModeless(BOOL) { return S_OK; }
STDMETHODIMP HostUiHandler::OnDocWindowActivate(BOOL) { return S_OK; }
STDMETHODIMP HostUiHandler::OnFrameWindowActivate(BOOL) { return S_OK; }
STDMETHODIMP HostUiHandler::ResizeBorder(LPCRECT, IOleInPlaceUIWindow*, BOOL) { return S_OK; }

// S_OK: the key was handled here, and so goes nowhere.
STDMETHODIMP HostUiHandler::TranslateAccelerator(LPMSG message, const GUID*, DWORD) {
  return IsBrowserCommandKey(message) ? S_OK : S_FALSE;
}

// The browser's own options and drop target stay; a drop navigates, which
// the site's navigation events cancel.
STDMETHODIMP HostUiHandler::GetOptionKeyPath(LPOLESTR*, DWORD) { return E_NOTIMPL; }
STDMETHODIMP HostUiHandler::GetDropTarget(IDropTarget*, IDropTarget**) { return E_NOTIMPL; }

STDMETHODIMP HostUiHandler::GetExternal(IDispatch** external) {
  *external = nullptr;
  return E_NOTIMPL;
}

STDMETHODIMP HostUiHandler::TranslateUrl(DWORD, LPWSTR, LPWSTR* translated) {
  *translated = nullptr;
  return S_FALSE;
}

STDMETHODIMP HostUiHandler::FilterDataObject(IDataObject*, IDataObject** filtered) {
  *filtered = nullptr;
  return S_FALSE;
}
