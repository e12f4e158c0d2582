// Checking a setup script's lines; see ScriptCheck.h. The lines are read
// once with the module's ReadScriptLine, each line is probed with the
// module's interpreter, and a block's extent is what the module's
// ReadScriptBlock reads of the script.
#include "tools/writer/ScriptCheck.h"

#include <stdint.h>
#include <string.h>

#include <algorithm>
#include <map>

#include "platform/Memory.h"
#include "script/ScriptText.h"
#include "tools/writer/ScriptProbe.h"

namespace yulwriter {

namespace {

// A character beyond ASCII in the module's text: one byte, and none of the
// bytes that the script's rules look at.
constexpr char kWideStandIn = '\x80';
constexpr int kLineLimit = kScriptLineSize - 1;
constexpr char kBlanks[] = " \t";
constexpr char kLineEnds[] = "\r\n";

bool IsContinuationByte(char c) { return (static_cast<uint8_t>(c) & 0xC0) == 0x80; }

std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string::npos)
    return "";
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

// Line breaks as an editor counts them: CR LF, CR and LF.
int CountBreaks(const char* from, const char* to) {
  int breaks = 0;
  for (const char* p = from; p < to; p++) {
    if (*p == '\r' || *p == '\n')
      breaks++;
    if (*p == '\r' && p + 1 < to && p[1] == '\n')
      p++;
  }
  return breaks;
}

// The text the module walks, where each character beyond ASCII of a
// Unicode script takes one byte, and where each of its bytes came from in
// the author's text (one offset more, for the end).
struct ModuleText {
  std::string bytes;
  std::vector<size_t> origin;
};

ModuleText ModuleTextOf(const std::string& text, bool unicode) {
  ModuleText m;
  for (size_t i = 0; i < text.size();) {
    m.origin.push_back(i);
    const bool wide = unicode && static_cast<uint8_t>(text[i]) >= 0x80;
    m.bytes += wide ? kWideStandIn : text[i];
    for (i++; wide && i < text.size() && IsContinuationByte(text[i]); i++) {
    }
  }
  m.origin.push_back(text.size());
  return m;
}

// One line as the module reads it, by offsets into the module's text.
struct Line {
  size_t start, end, next;  // its first byte, its end, after its line end
  int number;
  std::string name, value;
  bool hasValue, tooLong;
  bool continued;  // the rest of a line cut before it
};

class ScriptChecker {
public:
  ScriptChecker(const std::string& text, bool unicode)
      : author(text), module(ModuleTextOf(text, unicode)) {}
  std::vector<ScriptFinding> Run();

private:
  void ReadLines();
  void CheckNul();
  void CheckLine(const Line& line);
  void CheckLineEnd(const Line& line);
  void CheckCommandLine(const Line& line, const LineEffect& effect);
  void CheckBlock(const Line& line);
  bool IsCommand(const std::string& name);
  // The author's text of the module's bytes from..to.
  std::string Author(size_t from, size_t to) const;
  void Report(int line, const std::string& message) { findings.push_back({line, message}); }

