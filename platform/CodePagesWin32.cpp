// The parts of Text.h that belong to the system's code pages: the lead-byte
// table, conversions through the ANSI and OEM code pages, the user locale's
// comparison and single-character upper-casing.
#include <string.h>
#include <windows.h>

#include "platform/Text.h"
#include "platform/WideWin32.h"

void FillLeadByteTable(uint8_t* table) {
  CPINFO info;
  table[kMultiByteFlag] = GetCPInfo(CP_ACP, &info) && info.MaxCharSize > 1;
  for (int value = 0; value < 256; value++) {
    table[value] = IsDBCSLeadByte(static_cast<BYTE>(value)) != 0;
  }
}

// The counted forms, given the terminator too, do what the string forms do;
// the module imports only them.
void AnsiToOem(const char* source, char* destination) {
  CharToOemBuffA(source, destination, static_cast<DWORD>(strlen(source) + 1));
}

void OemToAnsi(const char* source, char* destination) {
  OemToCharBuffA(source, destination, static_cast<DWORD>(strlen(source) + 1));
}

const char* OemToAnsiScratch(const char* source) {
  static char scratch[kNameBufferSize];
  CopyStringTruncated(scratch, source, sizeof scratch);
  OemToAnsi(scratch, scratch);
  return scratch;
}

bool WideToAnsi(const WideChar* source, char* destination, int size) {
  if (size <= 0)
    return false;
  // Code pages such as UTF-8 have no best fit and refuse the flag.
  int written = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, AsWin(source), -1, destination,
                                    size, nullptr, nullptr);
  if (written == 0 && GetLastError() == ERROR_INVALID_FLAGS) {
    written =
        WideCharToMultiByte(CP_ACP, 0, AsWin(source), -1, destination, size, nullptr, nullptr);
  }
  if (written == 0)
    destination[0] = '\0';
  return written != 0;
}

bool AnsiToWide(const char* source, WideChar* destination, int size) {
  if (size <= 0)
    return false;
  const int written = MultiByteToWideChar(CP_ACP, 0, source, -1, AsWin(destination), size);
  if (written == 0)
    destination[0] = 0;
  return written != 0;
}

namespace {

constexpr DWORD kCompareFlags = NORM_IGNORECASE | SORT_STRINGSORT;

// CompareStringA answers 1, 2 or 3 for less, equal, greater, and 0 when it
// fails, which then counts as not equal.
int Compare(const char* a, int lengthA, const char* b, int lengthB) {
  return CompareStringA(LOCALE_USER_DEFAULT, kCompareFlags, a, lengthA, b, lengthB) - CSTR_EQUAL;
}

int BoundedLength(const char* text, size_t n) {
  size_t length = 0;
  while (length < n && text[length] != '\0')
    length++;
  return static_cast<int>(length);
}

}  // namespace

int CompareNoCase(const char* a, const char* b) { return Compare(a, -1, b, -1); }

int CompareNoCaseN(const char* a, const char* b, size_t n) {
  return Compare(a, BoundedLength(a, n), b, BoundedLength(b, n));
}

// CharUpperA takes a single character in the low word of its pointer argument.
uint8_t UpperCaseAnsiChar(uint8_t c) {
  return static_cast<uint8_t>(
      reinterpret_cast<uintptr_t>(CharUpperA(reinterpret_cast<LPSTR>(static_cast<uintptr_t>(c)))));
}

uint8_t UpperCaseOemChar(uint8_t c) {
  char one = static_cast<char>(c);
  OemToCharBuffA(&one, &one, 1);
  one = static_cast<char>(UpperCaseAnsiChar(static_cast<uint8_t>(one)));
  CharToOemBuffA(&one, &one, 1);
  return static_cast<uint8_t>(one);
}
