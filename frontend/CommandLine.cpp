// Command-line tokens: blanks (spaces and tabs) separate them outside double
// quotes; a quote flips the quoted state and is dropped; at most 1023
// characters of a token are kept, the rest is read and dropped. There is no
// escape for a literal quote, and an unclosed quote runs to the end.
#include "frontend/CommandLine.h"

#include "frontend/FrontendState.h"
#include "platform/Text.h"

namespace {

constexpr size_t kTokenKeep = 1023;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Reads one token starting at text (no leading blanks) into kept; returns
// the position after it.
const char* ReadToken(const char* text, char (&kept)[kTokenKeep + 1]) {
  size_t length = 0;
  bool quoted = false;
  for (; *text != '\0' && (quoted || !IsBlank(*text)); text++) {
    if (*text == '"') {
      quoted = !quoted;
    } else if (length < kTokenKeep) {
      kept[length++] = *text;
    }
  }
  kept[length] = '\0';
  return text;
}

const char* SkipBlanks(const char* text) {
  while (IsBlank(*text))
    text++;
  return text;
}

bool IsSwitch(const char* token) { return token[0] == '-' || token[0] == '/'; }

char Upper(char c) { return static_cast<char>(UpperCaseOemChar(static_cast<unsigned char>(c))); }

void CopyTail(char* destination, const char* tail, size_t keep) {
  char* end = CopyStringN(destination, tail, keep);
  if (static_cast<size_t>(end - destination) == keep)
    destination[keep] = '\0';
}

void ApplySilentSwitch(const char* token) {
  char third = Upper(token[2]);
  if (third == 'P') {
    CopyTail(gSetupParameters, token + 3, kPathSize - 1);
    return;
  }
  if (third == '\0' || third == '1') {
    gSilentMode = 1;
  } else if (third == '2') {
    gSilentMode = 2;
  } else {
    return;
  }
  gSilentFromCommandLine = true;
}

void ApplySwitch(const char* token) {
  switch (Upper(token[1])) {
    case 'D':
      CopyTail(gCommandLineDestination, token + 2, kPathSize - 1);
      break;
    case 'E':
      if (Upper(token[2]) == 'L' && token[3] == '\0')
        gStartedElevated = true;
      break;
    case 'P':
      CopyTail(gPassword, token + 2, kPasswordFieldSize - 1);
      break;
    case 'S':
      ApplySilentSwitch(token);
      break;
    default:
      break;
  }
}

}  // namespace

void ParseCommandLine(const char* commandLine) {
  char token[kTokenKeep + 1];
  bool first = true;
  for (const char* text = SkipBlanks(commandLine); *text != '\0'; text = SkipBlanks(text)) {
    text = ReadToken(text, token);
    if (first) {
      first = false;
      continue;
    }
    if (IsSwitch(token))
      ApplySwitch(token);
  }
}

void BuildPublishedCommandLine(const char* commandLine, char* out, size_t outSize) {
  if (outSize == 0)
    return;
  char token[kTokenKeep + 1];
  size_t length = 0;
  bool first = true;
  const char* text = commandLine;
  while (*text != '\0') {
    const char* blanks = text;
    const char* start = SkipBlanks(text);
    text = *start == '\0' ? start : ReadToken(start, token);
    // Trailing blanks belong to no token and are kept as they stand.
    bool password =
        *start != '\0' && !first && IsSwitch(token) && (token[1] == 'p' || token[1] == 'P');
    first = false;
    if (password)
      continue;
    for (const char* c = blanks; c < text && length + 1 < outSize; c++)
      out[length++] = *c;
  }
  out[length] = '\0';
}
