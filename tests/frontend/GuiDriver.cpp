// Drives the module's windows from outside, as a user would, for the GUI
// tests: a script of one command per line prepares sample files, builds
// self-extracting files with the project's writer, starts them, waits for
// their windows by caption, types into controls, presses buttons, asks the
// shell wrapper (gui-run.sh) for screenshots, and checks the exit code and
// the files extracted.
//
//   GuiDriver <module.exe> <script> <mark-dir> [NAME=value...]
//
// The wrapper marks each screenshot it has taken with a file in <mark-dir>.
// Scripts are saved in UTF-8; the driver reads each line into the ANSI code
// page, in which it names windows, texts and files.
//
// Every ${NAME} in a script line is replaced by its value first (MODULE is
// always defined). Commands:
//   use <exe>                      the program `start` runs (default: the module)
//   in <folder>                    the current folder `start` gives it (default: ours)
//   start <arguments...>           start it with these arguments
//   cd <folder>                    the current folder of the driver and what it starts
//   wait-window <caption>          wait until a visible top-level window has it
//   wait-hidden <caption>          the same for a window of the started program
//                                  that may not be shown yet (a dialog that is
//                                  still being initialised)
//   wait-gone <caption>            wait until no visible window has it
//   forbid-window <caption>        fail expect-exit if such a window shows meanwhile
//                                  (each line adds a caption)
//   set-text <control id> <text>   WM_SETTEXT on a control of that window
//   click <control id>             press a button of that window
//   press <Enter|Esc|Tab|Space>    press a key, as the user does, in that window
//   type <text>                    type the text (ASCII), as the user does, in that window
//   expect-focus <control id>      that control of the window has the keyboard focus
//   expect-text <control id> <text>  the control's text (65535: a message box's text)
//   expect-log <text>              the main dialog's log holds the text
//   expect-holds <control id> <text>  the control's text holds the text
//   expect-enabled <control id> <0|1>
//   expect-usable <0|1>            the window itself is shown and enabled
//   expect-view <control id> <start> <end> <line> <0|1>  how an edit control
//                                  shows its text: the selection, the first
//                                  visible line and whether its vertical
//                                  scroll bar shows
//   expect-running                 the started program has not ended
//   suspend, resume                hold the started program and let it go on:
//                                  keys pressed meanwhile wait in its queue, so
//                                  they reach it in the middle of its work
//   end-process <code> <caption>   end the program that shows a visible window
//                                  with the caption, with that exit code
//   remember-layout <name>         keep the window's client size and its controls' places
//   expect-layout <name> <x> <y>   they are the remembered ones scaled by x and y percent
//   expect-rtl <0|1>               the window is laid out right to left
//   shot <name>                    screenshot (taken by the wrapper) as <name>.png
//   snap <name>                    the same at once, without letting windows settle
//   sleep <milliseconds>
//   expect-exit <code>             wait for the program to end with this code
//   run <program> <arguments...>   run a helper program, which must exit with 0
//   make-file <path> <size> [seed] a file of size pseudo-random bytes
//   make-text <path> <text>        a file holding the text
//   copy <from> <to>               copy a file (<to> may hold blanks; its folders
//                                  are made)
//   make-lines <path> <a>|<b>|...  a file of these lines, each ended by CR LF
//   make-dir <path>                a folder (and the folders above it)
//   remove-tree <path>             delete a file or folder with all it holds
//   move <path> <new path>         rename a file (into an existing folder)
//   copy-files <folder> <mask> <bytes> <to folder>  copy the folder's files that
//                                  match the mask, in sorted name order, until
//                                  the bytes copied reach the given count
//   wait-file <path>               wait until the file exists
//   expect-file <path> <size> [seed]  the file holds exactly those bytes
//   expect-text-file <path> <text>
//   expect-missing <path>
//   expect-empty <folder>          the folder holds nothing (or does not exist)
//   expect-same-tree <folder> <folder>  equal names, sizes and bytes, recursively
//   corrupt <file> <text>          flip a bit in the one place the text occurs
//   expect-link <csidl> <link>|<target>|<arguments>|<description>[|<folder>|<icon>]
//                                  a shortcut below that special folder, read
//                                  back through the shell's link object (the
//                                  working folder and icon when given)
//   expect-remembered <name> <data>  the remembered destination in the registry
//                                  (<name>|<data> for a name with blanks)
//   forget-remembered              removes every remembered destination
//   set-env <name> <value>         an environment variable of the programs started
//   expect-choices <control id> <a>|<b>|...  the items of a combo box's list
//   expect-exit-after <tick file> <ms> <code>  expect-exit, and the program ended
//                                  at least ms after the tick count in the file
//   steps <command> & <command>... several commands on one line (for tables)
//   rows <NAME>;<NAME>...          a table: the "row <value>;<value>..." lines
//   each ... end                   that follow it and the body between "each"
//                                  and "end", run once a row with its values
// and the commands on the system around the module in GuiSystemState.h,
// on times and attributes in GuiFileStamps.h and on files beyond 4 GiB in
// GuiLargeFiles.h.
#include <windows.h>
#include <objbase.h>
#include <shlobj.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/frontend/DialogLayout.h"
#include "tests/frontend/GuiFileStamps.h"
#include "tests/frontend/GuiLargeFiles.h"
#include "tests/frontend/GuiSystemState.h"

bool Fail(const std::string& why) {
  std::printf("FAIL %s\n", why.c_str());
  std::fflush(stdout);
  return false;
}

