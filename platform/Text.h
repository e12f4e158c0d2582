// Text: the conversions between the OEM and ANSI code pages, UTF-16, UTF-8
// and little-endian byte pairs; the lead-byte table that lets narrow scans
// step over double-byte characters; bounded copies; case-insensitive name
// comparison; decimal parsing and printf-style formatting into a buffer.
//
// Every name is a narrow string (ANSI, or OEM as archive headers store it)
// with, where one exists, a wide UTF-16 twin; names travel in buffers of
// kNameBufferSize characters. Every function that writes takes the real size
// of its destination and writes nothing beyond it.
//
// The code-page functions (conversions involving ANSI or OEM, comparisons,
// upper-casing, the lead-byte table) are the system's; the rest is plain code.
#pragma once

#include <stdarg.h>
#include <stddef.h>
#include <stdint.h>

// One UTF-16 code unit, the same type on every build.
typedef char16_t WideChar;

constexpr int kNameBufferSize = 1024;     // 1023 characters and a terminator
constexpr int kPasswordBufferSize = 128;  // 127 characters and a terminator

// ---------------------------------------------------------------------------
// Double-byte stepping
// ---------------------------------------------------------------------------

constexpr int kLeadByteTableSize = 257;
constexpr int kMultiByteFlag = 256;  // index of the flag: the ANSI code page has
                                     // characters of more than one byte

// Entries 0..255: 1 for a lead byte of the ANSI code page. Filled once by
// main, before anything else runs; all zero (single-byte) until then.
extern uint8_t gLeadByteTable[kLeadByteTableSize];

// Fills a table from the ANSI code page: the flag first, then every byte.
// When the code page cannot be queried, the table says single-byte.
void FillLeadByteTable(uint8_t* table);

// The start of the next character: two bytes on for a lead byte that is not
// the last byte before the terminator, else one.
const char* NextCharDbcs(const uint8_t* table, const char* position);
inline char* NextCharDbcs(const uint8_t* table, char* position) {
  return const_cast<char*>(NextCharDbcs(table, static_cast<const char*>(position)));
}

// The first or last character equal to byte, or null; a lead byte and its
// trail byte are passed over together and never compared.
const char* FindCharDbcs(const uint8_t* table, const char* text, uint8_t byte);
const char* FindLastCharDbcs(const uint8_t* table, const char* text, uint8_t byte);
inline char* FindCharDbcs(const uint8_t* table, char* text, uint8_t byte) {
  return const_cast<char*>(FindCharDbcs(table, static_cast<const char*>(text), byte));
}
inline char* FindLastCharDbcs(const uint8_t* table, char* text, uint8_t byte) {
  return const_cast<char*>(FindLastCharDbcs(table, static_cast<const char*>(text), byte));
}

// ---------------------------------------------------------------------------
// Code pages
// ---------------------------------------------------------------------------

// ANSI to OEM and back, the whole string; the destination may be the source
// and must hold as many bytes as it. (The Windows headers define old macros
// of these names for the same two calls.)
#undef AnsiToOem
#undef OemToAnsi
void AnsiToOem(const char* source, char* destination);
void OemToAnsi(const char* source, char* destination);

// The OEM text (at most 1023 characters of it) in ANSI, in one static buffer
// that the next call overwrites: for message arguments.
const char* OemToAnsiScratch(const char* source);

// Wide to ANSI into size bytes. Characters without an ANSI form become the
// default character, never a look-alike ("best fit" could turn a fullwidth
// full stop or backslash into a real one and change what a path means).
// False when the destination is too small or the conversion fails; the
// destination then holds the empty string (size > 0).
bool WideToAnsi(const WideChar* source, char* destination, int size);

// ANSI to wide into size characters; on failure false and the empty string.
bool AnsiToWide(const char* source, WideChar* destination, int size);

// The ANSI form of a wide name into kNameBufferSize bytes. False when it is
// not exact (a character was lost, or the conversion failed): that form then
// names no file and serves messages only.
bool WideToExactAnsi(const WideChar* source, char* destination);

// ---------------------------------------------------------------------------
// UTF-8 and byte pairs
// ---------------------------------------------------------------------------

