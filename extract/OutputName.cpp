// Output-name checks and repairs: no empty name, no "." or ".." component,
// no stream separator.
#include "extract/OutputName.h"

namespace {

constexpr char kRepairedChar = '_';
constexpr unsigned kFirstPrintable = 32;
constexpr char kRefusedChars[] = "?*<>|\":";

bool IsSeparator(unsigned c) { return c == '\\' || c == '/'; }

// A component made of dots, and perhaps spaces, up to a separator or the
// terminator: "." and "..", and the forms that the file system trims to them
// (trailing dots and spaces are dropped from path components).
template <typename Char>
bool IsDotComponent(const Char* p) {
  bool dot = false;
  for (; *p != 0 && !IsSeparator(static_cast<unsigned>(*p)); p++) {
    if (*p == '.')
      dot = true;
    else if (*p != ' ')
      return false;
  }
  return dot;
}

bool IsRefused(unsigned c) {
  if (c < kFirstPrintable)
    return true;
  for (const char* r = kRefusedChars; *r != '\0'; r++) {
    if (c == static_cast<unsigned char>(*r))
      return true;
  }
  return false;
}

unsigned CharValue(char c) { return static_cast<unsigned char>(c); }
unsigned CharValue(WideChar c) { return c; }

// What the repair does to the character at p, whose next character is at
// next: true when it becomes '_'.
template <typename Char>
bool IsRepaired(const Char* p, const Char* next) {
  const unsigned c = CharValue(*p);
  return IsRefused(c) || (c == ' ' && IsSeparator(CharValue(*next)));
}

const char* Next(const char* p) { return NextCharDbcs(gLeadByteTable, p); }
const WideChar* Next(const WideChar* p) { return p + 1; }

template <typename Char>
bool NeedsRepair(const Char* name) {
  for (const Char* p = name; *p != 0; p = Next(p)) {
    if (IsRepaired(p, Next(p)))
      return true;
  }
  return false;
}

template <typename Char>
void Repair(Char* name) {
  for (Char* p = name; *p != 0; p = const_cast<Char*>(Next(p))) {
    if (IsRepaired(p, Next(p)))
      *p = kRepairedChar;
  }
}

template <typename Char>
bool HasColon(const Char* name) {
  for (const Char* p = name; *p != 0; p = Next(p)) {
    if (*p == ':')
      return true;
  }
  return false;
}

}  // namespace

bool IsSafeOutputName(const char* name) {
  if (*name == '\0')
    return false;
  bool componentStart = true;
  for (const char* p = name; *p != '\0'; p = Next(p)) {
    if (componentStart && IsDotComponent(p))
      return false;
    componentStart = IsSeparator(static_cast<unsigned char>(*p));
  }
  return true;
}

bool IsSafeOutputNameW(const WideChar* name) {
  if (*name == 0)
    return false;
  bool componentStart = true;
  for (const WideChar* p = name; *p != 0; p++) {
    if (componentStart && IsDotComponent(p))
      return false;
    componentStart = IsSeparator(*p);
  }
  return true;
}

bool HasStreamSeparator(const char* name) { return HasColon(name); }
bool HasStreamSeparatorW(const WideChar* name) { return HasColon(name); }

void RepairOutputName(char* name) { Repair(name); }
void RepairOutputNameW(WideChar* name) { Repair(name); }

bool OutputNameNeedsRepair(const char* name) { return NeedsRepair(name); }
bool OutputNameNeedsRepairW(const WideChar* name) { return NeedsRepair(name); }