std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts(1);
  for (char c : text) {
    if (c == separator)
      parts.emplace_back();
    else
      parts.back() += c;
  }
  return parts;
}

namespace {

constexpr DWORD kWaitLimitMs = 60000;
constexpr DWORD kPollMs = 20;
constexpr int kMessageBoxTextId = 0xFFFF;
constexpr size_t kItemSize = 4096;
constexpr DWORD kThreadError = static_cast<DWORD>(-1);

struct Driver {
  std::string program;
  std::string folder;
  std::string markDir;
  std::map<std::string, std::string> variables;
  PROCESS_INFORMATION process{};
  HWND window = nullptr;
  std::vector<std::string> forbidden;
  std::map<std::string, DialogLayout> layouts;
  ULONGLONG startTick = GetTickCount64();
};

std::string Expand(const Driver& d, const std::string& line) {
  std::string out;
  for (size_t i = 0; i < line.size(); i++) {
    size_t end;
    if (line.compare(i, 2, "${") == 0 && (end = line.find('}', i)) != std::string::npos) {
      auto it = d.variables.find(line.substr(i + 2, end - i - 2));
      if (it != d.variables.end()) {
        out += it->second;
        i = end;
        continue;
      }
    }
    out += line[i];
  }
  return out;
}

// ---------------------------------------------------------------------------
// Windows of the program under test
// ---------------------------------------------------------------------------

HWND FindVisible(const std::string& caption) {
  HWND found = nullptr;
  while ((found = FindWindowExA(nullptr, found, nullptr, caption.c_str())) != nullptr) {
    if (IsWindowVisible(found))
      return found;
  }
  return nullptr;
}

bool Ended(Driver& d) {
  return d.process.hProcess != nullptr &&
         WaitForSingleObject(d.process.hProcess, 0) == WAIT_OBJECT_0;
}

bool WaitWindow(Driver& d, const std::string& caption) {
  for (DWORD waited = 0; waited < kWaitLimitMs; waited += kPollMs) {
    if (HWND found = FindVisible(caption)) {
      d.window = found;
      return true;
    }
    Sleep(kPollMs);
  }
  return Fail("no window \"" + caption + "\"");
}

// A top-level window of the started program with the caption, shown or not.
HWND FindOwn(const Driver& d, const std::string& caption) {
  HWND found = nullptr;
  while ((found = FindWindowExA(nullptr, found, nullptr, caption.c_str())) != nullptr) {
    DWORD owner = 0;
    GetWindowThreadProcessId(found, &owner);
    if (owner == d.process.dwProcessId)
      return found;
  }
  return nullptr;
}

bool WaitHidden(Driver& d, const std::string& caption) {
  for (DWORD waited = 0; waited < kWaitLimitMs; waited += kPollMs) {
    if (HWND found = FindOwn(d, caption)) {
      d.window = found;
      return true;
    }
    Sleep(kPollMs);
  }
  return Fail("no window \"" + caption + "\", shown or not");
}

bool WaitGone(const std::string& caption) {
  for (DWORD waited = 0; waited < kWaitLimitMs; waited += kPollMs) {
    if (FindVisible(caption) == nullptr)
      return true;
    Sleep(kPollMs);
  }
  return Fail("window \"" + caption + "\" stays");
}

std::string ControlText(HWND control) {
  std::vector<char> text(65536);
  SendMessageA(control, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
  return text.data();
}

bool WithControl(Driver& d, int id, HWND* control) {
  if (d.window == nullptr)
    return Fail("no window");
  *control = GetDlgItem(d.window, id);
  if (*control == nullptr)
    return Fail("no control " + std::to_string(id));
  return true;
}

bool SetText(Driver& d, int id, const std::string& text) {
  HWND control;
  if (!WithControl(d, id, &control))
    return false;
  SendMessageA(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
  return true;
}

bool Click(Driver& d, int id) {
  if (d.window == nullptr)
    return Fail("no window to click in");
  PostMessageA(d.window, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(d.window, id)));
  return true;
}

INPUT KeyInput(WORD key, WORD character, DWORD flags) {
  INPUT input = {};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = key;
  input.ki.wScan = character;
  input.ki.dwFlags = flags;
  return input;
}

// The control of the program's window that has the keyboard focus, or null.
HWND FocusedControl(const Driver& d) {
  GUITHREADINFO info = {};
  info.cbSize = sizeof info;
  if (!GetGUIThreadInfo(GetWindowThreadProcessId(d.window, nullptr), &info))
    return nullptr;
  return info.hwndFocus;
}

// A key as the user presses it: a keyboard event of the system, which the
// window system hands to the window that has the keyboard focus, so it goes
// through that program's own message loop and its dialog-keyboard
// handling. The program's window is brought to the front first.
bool PressKey(Driver& d, const std::string& name) {
  static const std::map<std::string, WORD> kKeys = {
      {"Enter", VK_RETURN}, {"Esc", VK_ESCAPE}, {"Tab", VK_TAB}, {"Space", VK_SPACE}};
  auto key = kKeys.find(name);
  if (key == kKeys.end())
    return Fail("no key " + name);
  if (d.window == nullptr)
    return Fail("no window to type in");
  SetForegroundWindow(d.window);
  INPUT input[] = {KeyInput(key->second, 0, 0), KeyInput(key->second, 0, KEYEVENTF_KEYUP)};
  if (SendInput(2, input, sizeof input[0]) != 2)
    return Fail("cannot press " + name);
  return true;
}

// Text typed as the user types it, one character after the other, into the
// edit control that has the keyboard focus. The keys wait in the program's
// queue: Home after them puts the caret at the start once the program has
// handled every one.
bool TypeText(Driver& d, const std::string& text) {
  if (d.window == nullptr)
    return Fail("no window to type in");
  SetForegroundWindow(d.window);
  std::vector<INPUT> input;
  for (char c : text) {
    const WORD character = static_cast<unsigned char>(c);
    input.push_back(KeyInput(0, character, KEYEVENTF_UNICODE));
    input.push_back(KeyInput(0, character, KEYEVENTF_UNICODE | KEYEVENTF_KEYUP));
  }
  input.push_back(KeyInput(VK_HOME, 0, 0));
  input.push_back(KeyInput(VK_HOME, 0, KEYEVENTF_KEYUP));
  const UINT count = static_cast<UINT>(input.size());
  if (SendInput(count, input.data(), sizeof input[0]) != count)
    return Fail("cannot type " + text);
  for (DWORD waited = 0; waited < kWaitLimitMs; waited += kPollMs) {
    HWND control = FocusedControl(d);
    if (control != nullptr && SendMessageA(control, EM_GETSEL, 0, 0) == 0)
      return true;
    Sleep(kPollMs);
  }
  return Fail("the text was not typed");
}

// The control of the window that has the keyboard focus (waits a while for
// it: the focus moves once the program has handled its messages).
bool ExpectFocus(Driver& d, int id) {
  if (d.window == nullptr)
    return Fail("no window");
  HWND focused = nullptr;
  for (DWORD waited = 0; waited < kWaitLimitMs; waited += kPollMs) {
    focused = FocusedControl(d);
    if (focused != nullptr && GetParent(focused) == d.window && GetDlgCtrlID(focused) == id)
      return true;
    Sleep(kPollMs);
  }
  return Fail("the focus is on control " +
              std::to_string(focused != nullptr ? GetDlgCtrlID(focused) : 0));
}

// Message boxes take "\n" in the script for their line break, in the text
// of expect-text.
constexpr char kExpectText[] = "expect-text ";
// What a command's text is read up to: the end of its line, whose line
// breaks belong to the text.
constexpr char kEndOfText = '\0';
std::string Unescape(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); i++) {
    if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
      out += '\n';
      i++;
    } else {
      out += text[i];
    }
  }
  return out;
}

