// The walk over the script and its twelve commands; see ScriptInterpreter.h.
// Lines inside a Text or License block are walked again as commands after
// the block was read, as scripts written for this format expect.
#include "script/ScriptInterpreter.h"

#include <string.h>

#include "platform/Memory.h"
#include "platform/Text.h"
#include "script/ScriptHost.h"
#include "script/ScriptState.h"
#include "script/ScriptText.h"

namespace {

// The command words in the order of their numbers, one after the other,
// each with its terminator: one string, where a table of pointers would
// take a relocation each.
constexpr char kCommandWords[] =
    "Delete\0Text\0Title\0Path\0Silent\0Overwrite\0"
    "Setup\0TempMode\0License\0Presetup\0Shortcut\0SavePath";

constexpr int kQuestionLimit = 2048;
constexpr int kTitleSize = 512;  // at most 511
constexpr int kDefaultSilentMode = 2;
// The script bytes the blocks of one walk may read in all: far more than
// any real script's blocks, and a bound on one of many unclosed blocks.
constexpr int64_t kBlockReadBudget = 4 << 20;
const char kTextSeparator[] = "<br>";

// One walk: the buffers of the line being run and where the walk stands.
struct ScriptLine {
  char name[kScriptLineSize];
  char value[kScriptLineSize];
  char fieldText[kScriptFieldCount][kScriptLineSize];
  char* fields[kScriptFieldCount];
  bool hasValue;
  const char* next;  // the position after the line
  int64_t blockBudget;
  size_t collectedLength;  // of gCollectedText
  size_t collectedRoom;    // its heap block, as far as this walk knows
};

// Exact comparison, case included.
bool SameText(const char* a, const char* b) {
  for (; *a == *b; a++, b++)
    if (*a == '\0')
      return true;
  return false;
}

int FindCommand(const char* name) {
  const char* word = kCommandWords;
  for (int i = 0; i < kScriptCommandCount; i++, word += strlen(word) + 1)
    if (CompareNoCase(name, word) == 0)
      return i;
  return -1;
}

void SplitFields(ScriptLine& line) {
  const char* rest = line.value;
  for (int i = 0; i < kScriptFieldCount; i++) {
    line.fields[i] = line.fieldText[i];
    rest = NextScriptField(rest, line.fields[i]);
  }
}

// Appends to gCollectedText, growing it by at least half its size, so that
// many Text lines cost linear time; the walk keeps the length and room.
void AppendCollectedText(ScriptLine& line, const char* text) {
  const size_t separator = gCollectedText != nullptr ? sizeof kTextSeparator - 1 : 0;
  const size_t added = strlen(text);
  const size_t needed = line.collectedLength + separator + added + 1;
  if (needed > line.collectedRoom) {
    const size_t room = needed + needed / 2;
    char* grown = static_cast<char*>(ResizeMemory(gCollectedText, room));
    if (grown == nullptr)
      return;
    gCollectedText = grown;
    line.collectedRoom = room;
  }
  memcpy(gCollectedText + line.collectedLength, kTextSeparator, separator);
  memcpy(gCollectedText + line.collectedLength + separator, text, added + 1);
  line.collectedLength = needed - 1;
}

void RunText(ScriptLine& line) {
  if (line.hasValue) {
    AppendCollectedText(line, line.value);
    return;
  }
  char* block = ReadScriptBlock(line.next, &line.blockBudget);
  if (block == nullptr)
    return;
  AppendCollectedText(line, block);
  FreeMemory(block);
}

void RunLicense(ScriptHost& host, ScriptLine& line) {
  if (line.value[0] != '\0')
    host.SetCaption(line.value);
  char* block = ReadScriptBlock(line.next, &line.blockBudget);
  if (block == nullptr)
    return;
  // A later License line replaces the text of an earlier one.
  FreeMemory(gLicenseText);
  gLicenseText = block;
}

void RunPath(ScriptHost& host, const ScriptLine& line) {
  char path[kScriptPathSize];
  if (!host.ResolveDestinationPath(line.value, path))
    return;
  CopyStringTruncated(gDefaultDestination, path, sizeof gDefaultDestination);
  host.LoadSavedDestinationPath(path);
  host.SetDestinationText(path);
  host.AddDestinationChoice(gDefaultDestination);
  if (!SameText(path, gDefaultDestination))
    host.AddDestinationChoice(path);
}

void RunSilent(ScriptHost& host, const ScriptLine& line) {
  if (host.SilentMode() == 1)
    return;
  const char c = line.value[0];
  host.SetSilentMode(c >= '0' && c <= '9' ? c - '0' : kDefaultSilentMode);
}

void RunOverwrite(ScriptHost& host, const ScriptLine& line) {
  switch (line.value[0]) {
    case '\0':
    case '1':
      host.SetOverwriteMode(1, 0);
      break;
    case '2':
      host.SetOverwriteMode(0, 1);
      break;
    case '0':
      host.SetOverwriteMode(0, 0);
      break;
    default:
      break;
  }
}

// The question and its title: "question@title" when the value has an '@'
// and no ',', else the first two fields.
void AskTempModeQuestion(ScriptHost& host, const ScriptLine& line) {
  char question[kScriptLineSize];
  char title[kTitleSize];
  title[0] = '\0';
  const char* at = strchr(line.value, '@');
  if (strchr(line.value, ',') == nullptr && at != nullptr) {
    CopyStringTruncated(title, at + 1, sizeof title);
    const size_t before = static_cast<size_t>(at - line.value);
    CopyStringTruncated(question, line.value,
                        before + 1 < sizeof question ? before + 1 : sizeof question);
  }
  if (title[0] == '\0') {
    CopyStringTruncated(question, line.fields[0], sizeof question);
    CopyStringTruncated(title, line.fields[1], sizeof title);
  }
  UnescapeMessageText(question);
  question[kQuestionLimit] = '\0';
  if (!host.AskYesNo(question, title))
    host.CancelInstallation();
}

void RunTempMode(ScriptHost& host, const ScriptLine& line, ScriptPhase phase) {
  if (phase == PhaseInit) {
    if (host.SilentMode() == 0)
      host.SetSilentMode(kDefaultSilentMode);
    host.SetTempMode();
    return;
  }
  char folder[kScriptPathSize];
  host.MakeTempFolderName(folder);
  host.SetDestinationText(folder);
  if (line.value[0] != '\0' && !host.SilentFromCommandLine())
    AskTempModeQuestion(host, line);
}

bool ActsIn(int command, ScriptPhase phase) {
  switch (command) {
    case CommandDelete:
      return phase == PhaseDelete;
    case CommandText:
    case CommandTitle:
    case CommandPath:
      return phase == PhaseStartTexts;
    case CommandSilent:
    case CommandOverwrite:
      return true;
    case CommandSetup:
      return phase == PhaseSetup;
    case CommandTempMode:
      return phase == PhaseInit || phase == PhaseTempFolder;
    case CommandLicense:
      return phase == PhaseLicense;
    case CommandPresetup:
      return phase == PhasePresetup;
    case CommandShortcut:
      return phase == PhaseShortcut;
    case CommandSavePath:
      return phase == PhaseInit;
    default:
      return false;
  }
}

void RunCommand(ScriptHost& host, ScriptLine& line, int command, ScriptPhase phase) {
  switch (command) {
    case CommandDelete:
      host.DeleteByMask(line.value);
      break;
    case CommandText:
      RunText(line);
      break;
    case CommandTitle:
      host.SetCaption(line.value);
      break;
    case CommandPath:
      if (host.CommandLineDestination()[0] == '\0')
        RunPath(host, line);
      break;
    case CommandSilent:
      RunSilent(host, line);
      break;
    case CommandOverwrite:
      RunOverwrite(host, line);
      break;
    case CommandSetup:
    case CommandPresetup:
      host.RunProgram(line.value, command == CommandPresetup);
      break;
    case CommandTempMode:
      RunTempMode(host, line, phase);
      break;
    case CommandLicense:
      RunLicense(host, line);
      break;
    case CommandShortcut:
      host.CreateScriptShortcut(line.fields);
      break;
    case CommandSavePath:
      gSavePathEnabled = true;
      break;
    default:
      break;
  }
}

}  // namespace

void RunScriptPhase(ScriptHost& host, const char* text, ScriptPhase phase) {
  if (text == nullptr)
    return;
  ScriptLine* line = static_cast<ScriptLine*>(AllocMemory(sizeof(ScriptLine)));
  if (line == nullptr)
    return;
  line->blockBudget = kBlockReadBudget;
  line->collectedLength = gCollectedText != nullptr ? strlen(gCollectedText) : 0;
  line->collectedRoom = gCollectedText != nullptr ? line->collectedLength + 1 : 0;
  bool tooLong;
  while ((line->next = ReadScriptLine(text, line->name, line->value, &line->hasValue, &tooLong,
                                      &host)) != nullptr) {
    text = line->next;
    SplitFields(*line);
    const int command = FindCommand(line->name);
    if (command >= 0 && ActsIn(command, phase))
      RunCommand(host, *line, command, phase);
  }
  FreeMemory(line);
}
