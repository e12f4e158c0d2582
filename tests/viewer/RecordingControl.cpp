// The tests' recording control (RecordingControl.h).
#include "tests/viewer/RecordingControl.h"

#include <exdisp.h>
#include <olectl.h>

#include <cstdio>

namespace viewertest {

// {6B0C2A7E-3F41-4D8A-9E55-1C7D20B4A9F3}
const CLSID kRecordingControlId = {
    0x6b0c2a7e, 0x3f41, 0x4d8a, {0x9e, 0x55, 0x1c, 0x7d, 0x20, 0xb4, 0xa9, 0xf3}};
// The same class id as kRecordingControlId, written as a braced string, so the site can name the
// class that RegisteredControl registers.
const wchar_t kRecordingControlName[] = L"{6B0C2A7E-3F41-4D8A-9E55-1C7D20B4A9F3}";

// The separator goes only between calls, so the calls "InitNew", "Close(1)" give "InitNew;
// Close(1)". An empty log gives "".
std::string ControlLog::Take() {
  std::string joined;
  for (const std::string& call : calls)
    joined += (joined.empty() ? "" : "; ") + call;
  calls.clear();
  return joined;
}

namespace {

// A rect of {20,10,320,210} gives "20,10,320,210". Four longs with their commas stay well inside
// the 64 bytes.
std::string RectText(LPCRECT rect) {
  if (rect == nullptr)
    return "no rect";
  char text[64];
  std::snprintf(text, sizeof text, "%ld,%ld,%ld,%ld", rect->left, rect->top, rect->right,
                rect->bottom);
  return text;
}

// The one event connection the control takes, under this cookie.
constexpr DWORD kEventCookie = 1;

// One object answers all five interfaces. Everything it keeps about the site lives in the shared
// ControlLog, so a test can still read clientSite, eventSink and destroyed after the control has
// gone. refs_ starts at 1, the reference its creator holds.
class Control final : public IOleObject,
                      public IOleInPlaceObject,
                      public IPersistStreamInit,
                      public IConnectionPointContainer,
                      public IConnectionPoint {
public:
  Control(ControlLog* log, ControlTraits traits) : log_(log), traits_(traits) {}

  STDMETHODIMP QueryInterface(REFIID iid, void** object) override {
    // IUnknown is always answered, through the IOleObject base, so every request for it returns
    // the same pointer. With oleObject false, only IUnknown and, with events set, the container
    // remain. IConnectionPoint is never handed out here, only through FindConnectionPoint.
    if (IsEqualIID(iid, IID_IUnknown) || (traits_.oleObject && IsEqualIID(iid, IID_IOleObject))) {
      *object = static_cast<IOleObject*>(this);
    } else if (traits_.oleObject && IsEqualIID(iid, IID_IOleInPlaceObject)) {
      *object = static_cast<IOleInPlaceObject*>(this);
    } else if (traits_.oleObject && IsEqualIID(iid, IID_IPersistStreamInit)) {
      *object = static_cast<IPersistStreamInit*>(this);
    } else if (traits_.events && IsEqualIID(iid, IID_IConnectionPointContainer)) {
      *object = static_cast<IConnectionPointContainer*>(this);
    } else {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    // Only a returned pointer carries a new reference; on E_NOINTERFACE the count is untouched.
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++refs_; }
  STDMETHODIMP_(ULONG) Release() override {
    const ULONG left = --refs_;
    // On the last release the control drops the references it holds on the site (only where
    // holdsSite is set) and on the sink. It clears them in the log and sets destroyed, so a test
    // sees whether the site let go of the control.
    if (left == 0) {
      if (log_->clientSite != nullptr && traits_.holdsSite)
        log_->clientSite->Release();
      log_->clientSite = nullptr;
      if (log_->eventSink != nullptr)
        log_->eventSink->Release();
      log_->eventSink = nullptr;
      log_->destroyed = true;
      delete this;
    }
    return left;
  }

  // IOleObject
  STDMETHODIMP SetClientSite(IOleClientSite* site) override {
    // The new site is AddRef'd before the old one is released, so passing the same site twice
    // never drops its count to zero in between. Without holdsSite the pointer is only recorded,
    // not held.
    log_->calls.push_back(site != nullptr ? "SetClientSite(site)" : "SetClientSite(null)");
    if (traits_.holdsSite && site != nullptr)
      site->AddRef();
    if (traits_.holdsSite && log_->clientSite != nullptr)
      log_->clientSite->Release();
    log_->clientSite = site;
    return S_OK;
  }
  STDMETHODIMP GetClientSite(IOleClientSite**) override { return E_NOTIMPL; }
  STDMETHODIMP SetHostNames(LPCOLESTR, LPCOLESTR) override { return S_OK; }
  STDMETHODIMP Close(DWORD option) override {
    log_->calls.push_back("Close(" + std::to_string(option) + ")");
    return S_OK;
  }
  STDMETHODIMP SetMoniker(DWORD, IMoniker*) override { return E_NOTIMPL; }
  STDMETHODIMP GetMoniker(DWORD, DWORD, IMoniker**) override { return E_NOTIMPL; }
  STDMETHODIMP InitFromData(IDataObject*, BOOL, DWORD) override { return E_NOTIMPL; }
  STDMETHODIMP GetClipboardData(DWORD, IDataObject**) override { return E_NOTIMPL; }
  STDMETHODIMP DoVerb(LONG verb, LPMSG message, IOleClientSite* site, LONG index, HWND parent,
                      LPCRECT rect) override {
    // With verb -5, no message, the site last set, index 0, a parent window and rect 0,0,300,200,
    // the entry reads "DoVerb(-5, site, 0, window, 0,0,300,200)". The site is compared with the
    // one SetClientSite recorded.
    log_->calls.push_back("DoVerb(" + std::to_string(verb) + (message ? ", message" : "") +
                          (site == log_->clientSite ? ", site" : ", other site") + ", " +
                          std::to_string(index) + (parent != nullptr ? ", window, " : ", null, ") +
                          RectText(rect) + ")");
    // Kept so a test can compare it with the viewer's window.
    log_->verbWindow = parent;
    return S_OK;
  }
  STDMETHODIMP EnumVerbs(IEnumOLEVERB**) override { return E_NOTIMPL; }
  STDMETHODIMP Update() override { return S_OK; }
  STDMETHODIMP IsUpToDate() override { return S_OK; }
  STDMETHODIMP GetUserClassID(CLSID*) override { return E_NOTIMPL; }
  STDMETHODIMP GetUserType(DWORD, LPOLESTR*) override { return E_NOTIMPL; }
  STDMETHODIMP SetExtent(DWORD, SIZEL*) override { return E_NOTIMPL; }
  STDMETHODIMP GetExtent(DWORD, SIZEL*) override { return E_NOTIMPL; }
  STDMETHODIMP Advise(IAdviseSink*, DWORD*) override { return E_NOTIMPL; }
  STDMETHODIMP EnumAdvise(IEnumSTATDATA**) override { return E_NOTIMPL; }
  STDMETHODIMP GetMiscStatus(DWORD, DWORD*) override { return E_NOTIMPL; }
  STDMETHODIMP SetColorScheme(LOGPALETTE*) override { return E_NOTIMPL; }

  // IOleInPlaceObject
  STDMETHODIMP GetWindow(HWND*) override { return E_NOTIMPL; }
  STDMETHODIMP ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
  STDMETHODIMP InPlaceDeactivate() override {
    log_->calls.push_back("InPlaceDeactivate");
    return S_OK;
  }
  STDMETHODIMP UIDeactivate() override {
    log_->calls.push_back("UIDeactivate");
    return S_OK;
  }
  STDMETHODIMP SetObjectRects(LPCRECT position, LPCRECT clip) override {
    // The entry reads as "SetObjectRects(position / clip)", for example
    // "SetObjectRects(0,0,300,200 / no rect)".
    log_->calls.push_back("SetObjectRects(" + RectText(position) + " / " + RectText(clip) + ")");
    return S_OK;
  }
  STDMETHODIMP ReactivateAndUndo() override { return E_NOTIMPL; }

  // IPersistStreamInit
  STDMETHODIMP GetClassID(CLSID*) override { return E_NOTIMPL; }
  // Nothing is ever changed, so there is nothing to save.
  STDMETHODIMP IsDirty() override { return S_FALSE; }
  STDMETHODIMP Load(LPSTREAM) override { return E_NOTIMPL; }
  STDMETHODIMP Save(LPSTREAM, BOOL) override { return E_NOTIMPL; }
  STDMETHODIMP GetSizeMax(ULARGE_INTEGER*) override { return E_NOTIMPL; }
  // The only persistence call that is logged and succeeds.
  STDMETHODIMP InitNew() override {
    log_->calls.push_back("InitNew");
    return S_OK;
  }

  // IConnectionPointContainer: the browser's events only
  STDMETHODIMP EnumConnectionPoints(IEnumConnectionPoints**) override { return E_NOTIMPL; }
  STDMETHODIMP FindConnectionPoint(REFIID iid, IConnectionPoint** point) override {
    // The control is its own connection point. The pointer it returns carries a reference on the
    // control itself, which keeps the control alive until the site releases the point.
    if (!IsEqualIID(iid, DIID_DWebBrowserEvents2)) {
      *point = nullptr;
      return CONNECT_E_NOCONNECTION;
    }
    *point = this;
    AddRef();
    return S_OK;
  }

  // IConnectionPoint: the sink is asked for the event interface, as the
  // platform's browser asks it. Its Unadvise is IOleObject's too, which the
  // site never calls.
  STDMETHODIMP GetConnectionInterface(IID*) override { return E_NOTIMPL; }
  STDMETHODIMP GetConnectionPointContainer(IConnectionPointContainer**) override {
    return E_NOTIMPL;
  }
  STDMETHODIMP Advise(IUnknown* sink, DWORD* cookie) override {
    void* events = nullptr;
    // Only one sink is taken. A second Advise, or a sink that does not answer
    // DIID_DWebBrowserEvents2, is logged as refused. The sink itself is not AddRef'd; the
    // reference from its QueryInterface is the one the log holds.
    if (log_->eventSink != nullptr ||
        FAILED(sink->QueryInterface(DIID_DWebBrowserEvents2, &events))) {
      log_->calls.push_back("Advise(refused)");
      return CONNECT_E_CANNOTCONNECT;
    }
    log_->calls.push_back("Advise(events)");
    log_->eventSink = static_cast<IDispatch*>(events);
    *cookie = kEventCookie;
    return S_OK;
  }
  STDMETHODIMP Unadvise(DWORD cookie) override {
    // Every call is logged, refused ones too. Only cookie 1 with a sink connected releases the
    // sink.
    log_->calls.push_back("Unadvise(" + std::to_string(cookie) + ")");
    if (cookie != kEventCookie || log_->eventSink == nullptr)
      return CONNECT_E_NOCONNECTION;
    log_->eventSink->Release();
    log_->eventSink = nullptr;
    return S_OK;
  }
  STDMETHODIMP EnumConnections(IEnumConnections**) override { return E_NOTIMPL; }

private:
  // Private, so a control is deleted only by its last Release.
  ~Control() = default;
  ULONG refs_ = 1;
  ControlLog* log_;
  ControlTraits traits_;
};

// Hands every control it makes the same log and traits. Its initial reference belongs to
// RegisteredControl.
class Factory final : public IClassFactory {
public:
  Factory(ControlLog* log, ControlTraits traits) : log_(log), traits_(traits) {}

  STDMETHODIMP QueryInterface(REFIID iid, void** object) override {
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IClassFactory)) {
      *object = static_cast<IClassFactory*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++refs_; }
  STDMETHODIMP_(ULONG) Release() override {
    const ULONG left = --refs_;
    if (left == 0)
      delete this;
    return left;
  }
  STDMETHODIMP CreateInstance(IUnknown* outer, REFIID iid, void** object) override {
    *object = nullptr;
    if (outer != nullptr)
      return CLASS_E_NOAGGREGATION;
    auto* control = new Control(log_, traits_);
    // The caller ends with the only reference. If the interface is refused, for example IOleObject
    // with oleObject false, this Release deletes the control at once and the log shows destroyed.
    const HRESULT result = control->QueryInterface(iid, object);
    control->Release();
    return result;
  }
  STDMETHODIMP LockServer(BOOL) override { return S_OK; }

private:
  ~Factory() = default;
  ULONG refs_ = 1;
  ControlLog* log_;
  ControlTraits traits_;
};

}  // namespace

RegisteredControl::RegisteredControl(ControlLog* log, ControlTraits traits)
    : factory_(new Factory(log, traits)) {
  // A failed registration leaves cookie_ at 0, which registered() reports.
  if (FAILED(CoRegisterClassObject(kRecordingControlId, factory_, CLSCTX_INPROC_SERVER,
                                   REGCLS_MULTIPLEUSE, &cookie_)))
    cookie_ = 0;
}

RegisteredControl::~RegisteredControl() {
  // Only a registration that succeeded is revoked. The constructor's reference on the factory is
  // dropped in either case.
  if (cookie_ != 0)
    CoRevokeClassObject(cookie_);
  factory_->Release();
}

}  // namespace viewertest