bool ExpectText(Driver& d, int id, const std::string& expected) {
  HWND control;
  if (!WithControl(d, id, &control))
    return false;
  std::string text = ControlText(control);
  if (text != expected)
    return Fail("control " + std::to_string(id) + " reads \"" + text + "\"");
  return true;
}

bool ExpectChoices(Driver& d, int id, const std::string& expected) {
  HWND control;
  if (!WithControl(d, id, &control))
    return false;
  std::string items;
  const LRESULT count = SendMessageA(control, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; i++) {
    // Read as UTF-16: Wine hands another process's items to a narrow
    // caller unconverted.
    std::vector<wchar_t> wide(kItemSize, L'\0');
    SendMessageW(control, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(wide.data()));
    std::vector<char> item(kItemSize * 2, '\0');
    WideCharToMultiByte(CP_ACP, 0, wide.data(), -1, item.data(), static_cast<int>(item.size()),
                        nullptr, nullptr);
    items += (i > 0 ? "|" : "") + std::string(item.data());
  }
  if (items != expected)
    return Fail("control " + std::to_string(id) + " offers \"" + items + "\"");
  return true;
}

bool ExpectHolds(Driver& d, int id, const std::string& expected) {
  HWND control;
  if (!WithControl(d, id, &control))
    return false;
  std::string text = ControlText(control);
  if (text.find(expected) == std::string::npos)
    return Fail("control " + std::to_string(id) + " lacks \"" + expected + "\":\n" + text);
  return true;
}

bool ExpectLog(Driver& d, const std::string& expected) {
  const int kLogId = 103;
  return ExpectHolds(d, kLogId, expected);
}

bool ExpectEnabled(Driver& d, int id, bool enabled) {
  HWND control;
  if (!WithControl(d, id, &control))
    return false;
  if ((IsWindowEnabled(control) != FALSE) != enabled) {
    return Fail("control " + std::to_string(id) + (enabled ? " is disabled" : " is enabled"));
  }
  return true;
}

// Shown and enabled: what a user can click and type into.
bool ExpectUsable(Driver& d, bool expected) {
  if (d.window == nullptr)
    return Fail("no window");
  const bool usable = IsWindowVisible(d.window) && IsWindowEnabled(d.window);
  if (usable != expected)
    return Fail(usable ? "the window takes input" : "the window takes no input");
  return true;
}

bool ExpectView(Driver& d, int id, const std::string& rest) {
  HWND control;
  if (!WithControl(d, id, &control))
    return false;
  std::istringstream args(rest);
  DWORD start = 0, end = 0;
  LRESULT line = 0;
  int scrollBar = 0;
  args >> start >> end >> line >> scrollBar;
  // The result, not the pointers, which another process's control would
  // write into its own memory; a test's texts are shorter than 64 K.
  const LRESULT selection = SendMessageA(control, EM_GETSEL, 0, 0);
  const DWORD selStart = LOWORD(selection), selEnd = HIWORD(selection);
  const LRESULT firstLine = SendMessageA(control, EM_GETFIRSTVISIBLELINE, 0, 0);
  // The scroll bar's own state cannot be read from another process; the
  // width it takes from the client area can.
  RECT frame, client;
  GetWindowRect(control, &frame);
  GetClientRect(control, &client);
  const bool barShown = (frame.right - frame.left) - client.right >= GetSystemMetrics(SM_CXVSCROLL);
  if (selStart != start || selEnd != end || firstLine != line || barShown != (scrollBar == 1)) {
    return Fail("control " + std::to_string(id) + " selects " + std::to_string(selStart) + " to " +
                std::to_string(selEnd) + ", shows line " + std::to_string(firstLine) + " first" +
                (barShown ? ", with" : ", without") + " a scroll bar");
  }
  return true;
}

