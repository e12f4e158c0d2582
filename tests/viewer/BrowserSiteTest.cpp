// The browser site's COM side: the identities QueryInterface answers and
// the counts it keeps, the window and frame it gives, what it refuses, the
// one ambient property it answers, its host UI handler, the browser events
// it cancels, and the calls it makes on a control (the tests' recording
// control, then the real browser control).
#include "viewer/BrowserSite.h"

#include <gtest/gtest.h>

#include <exdisp.h>
#include <exdispid.h>
#include <mshtmhst.h>
#include <olectl.h>

#include <cstring>
#include <functional>
#include <string>

#include "tests/viewer/RecordingControl.h"

namespace {

using viewertest::ControlLog;
using viewertest::ControlTraits;
using viewertest::kRecordingControlName;
using viewertest::RegisteredControl;

// The count after one more AddRef and Release: the count itself.
ULONG CountOf(BrowserSite* site) {
  // The net change to the count is zero, so tests can call this as often as they like and TearDown
  // still expects the site's last Release to reach zero.
  site->AddRef();
  return site->Release();
}

// Each test gets a fresh OLE session, a 320 by 200 popup window and a site that holds one
// reference, the one from Create. A test that releases the site itself sets site to null so that
// TearDown does not release it again.
class BrowserSiteTest : public ::testing::Test {
protected:
  void SetUp() override {
    // OLE must be running before the site creates any control. An ASSERT in SetUp ends the test
    // before its body runs.
    ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
    // WS_POPUP without a border gives a client rectangle equal to the window size, 0,0,320,200.
    // WindowContext compares positions against that rectangle.
    window = CreateWindowExA(0, "STATIC", "site", WS_POPUP, 0, 0, 320, 200, nullptr, nullptr,
                             GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(window, nullptr);
    site = BrowserSite::Create();
    ASSERT_NE(site, nullptr);
  }
  // The site goes first, while the window and OLE still exist, so a control still held by the site
  // is let go under running OLE. A result other than zero shows a reference that some test left
  // behind.
  void TearDown() override {
    if (site != nullptr) {
      EXPECT_EQ(site->Release(), 0u);
    }
    DestroyWindow(window);
    OleUninitialize();
  }

  // The platform's browser control in the site, in the window, through
  // its IWebBrowser2 (with a reference for the caller), or null.
  IWebBrowser2* CreateRealBrowser() {
    // The window is set before the control is created, as in the recording-control tests that show
    // their control.
    site->SetWindow(window);
    site->CreateControl(L"Shell.Explorer");
    // GetControl hands out a reference of its own, which is why it is released below. It is null
    // when creation failed.
    IUnknown* control = site->GetControl();
    if (control == nullptr)
      return nullptr;
    IWebBrowser2* browser = nullptr;
    // The pointer is reset on failure so that callers only ever get a usable pointer or null.
    if (FAILED(control->QueryInterface(IID_IWebBrowser2, reinterpret_cast<void**>(&browser))))
      browser = nullptr;
    // Only the GetControl reference is dropped here. The browser pointer keeps the reference that
    // QueryInterface added.
    control->Release();
    return browser;
  }

  HWND window = nullptr;
  BrowserSite* site = nullptr;
};

// Each interface is expected at the site cast to the base that carries it. DWebBrowserEvents2 is
// answered by the IDispatch base, and IUnknown by the IOleClientSite base, which serves as the
// site's identity.
TEST_F(BrowserSiteTest, QueryInterfaceIdentities) {
  struct Case {
    const IID* iid;
    void* expected;
  } cases[] = {
      {&IID_IOleClientSite, static_cast<IOleClientSite*>(site)},
      {&IID_IOleInPlaceSite, static_cast<IOleInPlaceSite*>(site)},
      {&IID_IOleInPlaceFrame, static_cast<IOleInPlaceFrame*>(site)},
      {&IID_IDispatch, static_cast<IDispatch*>(site)},
      {&DIID_DWebBrowserEvents2, static_cast<IDispatch*>(site)},
      {&IID_IUnknown, static_cast<IOleClientSite*>(site)},
  };
  // Only the reference from Create exists at this point.
  EXPECT_EQ(CountOf(site), 1u);
  for (const Case& c : cases) {
    void* found = nullptr;
    ASSERT_EQ(site->QueryInterface(*c.iid, &found), S_OK);
    EXPECT_EQ(found, c.expected);
    // Each successful QueryInterface adds exactly one reference. Both references taken in the loop
    // body are released again, so every case starts from a count of 1.
    EXPECT_EQ(CountOf(site), 2u) << "one reference added";
    // Every base answers with the same identity.
    IUnknown* identity = nullptr;
    // COM requires IUnknown from any interface to return the same pointer. That pointer is the
    // client-site base, whichever base was asked.
    ASSERT_EQ(static_cast<IUnknown*>(found)->QueryInterface(IID_IUnknown,
                                                            reinterpret_cast<void**>(&identity)),
              S_OK);
    EXPECT_EQ(identity, static_cast<IUnknown*>(static_cast<IOleClientSite*>(site)));
    identity->Release();
    static_cast<IUnknown*>(found)->Release();
  }
  // Because the frame has its own base, its pointer differs from the client site's. QueryInterface
  // must therefore adjust the pointer per interface rather than hand back one address.
  EXPECT_NE(static_cast<void*>(static_cast<IOleInPlaceFrame*>(site)),
            static_cast<void*>(static_cast<IOleClientSite*>(site)))
      << "the frame is a base of its own";
}

// IOleWindow is refused even though the in-place site derives from it: the site answers only the
// identities it lists. The value 1 is planted so the test can see that a refusal writes null.
TEST_F(BrowserSiteTest, QueryInterfaceRefusals) {
  for (const IID* iid : {&IID_IOleInPlaceObject, &IID_IOleWindow, &IID_IOleContainer}) {
    void* found = reinterpret_cast<void*>(1);
    EXPECT_EQ(site->QueryInterface(*iid, &found), E_NOINTERFACE);
    EXPECT_EQ(found, nullptr);
  }
  // A null out pointer is rejected with E_POINTER, and the count afterwards shows that no
  // reference was added.
  EXPECT_EQ(site->QueryInterface(IID_IOleInPlaceFrame, nullptr), E_POINTER);
  EXPECT_EQ(CountOf(site), 1u);
}

// Before SetWindow, GetWindow returns S_FALSE and leaves the planted 1 in place. After SetWindow,
// the in-place site and the frame both report the same window.
TEST_F(BrowserSiteTest, WindowOfSiteAndFrame) {
  IOleInPlaceSite* inPlace = site;
  IOleInPlaceFrame* frame = site;
  HWND answer = reinterpret_cast<HWND>(1);
  EXPECT_EQ(inPlace->GetWindow(&answer), S_FALSE) << "no window yet";
  EXPECT_EQ(answer, reinterpret_cast<HWND>(1)) << "the out value is left alone";
  site->SetWindow(window);
  EXPECT_EQ(inPlace->GetWindow(&answer), S_OK);
  EXPECT_EQ(answer, window);
  answer = nullptr;
  EXPECT_EQ(frame->GetWindow(&answer), S_OK);
  EXPECT_EQ(answer, window);
}

// GetWindowContext hands out the frame base with one reference, hence the count of 2. It gives no
// separate document window, and uses the client rectangle for both position and clip.
TEST_F(BrowserSiteTest, WindowContext) {
  site->SetWindow(window);
  RECT client;
  GetClientRect(window, &client);
  IOleInPlaceFrame* frame = nullptr;
  // The planted value shows that the call writes null rather than leaving the out value alone.
  IOleInPlaceUIWindow* document = reinterpret_cast<IOleInPlaceUIWindow*>(1);
  // The 9s are planted so that a rectangle the call did not write would fail EqualRect.
  RECT position = {9, 9, 9, 9}, clip = {9, 9, 9, 9};
  OLEINPLACEFRAMEINFO info = {};
  // The caller sets cb, as OLEINPLACEFRAMEINFO requires, and the test checks that it comes back
  // unchanged.
  info.cb = sizeof info;
  ASSERT_EQ(site->GetWindowContext(&frame, &document, &position, &clip, &info), S_OK);
  EXPECT_EQ(frame, static_cast<IOleInPlaceFrame*>(site));
  EXPECT_EQ(CountOf(site), 2u);
  frame->Release();
  EXPECT_EQ(document, nullptr);
  EXPECT_TRUE(EqualRect(&position, &client));
  EXPECT_EQ(position.left, 0);
  EXPECT_EQ(position.right, 320);
  EXPECT_TRUE(EqualRect(&clip, &client));
  EXPECT_EQ(info.cb, sizeof(OLEINPLACEFRAMEINFO));
  EXPECT_FALSE(info.fMDIApp);
  EXPECT_EQ(info.hwndFrame, window);
  EXPECT_EQ(info.haccel, nullptr);
  EXPECT_EQ(info.cAccelEntries, 0u);
}

// Every call gets harmless arguments, and its answer is a constant. The count check at the end
// shows that none of them kept a reference, including GetMoniker and GetContainer, which hand out
// no object.
TEST_F(BrowserSiteTest, FixedAnswers) {
  IOleClientSite* client = site;
  IOleInPlaceSite* inPlace = site;
  IOleInPlaceFrame* frame = site;
  IDispatch* dispatch = site;
  RECT rect = {};
  BORDERWIDTHS widths = {};
  OLEMENUGROUPWIDTHS groups = {};
  MSG message = {};
  UINT count = 0;
  ITypeInfo* typeInfo = nullptr;
  IMoniker* moniker = nullptr;
  IOleContainer* container = nullptr;
  struct Case {
    const char* call;
    // std::function lets lambdas that capture the different interface pointers share one array.
    std::function<HRESULT()> make;
    HRESULT expected;
  } cases[] = {
      {"SaveObject", [&] { return client->SaveObject(); }, E_NOTIMPL},
      {"GetMoniker", [&] { return client->GetMoniker(0, 0, &moniker); }, E_NOTIMPL},
      {"GetContainer", [&] { return client->GetContainer(&container); }, E_NOINTERFACE},
      {"ShowObject", [&] { return client->ShowObject(); }, S_OK},
      {"OnShowWindow", [&] { return client->OnShowWindow(TRUE); }, S_OK},
      {"RequestNewObjectLayout", [&] { return client->RequestNewObjectLayout(); }, E_NOTIMPL},
      {"site ContextSensitiveHelp", [&] { return inPlace->ContextSensitiveHelp(TRUE); }, E_NOTIMPL},
      {"frame ContextSensitiveHelp", [&] { return frame->ContextSensitiveHelp(TRUE); }, E_NOTIMPL},
      {"CanInPlaceActivate", [&] { return inPlace->CanInPlaceActivate(); }, S_OK},
      {"OnInPlaceActivate", [&] { return inPlace->OnInPlaceActivate(); }, S_OK},
      {"OnUIActivate", [&] { return inPlace->OnUIActivate(); }, S_OK},
      {"Scroll",
       [&] {
         return inPlace->Scroll(SIZE{1, 1});
       },
       E_NOTIMPL},
      {"OnUIDeactivate", [&] { return inPlace->OnUIDeactivate(FALSE); }, E_NOTIMPL},
      {"OnInPlaceDeactivate", [&] { return inPlace->OnInPlaceDeactivate(); }, S_OK},
      {"DiscardUndoState", [&] { return inPlace->DiscardUndoState(); }, E_NOTIMPL},
      {"DeactivateAndUndo", [&] { return inPlace->DeactivateAndUndo(); }, E_NOTIMPL},
      {"OnPosRectChange", [&] { return inPlace->OnPosRectChange(&rect); }, S_OK},
      {"GetBorder", [&] { return frame->GetBorder(&rect); }, E_NOTIMPL},
      {"RequestBorderSpace", [&] { return frame->RequestBorderSpace(&widths); }, E_NOTIMPL},
      {"SetBorderSpace", [&] { return frame->SetBorderSpace(&widths); }, E_NOTIMPL},
      {"SetActiveObject", [&] { return frame->SetActiveObject(nullptr, nullptr); }, E_NOTIMPL},
      {"InsertMenus", [&] { return frame->InsertMenus(nullptr, &groups); }, E_NOTIMPL},
      {"SetMenu", [&] { return frame->SetMenu(nullptr, nullptr, nullptr); }, E_NOTIMPL},
      {"RemoveMenus", [&] { return frame->RemoveMenus(nullptr); }, E_NOTIMPL},
      {"SetStatusText", [&] { return frame->SetStatusText(L"ignored"); }, S_OK},
      {"EnableModeless", [&] { return frame->EnableModeless(TRUE); }, E_NOTIMPL},
      {"TranslateAccelerator", [&] { return frame->TranslateAccelerator(&message, 0); }, S_OK},
      {"GetTypeInfoCount", [&] { return dispatch->GetTypeInfoCount(&count); }, E_NOTIMPL},
      {"GetTypeInfo", [&] { return dispatch->GetTypeInfo(0, 0, &typeInfo); }, E_NOTIMPL},
  };
  // The call's name is streamed so that a failure says which entry differed.
  for (const Case& c : cases)
    EXPECT_EQ(c.make(), c.expected) << c.call;
  EXPECT_EQ(CountOf(site), 1u);
}

TEST_F(BrowserSiteTest, AmbientProperties) {
  IDispatch* dispatch = site;
  OLECHAR userMode[] = L"UserMode";
  OLECHAR other[] = L"Other";
  LPOLESTR names[] = {userMode, other};
  DISPID ids[] = {7, 7};
  // Two names are asked for, so the test checks that every slot is overwritten with
  // DISPID_UNKNOWN, even for UserMode. The 7s were planted to show this.
  EXPECT_EQ(dispatch->GetIDsOfNames(IID_NULL, names, 2, 0, ids), DISP_E_UNKNOWNNAME);
  EXPECT_EQ(ids[0], DISPID_UNKNOWN);
  EXPECT_EQ(ids[1], DISPID_UNKNOWN);

  DISPPARAMS none = {};
  VARIANT result;
  VariantInit(&result);
  // A property get of the download-control ambient with no arguments is the one request that is
  // answered, and it comes back as a VT_I4 holding flags.
  ASSERT_EQ(dispatch->Invoke(DISPID_AMBIENT_DLCONTROL, IID_NULL, 0, DISPATCH_PROPERTYGET, &none,
                             &result, nullptr, nullptr),
            S_OK);
  ASSERT_EQ(result.vt, VT_I4);
  // Nothing runs, nothing is fetched (offline whatever the connection, and
  // no images, videos or sounds, whose addresses may be UNC ones), and
  // nothing shows a dialog.
  const LONG locked = DLCTL_NO_SCRIPTS | DLCTL_NO_JAVA | DLCTL_NO_RUNACTIVEXCTLS |
                      DLCTL_NO_DLACTIVEXCTLS | DLCTL_NO_FRAMEDOWNLOAD | DLCTL_NO_CLIENTPULL |
                      DLCTL_NO_BEHAVIORS | DLCTL_SILENT | DLCTL_FORCEOFFLINE;
  // The comparison is exact, so any flag added to or dropped from the set fails the test.
  EXPECT_EQ(result.lVal, locked) << std::hex << result.lVal;
  // The image, video and sound flags are checked on their own, so their absence is still required
  // even if the locked set were changed.
  EXPECT_EQ(result.lVal & (DLCTL_DLIMAGES | DLCTL_VIDEOS | DLCTL_BGSOUNDS), 0);

  // A wrong DISPID (UserMode or 0), a wrong kind of call (method or put) and a missing result all
  // get DISP_E_MEMBERNOTFOUND.
  struct Case {
    DISPID id;
    WORD flags;
    VARIANT* out;
  } refused[] = {
      {DISPID_AMBIENT_USERMODE, DISPATCH_PROPERTYGET, &result},
      {DISPID_AMBIENT_DLCONTROL, DISPATCH_METHOD, &result},
      {DISPID_AMBIENT_DLCONTROL, DISPATCH_PROPERTYPUT, &result},
      {DISPID_AMBIENT_DLCONTROL, DISPATCH_PROPERTYGET, nullptr},
      {0, DISPATCH_PROPERTYGET, &result},
  };
  for (const Case& c : refused) {
    EXPECT_EQ(dispatch->Invoke(c.id, IID_NULL, 0, c.flags, &none, c.out, nullptr, nullptr),
              DISP_E_MEMBERNOTFOUND)
        << c.id << " " << c.flags;
  }
}

// The handler is part of the site: one identity and one count.
TEST_F(BrowserSiteTest, HostUiHandlerAnswers) {
  IDocHostUIHandler* handler = nullptr;
  // The handler comes from the site's QueryInterface, and the count of 2 shows that it shares the
  // site's reference count.
  ASSERT_EQ(site->QueryInterface(IID_IDocHostUIHandler, reinterpret_cast<void**>(&handler)), S_OK);
  ASSERT_NE(handler, nullptr);
  EXPECT_EQ(CountOf(site), 2u);
  IUnknown* identity = nullptr;
  ASSERT_EQ(handler->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity)), S_OK);
  EXPECT_EQ(identity, static_cast<IUnknown*>(static_cast<IOleClientSite*>(site)));
  identity->Release();

