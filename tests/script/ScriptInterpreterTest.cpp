// The interpreter over whole scripts: which command acts in which phase,
// the state it leaves, the texts it collects, and the TempMode question,
// through the real walk with a host that records the actions.
#include <gtest/gtest.h>

#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/Memory.h"
#include "script/ScriptInterpreter.h"
#include "script/ScriptState.h"
#include "tests/script/RecordingHost.h"

namespace {

// All phases the tests loop over. A case that lists kPhases to kPhases + 8 claims to act in every
// one of them.
const ScriptPhase kPhases[] = {PhaseInit,     PhaseStartTexts, PhaseLicense,  PhaseTempFolder,
                               PhasePresetup, PhaseDelete,     PhaseShortcut, PhaseSetup};

class ScriptInterpreterTest : public testing::Test {
protected:
  // Interpreter state lives in globals, so it is cleared on both sides of each test to keep tests
  // from seeing each other's texts or flags.
  void SetUp() override { ClearState(); }
  void TearDown() override { ClearState(); }

  static void ClearState() {
    FreeMemory(gCollectedText);
    FreeMemory(gLicenseText);
    // Nulling after freeing lets ClearState run twice in a row without freeing the same block
    // again.
    gCollectedText = gLicenseText = nullptr;
    gSavePathEnabled = false;
    gDefaultDestination[0] = '\0';
  }

  std::vector<std::string> Run(const std::string& script, ScriptPhase phase) {
    // Clearing first means the result holds only this phase's actions, not lines left from earlier
    // runs in the same test.
    host.calls.clear();
    RunScriptPhase(host, script.c_str(), phase);
    return host.calls;
  }

