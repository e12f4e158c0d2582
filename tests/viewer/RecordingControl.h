// A control of the tests' own for the browser site: it records every call
// the site makes on it, holds its client site (and its event sink, where it
// offers the browser's events) as a real control does, and is registered
// under a class id of its own for the site to create.
#pragma once

#include <windows.h>

#include <ocidl.h>
#include <ole2.h>

#include <string>
#include <vector>

namespace viewertest {

struct ControlLog {
  std::vector<std::string> calls;
  IOleClientSite* clientSite = nullptr;  // as the control holds it
  IDispatch* eventSink = nullptr;        // as the event connection holds it
  HWND verbWindow = nullptr;             // the window of the last DoVerb
  bool destroyed = false;
  std::string Take();  // the calls so far, joined by "; ", and cleared
};

// What the control offers and does.
struct ControlTraits {
  bool oleObject = true;  // answers IOleObject (without it, only IUnknown)
  bool holdsSite = true;  // takes a reference on its client site
  bool events = false;    // offers a connection point for the browser's events
};

// The class id under which RegisteredControl makes controls, as the site's
// ProgID argument.
extern const wchar_t kRecordingControlName[];

// Registers the class for the current thread while it lives; each control
// made logs into log.
class RegisteredControl {
public:
  RegisteredControl(ControlLog* log, ControlTraits traits);
  ~RegisteredControl();
  RegisteredControl(const RegisteredControl&) = delete;
  RegisteredControl& operator=(const RegisteredControl&) = delete;
  bool registered() const { return cookie_ != 0; }

private:
  IClassFactory* factory_;
  DWORD cookie_ = 0;
};

}  // namespace viewertest
