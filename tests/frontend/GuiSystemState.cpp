// The GUI driver's commands on the system around the module under test (see
// GuiSystemState.h): the registry, files held open, deletions queued for the
// next restart, snapshots of folder trees, and folder links.
#include "tests/frontend/GuiSystemState.h"

#include <windows.h>
#include <shlobj.h>

#include <algorithm>
#include <set>
#include <sstream>

#include "tests/platform/FolderLinks.h"

namespace {

constexpr int kMaxTreeDepth = 32;
constexpr DWORD kWaitLimitMs = 60000;
constexpr DWORD kPollMs = 20;
const char kSessionManagerKey[] = "System\\CurrentControlSet\\Control\\Session Manager";
const char kPendingValue[] = "PendingFileRenameOperations";

// Lower-cases in place, so that paths and registry entries compare without regard to case.
std::string Lower(std::string text) {
  CharLowerBuffA(&text[0], static_cast<DWORD>(text.size()));
  return text;
}

// "HKCU\key" or "HKLM\key"; false for any other root.
bool SplitKey(const std::string& path, HKEY* root, std::string* key) {
  const size_t slash = path.find('\\');
  const std::string name = path.substr(0, slash);
  *key = slash == std::string::npos ? "" : path.substr(slash + 1);
  if (name == "HKCU")
    *root = HKEY_CURRENT_USER;
  else if (name == "HKLM")
    *root = HKEY_LOCAL_MACHINE;
  else
    return Fail("no registry root in " + path);
  return true;
}

// "<name>|<data>" of set-reg and expect-reg.
void SplitNamed(const std::string& text, std::string* name, std::string* data) {
  const size_t bar = text.find('|');
  *name = text.substr(0, bar);
  *data = bar == std::string::npos ? "" : text.substr(bar + 1);
}

bool SetReg(const std::string& path, const std::string& named) {
  HKEY root, key;
  std::string subkey, name, data;
  if (!SplitKey(path, &root, &subkey))
    return false;
  SplitNamed(named, &name, &data);
  // Creates any missing keys along the path, so set-reg needs no earlier setup.
  if (RegCreateKeyExA(root, subkey.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) !=
      ERROR_SUCCESS)
    return Fail("cannot create " + path);
  // A REG_SZ size counts the terminating NUL, hence size + 1.
  const LONG result = RegSetValueExA(key, name.empty() ? nullptr : name.c_str(), 0, REG_SZ,
                                     reinterpret_cast<const BYTE*>(data.c_str()),
                                     static_cast<DWORD>(data.size() + 1));
  RegCloseKey(key);
  return result == ERROR_SUCCESS || Fail("cannot set " + path + " " + name);
}

bool ExpectReg(const std::string& path, const std::string& named) {
  HKEY root;
  std::string subkey, name, data;
  if (!SplitKey(path, &root, &subkey))
    return false;
  SplitNamed(named, &name, &data);
  // A program that the module started may still be writing it.
  char value[1024] = "";
  // Polls every kPollMs until kWaitLimitMs, about 3000 tries. Only sleep time is counted, so the
  // real wait can run longer. Success needs a REG_SZ value equal to data.
  for (DWORD waited = 0; waited < kWaitLimitMs; waited += kPollMs) {
    DWORD size = sizeof value;
    // Cleared on each try, so the failure message shows the last value read, or nothing when the
    // value was missing.
    value[0] = '\0';
    if (RegGetValueA(root, subkey.c_str(), name.empty() ? nullptr : name.c_str(), RRF_RT_REG_SZ,
                     nullptr, value, &size) == ERROR_SUCCESS &&
        data == value)
      return true;
    Sleep(kPollMs);
  }
  return Fail(path + " " + name + " holds \"" + value + "\"");
}

bool RemoveReg(const std::string& path) {
  HKEY root;
  std::string subkey;
  if (!SplitKey(path, &root, &subkey))
    return false;
  // RegDeleteTreeA removes the subkeys and values, then RegDeleteKeyA removes the emptied key
  // itself. A key that is already gone counts as removed.
  const LONG result = RegDeleteTreeA(root, subkey.c_str());
  if (result == ERROR_SUCCESS || result == ERROR_FILE_NOT_FOUND) {
    RegDeleteKeyA(root, subkey.c_str());
    return true;
  }
  return Fail("cannot remove " + path);
}

// ---------------------------------------------------------------------------
// Files held open
// ---------------------------------------------------------------------------

std::map<std::string, HANDLE>& Locks() {
  // Maps each path to its open handle for the whole run. Unlock must name the path exactly as Lock
  // received it.
  static std::map<std::string, HANDLE> locks;
  return locks;
}

bool Lock(const std::string& path) {
  // Share mode 0 makes every other open of the file fail until Unlock closes the handle.
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE)
    return Fail("cannot lock " + path);
  Locks()[path] = file;
  return true;
}