  POINT at = {5, 5};
  // S_OK tells the browser that the host took care of the menu, so the browser shows none.
  EXPECT_EQ(handler->ShowContextMenu(CONTEXT_MENU_DEFAULT, &at, nullptr, nullptr), S_OK)
      << "the menu is swallowed";
  EXPECT_EQ(handler->ShowUI(DOCHOSTUITYPE_BROWSE, nullptr, nullptr, site, nullptr), S_OK)
      << "the browser shows no menus or toolbars of its own";

  DOCHOSTUIINFO info = {};
  info.cbSize = sizeof info;
  // Flags are planted that the handler must not keep. The exact result below shows that
  // GetHostInfo replaces dwFlags rather than adding to them, and that it resets the double-click
  // action.
  info.dwFlags = DOCHOSTUIFLAG_OPENNEWWIN | DOCHOSTUIFLAG_ENABLE_INPLACE_NAVIGATION;
  info.dwDoubleClick = DOCHOSTUIDBLCLK_SHOWCODE;
  ASSERT_EQ(handler->GetHostInfo(&info), S_OK);
  EXPECT_EQ(info.dwFlags, static_cast<DWORD>(DOCHOSTUIFLAG_DISABLE_HELP_MENU |
                                             DOCHOSTUIFLAG_DISABLE_SCRIPT_INACTIVE))
      << std::hex << info.dwFlags << ": neither new windows nor navigation in place";
  EXPECT_EQ(info.dwDoubleClick, static_cast<DWORD>(DOCHOSTUIDBLCLK_DEFAULT));
  EXPECT_EQ(info.pchHostCss, nullptr);