// Decodes UTF-8 into at most size - 1 units and a terminator (size >= 1).
// Stops at the first invalid byte, at a character above U+10FFFF, or when
// the next character does not fit; what was decoded before stays. Overlong
// forms and encoded surrogates are not rejected. Never reads past the
// source's terminator.
void Utf8ToWide(const char* source, WideChar* destination, int size);

// Encodes UTF-16 as UTF-8 into at most size - 1 bytes and a terminator
// (size >= 1); an unpaired surrogate becomes U+FFFD. Stops before a
// character that does not fit whole. Used by the archive writer.
void WideToUtf8(const WideChar* source, char* destination, int size);

// Up to n characters as little-endian byte pairs, stopping after the pair
// of the terminator; returns the destination.
uint8_t* WideToLeBytes(const WideChar* source, uint8_t* destination, size_t n);

// Up to n little-endian byte pairs as characters, stopping after a zero
// character; adds no terminator of its own. Returns the destination.
WideChar* LeBytesToWide(const uint8_t* source, WideChar* destination, size_t n);

// Always true: callers use the wide form of a name whenever they have one.
bool SupportsWideNames();

// ---------------------------------------------------------------------------
// Bounded copies and lengths
// ---------------------------------------------------------------------------

// At most size - 1 bytes, always terminated (size 0: nothing). Returns
// the destination.
char* CopyStringTruncated(char* destination, const char* source, size_t size);
WideChar* CopyWideTruncated(WideChar* destination, const WideChar* source, size_t size);

// Copies until n bytes are copied or the terminator has been; adds no
// terminator of its own. Returns the position after the last byte written.
char* CopyStringN(char* destination, const char* source, size_t n);
WideChar* CopyWideN(WideChar* destination, const WideChar* source, size_t n);

size_t WideLength(const WideChar* text);

// An empty wide string for a missing one.
const WideChar* WideOrEmpty(const WideChar* text);
// Null for a missing or empty wide string: no wide name.
inline const WideChar* WideOrNull(const WideChar* text) {
  return text != nullptr && text[0] != 0 ? text : nullptr;
}
inline WideChar* WideOrNull(WideChar* text) {
  return text != nullptr && text[0] != 0 ? text : nullptr;
}

// ---------------------------------------------------------------------------
// Comparisons and characters
// ---------------------------------------------------------------------------

// The user locale's comparison without regard to case: 0 equal, negative
// less, positive greater; -2 when the comparison itself fails.
int CompareNoCase(const char* a, const char* b);
// The same over the first n bytes of both (a shorter string up to its end).
int CompareNoCaseN(const char* a, const char* b, size_t n);
// The form the name comparisons use.
int CompareNamesNoCase(const char* a, const char* b);

// 'i' gives 'I' whatever the locale's rule; every other character goes
// through UpperCaseOemChar.
uint8_t UpperChar(uint8_t c);
// The character read as OEM, upper-cased in ANSI, and converted back.
uint8_t UpperCaseOemChar(uint8_t c);
// One ANSI character upper-cased by the system's rules (the terminator
// stays 0).
uint8_t UpperCaseAnsiChar(uint8_t c);

// Every byte (unit) in 32..127; true for the empty string.
bool IsPlainAscii(const char* text);
bool IsPlainAsciiW(const WideChar* text);

// ---------------------------------------------------------------------------
// Numbers and formatting
// ---------------------------------------------------------------------------

// The leading decimal digits; no sign, no blanks; 0 without a digit; wraps
// modulo 2^32.
uint32_t ParseDecimal(const char* text);
uint32_t ParseDecimalW(const WideChar* text);

// The longest output of one FormatString, terminator included.
constexpr size_t kFormatLimit = 1024;

// printf-style formatting into size bytes (and at most kFormatLimit),
// always terminated when size > 0; returns the length of the result. The
// directives: %[-][#][0][width][.precision|.*][h|l]{s,c,d,i,u,x,X} and %%.
// A null %s argument prints "(null)"; a lone '%' at the end prints nothing.
int FormatString(char* destination, size_t size, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
int FormatStringV(char* destination, size_t size, const char* format, va_list arguments);

// Whether two formats read the same arguments: as many, in the same order
// and of the same kinds (a 32-bit number for %c, %d, %i, %u, %x, %X and a
// ".*" precision, a text for %s). A format that reads other arguments than
// its callers pass would take a number for a text pointer, or read past them.
bool FormatsReadSameArguments(const char* a, const char* b);
