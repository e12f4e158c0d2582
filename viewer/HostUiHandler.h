// The browser site's answers to what the hosted document asks of its host's
// user interface. The archive's HTML is shown, never used to work the
// browser: it gets no context menu, none of the browser's own menus or
// toolbars, no keys that refresh the page, open a location or a new window,
// no host object for scripts and no translated or filtered data.
//
// A part of its site, which holds it: its IUnknown is the site's, so that
// the browser sees one object with one reference count.
#pragma once

#include <windows.h>

#include <mshtmhst.h>

// The host's document flags: no help entry in any menu of the document and
// no script even while the document is inactive. New windows are not asked
// for, and the text stays selectable so that it can be copied.
constexpr DWORD kHostUiFlags =
    DOCHOSTUIFLAG_DISABLE_HELP_MENU | DOCHOSTUIFLAG_DISABLE_SCRIPT_INACTIVE;

class HostUiHandler final : public IDocHostUIHandler {
public:
  explicit HostUiHandler(IUnknown* site) : site(site) {}
  HostUiHandler(const HostUiHandler&) = delete;
  HostUiHandler& operator=(const HostUiHandler&) = delete;

  // IUnknown, the site's
  STDMETHODIMP QueryInterface(REFIID iid, void** object) override;
  STDMETHODIMP_(ULONG) AddRef() override;
  STDMETHODIMP_(ULONG) Release() override;

  // IDocHostUIHandler
  STDMETHODIMP ShowContextMenu(DWORD id, POINT* place, IUnknown* target,
                               IDispatch* element) override;
  STDMETHODIMP GetHostInfo(DOCHOSTUIINFO* info) override;
  STDMETHODIMP ShowUI(DWORD id, IOleInPlaceActiveObject* active, IOleCommandTarget* target,
                      IOleInPlaceFrame* frame, IOleInPlaceUIWindow* document) override;
  STDMETHODIMP HideUI() override;
  STDMETHODIMP UpdateUI() override;
  STDMETHODIMP EnableModeless(BOOL enable) override;
  STDMETHODIMP OnDocWindowActivate(BOOL activate) override;
  STDMETHODIMP OnFrameWindowActivate(BOOL activate) override;
  STDMETHODIMP ResizeBorder(LPCRECT border, IOleInPlaceUIWindow* window, BOOL frame) override;
  STDMETHODIMP TranslateAccelerator(LPMSG message, const GUID* group, DWORD command) override;
  STDMETHODIMP GetOptionKeyPath(LPOLESTR* key, DWORD reserved) override;
  STDMETHODIMP GetDropTarget(IDropTarget* browserTarget, IDropTarget** target) override;
  STDMETHODIMP GetExternal(IDispatch** external) override;
  STDMETHODIMP TranslateUrl(DWORD reserved, LPWSTR url, LPWSTR* translated) override;
  STDMETHODIMP FilterDataObject(IDataObject* data, IDataObject** filtered) override;

private:
  IUnknown* const site;  // the object this handler is part of; no reference
};
