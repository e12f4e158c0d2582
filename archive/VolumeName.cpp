// Stepping a volume name to the next volume's; see VolumeName.h.
#include "archive/VolumeName.h"

#include <string.h>

#include "platform/Paths.h"
#include "platform/Text.h"

namespace {

constexpr char kVolumeExtension[] = "yul";
constexpr char kModuleExtension[] = "exe";
constexpr char kSfxExtension[] = "sfx";

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Replaces the name from pos on by text.
bool ReplaceTail(char* name, size_t size, size_t pos, const char* text) {
  const size_t length = strlen(text);
  if (pos + length >= size)
    return false;
  memcpy(name + pos, text, length + 1);
  return true;
}

bool InsertChar(char* name, size_t size, size_t pos, char c) {
  const size_t length = strlen(name);
  if (length + 1 >= size)
    return false;
  memmove(name + pos + 1, name + pos, length - pos + 1);
  name[pos] = c;
  return true;
}

// Gives the name a volume extension where it has none of its own to count
// in; *dot receives the position of the extension's dot.
bool PrepareExtension(char* name, size_t size, size_t* dot) {
  const char* extension = FindExtension(name);
  if (extension == nullptr) {
    *dot = strlen(name);
    return ReplaceTail(name, size, *dot, ".yul");
  }
  *dot = static_cast<size_t>(extension - name);
  const char* text = extension + 1;
  if (*text == '\0' || CompareNoCase(text, kModuleExtension) == 0 ||
      CompareNoCase(text, kSfxExtension) == 0)
    return ReplaceTail(name, size, *dot + 1, kVolumeExtension);
  return true;
}

// The extension's last two characters count 00 to 99 and carry into its
// first; any other extension starts the count at 00 after its first
// character.
bool StepOldNumber(char* name, size_t size, size_t dot) {
  char* text = name + dot + 1;
  if (!IsDigit(text[1]) || !IsDigit(text[2]))
    return ReplaceTail(name, size, dot + 2, "00");
  for (int i = 2; i > 0; i--) {
    if (text[i] != '9') {
      text[i]++;
      return true;
    }
    text[i] = '0';
  }
  text[0] = text[0] == '9' ? 'A' : static_cast<char>(text[0] + 1);
  return true;
}

// The volume number counts up in decimal; a carry out of its first digit
// makes the number one digit longer.
bool StepNewNumber(char* name, size_t size) {
  char* digit = FindVolumeNumber(name);
  while (*digit == '9') {
    *digit = '0';
    if (digit == name || !IsDigit(digit[-1]))
      return InsertChar(name, size, static_cast<size_t>(digit - name), '1');
    digit--;
  }
  (*digit)++;
  return true;
}

}  // namespace

bool StepVolumeName(char* name, size_t size, bool oldNumbering) {
  // Worked on a copy, so that a name that does not fit leaves nothing
  // half-changed.
  char work[kNameBufferSize];
  if (size > sizeof(work))
    size = sizeof(work);
  if (size == 0 || strlen(name) >= size)
    return false;
  memcpy(work, name, strlen(name) + 1);
  size_t dot = 0;
  if (!PrepareExtension(work, size, &dot))
    return false;
  if (!(oldNumbering ? StepOldNumber(work, size, dot) : StepNewNumber(work, size)))
    return false;
  memcpy(name, work, strlen(work) + 1);
  return true;
}
