// The browser control's site; see BrowserSite.h. Every step that finds no
// control, or whose interface query fails, skips the rest of its operation:
// the owner learns of it only through GetControl returning null.
#include "viewer/BrowserSite.h"

#include <exdisp.h>
#include <exdispid.h>

#include <new>

#include "platform/Memory.h"

namespace {

// CoCreateInstance may give the control from an in-process server or from a local server process.
constexpr DWORD kControlContexts = CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER;

// Where the Cancel argument stands among an event's arguments, first = 0.
constexpr UINT kBeforeNavigateCancel = 6;  // of BeforeNavigate2's seven
// NewWindow2 and NewWindow3 both carry Cancel second, so one place serves both events.
constexpr UINT kNewWindowCancel = 1;       // of NewWindow2's two and NewWindow3's five

// QueryInterface through a typed out pointer.
template <typename Interface>
Interface* Query(IUnknown* object, REFIID iid) {
  void* found = nullptr;
  // On failure the result is null. On success the caller owns the reference the query added and
  // must release it.
  return SUCCEEDED(object->QueryInterface(iid, &found)) ? static_cast<Interface*>(found) : nullptr;
}

// Sets an event's Cancel argument, the place-th (first = 0), where the
// call carries it as a reference to a VARIANT_BOOL.
void Cancel(DISPPARAMS* parameters, UINT place) {
  // With fewer than place + 1 arguments, or none, there is nothing to set.
  if (parameters == nullptr || parameters->rgvarg == nullptr || parameters->cArgs <= place)
    return;
  // rgvarg holds the arguments last first, so the place-th is at cArgs - 1 - place. For
  // BeforeNavigate2, seven arguments with Cancel at place 6, that is rgvarg[0]. For NewWindow3,
  // five arguments with Cancel at place 1, it is rgvarg[3].
  VARIANT& cancel = parameters->rgvarg[parameters->cArgs - 1 - place];
  // An argument of any other type is left untouched, so a call that does not carry Cancel by
  // reference is not cancelled.
  if (cancel.vt == (VT_BYREF | VT_BOOL) && cancel.pboolVal != nullptr)
    *cancel.pboolVal = VARIANT_TRUE;
}

}  // namespace

BrowserSite* BrowserSite::Create() {
  void* memory = AllocMemory(sizeof(BrowserSite));
  // The object lives in AllocMemory's memory, so Release must run the destructor and hand the same
  // memory to FreeMemory rather than use delete. The new site starts with refCount 1.
  return memory != nullptr ? new (memory) BrowserSite : nullptr;
}

BrowserSite::~BrowserSite() {
  // This covers a site released without CloseControl. After CloseControl, control is already null.
  if (control != nullptr)
    control->Release();
}

// ---------------------------------------------------------------------------
// IUnknown
// ---------------------------------------------------------------------------