bool Unlock(const std::string& path) {
  auto it = Locks().find(path);
  if (it == Locks().end())
    return Fail(path + " is not locked");
  CloseHandle(it->second);
  Locks().erase(it);
  return true;
}

// ---------------------------------------------------------------------------
// Deletions queued for the next restart: pairs of source and target in one
// multi-string value, an empty target meaning deletion.
// ---------------------------------------------------------------------------

std::vector<std::string> ReadPending(HKEY key) {
  std::vector<std::string> entries;
  DWORD size = 0;
  // The first query only gets the size. A missing value yields no entries.
  if (RegQueryValueExA(key, kPendingValue, nullptr, nullptr, nullptr, &size) != ERROR_SUCCESS)
    return entries;
  // Two extra zero bytes ensure that even a value lacking its terminators reads as ended strings.
  std::vector<char> data(size + 2, '\0');
  if (RegQueryValueExA(key, kPendingValue, nullptr, nullptr, reinterpret_cast<BYTE*>(data.data()),
                       &size) != ERROR_SUCCESS)
    return entries;
  // Every entry ends with its terminator, and the list with one more; an
  // empty target is an entry of its own, so the list is read pair by pair.
  for (size_t at = 0; at + 1 < size;) {
    std::string source = data.data() + at;
    at += source.size() + 1;
    std::string target = data.data() + at;
    at += target.size() + 1;
    entries.push_back(source);
    entries.push_back(target);
  }
  return entries;
}

void WritePending(HKEY key, const std::vector<std::string>& entries) {
  if (entries.empty()) {
    RegDeleteValueA(key, kPendingValue);
    return;
  }
  std::string data;
  // Each entry gets its own NUL, so an empty target becomes a single NUL. The extra NUL after the
  // loop ends the list.
  for (const std::string& entry : entries)
    data += entry + '\0';
  data += '\0';
  // A failure to write the value is not reported.
  RegSetValueExA(key, kPendingValue, 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(data.data()),
                 static_cast<DWORD>(data.size()));
}

bool ExpectPendingDelete(const std::string& path) {
  HKEY key;
  // Needs write access under HKLM, because a matched entry is removed again.
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSessionManagerKey, 0, KEY_QUERY_VALUE | KEY_SET_VALUE,
                    &key) != ERROR_SUCCESS)
    return Fail("cannot open the session manager's key");
  std::vector<std::string> entries = ReadPending(key);
  const std::string wanted = Lower("\\??\\" + path);
  bool found = false;
  for (size_t i = 0; i + 1 < entries.size() && !found; i += 2) {
    // Only a pair with an empty target is a deletion, so a queued rename of the same path does not
    // count. The first match is erased, which withdraws that queued deletion and makes a second
    // check of the same path fail.
    if (Lower(entries[i]) == wanted && entries[i + 1].empty()) {
      entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(i),
                    entries.begin() + static_cast<std::ptrdiff_t>(i + 2));
      found = true;
    }
  }
  // The value is rewritten only when an entry was removed. An emptied list deletes the value.
  if (found)
    WritePending(key, entries);
  RegCloseKey(key);
  return found || Fail(path + " is not queued for deletion at restart");
}