  // As with the other outputs below, the planted 1 shows that the refusal writes null.
  IDispatch* external = reinterpret_cast<IDispatch*>(1);
  EXPECT_EQ(handler->GetExternal(&external), E_NOTIMPL);
  EXPECT_EQ(external, nullptr) << "scripts get no host object";
  wchar_t url[] = L"file://server/share/page.htm";
  LPWSTR translated = url;
  // S_FALSE with a null result means the URL is used untranslated, server path and all.
  EXPECT_EQ(handler->TranslateUrl(0, url, &translated), S_FALSE);
  EXPECT_EQ(translated, nullptr);
  IDataObject* filtered = reinterpret_cast<IDataObject*>(1);
  // S_FALSE with null leaves the browser's data object in place.
  EXPECT_EQ(handler->FilterDataObject(nullptr, &filtered), S_FALSE);
  EXPECT_EQ(filtered, nullptr);
  handler->Release();
  EXPECT_EQ(CountOf(site), 1u);
}

// S_OK keeps the key from the browser: refresh, open and new-window keys;
// reading, scrolling, selecting and copying keys go on.
TEST_F(BrowserSiteTest, HostUiHandlerKeys) {
  IDocHostUIHandler* handler = nullptr;
  ASSERT_EQ(site->QueryInterface(IID_IDocHostUIHandler, reinterpret_cast<void**>(&handler)), S_OK);
  // SetKeyboardState changes the thread's key state for every later test, so the state is saved
  // here and restored at the end.
  BYTE saved[256];
  ASSERT_TRUE(GetKeyboardState(saved));
  struct Case {
    UINT message;
    WPARAM key;
    bool control;
    HRESULT expected;
  } cases[] = {
      {WM_KEYDOWN, VK_F5, false, S_OK},    {WM_KEYDOWN, VK_F5, true, S_OK},
      {WM_KEYDOWN, 'N', true, S_OK},       {WM_KEYDOWN, 'O', true, S_OK},
      {WM_KEYDOWN, 'L', true, S_OK},       {WM_KEYDOWN, 'R', true, S_OK},
      {WM_KEYDOWN, 'N', false, S_FALSE},   {WM_KEYDOWN, 'C', true, S_FALSE},
      {WM_KEYDOWN, 'A', true, S_FALSE},    {WM_KEYDOWN, VK_NEXT, false, S_FALSE},
      {WM_KEYDOWN, VK_END, true, S_FALSE}, {WM_KEYUP, VK_F5, false, S_FALSE},
  };
  for (const Case& c : cases) {
    BYTE keys[256];
    memcpy(keys, saved, sizeof keys);
    // The message itself carries no modifier, so the handler can only learn of Ctrl through the
    // thread's keyboard state. 0x80 is the key-down bit.
    keys[VK_CONTROL] = c.control ? 0x80 : 0;
    ASSERT_TRUE(SetKeyboardState(keys));
    // The fields are window, message, key, a zero lParam, a zero time and a zero point.
    MSG message = {window, c.message, c.key, 0, 0, {0, 0}};
    // F5 is blocked with or without Ctrl, and so are Ctrl with N, O, L and R. N alone, Ctrl+C,
    // Ctrl+A, Page Down, Ctrl+End and any key-up pass through.
    EXPECT_EQ(handler->TranslateAccelerator(&message, nullptr, 0), c.expected)
        << std::hex << c.message << " " << c.key << (c.control ? " with Ctrl" : "");
  }
  // The saved state goes back whatever the cases did to it.
  SetKeyboardState(saved);
  handler->Release();
}

