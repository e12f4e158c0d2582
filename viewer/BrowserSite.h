// The container site in which the viewer hosts the browser control: the
// client site, in-place site, frame and ambient-property dispatch of one
// control in one window. It offers only what showing one document needs;
// menus, toolbars, borders, undo, accelerators and type information are
// refused or accepted without action. The one ambient property answered is
// the download control, which keeps scripts, ActiveX controls and Java of
// the archive's HTML from running before the user has agreed to anything.
//
// A COM object with a plain reference count, used only on the UI thread
// that created it. Its owner's sequence for one control: Create,
// SetWindow, CreateControl, ShowControl, ActivateControl, SetRect as the
// window changes, CloseControl, Release.
#pragma once

#include <windows.h>

#include <mshtmdid.h>
#include <ole2.h>
#include <stdint.h>

// Download-control flags of every hosted document: images, videos and
// background sounds as a browser shows them by default; no scripts, no
// ActiveX controls (neither run nor downloaded) and no Java.
constexpr LONG kBrowserDownloadControl = DLCTL_DLIMAGES | DLCTL_VIDEOS | DLCTL_BGSOUNDS |
                                         DLCTL_NO_SCRIPTS | DLCTL_NO_JAVA |
                                         DLCTL_NO_RUNACTIVEXCTLS | DLCTL_NO_DLACTIVEXCTLS;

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

  // IDispatch: the ambient properties
  STDMETHODIMP GetTypeInfoCount(UINT* count) override;
  STDMETHODIMP GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override;
  STDMETHODIMP GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID locale,
                             DISPID* ids) override;
  STDMETHODIMP Invoke(DISPID id, REFIID iid, LCID locale, WORD flags, DISPPARAMS* parameters,
                      VARIANT* result, EXCEPINFO* exception, UINT* argumentError) override;

  // The window the control is placed in.
  void SetWindow(HWND site);
  // Creates the control of the ProgID (or "{class id}") and gives it this
  // site; without it, every later step does nothing.
  void CreateControl(const wchar_t* progId);
  // In-place activates and shows the control, or hides it.
  void ShowControl(bool show);
  // UI-activates the control; false does nothing.
  void ActivateControl(bool activate);
  // The control with a reference added for the caller, or null.
  IUnknown* GetControl();
  // The control's place in the site window, passed on to the control.
  void SetRect(int32_t left, int32_t top, int32_t right, int32_t bottom);
  // Closes and deactivates the control and lets it go.
  void CloseControl();

private:
  BrowserSite() = default;
  ~BrowserSite();
  BrowserSite(const BrowserSite&) = delete;
  BrowserSite& operator=(const BrowserSite&) = delete;

  // The control's IOleObject with a reference, or null.
  IOleObject* ControlObject();
  void DoVerb(IOleObject* object, LONG verb, const RECT* place);

  LONG refCount = 1;
  HWND window = nullptr;
  IUnknown* control = nullptr;
  RECT rect = {0, 0, 0, 0};
};