// ---------------------------------------------------------------------------
// Tree snapshots
// ---------------------------------------------------------------------------

// Lower-cased full path -> what it is: "dir", or the size and write time.
using Tree = std::map<std::string, std::string>;

std::map<std::string, Tree>& RecordedTrees() {
  // Holds snapshots keyed by lower-cased folder for the whole run. Recording the same folder again
  // replaces its snapshot.
  static std::map<std::string, Tree> trees;
  return trees;
}

// Records every entry below folder, down to kMaxTreeDepth levels. A folder that cannot be listed
// adds nothing, so a missing root gives an empty tree.
void Scan(const std::string& folder, int depth, Tree* tree) {
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE)
    return;
  do {
    const std::string name = found.cFileName;
    if (name == "." || name == "..")
      continue;
    const std::string path = folder + "\\" + name;
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      (*tree)[Lower(path)] = "dir";
      // A linked folder is another name of one recorded elsewhere (Wine
      // links the desktop and the documents to one home folder).
      if (depth < kMaxTreeDepth && !(found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
        Scan(path, depth + 1, tree);
    } else {
      // Combines size and write time, so a rewrite of equal size still shows as a change. Folders
      // carry only "dir", so a folder shows only when it is created or removed.
      std::ostringstream what;
      what << found.nFileSizeHigh << ':' << found.nFileSizeLow << ':'
           << found.ftLastWriteTime.dwHighDateTime << ':' << found.ftLastWriteTime.dwLowDateTime;
      (*tree)[Lower(path)] = what.str();
    }
  } while (FindNextFileA(search, &found));
  FindClose(search);
}

// Collects paths that were added, removed, or whose recorded value differs.
std::set<std::string> Changes(const Tree& before, const Tree& after) {
  std::set<std::string> changed;
  for (const auto& [path, what] : after) {
    auto it = before.find(path);
    if (it == before.end() || it->second != what)
      changed.insert(path);
  }
  for (const auto& [path, what] : before) {
    if (after.find(path) == after.end())
      changed.insert(path);
  }
  return changed;
}

// An entry ending in \* covers that folder and everything below it: c:\app\* covers c:\app and
// c:\app\bin\a.dll, but not c:\apple. Any other entry covers only the exact path.
bool Covers(const std::string& entry, const std::string& path) {
  if (entry.size() >= 2 && entry.compare(entry.size() - 2, 2, "\\*") == 0) {
    const std::string folder = entry.substr(0, entry.size() - 2);
    return path == folder || path.compare(0, folder.size() + 1, folder + "\\") == 0;
  }
  return path == entry;
}

// Checks both ways: every change must be covered by some entry, and every entry must cover some
// change. The snapshot is kept, so later checks still compare against the recorded state.
bool ExpectTreeChanges(const std::string& folder, const std::string& list) {
  auto recorded = RecordedTrees().find(Lower(folder));
  if (recorded == RecordedTrees().end())
    return Fail(folder + " was not recorded");
  Tree now;
  Scan(folder, 0, &now);
  const std::set<std::string> changed = Changes(recorded->second, now);
  std::vector<std::string> expected;
  // Empty entries are dropped, so an empty list expects no change at all.
  for (const std::string& entry : Split(list, '|')) {
    if (!entry.empty())
      expected.push_back(Lower(entry));
  }
  for (const std::string& path : changed) {
    if (std::none_of(expected.begin(), expected.end(),
                     [&](const std::string& entry) { return Covers(entry, path); }))
      return Fail("unexpected change: " + path);
  }
  for (const std::string& entry : expected) {
    if (std::none_of(changed.begin(), changed.end(),
                     [&](const std::string& path) { return Covers(entry, path); }))
      return Fail("no change: " + entry);
  }
  return true;
}

