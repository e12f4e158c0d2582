// The setup script in the module: the interpreter's host on the front end's
// state, the STARTDLG (or LICENSEDLG) window of the phase, and the
// installation actions.
#include "frontend/SetupScript.h"

#include "frontend/FrontendState.h"
#include "frontend/Log.h"
#include "platform/Memory.h"
#include "platform/Text.h"
#include "resources/ResourceIds.h"
#include "script/ScriptHost.h"

namespace {

// Serves the script interpreter through the front end's globals (silent mode, overwrite flags,
// temp mode, destination) and through the one dialog it was built with, so script commands change
// the state that the dialogs and the extraction read.
class ModuleScriptHost final : public ScriptHost {
public:
  explicit ModuleScriptHost(HWND window) : window(window) {}

  // A result that does not fit is expanded again into a buffer of its size
  // and cut, rather than left unterminated.
  void ExpandVariables(const char* text, char* out, int size) override {
    // The returned count includes the terminator and is 0 on failure. When it exceeds size, out
    // cannot be relied on. For example, with size 10 and needed 25, the text is expanded again
    // into a 25-byte buffer and cut to 9 characters.
    const DWORD needed = ExpandEnvironmentStringsA(text, out, static_cast<DWORD>(size));
    // A failed expansion leaves the text as written rather than an empty string.
    if (needed == 0) {
      CopyStringTruncated(out, text, static_cast<size_t>(size));
    } else if (needed > static_cast<DWORD>(size)) {
      char* whole = static_cast<char*>(AllocMemory(needed));
      if (whole != nullptr && ExpandEnvironmentStringsA(text, whole, needed) != 0)
        CopyStringTruncated(out, whole, static_cast<size_t>(size));
      else
        CopyStringTruncated(out, text, static_cast<size_t>(size));
      FreeMemory(whole);
    }
  }

  int SilentMode() override { return gSilentMode; }
  void SetSilentMode(int mode) override { gSilentMode = mode; }
  bool SilentFromCommandLine() override { return gSilentFromCommandLine; }
  // Both flags are written together, so one call can set one and clear the other.
  void SetOverwriteMode(int overwriteAll, int skipAll) override {
    gOverwriteAll = overwriteAll;
    gSkipAll = skipAll;
  }
  void SetTempMode() override { gTempMode = true; }
  const char* CommandLineDestination() override { return gCommandLineDestination; }

  void SetCaption(const char* text) override { SetWindowTextA(window, text); }
  void SetDestinationText(const char* path) override {
    SetDlgItemTextA(window, kIdStartDestination, path);
  }
  void AddDestinationChoice(const char* path) override {
    SendDlgItemMessageA(window, kIdStartDestination, CB_ADDSTRING, 0,
                        reinterpret_cast<LPARAM>(path));
  }
  bool AskYesNo(const char* question, const char* title) override {
    FlushLog();
    return MessageBoxA(window, question, title, MB_YESNO | MB_ICONQUESTION) == IDYES;
  }
  void CancelInstallation() override {
    gCancelState = kCancelRequested;
    // The request is recorded before the dialog ends, so work still on the stack sees it at its
    // next check.
    EndDialog(window, 1);
  }

  void RunProgram(char* command, bool presetup) override {
    // The context is read at call time, so an earlier SetTempMode of the same script reaches the
    // program run.
    const LaunchContext context = {gTempMode, gSetupParameters, gMainWindow};
    RunSetupProgram(command, presetup, context);
  }
  // The global qualifier calls the free functions of the same names; without it, these members
  // would call themselves.
  void DeleteByMask(const char* value) override { ::DeleteByMask(value); }
  void MakeTempFolderName(char* folder) override { ::MakeTempFolderName(folder); }
  bool ResolveDestinationPath(const char* value, char* path) override {
    return ::ResolveDestinationPath(value, path);
  }
  void LoadSavedDestinationPath(char* path) override { ::LoadSavedDestinationPath(path); }
  void CreateScriptShortcut(char* const* fields) override { ::CreateScriptShortcut(fields); }

private:
  HWND window;
};

}  // namespace

// The host only lives for this phase's run.
void RunScript(HWND window, const char* text, ScriptPhase phase) {
  ModuleScriptHost host(window);
  RunScriptPhase(host, text, phase);
}
