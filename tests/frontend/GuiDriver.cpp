// Drives the module's windows from outside, as a user would, for the GUI
// tests: a script of one command per line starts the module, waits for its
// windows by caption, types into controls, presses buttons, asks the shell
// wrapper (gui-run.sh) for screenshots, and checks the exit code.
//
//   GuiDriver <module.exe> <script> <shot-dir>
//
// Commands:
//   start <arguments...>           start the module with these arguments
//   wait-window <caption>          wait until a visible top-level window has it
//   set-text <control id> <text>   WM_SETTEXT on a control of that window
//   click <control id>             press a button of that window
//   shot <name>                    screenshot (taken by the wrapper) as <name>.png
//   sleep <milliseconds>
//   expect-exit <code>             wait for the module to end with this code
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

constexpr DWORD kWaitLimitMs = 30000;
constexpr DWORD kPollMs = 50;

struct Driver {
  std::string module;
  std::string shotDir;
  PROCESS_INFORMATION process{};
  HWND window = nullptr;
};

bool Fail(const std::string& why) {
  std::printf("FAIL %s\n", why.c_str());
  std::fflush(stdout);
  return false;
}

bool Start(Driver& d, const std::string& arguments) {
  std::string commandLine = "\"" + d.module + "\" " + arguments;
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  if (!CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &d.process)) {
    return Fail("cannot start " + d.module);
  }
  return true;
}

bool WaitWindow(Driver& d, const std::string& caption) {
  for (DWORD waited = 0; waited < kWaitLimitMs; waited += kPollMs) {
    HWND found = FindWindowA(nullptr, caption.c_str());
    if (found != nullptr && IsWindowVisible(found)) {
      d.window = found;
      return true;
    }
    Sleep(kPollMs);
  }
  return Fail("no window \"" + caption + "\"");
}

HWND Control(Driver& d, int id) { return GetDlgItem(d.window, id); }

bool SetText(Driver& d, int id, const std::string& text) {
  HWND control = Control(d, id);
  if (control == nullptr) return Fail("no control " + std::to_string(id));
  SendMessageA(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
  return true;
}

bool Click(Driver& d, int id) {
  if (d.window == nullptr) return Fail("no window to click in");
  PostMessageA(d.window, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
               reinterpret_cast<LPARAM>(Control(d, id)));
  return true;
}

// The wrapper sees the SHOT line, takes the screenshot and creates <name>.done.
bool Shot(Driver& d, const std::string& name) {
  Sleep(300);  // let the window finish painting
  std::printf("SHOT %s\n", name.c_str());
  std::fflush(stdout);
  std::string done = d.shotDir + "\\" + name + ".done";
  for (DWORD waited = 0; waited < kWaitLimitMs; waited += kPollMs) {
    if (GetFileAttributesA(done.c_str()) != INVALID_FILE_ATTRIBUTES) return true;
    Sleep(kPollMs);
  }
  return Fail("screenshot " + name + " not taken");
}

bool ExpectExit(Driver& d, DWORD expected) {
  if (WaitForSingleObject(d.process.hProcess, kWaitLimitMs) != WAIT_OBJECT_0) {
    TerminateProcess(d.process.hProcess, 1);
    return Fail("module did not end");
  }
  DWORD code = 0;
  GetExitCodeProcess(d.process.hProcess, &code);
  std::printf("EXIT %lu\n", static_cast<unsigned long>(code));
  if (code != expected) return Fail("exit code " + std::to_string(code) +
                                    ", expected " + std::to_string(expected));
  return true;
}

bool Run(Driver& d, const std::string& line) {
  std::istringstream in(line);
  std::string command;
  in >> command;
  std::string rest;
  std::getline(in >> std::ws, rest);
  if (command.empty() || command[0] == '#') return true;
  std::printf("> %s\n", line.c_str());
  std::fflush(stdout);
  if (command == "start") return Start(d, rest);
  if (command == "wait-window") return WaitWindow(d, rest);
  if (command == "shot") return Shot(d, rest);
  if (command == "sleep") return Sleep(std::strtoul(rest.c_str(), nullptr, 10)), true;
  if (command == "expect-exit") return ExpectExit(d, std::strtoul(rest.c_str(), nullptr, 10));
  std::istringstream args(rest);
  int id = 0;
  args >> id;
  std::string text;
  std::getline(args >> std::ws, text);
  if (command == "set-text") return SetText(d, id, text);
  if (command == "click") return Click(d, id);
  return Fail("unknown command " + command);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: GuiDriver <module.exe> <script> <shot-dir>\n");
    return 2;
  }
  Driver d;
  d.module = argv[1];
  d.shotDir = argv[3];
  std::ifstream script(argv[2]);
  if (!script) return Fail(std::string("cannot read ") + argv[2]), 2;
  for (std::string line; std::getline(script, line);) {
    if (!Run(d, line)) {
      if (d.process.hProcess != nullptr) TerminateProcess(d.process.hProcess, 1);
      return 1;
    }
  }
  std::printf("PASS\n");
  return 0;
}
