// The plain form of a text, for the dialog's own control when the text
// cannot be shown in the browser. A plain text is the licence or start text
// as the archive gives it, so it is copied as it stands; only the "<br>"
// that joins the script's Text lines becomes the line break it stands for.
// An HTML text is read as a browser reads it: markup goes, entities become
// their characters and white space collapses. One pass over the text; the
// output only ever drops or shortens what it reads ("</p>" gives four bytes
// for four, "<br>" two, an entity at most its own length), so it fits the
// text's own length.
#include <string.h>

#include "platform/Memory.h"
#include "platform/Text.h"
#include "viewer/HtmlEntities.h"
#include "viewer/TextConversions.h"

namespace {

constexpr char kLineBreakTag[] = "<br>";
constexpr size_t kLineBreakTagLength = sizeof kLineBreakTag - 1;
constexpr int kEntityLongest = 19;  // the ';' at most this far after the '&'
constexpr uint32_t kLastBasicCodePoint = 0xFFFF;

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// A browser reads a '<' as markup only before a letter, '/', '!' or '?':
// any other '<' ("a < b") is text.
bool OpensMarkup(const char* text) {
  return text[0] == '<' &&
         (IsAsciiLetter(text[1]) || text[1] == '/' || text[1] == '!' || text[1] == '?');
}

// Everything of a tag at text (a '<') up to and including its '>', or of a
// "<style>" block up to and including its "</style>"; the end of the text
// when the closing part is missing.
const char* SkipTag(const char* text) {
  if (StartsWithNoCase(text, "<style>")) {
    for (; *text != '\0'; text++) {
      if (StartsWithNoCase(text, "</style>"))
        return text + strlen("</style>");
    }
    return text;
  }
  while (*text != '\0' && *text != '>')
    text++;
  return *text == '>' ? text + 1 : text;
}

// The position of the ';' that ends an entity's name when one follows the
// '&' at text within kEntityLongest characters, else null. A name that
// turns out to stand for no character ("Terms & Conditions; see") is text.
const char* EntityEnd(const char* text) {
  for (int i = 1; i <= kEntityLongest && text[i] != '\0'; i++) {
    if (text[i] == ';')
      return i > 1 ? text + i : nullptr;
  }
  return nullptr;
}

int DigitValue(char c, uint32_t base) {
  if (c >= '0' && c <= '9')
    return c - '0';
  const char lower = static_cast<char>(c | 0x20);
  return base == 16 && lower >= 'a' && lower <= 'f' ? lower - 'a' + 10 : -1;
}

// The code point of a numeric reference's name ("#60", "#x3C"), or 0 when
// it is none (no digits, or another character among them) or lies beyond
// U+FFFF: only an ANSI code page of UTF-8 could show such a character, so
// it stays as written, as do the characters other code pages lack.
uint32_t NumericCodePoint(const char* name, size_t length) {
  const bool hex = length > 1 && (name[1] == 'x' || name[1] == 'X');
  const uint32_t base = hex ? 16 : 10;
  size_t i = hex ? 2 : 1;
  if (i == length)
    return 0;
  uint32_t value = 0;
  for (; i < length; i++) {
    const int digit = DigitValue(name[i], base);
    if (digit < 0)
      return 0;
    value = value * base + static_cast<uint32_t>(digit);
    if (value > kLastBasicCodePoint)
      return 0;
  }
  return value;
}

uint32_t EntityCodePoint(const char* name, size_t length) {
  return name[0] == '#' ? NumericCodePoint(name, length) : FindNamedEntity(name, length);
}

struct PlainWriter {
  char* out;
  size_t length;

  void Put(char c) { out[length++] = c; }
  void Put(const char* piece) {
    while (*piece != '\0')
      Put(*piece++);
  }
  // White space of HTML: one blank for a run of it.
  void Blank() {
    if (length == 0 || out[length - 1] != ' ')
      Put(' ');
  }
};

// The character of the entity at text (an '&'), when the ANSI code page
// has it and it takes no more bytes than the entity; returns the position
// after the entity, or null when the '&' is shown as it stands. What the
// code page lacks keeps its reference: a surrogate, or a no-break space in
// the double-byte code pages.
const char* PutEntity(const char* text, PlainWriter& w) {
  const char* end = EntityEnd(text);
  if (end == nullptr)
    return nullptr;
  const size_t nameLength = static_cast<size_t>(end - text - 1);
  const uint32_t codePoint = EntityCodePoint(text + 1, nameLength);
  const WideChar wide[] = {static_cast<WideChar>(codePoint), 0};
  char ansi[kNameBufferSize];
  if (codePoint == 0 || !WideToExactAnsi(wide, ansi) || strlen(ansi) > nameLength + 2)
    return nullptr;
  w.Put(ansi);
  return end + 1;
}

// What the control shows of the markup, entity, white space or character
// at text: in HTML what a browser shows, in a plain text the character
// itself. Returns the position after it.
const char* PutNext(const char* text, bool html, PlainWriter& w) {
  if (StartsWithNoCase(text, kLineBreakTag)) {
    w.Put("\r\n");
    return text + kLineBreakTagLength;
  }
  if (html) {
    if (OpensMarkup(text)) {
      if (StartsWithNoCase(text, "</p>"))
        w.Put("\r\n\r\n");
      return SkipTag(text);
    }
    if (*text == '&') {
      if (const char* after = PutEntity(text, w))
        return after;
    } else if (*text == ' ' || *text == '\r' || *text == '\n') {
      w.Blank();
      return text + 1;
    }
  }
  w.Put(*text);
  return text + 1;
}

}  // namespace

char* HtmlToPlainText(const char* text) {
  char* out = static_cast<char*>(AllocMemory(strlen(text) + 1));
  if (out == nullptr)
    return nullptr;
  const bool html = HasClosingTag(text);
  PlainWriter w{out, 0};
  while (*text != '\0')
    text = PutNext(text, html, w);
  out[w.length] = '\0';
  return out;
}
