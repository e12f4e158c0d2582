// Stepping a volume name to the next volume's; see VolumeName.h. One walk
// for both forms of a name: the narrow form finds its extension and number
// over double-byte characters, the wide one unit by unit, and the edits
// after that touch only ASCII units at the positions found.
#include "archive/VolumeName.h"

#include <string.h>

#include "platform/Paths.h"

namespace {

constexpr char kVolumeExtension[] = "yul";
constexpr char kModuleExtension[] = "exe";
constexpr char kSfxExtension[] = "sfx";
constexpr size_t kNoExtension = ~size_t{0};

// A name in either form, seen unit by unit: the characters of the wide
// form, the bytes of the narrow one.
struct Name {
  void* text;
  bool wide;
};

char* Narrow(const Name& name) { return static_cast<char*>(name.text); }
WideChar* Wide(const Name& name) { return static_cast<WideChar*>(name.text); }
size_t UnitSize(const Name& name) { return name.wide ? sizeof(WideChar) : sizeof(char); }

unsigned UnitAt(const Name& name, size_t i) {
  return name.wide ? Wide(name)[i] : static_cast<uint8_t>(Narrow(name)[i]);
}

void SetUnit(const Name& name, size_t i, unsigned c) {
  if (name.wide)
    Wide(name)[i] = static_cast<WideChar>(c);
  else
    Narrow(name)[i] = static_cast<char>(c);
}

size_t Length(const Name& name) {
  return name.wide ? WideLength(Wide(name)) : strlen(Narrow(name));
}

bool IsDigit(unsigned c) { return c >= '0' && c <= '9'; }

// The position of the extension's dot, or kNoExtension.
size_t ExtensionDot(const Name& name) {
  if (name.wide) {
    const WideChar* dot = FindExtensionW(Wide(name));
    return dot != nullptr ? static_cast<size_t>(dot - Wide(name)) : kNoExtension;
  }
  const char* dot = FindExtension(Narrow(name));
  return dot != nullptr ? static_cast<size_t>(dot - Narrow(name)) : kNoExtension;
}

size_t VolumeNumber(const Name& name) {
  if (name.wide)
    return static_cast<size_t>(FindVolumeNumberW(Wide(name)) - Wide(name));
  return static_cast<size_t>(FindVolumeNumber(Narrow(name)) - Narrow(name));
}

// The extensions compared are plain ASCII: in the wide form, folding ASCII
// letters is enough.
bool SameExtension(const Name& name, size_t pos, const char* extension) {
  if (!name.wide)
    return CompareNoCase(Narrow(name) + pos, extension) == 0;
  for (const WideChar* text = Wide(name) + pos;; text++, extension++) {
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
bool ReplaceTail(const Name& name, size_t size, size_t pos, const char* text) {
  const size_t length = strlen(text);
  if (pos + length >= size)
    return false;
  for (size_t i = 0; i <= length; i++)
    SetUnit(name, pos + i, static_cast<uint8_t>(text[i]));
  return true;
}

bool InsertUnit(const Name& name, size_t size, size_t pos, unsigned c) {
  const size_t length = Length(name);
  if (length + 1 >= size)
    return false;
  const size_t unit = UnitSize(name);
  char* bytes = Narrow(name);
  memmove(bytes + (pos + 1) * unit, bytes + pos * unit, (length - pos + 1) * unit);
  SetUnit(name, pos, c);
  return true;
}

// Gives the name a volume extension where it has none of its own to count
// in; *dot receives the position of the extension's dot.
bool PrepareExtension(const Name& name, size_t size, size_t* dot) {
  *dot = ExtensionDot(name);
  if (*dot == kNoExtension) {
    *dot = Length(name);
    return ReplaceTail(name, size, *dot, ".yul");
  }
  const size_t text = *dot + 1;
  if (UnitAt(name, text) == 0 || SameExtension(name, text, kModuleExtension) ||
      SameExtension(name, text, kSfxExtension))
    return ReplaceTail(name, size, text, kVolumeExtension);
  return true;
}

// The extension's last two characters count 00 to 99 and carry into its
// first; any other extension starts the count at 00 after its first
// character.
bool StepOldNumber(const Name& name, size_t size, size_t dot) {
  const size_t text = dot + 1;
  if (!IsDigit(UnitAt(name, text + 1)) || !IsDigit(UnitAt(name, text + 2)))
    return ReplaceTail(name, size, dot + 2, "00");
  for (size_t i = 2; i > 0; i--) {
    const unsigned c = UnitAt(name, text + i);
    if (c != '9') {
      SetUnit(name, text + i, c + 1);
      return true;
    }
    SetUnit(name, text + i, '0');
  }
  const unsigned first = UnitAt(name, text);
  SetUnit(name, text, first == '9' ? 'A' : first + 1);
  return true;
}

// The volume number counts up in decimal; a carry out of its first digit
// makes the number one digit longer.
bool StepNewNumber(const Name& name, size_t size) {
  size_t digit = VolumeNumber(name);
  while (UnitAt(name, digit) == '9') {
    SetUnit(name, digit, '0');
    if (digit == 0 || !IsDigit(UnitAt(name, digit - 1)))
      return InsertUnit(name, size, digit, '1');
    digit--;
  }
  SetUnit(name, digit, UnitAt(name, digit) + 1);
  return true;
}

bool Step(const Name& name, size_t size, bool oldNumbering) {
  // Worked on a copy, so that a name that does not fit leaves nothing
  // half-changed; the copy has room for either form.
  WideChar work[kNameBufferSize];
  if (size > kNameBufferSize)
    size = kNameBufferSize;
  const size_t length = Length(name);
  if (length >= size)
    return false;
  const size_t unit = UnitSize(name);
  memcpy(work, name.text, (length + 1) * unit);
  const Name copy = {work, name.wide};
  size_t dot = 0;
  if (!PrepareExtension(copy, size, &dot))
    return false;
  if (!(oldNumbering ? StepOldNumber(copy, size, dot) : StepNewNumber(copy, size)))
    return false;
  memcpy(name.text, work, (Length(copy) + 1) * unit);
  return true;
}

}  // namespace

bool StepVolumeName(char* name, size_t size, bool oldNumbering) {
  return Step(Name{name, false}, size, oldNumbering);
}

bool StepVolumeNameW(WideChar* name, size_t size, bool oldNumbering) {
  return Step(Name{name, true}, size, oldNumbering);
}