bool RememberLayout(Driver& d, const std::string& name) {
  if (d.window == nullptr)
    return Fail("no window");
  d.layouts[name] = MeasureDialogLayout(d.window);
  return true;
}

// One pixel of slack: the log control that replaces the template's is made
// one pixel larger than the place it takes.
bool Near(LONG actual, LONG remembered, int percent, const std::string& what) {
  const LONG expected = static_cast<LONG>(static_cast<int64_t>(remembered) * percent / 100);
  if (actual < expected - 1 || actual > expected + 1) {
    return Fail(what + " is " + std::to_string(actual) + ", expected " + std::to_string(expected));
  }
  return true;
}

bool ExpectLayout(Driver& d, const std::string& rest) {
  std::istringstream args(rest);
  std::string name;
  int x = 0, y = 0;
  args >> name >> x >> y;
  auto it = d.layouts.find(name);
  if (it == d.layouts.end() || d.window == nullptr)
    return Fail("no layout " + name + " or no window");
  const DialogLayout& before = it->second;
  const DialogLayout now = MeasureDialogLayout(d.window);
  if (!Near(now.client.cx, before.client.cx, x, "the client width") ||
      !Near(now.client.cy, before.client.cy, y, "the client height"))
    return false;
  if (now.places.size() != before.places.size())
    return Fail("the window has " + std::to_string(now.places.size()) + " controls");
  for (size_t i = 0; i < now.places.size(); i++) {
    const RECT& a = now.places[i];
    const RECT& b = before.places[i];
    const std::string control = "control " + std::to_string(i);
    if (!Near(a.left, b.left, x, control + " left") || !Near(a.top, b.top, y, control + " top") ||
        (!before.fixedWidth[i] &&
         !Near(a.right - a.left, b.right - b.left, x, control + " width")) ||
        (!before.fixedHeight[i] &&
         !Near(a.bottom - a.top, b.bottom - b.top, y, control + " height")))
      return false;
  }
  return true;
}

bool ExpectRightToLeft(Driver& d, bool expected) {
  if (d.window == nullptr)
    return Fail("no window");
  const bool mirrored = (GetWindowLongA(d.window, GWL_EXSTYLE) & WS_EX_LAYOUTRTL) != 0;
  if (mirrored != expected)
    return Fail(mirrored ? "the window is laid out right to left" : "the window is left to right");
  return true;
}

// The wrapper sees the SHOT line, takes the screenshot and creates <name>.done.
// settleMs lets the windows finish painting first.
bool Shot(Driver& d, const std::string& name, DWORD settleMs) {
  Sleep(settleMs);
  std::printf("SHOT %s\n", name.c_str());
  std::fflush(stdout);
  std::string done = d.markDir + "\\" + name + ".done";
  for (DWORD waited = 0; waited < kWaitLimitMs; waited += kPollMs) {
    if (GetFileAttributesA(done.c_str()) != INVALID_FILE_ATTRIBUTES)
      return true;
    Sleep(kPollMs);
  }
  return Fail("screenshot " + name + " not taken");
}

// ---------------------------------------------------------------------------
// Processes
// ---------------------------------------------------------------------------

bool Launch(const std::string& program, const std::string& arguments, PROCESS_INFORMATION* process,
            const std::string& folder = "") {
  std::string commandLine = "\"" + program + "\" " + arguments;
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  if (!CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr,
                      folder.empty() ? nullptr : folder.c_str(), &startup, process)) {
    return Fail("cannot start " + program + " (error " + std::to_string(GetLastError()) + ")");
  }
  return true;
}

bool Start(Driver& d, const std::string& arguments) {
  if (d.process.hProcess != nullptr)
    CloseHandle(d.process.hProcess), CloseHandle(d.process.hThread);
  d.process = {};
  d.window = nullptr;
  return Launch(d.program, arguments, &d.process, d.folder);
}

bool ExpectExit(Driver& d, DWORD expected) {
  if (d.process.hProcess == nullptr)
    return Fail("nothing started");
  for (DWORD waited = 0; !Ended(d); waited += kPollMs) {
    if (waited >= kWaitLimitMs) {
      TerminateProcess(d.process.hProcess, 1);
      return Fail("the program did not end");
    }
    for (const std::string& caption : d.forbidden) {
      if (FindVisible(caption) != nullptr)
        return Fail("window \"" + caption + "\" was shown");
    }
    Sleep(kPollMs);
  }
  d.forbidden.clear();
  DWORD code = 0;
  GetExitCodeProcess(d.process.hProcess, &code);
  std::printf("EXIT %lu\n", static_cast<unsigned long>(code));
  if (code != expected) {
    return Fail("exit code " + std::to_string(code) + ", expected " + std::to_string(expected));
  }
  return true;
}