STDMETHODIMP BrowserSite::QueryInterface(REFIID iid, void** object) {
  if (object == nullptr)
    return E_POINTER;
  // IUnknown is always answered with the IOleClientSite pointer, so every query for it gives the
  // same identity.
  if (IsEqualIID(iid, IID_IOleClientSite) || IsEqualIID(iid, IID_IUnknown)) {
    *object = static_cast<IOleClientSite*>(this);
  } else if (IsEqualIID(iid, IID_IOleInPlaceSite)) {
    *object = static_cast<IOleInPlaceSite*>(this);
  } else if (IsEqualIID(iid, IID_IOleInPlaceFrame)) {
    *object = static_cast<IOleInPlaceFrame*>(this);
  } else if (IsEqualIID(iid, IID_IDispatch) || IsEqualIID(iid, DIID_DWebBrowserEvents2)) {
    *object = static_cast<IDispatch*>(this);
  } else if (IsEqualIID(iid, IID_IDocHostUIHandler)) {
    *object = &uiHandler;
  } else {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  // The reference is taken on the site even for uiHandler, which lives inside the site and goes
  // away with it.
  AddRef();
  return S_OK;
}

// The count is not atomic, which holds only while every call comes from the thread that created
// the site.
STDMETHODIMP_(ULONG) BrowserSite::AddRef() { return static_cast<ULONG>(++refCount); }

STDMETHODIMP_(ULONG) BrowserSite::Release() {
  const LONG count = --refCount;
  if (count == 0) {
    this->~BrowserSite();
    // After FreeMemory no member may be touched, which is why the count was copied first and is
    // returned.
    FreeMemory(this);
  }
  return static_cast<ULONG>(count);
}

// ---------------------------------------------------------------------------
// IOleClientSite
// ---------------------------------------------------------------------------

STDMETHODIMP BrowserSite::SaveObject() { return E_NOTIMPL; }
STDMETHODIMP BrowserSite::GetMoniker(DWORD, DWORD, IMoniker**) { return E_NOTIMPL; }
STDMETHODIMP BrowserSite::GetContainer(IOleContainer**) { return E_NOINTERFACE; }
STDMETHODIMP BrowserSite::ShowObject() { return S_OK; }
STDMETHODIMP BrowserSite::OnShowWindow(BOOL) { return S_OK; }
STDMETHODIMP BrowserSite::RequestNewObjectLayout() { return E_NOTIMPL; }

// ---------------------------------------------------------------------------
// IOleWindow and IOleInPlaceSite
// ---------------------------------------------------------------------------

STDMETHODIMP BrowserSite::GetWindow(HWND* site) {
  // Before SetWindow, or once the window is destroyed, *site is not written and S_FALSE is
  // returned.
  if (!IsWindow(window))
    return S_FALSE;
  *site = window;
  return S_OK;
}

STDMETHODIMP BrowserSite::ContextSensitiveHelp(BOOL) { return E_NOTIMPL; }
STDMETHODIMP BrowserSite::CanInPlaceActivate() { return S_OK; }
STDMETHODIMP BrowserSite::OnInPlaceActivate() { return S_OK; }
STDMETHODIMP BrowserSite::OnUIActivate() { return S_OK; }

STDMETHODIMP BrowserSite::GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document,
                                           LPRECT position, LPRECT clip,
                                           LPOLEINPLACEFRAMEINFO info) {
  *frame = static_cast<IOleInPlaceFrame*>(this);
  // The frame handed out is the site itself, so the out pointer needs its own reference.
  AddRef();
  *document = nullptr;
  // The first placement is the whole client area of the site window, not the rect given to
  // SetRect.
  GetClientRect(window, position);
  *clip = *position;
  info->cb = sizeof(OLEINPLACEFRAMEINFO);
  info->fMDIApp = FALSE;
  info->hwndFrame = window;
  info->haccel = nullptr;
  // The site has no accelerator table to offer.
  info->cAccelEntries = 0;
  return S_OK;
}

STDMETHODIMP BrowserSite::Scroll(SIZE) { return E_NOTIMPL; }
STDMETHODIMP BrowserSite::OnUIDeactivate(BOOL) { return E_NOTIMPL; }
STDMETHODIMP BrowserSite::OnInPlaceDeactivate() { return S_OK; }
STDMETHODIMP BrowserSite::DiscardUndoState() { return E_NOTIMPL; }
STDMETHODIMP BrowserSite::DeactivateAndUndo() { return E_NOTIMPL; }
// The control's own idea of its place is not taken over.
STDMETHODIMP BrowserSite::OnPosRectChange(LPCRECT) { return S_OK; }

// ---------------------------------------------------------------------------
// IOleInPlaceUIWindow and IOleInPlaceFrame
// ---------------------------------------------------------------------------