  RecordingHost host;
};

using Calls = std::vector<std::string>;

// Each command line alone, walked in every phase: only its own phases act.
TEST_F(ScriptInterpreterTest, EachCommandActsInItsPhases) {
  struct Case {
    const char* line;
    std::vector<ScriptPhase> phases;
    // An empty phases list means the line never records anything in any phase.
    Calls calls;  // in each of those phases
  } cases[] = {
      {"Delete=*.tmp", {PhaseDelete}, {"delete *.tmp"}},
      {"Title=Welcome, all", {PhaseStartTexts}, {"caption Welcome, all"}},
      {"Path=C:\\App", {PhaseStartTexts}, {"destination C:\\App", "choice C:\\App"}},
      {"Setup=setup.exe /S", {PhaseSetup}, {"setup setup.exe /S"}},
      {"Presetup=prep", {PhasePresetup}, {"presetup prep"}},
      {"Shortcut=D,app.exe,,Desc", {PhaseShortcut}, {"shortcut D|app.exe||Desc||"}},
      {"Silent=3", {kPhases, kPhases + 8}, {"silent 3"}},
      {"Overwrite=2", {kPhases, kPhases + 8}, {"overwrite 0 1"}},
      {"TempMode", {PhaseInit, PhaseTempFolder}, {}},
      {"License=Terms", {PhaseLicense}, {"caption Terms"}},
      {"SavePath", {}, {}},
      {"Text=Hi", {}, {}},
      {"TEXT=Hi", {}, {}},
      {" Title=x", {}, {}},
      {"Title =x", {}, {}},
      {"Unknown=1", {}, {}},
  };
  for (const Case& c : cases) {
    for (ScriptPhase phase : kPhases) {
      // With a nonzero silent mode, TempMode does not change it. InitPhaseState shows that with
      // mode 0 it also records "silent 2".
      host.silentMode = 1;  // no silent-mode changes from TempMode
      const Calls calls = Run(c.line, phase);
      const bool acts = std::find(c.phases.begin(), c.phases.end(), phase) != c.phases.end();
      // TempMode acts in two phases with different calls each: Init only switches to temp mode,
      // while TempFolder makes the folder and points the destination at it.
      if (std::string(c.line) == "TempMode") {
        const Calls expected = phase == PhaseInit ? Calls{"temp mode"}
                               : phase == PhaseTempFolder
                                   ? Calls{"temp folder", "destination T:\\YulSFX0"}
                                   : Calls{};
        EXPECT_EQ(calls, expected) << phase;
        continue;
      }
      // Silent=3 records nothing while a silent mode (here 1) is already set. Running again with
      // mode 0 must record it.
      if (std::string(c.line) == "Silent=3") {
        EXPECT_EQ(calls, Calls{}) << "silent mode 1 stays";
        host.silentMode = 0;
        EXPECT_EQ(Run(c.line, phase), c.calls);
        continue;
      }
      EXPECT_EQ(calls, acts ? c.calls : Calls{}) << c.line << " in phase " << phase;
    }
  }
}

// Silent without a number, or with a non-number, gives 2. Overwrite maps 0 and 1 to its two host
// arguments, and 3 records nothing. PhaseDelete is used because both commands act in every phase.
TEST_F(ScriptInterpreterTest, SilentAndOverwriteValues) {
  struct Case {
    const char* line;
    Calls calls;
  } cases[] = {
      {"Silent", {"silent 2"}},
      {"Silent=x", {"silent 2"}},
      {"Silent=0", {"silent 0"}},
      {"Silent=7", {"silent 7"}},
      {"Overwrite", {"overwrite 1 0"}},
      {"Overwrite=", {"overwrite 1 0"}},
      {"Overwrite=1", {"overwrite 1 0"}},
      {"Overwrite=0", {"overwrite 0 0"}},
      {"Overwrite=3", {}},
  };
  for (const Case& c : cases) {
    host.silentMode = 0;
    EXPECT_EQ(Run(c.line, PhaseDelete), c.calls) << c.line;
  }
}

TEST_F(ScriptInterpreterTest, InitPhaseState) {
  host.silentMode = 0;
  // SavePath records no call; it only sets gSavePathEnabled. TempMode with silent mode 0 records
  // "silent 2" before "temp mode".
  EXPECT_EQ(Run("TempMode\nSavePath", PhaseInit), (Calls{"silent 2", "temp mode"}));
  EXPECT_TRUE(gSavePathEnabled);
  host.silentMode = 5;
  // A silent mode already set (5) is left alone.
  EXPECT_EQ(Run("TempMode", PhaseInit), (Calls{"temp mode"}));
}

TEST_F(ScriptInterpreterTest, TextCollection) {
  // Each Text=value line adds its value, joined to the one before by "<br>".
  Run("Text=a\nText=b", PhaseStartTexts);
  EXPECT_STREQ(gCollectedText, "a<br>b");
  ClearState();
  // The block's lines are walked again as commands.
  EXPECT_EQ(Run("Text\nTitle=Welcome", PhaseStartTexts), Calls{"caption Welcome"});
  EXPECT_STREQ(gCollectedText, "Title=Welcome\r\n");
  ClearState();
  Run("Text\n{\nHello  \nWorld\n}\nText=%X%", PhaseStartTexts);
  // Trailing blanks are trimmed and each block line ends in CRLF. The host has no X variable, so
  // "%X%" stays literal after the "<br>".
  EXPECT_STREQ(gCollectedText, "Hello\r\nWorld\r\n<br>%X%");
}

// Many Text lines in one unclosed block would each collect all lines after
// them; the walk's budget bounds what the blocks read in all.
TEST_F(ScriptInterpreterTest, UnclosedBlocksAreBounded) {
  std::string script;
  // Each bare Text would read every line after it, which grows quadratically with 100000 lines.
  // The budget must keep the total under 6 MiB (6u << 20).
  for (int i = 0; i < 100000; i++)
    script += "Text\n";
  Run(script, PhaseStartTexts);
  ASSERT_NE(gCollectedText, nullptr);
  EXPECT_LT(strlen(gCollectedText), 6u << 20);
}

TEST_F(ScriptInterpreterTest, LicenseKeepsTheLastBlock) {
  // The License value goes to the caption, and each later block replaces the license text, so only
  // "second" remains.
  EXPECT_EQ(Run("License=One\n{\nfirst\n}\nLicense\n{\nsecond\n}", PhaseLicense),
            Calls{"caption One"});
  EXPECT_STREQ(gLicenseText, "second\r\n");
}

TEST_F(ScriptInterpreterTest, PathAndRememberedDestinations) {
  // With SavePath on, C:\App is remembered as D:\Mine. The destination shows the remembered path,
  // both paths become choices, and C:\Other, which has no entry, adds only itself.
  gSavePathEnabled = true;
  host.remembered["C:\\App"] = "D:\\Mine";
  EXPECT_EQ(Run("Path=C:\\App\nPath=C:\\Other", PhaseStartTexts),
            (Calls{"destination D:\\Mine", "choice C:\\App", "choice D:\\Mine",
                   "destination C:\\Other", "choice C:\\Other"}));
  // The last Path line sets the default destination.
  EXPECT_STREQ(gDefaultDestination, "C:\\Other");
  host.commandLineDestination = "E:\\Given";
  // A destination given on the command line makes Path record nothing.
  EXPECT_EQ(Run("Path=C:\\App", PhaseStartTexts), Calls{});
  host.commandLineDestination.clear();
  // 1100 characters is more than ResolveDestinationPath accepts, so nothing is recorded.
  EXPECT_EQ(Run("Path=" + std::string(1100, 'p'), PhaseStartTexts), Calls{});
}

TEST_F(ScriptInterpreterTest, TempModeQuestion) {
  struct Case {
    const char* line;
    const char* ask;
  } cases[] = {
      {"TempMode=Extract to a temporary folder?@Setup",
       "ask Extract to a temporary folder? | Setup"},
      {"TempMode=Line one\\nLine two,Title", "ask Line one\nLine two | Title"},
      {"TempMode=text@", "ask text@ | "},
      {"TempMode=a@b,c", "ask a@b | c"},
  };
  // The question and title split at '@' or ','. Where both appear, as in "a@b,c", the comma
  // splits. A trailing '@' leaves an empty title, and "\n" becomes a newline.
  for (const Case& c : cases) {
    EXPECT_EQ(Run(c.line, PhaseTempFolder),
              (Calls{"temp folder", "destination T:\\YulSFX0", c.ask}));
  }
  host.answerYes = false;
  // A No answer records "cancel" and stops the walk, so the Title line after it records nothing.
  EXPECT_EQ(Run("TempMode=Go?,T\nTitle=x", PhaseTempFolder),
            (Calls{"temp folder", "destination T:\\YulSFX0", "ask Go? | T", "cancel"}));
  // Silent mode from the command line skips the question.
  host.silentFromCommandLine = true;
  EXPECT_EQ(Run("TempMode=Go?,T", PhaseTempFolder),
            (Calls{"temp folder", "destination T:\\YulSFX0"}));
  EXPECT_EQ(Run("", PhaseInit), Calls{});
  // A null script must return without a call or a crash; there is nothing to compare.
  RunScriptPhase(host, nullptr, PhaseInit);
}

}  // namespace
