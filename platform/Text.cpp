// The parts of Text.h that need no code page: double-byte stepping over a
// given lead-byte table, UTF-8 and byte pairs, bounded copies, plain-ASCII
// tests and decimal parsing.
#include "platform/Text.h"

uint8_t gLeadByteTable[kLeadByteTableSize];

// ---------------------------------------------------------------------------
// Double-byte stepping
// ---------------------------------------------------------------------------

namespace {

// A lead byte pairs with the next byte only when the table's multi-byte flag is set and that next
// byte is not the terminator. A lead byte at the very end therefore counts as one character, so no
// caller ever steps over the terminator.
inline bool IsLeadPair(const uint8_t* table, const char* p) {
  return table[kMultiByteFlag] != 0 && table[static_cast<uint8_t>(*p)] != 0 && p[1] != '\0';
}

}  // namespace

const char* NextCharDbcs(const uint8_t* table, const char* position) {
  return position + (IsLeadPair(table, position) ? 2 : 1);
}

const char* FindCharDbcs(const uint8_t* table, const char* text, uint8_t byte) {
  // NextCharDbcs jumps over a pair's trail byte, and the IsLeadPair test keeps the lead byte from
  // matching. With 0x81 as a lead byte, in the bytes 81 5C 78 the 5C ('\') is part of the pair, so
  // a search for '\' returns null.
  for (const char* p = text; *p != '\0'; p = NextCharDbcs(table, p)) {
    if (!IsLeadPair(table, p) && static_cast<uint8_t>(*p) == byte)
      return p;
  }
  return nullptr;
}

const char* FindLastCharDbcs(const uint8_t* table, const char* text, uint8_t byte) {
  const char* found = nullptr;
  // The whole string is always walked, and each match overwrites found, so the last one wins.
  for (const char* p = text; *p != '\0'; p = NextCharDbcs(table, p)) {
    if (!IsLeadPair(table, p) && static_cast<uint8_t>(*p) == byte)
      found = p;
  }
  return found;
}

// ---------------------------------------------------------------------------
// UTF-8 and byte pairs
// ---------------------------------------------------------------------------

namespace {

constexpr uint32_t kMaxCodePoint = 0x10FFFF;
constexpr uint32_t kReplacementChar = 0xFFFD;

inline bool IsContinuation(uint8_t b) { return (b & 0xC0) == 0x80; }

// Reads the continuation bytes of one character, each tested before the next
// is read, so a terminator ends the scan without being passed. False on a
// byte that does not continue the character.
bool ReadContinuations(const uint8_t*& p, int n, uint32_t& character) {
  // Each byte is tested before the next is read. A terminator is not a continuation, so the loop
  // stops on it and never reads beyond it. p moves on only when the whole sequence is valid.
  for (int i = 0; i < n; i++) {
    if (!IsContinuation(p[i]))
      return false;
    character = character << 6 | (p[i] & 0x3F);
  }
  p += n;
  return true;
}

}  // namespace

void Utf8ToWide(const char* source, WideChar* destination, int size) {
  if (size <= 0)
    return;
  const uint8_t* p = reinterpret_cast<const uint8_t*>(source);
  WideChar* out = destination;
  // The units left besides the slot kept for the terminator; a unit is taken from it before each
  // write.
  int remaining = size - 1;
  while (*p != 0) {
    const uint8_t b = *p++;
    uint32_t character;
    bool complete;
    if (b < 0x80) {
      character = b;
      complete = true;
    } else if ((b & 0xE0) == 0xC0) {
      // Example: C3 A9 keeps 0x03 here; ReadContinuations then gives 0x03 << 6 | 0x29 = 0xE9.
      character = b & 0x1F;
      complete = ReadContinuations(p, 1, character);
    } else if ((b & 0xF0) == 0xE0) {
      character = b & 0x0F;
      complete = ReadContinuations(p, 2, character);
    } else if ((b & 0xF8) == 0xF0) {
      character = b & 0x07;
      complete = ReadContinuations(p, 3, character);
    } else {
      break;  // a stray continuation byte, or 11111xxx
    }
    // With size 1, remaining starts at 0, so the first character already fails and only the
    // terminator is written.
    if (!complete || --remaining < 0)
      break;
    if (character <= 0xFFFF) {
      *out++ = static_cast<WideChar>(character);
      continue;
    }
    // A second unit is needed for the surrogate pair. Example: U+1F600 gives 0xF600; 0xF600 >> 10
    // = 0x3D, so D83D; the low 10 bits are 0x200, so DE00.
    if (--remaining < 0 || character > kMaxCodePoint)
      break;
    *out++ = static_cast<WideChar>(0xD800 + ((character - 0x10000) >> 10));
    *out++ = static_cast<WideChar>(0xDC00 + (character & 0x3FF));
  }
  *out = 0;
}

