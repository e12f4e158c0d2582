// Stepping a volume name to the next volume's; see VolumeName.h. One
// algorithm for both forms of a name: the narrow form finds its extension
// over double-byte characters, the wide one unit by unit.
#include "archive/VolumeName.h"

#include <string.h>

#include "platform/Paths.h"

namespace {

constexpr char kVolumeExtension[] = "yul";
constexpr char kModuleExtension[] = "exe";
constexpr char kSfxExtension[] = "sfx";

template <typename Char>
bool IsDigit(Char c) {
  return c >= '0' && c <= '9';
}

size_t Length(const char* text) { return strlen(text); }
size_t Length(const WideChar* text) { return WideLength(text); }

char* Extension(char* name) { return FindExtension(name); }
WideChar* Extension(WideChar* name) { return FindExtensionW(name); }

char* VolumeNumber(char* name) { return FindVolumeNumber(name); }
WideChar* VolumeNumber(WideChar* name) { return FindVolumeNumberW(name); }

bool SameExtension(const char* text, const char* extension) {
  return CompareNoCase(text, extension) == 0;
}

// The extensions compared are plain ASCII: folding ASCII letters is enough.
bool SameExtension(const WideChar* text, const char* extension) {
  for (;; text++, extension++) {
    WideChar c = *text;
    if (c >= 'A' && c <= 'Z')
      c = static_cast<WideChar>(c - 'A' + 'a');
    if (c != static_cast<WideChar>(*extension))
      return false;
    if (c == 0)
      return true;
  }
}

// Replaces the name from pos on by the ASCII text.
template <typename Char>
bool ReplaceTail(Char* name, size_t size, size_t pos, const char* text) {
  const size_t length = strlen(text);
  if (pos + length >= size)
    return false;
  for (size_t i = 0; i <= length; i++)
    name[pos + i] = static_cast<Char>(text[i]);
  return true;
}

template <typename Char>
bool InsertChar(Char* name, size_t size, size_t pos, Char c) {
  const size_t length = Length(name);
  if (length + 1 >= size)
    return false;
  memmove(name + pos + 1, name + pos, (length - pos + 1) * sizeof(Char));
  name[pos] = c;
  return true;
}

// Gives the name a volume extension where it has none of its own to count
// in; *dot receives the position of the extension's dot.
template <typename Char>
bool PrepareExtension(Char* name, size_t size, size_t* dot) {
  const Char* extension = Extension(name);
  if (extension == nullptr) {
    *dot = Length(name);
    return ReplaceTail(name, size, *dot, ".yul");
  }
  *dot = static_cast<size_t>(extension - name);
  const Char* text = extension + 1;
  if (*text == 0 || SameExtension(text, kModuleExtension) || SameExtension(text, kSfxExtension))
    return ReplaceTail(name, size, *dot + 1, kVolumeExtension);
  return true;
}

// The extension's last two characters count 00 to 99 and carry into its
// first; any other extension starts the count at 00 after its first
// character.
template <typename Char>
bool StepOldNumber(Char* name, size_t size, size_t dot) {
  Char* text = name + dot + 1;
  if (!IsDigit(text[1]) || !IsDigit(text[2]))
    return ReplaceTail(name, size, dot + 2, "00");
  for (int i = 2; i > 0; i--) {
    if (text[i] != '9') {
      text[i]++;
      return true;
    }
    text[i] = '0';
  }
  text[0] = text[0] == '9' ? static_cast<Char>('A') : static_cast<Char>(text[0] + 1);
  return true;
}

// The volume number counts up in decimal; a carry out of its first digit
// makes the number one digit longer.
template <typename Char>
bool StepNewNumber(Char* name, size_t size) {
  Char* digit = VolumeNumber(name);
  while (*digit == '9') {
    *digit = '0';
    if (digit == name || !IsDigit(digit[-1]))
      return InsertChar(name, size, static_cast<size_t>(digit - name), static_cast<Char>('1'));
    digit--;
  }
  (*digit)++;
  return true;
}

template <typename Char>
bool Step(Char* name, size_t size, bool oldNumbering) {
  // Worked on a copy, so that a name that does not fit leaves nothing
  // half-changed.
  Char work[kNameBufferSize];
  if (size > kNameBufferSize)
    size = kNameBufferSize;
  const size_t length = Length(name);
  if (length >= size)
    return false;
  memcpy(work, name, (length + 1) * sizeof(Char));
  size_t dot = 0;
  if (!PrepareExtension(work, size, &dot))
    return false;
  if (!(oldNumbering ? StepOldNumber(work, size, dot) : StepNewNumber(work, size)))
    return false;
  memcpy(name, work, (Length(work) + 1) * sizeof(Char));
  return true;
}

}  // namespace

bool StepVolumeName(char* name, size_t size, bool oldNumbering) {
  return Step(name, size, oldNumbering);
}

bool StepVolumeNameW(WideChar* name, size_t size, bool oldNumbering) {
  return Step(name, size, oldNumbering);
}