  const std::string& author;
  const ModuleText module;
  std::vector<Line> lines;
  std::vector<ScriptFinding> findings;
  std::map<std::string, bool> commands;
  size_t blockEnd = 0;  // the lines before it belong to the block of blockLine
  int blockLine = 0;
};

std::vector<ScriptFinding> ScriptChecker::Run() {
  ReadLines();
  CheckNul();
  for (const Line& line : lines)
    CheckLine(line);
  std::stable_sort(findings.begin(), findings.end(),
                   [](const ScriptFinding& a, const ScriptFinding& b) { return a.line < b.line; });
  return findings;
}

void ScriptChecker::ReadLines() {
  const char* base = module.bytes.c_str();
  std::vector<char> name(kScriptLineSize), value(kScriptLineSize);
  InertScriptHost host;
  int number = 1;
  bool cut = false;
  for (const char* position = base;;) {
    Line line;
    const char* next =
        ReadScriptLine(position, name.data(), value.data(), &line.hasValue, &line.tooLong, &host);
    if (next == nullptr)
      return;
    line.start = static_cast<size_t>(position - base);
    line.next = static_cast<size_t>(next - base);
    line.end = line.tooLong ? line.next : line.start + strcspn(position, kLineEnds);
    line.number = number;
    line.name = name.data();
    line.value = value.data();
    line.continued = cut;
    cut = line.tooLong;
    number += CountBreaks(position, next);
    lines.push_back(line);
    position = next;
  }
}

void ScriptChecker::CheckNul() {
  const size_t nul = module.bytes.find('\0');
  if (nul != std::string::npos)
    Report(1 + CountBreaks(module.bytes.c_str(), module.bytes.c_str() + nul),
           "a NUL character: the module reads the script only up to it");
}

void ScriptChecker::CheckLine(const Line& line) {
  const LineEffect effect =
      ProbeScriptLine(line.hasValue ? line.name + "=" + line.value : line.name);
  CheckLineEnd(line);
  if (line.start < blockEnd) {
    if (effect.acts)
      Report(line.number, "a line of the block of line " + std::to_string(blockLine) +
                              " that the module also runs as a command");
  } else if (!line.continued) {
    CheckCommandLine(line, effect);
  }
  if (effect.readsBlock)
    CheckBlock(line);
}

void ScriptChecker::CheckLineEnd(const Line& line) {
  if (line.tooLong)
    Report(line.number, "longer than " + std::to_string(kLineLimit) +
                            " characters: the module cuts the line there and reads the rest "
                            "as a line of its own");
  // After a CR the module takes the next character as part of the line end.
  const size_t after = line.end + 1;
  const char dropped = module.bytes[after - 1] == '\r' ? module.bytes[after] : '\0';
  if (!line.tooLong && dropped != '\0' && dropped != '\r' && dropped != '\n')
    Report(line.number + 1,
           "the line before ends in a CR alone: the module drops this line's "
           "first character, \"" +
               Author(after, after + 1) + "\"");
}

void ScriptChecker::CheckCommandLine(const Line& line, const LineEffect& effect) {
  const std::string name = Author(line.start, line.start + line.name.size());
  const size_t valueStart = line.start + line.name.size() + 1;
  const std::string value =
      line.hasValue ? Author(valueStart, valueStart + line.value.size()) : std::string();
  if (effect.acts) {
    if (!line.value.empty() && strchr(kBlanks, line.value[0]) != nullptr)
      Report(line.number,
             "a blank after '=': the module reads the value \"" + value + "\", blank included");
    return;
  }
  if (!line.hasValue && Trimmed(line.name).empty())
    return;  // an empty line
  if (IsCommand(line.name))
    Report(line.number, "\"" + name + "\" does nothing with the value \"" + value +
                            "\": the module ignores the line");
  else if (IsCommand(Trimmed(line.name)))
    Report(line.number, "blanks around the command's name: the module reads \"" + name +
                            "\", which names no command, and ignores the line");
  else
    Report(line.number, "unknown command \"" + name + "\": the module ignores the line");
}

// What the module's block reading takes from the script: its budget loses
// exactly the bytes it read, so the last line read is the one that ended
// the block.
void ScriptChecker::CheckBlock(const Line& line) {
  const int64_t whole = static_cast<int64_t>(module.bytes.size()) + 1;
  int64_t budget = whole;
  char* block = ReadScriptBlock(module.bytes.c_str() + line.next, &budget);
  if (block == nullptr)
    return;
  FreeMemory(block);
  const size_t stop = line.next + static_cast<size_t>(whole - budget);
  const size_t textEnd = strlen(module.bytes.c_str());
  auto last = std::lower_bound(lines.begin(), lines.end(), stop,
                               [](const Line& l, size_t offset) { return l.next < offset; });
  size_t end;
  if (stop > line.next && last != lines.end() && module.bytes[last->start] == '}') {
    end = last->next;
  } else if (stop >= textEnd || last == lines.end()) {
    end = textEnd;
    Report(line.number,
           "the block after this line is never closed by a line that starts with "
           "'}': the module takes every line to the end of the script into it");
  } else {
    end = last->start;
    Report(line.number, "the block after this line is cut before line " +
                            std::to_string(last->number) + ": the module keeps less than " +
                            std::to_string(kScriptBlockSize) +
                            " bytes of it and reads the rest as lines of their own");
  }
  if (end > blockEnd) {
    blockEnd = end;
    blockLine = line.number;
  }
}

// A line of the name alone: every command does something with it.
bool ScriptChecker::IsCommand(const std::string& name) {
  auto found = commands.find(name);
  if (found == commands.end())
    found = commands.emplace(name, ProbeScriptLine(name).acts).first;
  return found->second;
}

std::string ScriptChecker::Author(size_t from, size_t to) const {
  return author.substr(module.origin[from], module.origin[to] - module.origin[from]);
}

}  // namespace

std::vector<ScriptFinding> CheckScript(const std::string& text, bool unicode) {
  return ScriptChecker(text, unicode).Run();
}

}  // namespace yulwriter