void WideToUtf8(const WideChar* source, char* destination, int size) {
  if (size <= 0)
    return;
  char* out = destination;
  int remaining = size - 1;
  for (const WideChar* p = source; *p != 0; p++) {
    uint32_t character = *p;
    // When p is the last unit, p[1] is the terminator, which fails the range test, so the unit is
    // taken as unpaired. Example: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
    if (character >= 0xD800 && character <= 0xDBFF && p[1] >= 0xDC00 && p[1] <= 0xDFFF) {
      character = 0x10000 + ((character - 0xD800) << 10) + (p[1] - 0xDC00);
      p++;
    } else if (character >= 0xD800 && character <= 0xDFFF) {
      character = kReplacementChar;
    }
    const int length = character < 0x80 ? 1 : character < 0x800 ? 2 : character < 0x10000 ? 3 : 4;
    // A character is written whole or not at all, so the output never ends in a cut sequence.
    if (length > remaining)
      break;
    remaining -= length;
    if (length == 1) {
      *out++ = static_cast<char>(character);
      continue;
    }
    static const uint8_t kLeadMarks[5] = {0, 0, 0xC0, 0xE0, 0xF0};
    *out++ = static_cast<char>(kLeadMarks[length] | (character >> (6 * (length - 1))));
    for (int shift = 6 * (length - 2); shift >= 0; shift -= 6) {
      *out++ = static_cast<char>(0x80 | ((character >> shift) & 0x3F));
    }
  }
  *out = '\0';
}

uint8_t* WideToLeBytes(const WideChar* source, uint8_t* destination, size_t n) {
  for (size_t i = 0; i < n; i++) {
    // The pair is written before the zero test, so the terminator's pair is included in the
    // output.
    destination[2 * i] = static_cast<uint8_t>(source[i]);
    destination[2 * i + 1] = static_cast<uint8_t>(source[i] >> 8);
    if (source[i] == 0)
      break;
  }
  return destination;
}

WideChar* LeBytesToWide(const uint8_t* source, WideChar* destination, size_t n) {
  for (size_t i = 0; i < n; i++) {
    destination[i] = static_cast<WideChar>(source[2 * i] | source[2 * i + 1] << 8);
    if (destination[i] == 0)
      break;
  }
  return destination;
}

// A round trip back to wide catches any unit that was replaced by the default character. The final
// test also fails when either string is longer than the other.
bool WideToExactAnsi(const WideChar* source, char* destination) {
  if (!WideToAnsi(source, destination, kNameBufferSize))
    return false;
  WideChar back[kNameBufferSize];
  if (!AnsiToWide(destination, back, kNameBufferSize))
    return false;
  const WideChar* a = source;
  const WideChar* b = back;
  while (*a != 0 && *a == *b) {
    a++;
    b++;
  }
  return *a == *b;
}

bool SupportsWideNames() { return true; }

// ---------------------------------------------------------------------------
// Bounded copies and lengths
// ---------------------------------------------------------------------------

namespace {

template <typename Char>
Char* CopyTruncated(Char* destination, const Char* source, size_t size) {
  if (size == 0)
    return destination;
  size_t i = 0;
  // The bound i + 1 < size keeps one slot for the terminator. Example: size 4 with "hello" gives
  // "hel".
  for (; i + 1 < size && source[i] != 0; i++)
    destination[i] = source[i];
  destination[i] = 0;
  return destination;
}

template <typename Char>
Char* CopyN(Char* destination, const Char* source, size_t n) {
  for (size_t i = 0; i < n; i++) {
    *destination++ = source[i];
    if (source[i] == 0)
      break;
  }
  // When the terminator was copied, the result points just past it.
  return destination;
}

}  // namespace

char* CopyStringTruncated(char* destination, const char* source, size_t size) {
  return CopyTruncated(destination, source, size);
}

WideChar* CopyWideTruncated(WideChar* destination, const WideChar* source, size_t size) {
  return CopyTruncated(destination, source, size);
}

char* CopyStringN(char* destination, const char* source, size_t n) {
  return CopyN(destination, source, n);
}

WideChar* CopyWideN(WideChar* destination, const WideChar* source, size_t n) {
  return CopyN(destination, source, n);
}

size_t WideLength(const WideChar* text) {
  const WideChar* end = text;
  while (*end != 0)
    end++;
  return static_cast<size_t>(end - text);
}

const WideChar* WideOrEmpty(const WideChar* text) {
  // Static storage keeps the returned pointer valid after the call.
  static const WideChar kEmpty[1] = {0};
  return text != nullptr ? text : kEmpty;
}

// ---------------------------------------------------------------------------
// Characters and numbers
// ---------------------------------------------------------------------------

int CompareNamesNoCase(const char* a, const char* b) { return CompareNoCase(a, b); }

// Some locales upper-case 'i' to a dotted capital; switch letters and names
// must not depend on that.
uint8_t UpperChar(uint8_t c) { return c == 'i' ? 'I' : UpperCaseOemChar(c); }

namespace {

template <typename Char>
bool PlainAscii(const Char* text) {
  for (; *text != 0; text++) {
    if (*text < 32 || *text > 127)
      return false;
  }
  return true;
}

template <typename Char>
uint32_t ParseDigits(const Char* text) {
  uint32_t value = 0;
  // Unsigned arithmetic makes overflow wrap. Parsing stops at the first non-digit, so "12a" gives
  // 12.
  for (; *text >= '0' && *text <= '9'; text++)
    value = value * 10 + static_cast<uint32_t>(*text - '0');
  return value;
}

}  // namespace

// Reading the bytes as unsigned makes bytes of 128 and above compare above 127. A signed char
// would make them negative, but they would still fail the test.
bool IsPlainAscii(const char* text) { return PlainAscii(reinterpret_cast<const uint8_t*>(text)); }
bool IsPlainAsciiW(const WideChar* text) { return PlainAscii(text); }

uint32_t ParseDecimal(const char* text) { return ParseDigits(text); }
uint32_t ParseDecimalW(const WideChar* text) { return ParseDigits(text); }