STDMETHODIMP BrowserSite::GetBorder(LPRECT) { return E_NOTIMPL; }
STDMETHODIMP BrowserSite::RequestBorderSpace(LPCBORDERWIDTHS) { return E_NOTIMPL; }
STDMETHODIMP BrowserSite::SetBorderSpace(LPCBORDERWIDTHS) { return E_NOTIMPL; }
STDMETHODIMP BrowserSite::SetActiveObject(IOleInPlaceActiveObject*, LPCOLESTR) { return E_NOTIMPL; }
STDMETHODIMP BrowserSite::InsertMenus(HMENU, LPOLEMENUGROUPWIDTHS) { return E_NOTIMPL; }
STDMETHODIMP BrowserSite::SetMenu(HMENU, HOLEMENU, HWND) { return E_NOTIMPL; }
STDMETHODIMP BrowserSite::RemoveMenus(HMENU) { return E_NOTIMPL; }
STDMETHODIMP BrowserSite::SetStatusText(LPCOLESTR) { return S_OK; }
STDMETHODIMP BrowserSite::EnableModeless(BOOL) { return E_NOTIMPL; }
// S_OK tells the control that every keystroke was dealt with.
STDMETHODIMP BrowserSite::TranslateAccelerator(LPMSG, WORD) { return S_OK; }

// ---------------------------------------------------------------------------
// IDispatch: the control asks its site for ambient properties by id, and
// the browser calls it with its events, whose arguments come last first
// ---------------------------------------------------------------------------

STDMETHODIMP BrowserSite::GetTypeInfoCount(UINT*) { return E_NOTIMPL; }
STDMETHODIMP BrowserSite::GetTypeInfo(UINT, LCID, ITypeInfo**) { return E_NOTIMPL; }

STDMETHODIMP BrowserSite::GetIDsOfNames(REFIID, LPOLESTR*, UINT count, LCID, DISPID* ids) {
  // Every id is set to DISPID_UNKNOWN, because the site exposes no named members.
  for (UINT i = 0; i < count; i++)
    ids[i] = DISPID_UNKNOWN;
  return DISP_E_UNKNOWNNAME;
}

STDMETHODIMP BrowserSite::Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* parameters,
                                 VARIANT* result, EXCEPINFO*, UINT*) {
  // Only a property get of the download-control ambient is answered. It gets the locked-down flags
  // as a VT_I4.
  if (id == DISPID_AMBIENT_DLCONTROL && (flags & DISPATCH_PROPERTYGET) != 0 && result != nullptr) {
    result->vt = VT_I4;
    result->lVal = kBrowserDownloadControl;
    return S_OK;
  }
  // Any other property, and any event OnEvent does not handle, gets DISP_E_MEMBERNOTFOUND.
  return (flags & DISPATCH_METHOD) != 0 && OnEvent(id, parameters) ? S_OK : DISP_E_MEMBERNOTFOUND;
}

// A new window is never opened; a navigation passes only before the lock.
bool BrowserSite::OnEvent(DISPID id, DISPPARAMS* parameters) {
  switch (id) {
    case DISPID_BEFORENAVIGATE2:
      // Before LockNavigation the owner's own navigation passes; after it, every navigation is
      // cancelled.
      if (navigationLocked)
        Cancel(parameters, kBeforeNavigateCancel);
      return true;
    case DISPID_NEWWINDOW2:
    case DISPID_NEWWINDOW3:
      // This cancel does not depend on the lock.
      Cancel(parameters, kNewWindowCancel);
      return true;
    default:
      return false;
  }
}

// ---------------------------------------------------------------------------
// The owner's operations
// ---------------------------------------------------------------------------

void BrowserSite::SetWindow(HWND site) { window = site; }

void BrowserSite::CreateControl(const wchar_t* progId) {
  CLSID classId;
  // CLSIDFromString accepts a ProgID or a braced class id.
  if (FAILED(CLSIDFromString(progId, &classId)))
    return;
  if (FAILED(CoCreateInstance(classId, nullptr, kControlContexts, IID_IUnknown,
                              reinterpret_cast<void**>(&control)))) {
    // This keeps control null after a failed creation, so every later operation finds no control
    // and returns.
    control = nullptr;
    return;
  }
  IOleObject* object = ControlObject();
  if (object == nullptr)
    return;
  // The client site is set before InitNew and before events are connected.
  object->SetClientSite(this);
  object->Release();
  // A control without IPersistStreamInit is still used, just without InitNew.
  if (auto* persist = Query<IPersistStreamInit>(control, IID_IPersistStreamInit)) {
    persist->InitNew();
    persist->Release();
  }
  ConnectEvents();
}