// An event as the browser fires it: count arguments, last first, the
// place-th of them (first = 0) a Cancel reference of kind cancelType.
// Returns the Cancel value after the call.
VARIANT_BOOL FireEvent(IDispatch* sink, DISPID id, UINT count, UINT place,
                       VARTYPE cancelType = VT_BYREF | VT_BOOL, HRESULT expected = S_OK) {
  // Seven slots cover BeforeNavigate2, the longest event fired here. Unused slots stay VT_EMPTY.
  VARIANT arguments[7];
  for (VARIANT& argument : arguments)
    VariantInit(&argument);
  // Cancel starts out false, so VARIANT_TRUE comes back only if the sink wrote through the
  // reference.
  VARIANT_BOOL cancel = VARIANT_FALSE;
  // DISPPARAMS holds arguments last first. For BeforeNavigate2 (count 7, place 6) the Cancel slot
  // is index 7-1-6=0; for NewWindow2 (count 2, place 1) it is 2-1-1=0.
  VARIANT& slot = arguments[count - 1 - place];
  slot.vt = cancelType;
  slot.pboolVal = &cancel;
  // The fields are the positional arguments, no named arguments, the count, and zero named
  // arguments.
  DISPPARAMS parameters = {arguments, nullptr, count, 0};
  EXPECT_EQ(sink->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &parameters, nullptr, nullptr, nullptr),
            expected)
      << id;
  return cancel;
}

