// The browser site's COM side: the identities QueryInterface answers and
// the counts it keeps, the window and frame it gives, what it refuses, the
// one ambient property it answers, and the calls it makes on a control
// (the tests' recording control, then the real browser control).
#include "viewer/BrowserSite.h"

#include <gtest/gtest.h>

#include <exdisp.h>
#include <olectl.h>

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
  site->AddRef();
  return site->Release();
}

class BrowserSiteTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
    window = CreateWindowExA(0, "STATIC", "site", WS_POPUP, 0, 0, 320, 200, nullptr, nullptr,
                             GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(window, nullptr);
    site = BrowserSite::Create();
    ASSERT_NE(site, nullptr);
  }
  void TearDown() override {
    if (site != nullptr) {
      EXPECT_EQ(site->Release(), 0u);
    }
    DestroyWindow(window);
    OleUninitialize();
  }

  HWND window = nullptr;
  BrowserSite* site = nullptr;
};

TEST_F(BrowserSiteTest, QueryInterfaceIdentities) {
  struct Case {
    const IID* iid;
    void* expected;
  } cases[] = {
      {&IID_IOleClientSite, static_cast<IOleClientSite*>(site)},
      {&IID_IOleInPlaceSite, static_cast<IOleInPlaceSite*>(site)},
      {&IID_IOleInPlaceFrame, static_cast<IOleInPlaceFrame*>(site)},
      {&IID_IDispatch, static_cast<IDispatch*>(site)},
      {&IID_IUnknown, static_cast<IOleClientSite*>(site)},
  };
  EXPECT_EQ(CountOf(site), 1u);
  for (const Case& c : cases) {
    void* found = nullptr;
    ASSERT_EQ(site->QueryInterface(*c.iid, &found), S_OK);
    EXPECT_EQ(found, c.expected);
    EXPECT_EQ(CountOf(site), 2u) << "one reference added";
    // Every base answers with the same identity.
    IUnknown* identity = nullptr;
    ASSERT_EQ(static_cast<IUnknown*>(found)->QueryInterface(IID_IUnknown,
                                                            reinterpret_cast<void**>(&identity)),
              S_OK);
    EXPECT_EQ(identity, static_cast<IUnknown*>(static_cast<IOleClientSite*>(site)));
    identity->Release();
    static_cast<IUnknown*>(found)->Release();
  }
  EXPECT_NE(static_cast<void*>(static_cast<IOleInPlaceFrame*>(site)),
            static_cast<void*>(static_cast<IOleClientSite*>(site)))
      << "the frame is a base of its own";
}

TEST_F(BrowserSiteTest, QueryInterfaceRefusals) {
  for (const IID* iid : {&IID_IOleInPlaceObject, &IID_IOleWindow, &IID_IOleContainer}) {
    void* found = reinterpret_cast<void*>(1);
    EXPECT_EQ(site->QueryInterface(*iid, &found), E_NOINTERFACE);
    EXPECT_EQ(found, nullptr);
  }
  EXPECT_EQ(site->QueryInterface(IID_IOleInPlaceFrame, nullptr), E_POINTER);
  EXPECT_EQ(CountOf(site), 1u);
}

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

TEST_F(BrowserSiteTest, WindowContext) {
  site->SetWindow(window);
  RECT client;
  GetClientRect(window, &client);
  IOleInPlaceFrame* frame = nullptr;
  IOleInPlaceUIWindow* document = reinterpret_cast<IOleInPlaceUIWindow*>(1);
  RECT position = {9, 9, 9, 9}, clip = {9, 9, 9, 9};
  OLEINPLACEFRAMEINFO info = {};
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
  EXPECT_EQ(dispatch->GetIDsOfNames(IID_NULL, names, 2, 0, ids), DISP_E_UNKNOWNNAME);
  EXPECT_EQ(ids[0], DISPID_UNKNOWN);
  EXPECT_EQ(ids[1], DISPID_UNKNOWN);

  DISPPARAMS none = {};
  VARIANT result;
  VariantInit(&result);
  ASSERT_EQ(dispatch->Invoke(DISPID_AMBIENT_DLCONTROL, IID_NULL, 0, DISPATCH_PROPERTYGET, &none,
                             &result, nullptr, nullptr),
            S_OK);
  ASSERT_EQ(result.vt, VT_I4);
  const LONG forbidden =
      DLCTL_NO_SCRIPTS | DLCTL_NO_JAVA | DLCTL_NO_RUNACTIVEXCTLS | DLCTL_NO_DLACTIVEXCTLS;
  EXPECT_EQ(result.lVal & forbidden, forbidden);
  EXPECT_EQ(result.lVal & (DLCTL_DLIMAGES | DLCTL_VIDEOS | DLCTL_BGSOUNDS),
            DLCTL_DLIMAGES | DLCTL_VIDEOS | DLCTL_BGSOUNDS)
      << "what a browser shows by default stays";
  EXPECT_EQ(result.lVal & ~(forbidden | DLCTL_DLIMAGES | DLCTL_VIDEOS | DLCTL_BGSOUNDS), 0);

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
  EXPECT_EQ(log.Take(),
            "DoVerb(-5, site, 0, window, 0,0,0,0); DoVerb(-1, site, 0, window, 0,0,0,0)")
      << "before SetRect the rectangle is zero";
  EXPECT_EQ(log.verbWindow, window);
  site->ActivateControl(false);
  EXPECT_EQ(log.Take(), "");
  site->SetRect(1, 2, 300, 180);
  EXPECT_EQ(log.Take(), "SetObjectRects(1,2,300,180 / 1,2,300,180)");
  site->ActivateControl(true);
  EXPECT_EQ(log.Take(), "DoVerb(-4, site, 0, window, 1,2,300,180)");
  site->ShowControl(false);
  EXPECT_EQ(log.Take(), "DoVerb(-3, site, 0, window, no rect)");

  IUnknown* control = site->GetControl();
  ASSERT_NE(control, nullptr);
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
  site->CreateControl(kRecordingControlName);
  ASSERT_FALSE(log.destroyed);
  EXPECT_EQ(site->Release(), 0u);
  site = nullptr;
  EXPECT_TRUE(log.destroyed);
}

TEST_F(BrowserSiteTest, ControlWithoutOleObject) {
  ControlLog log;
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
  site->SetWindow(window);
  site->CreateControl(L"Shell.Explorer");
  IUnknown* control = site->GetControl();
  ASSERT_NE(control, nullptr);
  IWebBrowser2* browser = nullptr;
  EXPECT_EQ(control->QueryInterface(IID_IWebBrowser2, reinterpret_cast<void**>(&browser)), S_OK);
  if (browser != nullptr)
    browser->Release();
  control->Release();
  site->ShowControl(true);
  site->ActivateControl(true);
  site->SetRect(0, 0, 320, 200);
  site->CloseControl();
  EXPECT_EQ(site->GetControl(), nullptr);
  EXPECT_EQ(CountOf(site), 1u) << "the control let go of every reference on its site";
}

}  // namespace