// The tick count in the file (a probe's) and the program's end at least ms
// later: the end is seen after it happened, so only a real wait passes.
bool ExpectExitAfter(Driver& d, const std::string& rest) {
  std::istringstream args(rest);
  std::string tickFile;
  ULONGLONG minimum = 0;
  DWORD code = 0;
  args >> tickFile >> minimum >> code;
  if (!ExpectExit(d, code))
    return false;
  const ULONGLONG ended = GetTickCount64();
  std::ifstream in(tickFile);
  ULONGLONG tick = 0;
  if (!(in >> tick))
    return Fail("no tick count in " + tickFile);
  if (ended - tick < minimum)
    return Fail("the program ended " + std::to_string(ended - tick) + " ms after the mark");
  return true;
}

// As if the program had ended with the code itself: for a program that the
// one under test started and waits for.
bool EndProcessOf(const std::string& rest) {
  std::istringstream args(rest);
  DWORD code = 0;
  std::string caption;
  args >> code;
  std::getline(args >> std::ws, caption);
  HWND window = FindVisible(caption);
  if (window == nullptr)
    return Fail("no window \"" + caption + "\"");
  DWORD id = 0;
  GetWindowThreadProcessId(window, &id);
  HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, id);
  const bool ended = process != nullptr && TerminateProcess(process, code);
  if (process != nullptr)
    CloseHandle(process);
  return ended || Fail("cannot end the program of \"" + caption + "\"");
}

bool SetEnvironment(const std::string& rest) {
  std::istringstream args(rest);
  std::string name, value;
  args >> name;
  std::getline(args >> std::ws, value);
  return SetEnvironmentVariableA(name.c_str(), value.c_str()) || Fail("cannot set " + name);
}

bool RunHelper(const std::string& line) {
  std::istringstream in(line);
  std::string program, arguments;
  in >> program;
  std::getline(in >> std::ws, arguments);
  PROCESS_INFORMATION helper{};
  if (!Launch(program, arguments, &helper))
    return false;
  WaitForSingleObject(helper.hProcess, INFINITE);
  DWORD code = 1;
  GetExitCodeProcess(helper.hProcess, &code);
  CloseHandle(helper.hProcess);
  CloseHandle(helper.hThread);
  if (code != 0)
    return Fail(program + " exited with " + std::to_string(code));
  return true;
}

// ---------------------------------------------------------------------------
// Files
// ---------------------------------------------------------------------------

std::vector<char> PatternBytes(size_t size, uint32_t seed) {
  std::vector<char> bytes(size);
  uint32_t state = seed * 2654435761u + 1;
  for (size_t i = 0; i < size; i++) {
    state = state * 1103515245u + 12345u;
    bytes[i] = static_cast<char>(state >> 24);
  }
  return bytes;
}

void MakeFolders(const std::string& path) {
  for (size_t i = 3; (i = path.find('\\', i)) != std::string::npos; i++) {
    CreateDirectoryA(path.substr(0, i).c_str(), nullptr);
  }
}

bool WriteBytes(const std::string& path, const std::vector<char>& bytes) {
  MakeFolders(path);
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out)
    return Fail("cannot write " + path);
  return true;
}

bool ReadBytes(const std::string& path, std::vector<char>* bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in)
    return false;
  bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

bool RemoveTree(const std::string& path) {
  DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES)
    return true;
  SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY))
    return DeleteFileA(path.c_str()) || Fail("cannot delete " + path);
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((path + "\\*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      std::string name = found.cFileName;
      if (name != "." && name != ".." && !RemoveTree(path + "\\" + name))
        return false;
    } while (FindNextFileA(search, &found));
    FindClose(search);
  }
  return RemoveDirectoryA(path.c_str()) || Fail("cannot delete " + path);
}

// Polled often: a test acts on the file while it is being written. The
// file counts once it can be opened for reading: a program that has just
// renamed it into place may still hold it for a moment.
bool WaitFile(const std::string& path) {
  constexpr DWORD kFilePollMs = 2;
  constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  for (DWORD waited = 0; waited < kWaitLimitMs; waited += kFilePollMs) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      CloseHandle(file);
      return true;
    }
    Sleep(kFilePollMs);
  }
  return Fail("no file " + path);
}

bool ExpectBytes(const std::string& path, const std::vector<char>& expected) {
  std::vector<char> bytes;
  if (!ReadBytes(path, &bytes))
    return Fail("no file " + path);
  if (bytes != expected) {
    return Fail(path + " differs (" + std::to_string(bytes.size()) + " bytes, expected " +
                std::to_string(expected.size()) + ")");
  }
  return true;
}

bool MovePath(const std::string& path, const std::string& newPath) {
  return MoveFileA(path.c_str(), newPath.c_str()) || Fail("cannot move " + path);
}

bool MakeLines(const std::string& path, const std::string& text) {
  std::string content;
  for (const std::string& line : Split(text, '|'))
    content += line + "\r\n";
  return WriteBytes(path, std::vector<char>(content.begin(), content.end()));
}

bool SameName(const std::string& a, const std::string& b) {
  return CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, a.c_str(), -1, b.c_str(), -1) ==
         CSTR_EQUAL;
}