// In each event Cancel is the last argument, except in NewWindow3, where it is the second of five.
constexpr UINT kBeforeNavigateArguments = 7, kBeforeNavigateCancel = 6;
constexpr UINT kNewWindow2Arguments = 2, kNewWindow3Arguments = 5, kNewWindowCancel = 1;

// The site as the browser's event sink: the owner's own navigation passes,
// and every navigation after its document is in is cancelled, as is every
// new window at any time.
TEST_F(BrowserSiteTest, NavigationEvents) {
  IDispatch* sink = nullptr;
  ASSERT_EQ(site->QueryInterface(DIID_DWebBrowserEvents2, reinterpret_cast<void**>(&sink)), S_OK);
  struct Case {
    const char* event;
    DISPID id;
    UINT count;
    UINT place;
    VARIANT_BOOL beforeLock;
  } cases[] = {
      {"BeforeNavigate2", DISPID_BEFORENAVIGATE2, kBeforeNavigateArguments, kBeforeNavigateCancel,
       VARIANT_FALSE},
      {"NewWindow2", DISPID_NEWWINDOW2, kNewWindow2Arguments, kNewWindowCancel, VARIANT_TRUE},
      {"NewWindow3", DISPID_NEWWINDOW3, kNewWindow3Arguments, kNewWindowCancel, VARIANT_TRUE},
  };
  // Before the lock, only BeforeNavigate2 goes through; both new-window events are cancelled.
  for (const Case& c : cases)
    EXPECT_EQ(FireEvent(sink, c.id, c.count, c.place), c.beforeLock) << c.event << " before";
  // From here on the sink cancels BeforeNavigate2 as well.
  site->LockNavigation();
  for (const Case& c : cases)
    EXPECT_EQ(FireEvent(sink, c.id, c.count, c.place), VARIANT_TRUE) << c.event << " after";

  // A Cancel that is no VARIANT_BOOL reference, or missing, is not written.
  EXPECT_EQ(FireEvent(sink, DISPID_NEWWINDOW2, kNewWindow2Arguments, kNewWindowCancel, VT_BOOL),
            VARIANT_FALSE);
  // Both wrong kinds still point at cancel, so a sink that wrote despite the type would make the
  // result true.
  EXPECT_EQ(
      FireEvent(sink, DISPID_NEWWINDOW3, kNewWindow3Arguments, kNewWindowCancel, VT_BYREF | VT_I4),
      VARIANT_FALSE);
  // An event with no arguments at all gets S_OK and nothing is written.
  DISPPARAMS none = {};
  EXPECT_EQ(sink->Invoke(DISPID_BEFORENAVIGATE2, IID_NULL, 0, DISPATCH_METHOD, &none, nullptr,
                         nullptr, nullptr),
            S_OK);
  // DocumentComplete is not handled: the sink returns DISP_E_MEMBERNOTFOUND and does not write
  // even a well-formed Cancel reference.
  EXPECT_EQ(
      FireEvent(sink, DISPID_DOCUMENTCOMPLETE, 2, 1, VT_BYREF | VT_BOOL, DISP_E_MEMBERNOTFOUND),
      VARIANT_FALSE)
      << "other events are left alone";
  sink->Release();
}