void BrowserSite::ConnectEvents() {
  auto* points = Query<IConnectionPointContainer>(control, IID_IConnectionPointContainer);
  if (points == nullptr)
    return;
  IConnectionPoint* point = nullptr;
  if (SUCCEEDED(points->FindConnectionPoint(DIID_DWebBrowserEvents2, &point)) && point != nullptr) {
    // On success, events keeps the reference FindConnectionPoint returned, and the cookie is kept
    // for Unadvise. On failure that reference is released here.
    if (SUCCEEDED(point->Advise(static_cast<IDispatch*>(this), &eventsCookie)))
      events = point;
    else
      point->Release();
  }
  points->Release();
}

void BrowserSite::DisconnectEvents() {
  if (events == nullptr)
    return;
  events->Unadvise(eventsCookie);
  events->Release();
  // Clearing events makes a second call do nothing.
  events = nullptr;
}

IOleObject* BrowserSite::ControlObject() {
  // The caller must release the returned reference.
  return control != nullptr ? Query<IOleObject>(control, IID_IOleObject) : nullptr;
}

void BrowserSite::DoVerb(IOleObject* object, LONG verb, const RECT* place) {
  // Each verb gets this site and the site window as parent, with no message and index 0.
  object->DoVerb(verb, nullptr, this, 0, window, place);
}

void BrowserSite::ShowControl(bool show) {
  IOleObject* object = ControlObject();
  if (object == nullptr)
    return;
  if (show) {
    // In-place activation comes before showing. Both use rect, which stays 0,0,0,0 until SetRect
    // is called.
    DoVerb(object, OLEIVERB_INPLACEACTIVATE, &rect);
    DoVerb(object, OLEIVERB_SHOW, &rect);
  } else {
    DoVerb(object, OLEIVERB_HIDE, nullptr);
  }
  object->Release();
}

void BrowserSite::ActivateControl(bool activate) {
  // Nothing undoes a UI activation here, so false does nothing.
  if (!activate)
    return;
  if (IOleObject* object = ControlObject()) {
    DoVerb(object, OLEIVERB_UIACTIVATE, &rect);
    object->Release();
  }
}

IUnknown* BrowserSite::GetControl() {
  if (control != nullptr)
    control->AddRef();
  // The caller owns the added reference; null means creation failed or the control was closed.
  return control;
}

void BrowserSite::SetRect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  // The rect is kept even without a control, for later ShowControl and ActivateControl calls.
  rect = {left, top, right, bottom};
  if (control == nullptr)
    return;
  if (auto* inPlace = Query<IOleInPlaceObject>(control, IID_IOleInPlaceObject)) {
    // The same rect serves as both the position and the clip.
    inPlace->SetObjectRects(&rect, &rect);
    inPlace->Release();
  }
}

// The events go first, so that none reaches a site that is letting its
// control go; the close comes before the deactivation.
void BrowserSite::CloseControl() {
  if (control == nullptr)
    return;
  DisconnectEvents();
  if (IOleObject* object = ControlObject()) {
    object->Close(OLECLOSE_NOSAVE);
    // This withdraws the site that CreateControl gave the control.
    object->SetClientSite(nullptr);
    object->Release();
  }
  if (auto* inPlace = Query<IOleInPlaceObject>(control, IID_IOleInPlaceObject)) {
    inPlace->UIDeactivate();
    inPlace->InPlaceDeactivate();
    inPlace->Release();
  }
  control->Release();
  // Clearing control keeps the destructor and a second CloseControl from releasing it again.
  control = nullptr;
}