bool ExpectLink(const std::string& csidl, const std::string& rest) {
  std::vector<std::string> want = Split(rest, '|');
  want.resize(6);
  const std::string link = want[0];
  want.erase(want.begin());
  char special[MAX_PATH];
  if (!SHGetSpecialFolderPathA(nullptr, special, std::atoi(csidl.c_str()), FALSE))
    return Fail("no special folder " + csidl);
  const std::string full = std::string(special) + "\\" + link;
  CoInitialize(nullptr);
  IShellLinkA* shellLink = nullptr;
  IPersistFile* file = nullptr;
  std::wstring wide(full.begin(), full.end());
  char target[MAX_PATH] = "", arguments[MAX_PATH] = "", description[MAX_PATH] = "";
  char folder[MAX_PATH] = "", icon[MAX_PATH] = "";
  int iconIndex = 0;
  bool loaded =
      SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                 reinterpret_cast<void**>(&shellLink))) &&
      SUCCEEDED(shellLink->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))) &&
      SUCCEEDED(file->Load(wide.c_str(), STGM_READ));
  if (loaded) {
    shellLink->GetPath(target, MAX_PATH, nullptr, 0);
    shellLink->GetArguments(arguments, MAX_PATH);
    shellLink->GetDescription(description, MAX_PATH);
    shellLink->GetWorkingDirectory(folder, MAX_PATH);
    shellLink->GetIconLocation(icon, MAX_PATH, &iconIndex);
  }
  if (file != nullptr)
    file->Release();
  if (shellLink != nullptr)
    shellLink->Release();
  CoUninitialize();
  if (!loaded)
    return Fail("no shortcut " + full);
  // The working folder and the icon are checked when the line gives them.
  if (!SameName(target, want[0]) || want[1] != arguments || want[2] != description ||
      (!want[3].empty() && !SameName(folder, want[3])) ||
      (!want[4].empty() && !SameName(icon, want[4])))
    return Fail(full + " holds " + target + "|" + arguments + "|" + description + "|" + folder +
                "|" + icon);
  return true;
}

const char kRememberedKey[] = "Software\\Morvex SFX";

bool ExpectRemembered(const std::string& name, const std::string& data) {
  char value[1024] = "";
  DWORD size = sizeof value;
  if (RegGetValueA(HKEY_CURRENT_USER, kRememberedKey, name.c_str(), RRF_RT_REG_SZ, nullptr, value,
                   &size) != ERROR_SUCCESS)
    return Fail("nothing remembered as " + name);
  if (data != value)
    return Fail(name + " remembers " + value);
  return true;
}

bool ForgetRemembered() {
  RegDeleteKeyA(HKEY_CURRENT_USER, kRememberedKey);
  return true;
}

bool CopyFiles(const std::string& from, const std::string& mask, uint64_t limit,
               const std::string& to) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((from + "\\" + mask).c_str(), &found);
  if (search == INVALID_HANDLE_VALUE)
    return Fail("no " + mask + " in " + from);
  do {
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
      names.push_back(found.cFileName);
  } while (FindNextFileA(search, &found));
  FindClose(search);
  std::sort(names.begin(), names.end());
  uint64_t copied = 0;
  for (const std::string& name : names) {
    if (copied >= limit)
      break;
    std::vector<char> bytes;
    if (!ReadBytes(from + "\\" + name, &bytes))
      return Fail("cannot read " + from + "\\" + name);
    if (!WriteBytes(to + "\\" + name, bytes))
      return false;
    copied += bytes.size();
  }
  return true;
}

bool ExpectMissing(const std::string& path) {
  if (GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES)
    return Fail(path + " exists");
  return true;
}

std::map<std::string, bool> Listing(const std::string& folder) {
  std::map<std::string, bool> names;  // name -> is a folder
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE)
    return names;
  do {
    std::string name = found.cFileName;
    if (name != "." && name != "..")
      names[name] = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  } while (FindNextFileA(search, &found));
  FindClose(search);
  return names;
}

bool ExpectEmpty(const std::string& folder) {
  std::string names;
  for (const auto& [name, isFolder] : Listing(folder))
    names += " " + name;
  return names.empty() || Fail(folder + " holds" + names);
}

bool ExpectSameTree(const std::string& a, const std::string& b) {
  std::map<std::string, bool> left = Listing(a), right = Listing(b);
  for (const auto& [name, folder] : left) {
    if (right.find(name) == right.end())
      return Fail(b + "\\" + name + " is missing");
  }
  for (const auto& [name, folder] : right) {
    auto it = left.find(name);
    if (it == left.end())
      return Fail(b + "\\" + name + " is not expected");
    if (it->second != folder)
      return Fail(b + "\\" + name + " is of the wrong kind");
    if (folder) {
      if (!ExpectSameTree(a + "\\" + name, b + "\\" + name))
        return false;
    } else {
      std::vector<char> expected;
      ReadBytes(a + "\\" + name, &expected);
      if (!ExpectBytes(b + "\\" + name, expected))
        return false;
    }
  }
  return true;
}

// Reads the file in pieces, so that an archive of hundreds of megabytes fits
// a 32-bit driver's address space; each piece overlaps the last by less than
// the text, so a text across two pieces is found once.
bool Corrupt(const std::string& path, const std::string& text) {
  std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
  if (!file || text.empty())
    return Fail("no file " + path);
  const size_t kPiece = 1 << 20;
  std::vector<char> piece(kPiece + text.size() - 1);
  size_t kept = 0, found = 0;
  uint64_t base = 0, at = 0;  // the file offset of piece[0], of the text found
  while (file.read(piece.data() + kept, static_cast<std::streamsize>(kPiece)) ||
         file.gcount() > 0) {
    size_t filled = kept + static_cast<size_t>(file.gcount());
    for (size_t i = 0; i + text.size() <= filled; i++) {
      if (std::equal(text.begin(), text.end(), piece.begin() + static_cast<std::ptrdiff_t>(i))) {
        found++;
        at = base + i;
      }
    }
    kept = std::min(filled, text.size() - 1);
    std::copy(piece.begin() + static_cast<std::ptrdiff_t>(filled - kept),
              piece.begin() + static_cast<std::ptrdiff_t>(filled), piece.begin());
    base += filled - kept;
  }
  if (found != 1)
    return Fail("\"" + text + "\" is not in " + path + " exactly once");
  file.clear();
  char byte = 0;
  file.seekg(static_cast<std::streamoff>(at));
  file.read(&byte, 1);
  byte ^= 1;
  file.seekp(static_cast<std::streamoff>(at));
  file.write(&byte, 1);
  return file.flush() ? true : Fail("cannot write " + path);
}

