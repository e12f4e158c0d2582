// The text rules of the setup script; see ScriptText.h.
#include "script/ScriptText.h"

#include <string.h>

#include "platform/Memory.h"
#include "platform/Text.h"
#include "script/ScriptHost.h"

namespace {

// The most characters one line holds before its terminator; a longer line is handed out in pieces
// of this size.
constexpr int kScriptLineLimit = kScriptLineSize - 1;
// Room for the collected lines: the block less its last CR LF, a terminator
// and two spare bytes.
constexpr size_t kBlockTextLimit = 65531;

bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

}  // namespace

const char* ReadScriptLine(const char* position, char* line, char* value, bool* hasValue,
                           bool* tooLong, ScriptHost* host) {
  if (hasValue != nullptr)
    *hasValue = false;
  *tooLong = false;
  if (position == nullptr || *position == '\0')
    return nullptr;
  int length = 0;
  int valueStart = -1;
  for (;;) {
    const char c = *position;
    if (c == '\0')
      break;
    if (IsLineEnd(c)) {
      position++;
      // A CR takes the character after it along, so CR LF ends one line instead of also giving an
      // empty one.
      if (c == '\r' && *position != '\0')
        position++;
      break;
    }
    // The character is not consumed, so the next call returns the rest as its own line: 5000
    // characters come out as 4095, then 905.
    if (length == kScriptLineLimit) {
      *tooLong = true;
      break;
    }
    position++;
    if (c == '=' && value != nullptr && valueStart < 0) {
      valueStart = length;
      continue;
    }
    line[length++] = c;
  }
  line[length] = '\0';
  if (value != nullptr) {
    value[0] = '\0';
    if (valueStart >= 0) {
      if (hasValue != nullptr)
        *hasValue = true;
      host->ExpandVariables(line + valueStart, value, kScriptLineSize);
      // Only the first '=' was left out of line, so cutting there keeps the name: "Path=C:\X"
      // gives "Path" and the expanded value "C:\X".
      line[valueStart] = '\0';
    }
  }
  return position;
}

const char* NextScriptField(const char* text, char* field) {
  field[0] = '\0';
  if (text == nullptr || *text == '\0')
    return nullptr;
  // A quoted empty field is skipped whole, so it gives an empty field and not one quote.
  if (text[0] == '"' && text[1] == '"' && (text[2] == ',' || text[2] == '\0'))
    text += 2;
  bool quoted = false;
  char* out = field;
  for (; *text != '\0'; text++) {
    const char c = *text;
    if (c == '"' && text[1] == '"') {
      *out++ = '"';
      text++;
    } else if (c == '"' && quoted) {
      quoted = false;
    } else if (c == '"' && strchr(text + 1, '"') != nullptr) {
      quoted = true;
    } else if (c == ',' && !quoted) {
      *out = '\0';
      for (text++; *text == ' ' || *text == '\t'; text++) {
      }
      return text;
    } else {
      *out++ = c;
    }
  }
  *out = '\0';
  return text;
}

char* ReadScriptBlock(const char* position, int64_t* budget) {
  char* block = static_cast<char*>(AllocMemory(kScriptBlockSize));
  if (block == nullptr)
    return nullptr;
  size_t length = 0;  // without the last CR LF
  size_t used = 0;    // with it
  block[0] = '\0';
  char line[kScriptLineSize];
  bool tooLong;
  const char* next;
  while (*budget > 0 &&
         (next = ReadScriptLine(position, line, nullptr, nullptr, &tooLong, nullptr)) != nullptr) {
    *budget -= next - position;
    position = next;
    // A blank line stores a CR LF, so a '{' after it is kept as text.
    if (used == 0 && line[0] == '{')
      continue;
    if (line[0] == '}')
      break;
    const size_t lineLength = strlen(line);
    // Too long a line ends the block, and the lines after it are not read.
    if (length + lineLength > kBlockTextLimit)
      break;
    memcpy(block + used, line, lineLength);
    used += lineLength;
    if (!tooLong) {
      // A cut piece gets neither trimming nor CR LF, so the next piece continues the same line.
      while (used > 0 && block[used - 1] == ' ')
        used--;
      block[used++] = '\r';
      block[used++] = '\n';
      length = used - 2;
    } else {
      length = used;
    }
    block[used] = '\0';
  }
  return block;
}

void UnescapeMessageText(char* text) {
  char* out = text;
  for (; *text != '\0'; text++) {
    // The pair is taken together, so "\\n" gives a backslash and an n, not a line feed.
    if (text[0] == '\\' && (text[1] == '\\' || text[1] == 'n')) {
      *out++ = text[1] == 'n' ? '\n' : '\\';
      text++;
    } else {
      *out++ = *text;
    }
  }
  *out = '\0';
}
