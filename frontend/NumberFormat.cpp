// Locale-grouped numbers. The grouping is given explicitly (3) rather than
// taken from the locale's defaults, so the result is "1,234,567" wherever
// the separator is ','; only the separator itself comes from the locale.
// Sizes are 64-bit: a file of 2 GiB or more shows its real size.
#include "frontend/NumberFormat.h"

#include <windows.h>

#include "platform/Text.h"

namespace {

constexpr int kLocaleInfoSize = 100;

// Sizes have no fraction, but the format needs a decimal separator. Both
// separators are filled on first use (zero-filled data takes no room in
// the module).
constexpr char kDecimalSeparator = '.';
char gThousandSeparator[2];
char gDecimalSeparator[2];
bool gSeparatorTaken;

// Divides value by ten and returns the remainder, in 32-bit steps (a 64-bit
// division is a helper call in the 32-bit module): the high half, then the
// low half in two 16-bit pieces, each behind the remainder before it.
uint32_t DivideByTen(uint64_t* value) {
  constexpr uint32_t kTen = 10;
  const uint32_t high = static_cast<uint32_t>(*value >> 32);
  const uint32_t low = static_cast<uint32_t>(*value);
  const uint32_t upper = ((high % kTen) << 16) | (low >> 16);
  const uint32_t lower = ((upper % kTen) << 16) | (low & 0xFFFF);
  *value = (static_cast<uint64_t>(high / kTen) << 32) | ((upper / kTen) << 16) | (lower / kTen);
  return lower % kTen;
}

void WriteDigits(uint64_t value, char* out) {
  char reversed[kNumberTextSize];
  int count = 0;
  do {
    reversed[count++] = static_cast<char>('0' + DivideByTen(&value));
  } while (value != 0);
  for (int i = 0; i < count; i++)
    out[i] = reversed[count - 1 - i];
  out[count] = '\0';
}

}  // namespace

char GetThousandSeparator() {
  char info[kLocaleInfoSize] = {};
  GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_STHOUSAND, info, sizeof info);
  return info[0];
}

void FormatNumber(uint64_t value, char* out) {
  if (!gSeparatorTaken) {
    gThousandSeparator[0] = GetThousandSeparator();
    gDecimalSeparator[0] = kDecimalSeparator;
    gSeparatorTaken = true;
  }
  char digits[kNumberTextSize];
  WriteDigits(value, digits);
  NUMBERFMTA format = {};
  format.NumDigits = 0;
  format.LeadingZero = 0;
  format.Grouping = 3;
  format.lpDecimalSep = gDecimalSeparator;
  format.lpThousandSep = gThousandSeparator;
  format.NegativeOrder = 0;
  // Without a leading zero some systems format 0 as nothing at all.
  if (GetNumberFormatA(LOCALE_USER_DEFAULT, 0, digits, &format, out, kNumberTextSize) <= 1) {
    CopyStringTruncated(out, digits, kNumberTextSize);
  }
}