// ---------------------------------------------------------------------------
// The script
// ---------------------------------------------------------------------------

uint32_t Number(const std::string& text) {
  return static_cast<uint32_t>(std::strtoul(text.c_str(), nullptr, 0));
}

// "<path> <size> [seed]" of make-file and expect-file.
std::vector<char> PatternOf(std::istringstream& args, std::string* path) {
  std::string size, seed = "0";
  args >> *path >> size >> seed;
  return PatternBytes(Number(size), Number(seed));
}

bool RunFileCommand(const std::string& command, const std::string& rest, bool* known) {
  *known = true;
  std::istringstream args(rest);
  std::string path, text;
  if (command == "make-file") {
    std::vector<char> bytes = PatternOf(args, &path);
    return WriteBytes(path, bytes);
  }
  if (command == "expect-file") {
    std::vector<char> bytes = PatternOf(args, &path);
    return ExpectBytes(path, bytes);
  }
  if (command == "copy-files") {
    std::string mask, limit, to;
    args >> path >> mask >> limit >> to;
    return CopyFiles(path, mask, std::strtoull(limit.c_str(), nullptr, 0), to);
  }
  const size_t bar = rest.find('|');
  if (command == "expect-remembered" && bar != std::string::npos)
    return ExpectRemembered(rest.substr(0, bar), rest.substr(bar + 1));
  args >> path;
  std::getline(args >> std::ws, text);
  if (command == "make-text")
    return WriteBytes(path, std::vector<char>(text.begin(), text.end()));
  if (command == "copy") {
    MakeFolders(text);
    return CopyFileA(path.c_str(), text.c_str(), FALSE) ? true : Fail("cannot copy " + path);
  }
  if (command == "make-lines")
    return MakeLines(path, text);
  if (command == "expect-link")
    return ExpectLink(path, text);
  if (command == "expect-remembered")
    return ExpectRemembered(path, text);
  if (command == "forget-remembered")
    return ForgetRemembered();
  if (command == "expect-text-file")
    return ExpectBytes(path, std::vector<char>(text.begin(), text.end()));
  if (command == "make-dir")
    return MakeFolders(path + "\\"), true;
  if (command == "remove-tree")
    return RemoveTree(path);
  if (command == "move")
    return MovePath(path, text);
  if (command == "wait-file")
    return WaitFile(path);
  if (command == "expect-missing")
    return ExpectMissing(path);
  if (command == "expect-empty")
    return ExpectEmpty(path);
  if (command == "expect-same-tree")
    return ExpectSameTree(path, text);
  if (command == "corrupt")
    return Corrupt(path, text);
  *known = false;
  return false;
}

bool RunWindowCommand(Driver& d, const std::string& command, const std::string& rest) {
  std::istringstream args(rest);
  int id = 0;
  args >> id;
  std::string text;
  std::getline(args >> std::ws, text, kEndOfText);
  if (command == "set-text")
    return SetText(d, id, text);
  if (command == "click")
    return Click(d, id);
  if (command == "expect-focus")
    return ExpectFocus(d, id);
  if (command == "expect-text")
    return ExpectText(d, id, text);
  if (command == "expect-holds")
    return ExpectHolds(d, id, text);
  if (command == "expect-enabled")
    return ExpectEnabled(d, id, text == "1");
  if (command == "expect-view")
    return ExpectView(d, id, text);
  if (command == "expect-choices")
    return ExpectChoices(d, id, text);
  return Fail("unknown command " + command);
}

bool RunSteps(Driver& d, const std::string& steps);

bool Run(Driver& d, const std::string& raw) {
  // "\n" is read in the script's own text only, before the variables are
  // put in: a path may hold it (a folder named "ntfs").
  const bool unescape = raw.compare(0, sizeof kExpectText - 1, kExpectText) == 0;
  const std::string line = Expand(d, unescape ? Unescape(raw) : raw);
  std::istringstream in(line);
  std::string command;
  in >> command;
  std::string rest;
  std::getline(in >> std::ws, rest, kEndOfText);
  if (command.empty() || command[0] == '#')
    return true;
  // Each line with the seconds since the script began, so a failed run shows
  // which step took its time.
  std::printf("> %6.1f %s\n", static_cast<double>(GetTickCount64() - d.startTick) / 1000,
              line.c_str());
  std::fflush(stdout);
  if (command == "use")
    return d.program = rest, true;
  if (command == "in")
    return d.folder = rest, true;
  if (command == "start")
    return Start(d, rest);
  if (command == "cd")
    return SetCurrentDirectoryA(rest.c_str()) || Fail("cannot enter " + rest);
  if (command == "wait-window")
    return WaitWindow(d, rest);
  if (command == "wait-hidden")
    return WaitHidden(d, rest);
  if (command == "wait-gone")
    return WaitGone(rest);
  if (command == "press")
    return PressKey(d, rest);
  if (command == "type")
    return TypeText(d, rest);
  if (command == "forbid-window")
    return d.forbidden.push_back(rest), true;
  if (command == "expect-log")
    return ExpectLog(d, rest);
  if (command == "remember-layout")
    return RememberLayout(d, rest);
  if (command == "expect-layout")
    return ExpectLayout(d, rest);
  if (command == "expect-usable")
    return ExpectUsable(d, rest == "1");
  if (command == "expect-rtl")
    return ExpectRightToLeft(d, rest == "1");
  if (command == "suspend")
    return SuspendThread(d.process.hThread) != kThreadError || Fail("cannot suspend");
  if (command == "resume")
    return ResumeThread(d.process.hThread) != kThreadError || Fail("cannot resume");
  if (command == "expect-running")
    return !Ended(d) || Fail("the program has ended");
  if (command == "shot")
    return Shot(d, rest, 300);
  if (command == "snap")
    return Shot(d, rest, 0);
  if (command == "sleep")
    return Sleep(Number(rest)), true;
  if (command == "expect-exit")
    return ExpectExit(d, Number(rest));
  if (command == "expect-exit-after")
    return ExpectExitAfter(d, rest);
  if (command == "end-process")
    return EndProcessOf(rest);
  if (command == "set-env")
    return SetEnvironment(rest);
  if (command == "steps")
    return RunSteps(d, rest);
  if (command == "run")
    return RunHelper(rest);
  bool known = false;
  bool result = RunFileCommand(command, rest, &known);
  if (!known)
    result = RunSystemCommand(command, rest, &known);
  if (!known)
    result = RunStampCommand(command, rest, &known);
  if (!known)
    result = RunLargeFileCommand(command, rest, &known);
  if (known)
    return result;
  return RunWindowCommand(d, command, rest);
}