// The site is the sink of the control's events from its creation to its
// close, and lets go of them before anything else of the control.
TEST_F(BrowserSiteTest, EventsConnectedWhileTheControlIs) {
  ControlLog log;
  // With these traits the control takes an event connection, as the Advise entry shows. With the
  // default traits in ControlLifeCycle there is no Advise.
  RegisteredControl registration(&log, ControlTraits{true, true, true});
  site->SetWindow(window);
  site->CreateControl(kRecordingControlName);
  // Take returns the entries logged since the last Take; the empty results elsewhere show that it
  // clears them. The sink is connected only after InitNew.
  EXPECT_EQ(log.Take(), "SetClientSite(site); InitNew; Advise(events)");
  EXPECT_EQ(log.eventSink, static_cast<IDispatch*>(site));
  // The count is three: the site's own reference plus the control's client-site and sink
  // references.
  EXPECT_EQ(CountOf(site), 3u) << "the control holds its client site and its sink";
  site->CloseControl();
  // Unadvise comes first, so no event reaches the site while the control is closing.
  EXPECT_EQ(log.Take(),
            "Unadvise(1); Close(1); SetClientSite(null); UIDeactivate; InPlaceDeactivate");
  EXPECT_EQ(log.eventSink, nullptr);
  EXPECT_TRUE(log.destroyed);
  // Every reference the control held on the site is gone after the close.
  EXPECT_EQ(CountOf(site), 1u);
}

