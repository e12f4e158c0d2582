// Probing a script line with the module's interpreter; see ScriptProbe.h.
#include "tools/writer/ScriptProbe.h"

#include <string.h>

#include "platform/Memory.h"
#include "platform/Text.h"
#include "script/ScriptInterpreter.h"
#include "script/ScriptState.h"

namespace yulwriter {

namespace {

constexpr ScriptPhase kPhases[] = {PhaseInit,     PhaseStartTexts, PhaseLicense,  PhaseTempFolder,
                                   PhasePresetup, PhaseDelete,     PhaseShortcut, PhaseSetup};
// A line that no command takes, after the probed one: a command that reads
// the lines after its own as a block collects it with a line end, which no
// value can hold.
constexpr char kFollowingLine[] = "\r\n-";
constexpr char kLineEnd[] = "\r\n";

// Whether the walk left a text or the SavePath switch, and whether a text
// holds a block; the state is cleared for the next walk.
bool TakeScriptState(bool& readsBlock) {
  const bool changed = gCollectedText != nullptr || gLicenseText != nullptr || gSavePathEnabled;
  for (const char* text : {gCollectedText, gLicenseText})
    readsBlock = readsBlock || (text != nullptr && strstr(text, kLineEnd) != nullptr);
  FreeMemory(gCollectedText);
  FreeMemory(gLicenseText);
  gCollectedText = nullptr;
  gLicenseText = nullptr;
  gSavePathEnabled = false;
  return changed;
}

}  // namespace

void InertScriptHost::ExpandVariables(const char* text, char* out, int size) {
  CopyStringTruncated(out, text, static_cast<size_t>(size));
}

void InertScriptHost::MakeTempFolderName(char* folder) {
  folder[0] = '\0';
  acted = true;
}

LineEffect ProbeScriptLine(const std::string& line) {
  const std::string text = line + kFollowingLine;
  LineEffect effect;
  for (ScriptPhase phase : kPhases) {
    InertScriptHost host;
    RunScriptPhase(host, text.c_str(), phase);
    const bool changed = TakeScriptState(effect.readsBlock);
    effect.acts = effect.acts || host.acted || changed;
  }
  return effect;
}

}  // namespace yulwriter