bool RunSteps(Driver& d, const std::string& steps) {
  const std::string separator = " & ";
  for (size_t at = 0;;) {
    const size_t end = steps.find(separator, at);
    if (!Run(d, steps.substr(at, end - at)))
      return false;
    if (end == std::string::npos)
      return true;
    at = end + separator.size();
  }
}

std::string FirstWord(const std::string& line) {
  std::istringstream in(line);
  std::string word;
  in >> word;
  return word;
}

std::string AfterFirstWord(const std::string& line) {
  std::istringstream in(line);
  std::string word, rest;
  in >> word;
  std::getline(in >> std::ws, rest);
  return rest;
}

// "rows A;B", the "row" lines, "each", the body, "end": the body runs once
// a row, with A and B set to the row's values. *at ends on the "end" line.
bool RunTable(Driver& d, const std::vector<std::string>& lines, size_t* at) {
  const std::vector<std::string> names = Split(AfterFirstWord(lines[*at]), ';');
  std::vector<std::vector<std::string>> rows;
  size_t i = *at + 1;
  for (; i < lines.size() && FirstWord(lines[i]) != "each"; i++) {
    if (FirstWord(lines[i]) == "row")
      rows.push_back(Split(Expand(d, AfterFirstWord(lines[i])), ';'));
  }
  const size_t body = i + 1;
  size_t end = body;
  while (end < lines.size() && FirstWord(lines[end]) != "end")
    end++;
  if (end >= lines.size())
    return Fail("a table without its end");
  *at = end;
  for (const std::vector<std::string>& row : rows) {
    if (row.size() != names.size())
      return Fail("a row of " + std::to_string(row.size()) + " values");
    std::printf("= row");
    for (size_t n = 0; n < names.size(); n++) {
      d.variables[names[n]] = row[n];
      std::printf(" %s=%s", names[n].c_str(), row[n].c_str());
    }
    std::printf("\n");
    for (size_t line = body; line < end; line++) {
      if (!Run(d, lines[line]))
        return false;
    }
  }
  return true;
}

// A script line, saved in UTF-8, in the ANSI code page in which the driver
// and the programs it drives name windows, texts and files.
std::string AnsiOfUtf8(const std::string& line) {
  const int size = static_cast<int>(line.size());
  const int units = MultiByteToWideChar(CP_UTF8, 0, line.data(), size, nullptr, 0);
  std::wstring wide(static_cast<size_t>(units), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, line.data(), size, wide.data(), units);
  const int bytes =
      WideCharToMultiByte(CP_ACP, 0, wide.data(), units, nullptr, 0, nullptr, nullptr);
  std::string ansi(static_cast<size_t>(bytes), '\0');
  WideCharToMultiByte(CP_ACP, 0, wide.data(), units, ansi.data(), bytes, nullptr, nullptr);
  return ansi;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: GuiDriver <module.exe> <script> <mark-dir> [NAME=value...]\n");
    return 2;
  }
  Driver d;
  d.program = argv[1];
  d.markDir = argv[3];
  d.variables["MODULE"] = argv[1];
  for (int i = 4; i < argc; i++) {
    std::string definition = argv[i];
    size_t equals = definition.find('=');
    if (equals != std::string::npos)
      d.variables[definition.substr(0, equals)] = definition.substr(equals + 1);
  }
  DefineSystemVariables(&d.variables);
  std::ifstream script(argv[2]);
  if (!script)
    return Fail(std::string("cannot read ") + argv[2]), 2;
  std::vector<std::string> lines;
  for (std::string line; std::getline(script, line);) {
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    lines.push_back(AnsiOfUtf8(line));
  }
  for (size_t i = 0; i < lines.size(); i++) {
    const bool done = FirstWord(lines[i]) == "rows" ? RunTable(d, lines, &i) : Run(d, lines[i]);
    if (!done) {
      if (d.process.hProcess != nullptr)
        TerminateProcess(d.process.hProcess, 1);
      return 1;
    }
  }
  std::printf("PASS\n");
  return 0;
}
