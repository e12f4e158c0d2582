// The container site in which the viewer hosts the browser control: the
// client site, in-place site, frame and ambient-property dispatch of one
// control in one window. It offers only what showing one document needs;
// menus, toolbars, borders, undo, accelerators and type information are
// refused or accepted without action. The archive's HTML is hostile input,
// so the control is locked down: the one ambient property answered is the
// download control, which keeps scripts, ActiveX controls, Java, frames,
// refreshes and every fetch out of the document; the host UI handler keeps
// the browser's own menus, keys and windows away; and the site is the sink
// of the browser's events, where it cancels every new window and, once the
// owner's document is in, every navigation (a link, a form, a drop).
//
// A COM object with a plain reference count, used only on the UI thread
// that created it. Its owner's sequence for one control: Create,
// SetWindow, CreateControl, ShowControl, ActivateControl, its own document's
// navigation and load, LockNavigation, SetRect as the window changes,
// CloseControl, Release.
#pragma once

#include <windows.h>

#include <mshtmdid.h>
#include <ocidl.h>
#include <ole2.h>
#include <stdint.h>

#include "viewer/HostUiHandler.h"

// Download-control flags of every hosted document: no scripts, no Java, no
// ActiveX controls (neither run nor downloaded), no frame contents, no
// client pull (a refresh to another page), no behaviors, no dialogs, and
// offline whatever the connection. No images, videos or background sounds
// either: the document comes from a stream and has no base, so each of
// them would be a remote, file or UNC address, and offline binding keeps
// only the remote ones away (a UNC address opens a share with the user's
// credentials).
constexpr LONG kBrowserDownloadControl = DLCTL_NO_SCRIPTS | DLCTL_NO_JAVA |
                                         DLCTL_NO_RUNACTIVEXCTLS | DLCTL_NO_DLACTIVEXCTLS |
                                         DLCTL_NO_FRAMEDOWNLOAD | DLCTL_NO_CLIENTPULL |
                                         DLCTL_NO_BEHAVIORS | DLCTL_SILENT | DLCTL_FORCEOFFLINE;

class BrowserSite final : public IOleClientSite,
                          public IOleInPlaceSite,
                          public IOleInPlaceFrame,
                          public IDispatch {
public:
  // A new site holding one reference, the caller's; null without memory.
  static BrowserSite* Create();

  // IUnknown
  STDMETHODIMP QueryInterface(REFIID iid, void** object) override;
  STDMETHODIMP_(ULONG) AddRef() override;
  STDMETHODIMP_(ULONG) Release() override;

  // IOleClientSite
  STDMETHODIMP SaveObject() override;
  STDMETHODIMP GetMoniker(DWORD assign, DWORD which, IMoniker** moniker) override;
  STDMETHODIMP GetContainer(IOleContainer** container) override;
  STDMETHODIMP ShowObject() override;
  STDMETHODIMP OnShowWindow(BOOL show) override;
  STDMETHODIMP RequestNewObjectLayout() override;

  // IOleWindow, of the in-place site and of the frame alike
  STDMETHODIMP GetWindow(HWND* window) override;
  STDMETHODIMP ContextSensitiveHelp(BOOL enter) override;

  // IOleInPlaceSite
  STDMETHODIMP CanInPlaceActivate() override;
  STDMETHODIMP OnInPlaceActivate() override;
  STDMETHODIMP OnUIActivate() override;
  STDMETHODIMP GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document,
                                LPRECT position, LPRECT clip, LPOLEINPLACEFRAMEINFO info) override;
  STDMETHODIMP Scroll(SIZE extent) override;
  STDMETHODIMP OnUIDeactivate(BOOL undoable) override;
  STDMETHODIMP OnInPlaceDeactivate() override;
  STDMETHODIMP DiscardUndoState() override;
  STDMETHODIMP DeactivateAndUndo() override;
  STDMETHODIMP OnPosRectChange(LPCRECT position) override;

  // IOleInPlaceUIWindow
  STDMETHODIMP GetBorder(LPRECT border) override;
  STDMETHODIMP RequestBorderSpace(LPCBORDERWIDTHS widths) override;
  STDMETHODIMP SetBorderSpace(LPCBORDERWIDTHS widths) override;
  STDMETHODIMP SetActiveObject(IOleInPlaceActiveObject* object, LPCOLESTR name) override;

  // IOleInPlaceFrame
  STDMETHODIMP InsertMenus(HMENU shared, LPOLEMENUGROUPWIDTHS widths) override;
  STDMETHODIMP SetMenu(HMENU shared, HOLEMENU descriptor, HWND activeObject) override;
  STDMETHODIMP RemoveMenus(HMENU shared) override;
  STDMETHODIMP SetStatusText(LPCOLESTR text) override;
  STDMETHODIMP EnableModeless(BOOL enable) override;
  STDMETHODIMP TranslateAccelerator(LPMSG message, WORD id) override;

  // IDispatch: the ambient properties, and the browser's events
  STDMETHODIMP GetTypeInfoCount(UINT* count) override;
  STDMETHODIMP GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override;
  STDMETHODIMP GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID locale,
                             DISPID* ids) override;
  STDMETHODIMP Invoke(DISPID id, REFIID iid, LCID locale, WORD flags, DISPPARAMS* parameters,
                      VARIANT* result, EXCEPINFO* exception, UINT* argumentError) override;

  // The window the control is placed in.
  void SetWindow(HWND site);
  // Creates the control of the ProgID (or "{class id}"), gives it this site
  // and connects the site to its events; without it, every later step does
  // nothing.
  void CreateControl(const wchar_t* progId);
  // In-place activates and shows the control, or hides it.
  void ShowControl(bool show);
  // UI-activates the control; false does nothing.
  void ActivateControl(bool activate);
  // The control with a reference added for the caller, or null.
  IUnknown* GetControl();
  // The control's place in the site window, passed on to the control.
  void SetRect(int32_t left, int32_t top, int32_t right, int32_t bottom);
  // From now on every navigation of the control is cancelled: called once
  // the owner's own document is in.
  void LockNavigation() { navigationLocked = true; }
  // Disconnects from the control's events, closes and deactivates the
  // control and lets it go.
  void CloseControl();

private:
  BrowserSite() = default;
  ~BrowserSite();
  BrowserSite(const BrowserSite&) = delete;
  BrowserSite& operator=(const BrowserSite&) = delete;

  // The control's IOleObject with a reference, or null.
  IOleObject* ControlObject();
  void DoVerb(IOleObject* object, LONG verb, const RECT* place);
  void ConnectEvents();
  void DisconnectEvents();
  // Answers a browser event; false for an event the site does not handle.
  bool OnEvent(DISPID id, DISPPARAMS* parameters);

  LONG refCount = 1;
  HWND window = nullptr;
  IUnknown* control = nullptr;
  RECT rect = {0, 0, 0, 0};
  HostUiHandler uiHandler{static_cast<IOleClientSite*>(this)};
  IConnectionPoint* events = nullptr;  // one reference; the connection holds the site
  DWORD eventsCookie = 0;
  bool navigationLocked = false;
};
