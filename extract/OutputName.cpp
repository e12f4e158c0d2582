// Output-name check: no empty name, no "." or ".." component.
#include "extract/OutputName.h"

namespace {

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

}  // namespace

bool IsSafeOutputName(const char* name) {
  if (*name == '\0')
    return false;
  bool componentStart = true;
  for (const char* p = name; *p != '\0'; p = NextCharDbcs(gLeadByteTable, p)) {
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