TEST_F(BrowserSiteTest, ControlLifeCycle) {
  ControlLog log;
  RegisteredControl registration(&log, ControlTraits{});
  ASSERT_TRUE(registration.registered());
  site->SetWindow(window);
  site->CreateControl(kRecordingControlName);
  EXPECT_EQ(log.Take(), "SetClientSite(site); InitNew");
  EXPECT_EQ(log.clientSite, static_cast<IOleClientSite*>(site));
  EXPECT_EQ(CountOf(site), 2u) << "the control holds its client site";

  site->ShowControl(true);
  // Both verbs carry the site, the window and the stored rectangle, which is all zeros because
  // SetRect has not been called yet.
  EXPECT_EQ(log.Take(),
            "DoVerb(-5, site, 0, window, 0,0,0,0); DoVerb(-1, site, 0, window, 0,0,0,0)")
      << "before SetRect the rectangle is zero";
  EXPECT_EQ(log.verbWindow, window);
  site->ActivateControl(false);
  // ActivateControl(false) sends nothing to the control.
  EXPECT_EQ(log.Take(), "");
  site->SetRect(1, 2, 300, 180);
  // The four values reach the control unchanged, as both the position and the clip rectangle.
  EXPECT_EQ(log.Take(), "SetObjectRects(1,2,300,180 / 1,2,300,180)");
  site->ActivateControl(true);
  // Activation uses the rectangle stored by SetRect.
  EXPECT_EQ(log.Take(), "DoVerb(-4, site, 0, window, 1,2,300,180)");
  site->ShowControl(false);
  EXPECT_EQ(log.Take(), "DoVerb(-3, site, 0, window, no rect)");

  IUnknown* control = site->GetControl();
  ASSERT_NE(control, nullptr);
  // The GetControl reference is dropped here, and the destroyed flag after the close shows that
  // the close then let the control go.
  control->Release();
  site->CloseControl();
  EXPECT_EQ(log.Take(), "Close(1); SetClientSite(null); UIDeactivate; InPlaceDeactivate")
      << "the close comes before the deactivation";
  EXPECT_TRUE(log.destroyed);
  EXPECT_EQ(site->GetControl(), nullptr);
  EXPECT_EQ(CountOf(site), 1u);

  // Without a control every operation does nothing.
  site->ShowControl(true);
  site->ActivateControl(true);
  site->SetRect(0, 0, 1, 1);
  site->CloseControl();
  EXPECT_EQ(log.Take(), "");
}