// Always succeeds, even for a folder that does not exist yet. Everything later created in it then
// counts as a change.
bool RecordTree(const std::string& folder) {
  Tree tree;
  Scan(folder, 0, &tree);
  RecordedTrees()[Lower(folder)] = tree;
  return true;
}

// ---------------------------------------------------------------------------
// Folder links
// ---------------------------------------------------------------------------

// "<path>|<second path>" of the link commands.
bool SplitPaths(const std::string& text, std::string* first, std::string* second) {
  // Splits at the first '|', so the first path cannot contain one.
  const size_t bar = text.find('|');
  if (bar == std::string::npos)
    return Fail("two paths expected: " + text);
  *first = text.substr(0, bar);
  *second = text.substr(bar + 1);
  return true;
}

bool MakeLink(const std::string& rest) {
  std::string link, target;
  return SplitPaths(rest, &link, &target) &&
         (folder_links::MakeFolderLink(link, target) || Fail("cannot link " + link));
}

bool MoveAside(const std::string& rest) {
  std::string path, newPath;
  if (!SplitPaths(rest, &path, &newPath))
    return false;
  // A path that does not exist counts as already moved aside.
  if (GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES)
    return true;
  return folder_links::MoveAside(path, newPath) || Fail("cannot move " + path + " aside");
}

bool RemoveLink(const std::string& link) {
  return folder_links::RemoveFolderLink(link) || Fail("cannot remove the link " + link);
}

std::string SpecialFolder(int csidl) {
  char path[MAX_PATH] = "";
  // TRUE has the folder created when it is missing.
  SHGetSpecialFolderPathA(nullptr, path, csidl, TRUE);
  return path;
}

}  // namespace

void DefineSystemVariables(std::map<std::string, std::string>* variables) {
  (*variables)["DESKTOP"] = SpecialFolder(CSIDL_DESKTOPDIRECTORY);
  (*variables)["PROGRAMS"] = SpecialFolder(CSIDL_PROGRAMS);
  (*variables)["STARTMENU"] = SpecialFolder(CSIDL_STARTMENU);
  (*variables)["STARTUP"] = SpecialFolder(CSIDL_STARTUP);
  char programFiles[MAX_PATH] = "";
  DWORD size = sizeof programFiles;
  // PROGRAM_FILES comes from this registry value rather than from a CSIDL.
  RegGetValueA(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion",
               "ProgramFilesDir", RRF_RT_REG_SZ, nullptr, programFiles, &size);
  (*variables)["PROGRAM_FILES"] = programFiles;
}

bool RunSystemCommand(const std::string& command, const std::string& rest, bool* known) {
  *known = true;
  std::istringstream args(rest);
  std::string path, text;
  // Registry commands take the key as the first word, so the key cannot hold blanks while the
  // value text after it can.
  args >> path;
  std::getline(args >> std::ws, text);
  if (command == "set-reg")
    return SetReg(path, text);
  if (command == "expect-reg")
    return ExpectReg(path, text);
  if (command == "remove-reg")
    return RemoveReg(path);
  // The commands on files take the whole rest: paths may hold blanks.
  if (command == "lock")
    return Lock(rest);
  if (command == "unlock")
    return Unlock(rest);
  if (command == "expect-pending-delete")
    return ExpectPendingDelete(rest);
  if (command == "record-tree")
    return RecordTree(rest);
  if (command == "make-link")
    return MakeLink(rest);
  if (command == "move-aside")
    return MoveAside(rest);
  if (command == "remove-link")
    return RemoveLink(rest);
  if (command == "expect-tree-changes") {
    // The folder runs up to the first '|' and the list follows. With no '|' the list is empty.
    const size_t bar = rest.find('|');
    return ExpectTreeChanges(rest.substr(0, bar),
                             bar == std::string::npos ? "" : rest.substr(bar + 1));
  }
  *known = false;
  return false;
}
