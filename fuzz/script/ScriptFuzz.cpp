// Runs the setup-script interpreter over arbitrary text in every phase, with
// a host that records the actions instead of performing them. The script
// is the archive comment, so any bytes must walk without a crash, a read
// past the text or a hang; what the commands would do is only recorded.
#include <stddef.h>
#include <stdint.h>

#include <string>

#include "platform/Memory.h"
#include "script/ScriptInterpreter.h"
#include "script/ScriptState.h"
#include "tests/script/RecordingHost.h"

namespace {

const ScriptPhase kPhases[] = {PhaseInit,     PhaseStartTexts, PhaseLicense,  PhaseTempFolder,
                               PhasePresetup, PhaseDelete,     PhaseShortcut, PhaseSetup};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  RecordingHost host;
  host.variables["V"] = std::string(100, 'v');
  host.answerYes = size % 2 == 0;
  for (ScriptPhase phase : kPhases)
    RunScriptPhase(host, text.c_str(), phase);
  FreeMemory(gCollectedText);
  FreeMemory(gLicenseText);
  gCollectedText = gLicenseText = nullptr;
  gSavePathEnabled = false;
  return 0;
}