TEST_F(BrowserSiteTest, LastReleaseLetsTheControlGo) {
  ControlLog log;
  RegisteredControl registration(&log, ControlTraits{true, false});
  // No window is set and the control is never closed.
  site->CreateControl(kRecordingControlName);
  ASSERT_FALSE(log.destroyed);
  // The site's last Release destroys the control. site is set to null so that TearDown skips its
  // own Release.
  EXPECT_EQ(site->Release(), 0u);
  site = nullptr;
  EXPECT_TRUE(log.destroyed);
}

TEST_F(BrowserSiteTest, ControlWithoutOleObject) {
  ControlLog log;
  // With these traits the site sends nothing to the control: no client site and no InitNew.
  // Showing, SetRect and the close log nothing either, yet the close still destroys it.
  RegisteredControl registration(&log, ControlTraits{false, true});
  site->CreateControl(kRecordingControlName);
  EXPECT_EQ(log.Take(), "") << "no client site, no InitNew";
  IUnknown* control = site->GetControl();
  ASSERT_NE(control, nullptr);
  control->Release();
  site->ShowControl(true);
  site->SetRect(0, 0, 5, 5);
  site->CloseControl();
  EXPECT_EQ(log.Take(), "");
  EXPECT_TRUE(log.destroyed);
}

TEST_F(BrowserSiteTest, UnknownProgIdGivesNoControl) {
  // Neither an unknown ProgID nor a CLSID string whose class the test expects to be unregistered
  // yields a control. The calls that follow must then do nothing.
  site->CreateControl(L"No.Such.Control.Here");
  EXPECT_EQ(site->GetControl(), nullptr);
  site->CreateControl(L"{00000000-1111-2222-3333-444444444444}");
  EXPECT_EQ(site->GetControl(), nullptr);
  site->ShowControl(true);
  site->CloseControl();
}

// The platform's browser control through the whole life of a site. Under
// Wine it is created and activated, but never gets a document.
TEST_F(BrowserSiteTest, RealBrowserControl) {
  IWebBrowser2* browser = CreateRealBrowser();
  ASSERT_NE(browser, nullptr);
  // The test's reference goes at once; the site keeps its own reference to the control.
  browser->Release();
  site->ShowControl(true);
  site->ActivateControl(true);
  site->SetRect(0, 0, 320, 200);
  site->CloseControl();
  EXPECT_EQ(site->GetControl(), nullptr);
  // Even the real control, which connects its events to the site, leaves the count at 1 after the
  // close.
  EXPECT_EQ(CountOf(site), 1u) << "the control let go of every reference on its site";
}

// The browser's location once it went to url, or after kNavigationWaitMs of
// dispatched messages when it did not go there.
constexpr DWORD kNavigationWaitMs = 500;
std::wstring LocationAfterNavigating(IWebBrowser2* browser, const wchar_t* url) {
  BSTR target = SysAllocString(url);
  // A zeroed VARIANT is VT_EMPTY, so flags, target frame, post data and headers are all left out.
  VARIANT none = {};
  EXPECT_EQ(browser->Navigate(target, &none, &none, &none, &none), S_OK);
  SysFreeString(target);
  std::wstring location;
  const DWORD start = GetTickCount();
  do {
    MSG message;
    // Navigation progresses through window messages on this thread, so they are pumped between
    // each poll of the location.
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
      DispatchMessageA(&message);
    BSTR now = nullptr;
    // A failed call or a null BSTR counts as an empty location.
    location = SUCCEEDED(browser->get_LocationURL(&now)) && now != nullptr ? now : L"";
    SysFreeString(now);
  } while (location != url && GetTickCount() - start < kNavigationWaitMs);
  return location;
}

// The platform's browser reports its navigations to the site: Wine's has
// no HTML engine but does go to about: locations, and stays where it is
// once the site cancels.
TEST_F(BrowserSiteTest, RealBrowserNavigatesOnlyBeforeTheLock) {
  IWebBrowser2* browser = CreateRealBrowser();
  ASSERT_NE(browser, nullptr);
  site->ShowControl(true);
  EXPECT_EQ(LocationAfterNavigating(browser, L"about:blank"), L"about:blank");
  EXPECT_EQ(LocationAfterNavigating(browser, L"about:second"), L"about:second");
  site->LockNavigation();
  // BeforeNavigate2 is cancelled after the lock, so after the wait the browser is still at the
  // second page.
  EXPECT_EQ(LocationAfterNavigating(browser, L"about:third"), L"about:second");
  // The browser reference is released before the close, and the final count shows that the browser
  // also unadvised its event sink.
  browser->Release();
  site->CloseControl();
  EXPECT_EQ(CountOf(site), 1u) << "the browser let go of its event sink";
}
}  // namespace
