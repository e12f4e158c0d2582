// The plain form of a text, for the dialog's own control when the text
// cannot be shown in the browser. A plain text is the licence or start text
// as the archive gives it, so it is copied as it stands; only the "<br>"
// that joins the script's Text lines becomes the line break it stands for.
// An HTML text is read as a browser reads it: markup goes, blocks, list
// items and table rows take lines of their own (PlainLayout), entities
// become their characters and white space collapses. A list's number can be
// longer than the tag that asks for it, so a first pass over the text only
// counts the bytes the second writes.
#include <string.h>

#include "platform/Memory.h"
#include "platform/Text.h"
#include "viewer/HtmlElements.h"
#include "viewer/HtmlEntities.h"
#include "viewer/PlainLayout.h"
#include "viewer/TextConversions.h"

namespace {

constexpr char kLineBreakTag[] = "<br>";
constexpr size_t kLineBreakTagLength = sizeof kLineBreakTag - 1;
constexpr int kEntityLongest = 19;  // the ';' at most this far after the '&'
constexpr uint32_t kLastBasicCodePoint = 0xFFFF;
constexpr WideChar kBullet = 0x2022;
constexpr char kBulletStandIn = '-';  // where the code page has no bullet of one byte

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsHtmlSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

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

// The character of a code point (not 0) in the ANSI code page, into
// kNameBufferSize bytes; false when the code page lacks it.
bool ToAnsi(uint32_t codePoint, char* ansi) {
  const WideChar wide[] = {static_cast<WideChar>(codePoint), 0};
  return codePoint != 0 && WideToExactAnsi(wide, ansi);
}

// The character of the entity at text (an '&'), when the ANSI code page
// has it and it takes no more bytes than the entity; returns the position
// after the entity, or null when the '&' is shown as it stands. What the
// code page lacks keeps its reference: a surrogate, or a no-break space in
// the double-byte code pages.
const char* PutEntity(const char* text, PlainLayout& lines) {
  const char* end = EntityEnd(text);
  if (end == nullptr)
    return nullptr;
  const size_t nameLength = static_cast<size_t>(end - text - 1);
  char ansi[kNameBufferSize];
  if (!ToAnsi(EntityCodePoint(text + 1, nameLength), ansi) || strlen(ansi) > nameLength + 2)
    return nullptr;
  for (const char* c = ansi; *c != '\0'; c++)
    lines.Character(*c);
  return end + 1;
}

// The line end at text, when there is one, is passed over: a browser drops
// the one that directly follows "<pre>".
const char* SkipLineEnd(const char* text) {
  if (*text == '\r')
    text++;
  return *text == '\n' ? text + 1 : text;
}

// The markup at text: what its element asks of the lines. The element's
// name runs up to white space, '/' or '>', as a browser reads it ("<p-x>"
// names no paragraph; a comment or a processing instruction no element).
// Returns the position after the markup.
const char* PutTag(const char* text, PlainLayout& lines) {
  const bool closing = text[1] == '/';
  const char* name = text + (closing ? 2 : 1);
  size_t length = 0;
  while (name[length] != '\0' && name[length] != '>' && name[length] != '/' &&
         !IsHtmlSpace(name[length]))
    length++;
  const char* after = SkipTag(text);
  const HtmlElement element = FindHtmlElement(name, length);
  lines.Tag(element, closing);
  return element == HtmlElement::kPre && !closing ? SkipLineEnd(after) : after;
}

// White space of HTML: one blank for a run of it, but inside pre the blanks
// and line ends as written.
const char* PutSpace(const char* text, PlainLayout& lines) {
  if (!lines.InPre()) {
    lines.Blank();
    return text + 1;
  }
  if (*text == '\r' || *text == '\n') {
    lines.PreLineEnd();
    return SkipLineEnd(text);
  }
  lines.Character(*text);
  return text + 1;
}

// What a browser shows of the markup, entity, white space or character at
// text. Returns the position after it.
const char* PutNextHtml(const char* text, PlainLayout& lines) {
  if (OpensMarkup(text))
    return PutTag(text, lines);
  if (*text == '&') {
    if (const char* after = PutEntity(text, lines))
      return after;
  } else if (IsHtmlSpace(*text)) {
    return PutSpace(text, lines);
  }
  lines.Character(*text);
  return text + 1;
}

// A plain text's character as it stands; "<br>" a line break.
const char* PutNextPlain(const char* text, PlainLayout& lines) {
  if (StartsWithNoCase(text, kLineBreakTag)) {
    lines.Raw('\r');
    lines.Raw('\n');
    return text + kLineBreakTagLength;
  }
  lines.Raw(*text);
  return text + 1;
}

// The bullet of an unordered list's items where the ANSI code page has it
// as one character of one byte.
char ListBullet() {
  char ansi[kNameBufferSize];
  return ToAnsi(kBullet, ansi) && ansi[1] == '\0' ? ansi[0] : kBulletStandIn;
}

// The plain form of text into out, or, with out null, only its length.
size_t PutPlainForm(const char* text, bool html, char bullet, char* out) {
  PlainLayout lines(out, bullet);
  while (*text != '\0')
    text = html ? PutNextHtml(text, lines) : PutNextPlain(text, lines);
  return lines.Length();
}

}  // namespace

char* HtmlToPlainText(const char* text) {
  const bool html = HasClosingTag(text);
  const char bullet = html ? ListBullet() : kBulletStandIn;
  const size_t length = PutPlainForm(text, html, bullet, nullptr);
  char* out = static_cast<char*>(AllocMemory(length + 1));
  if (out == nullptr)
    return nullptr;
  PutPlainForm(text, html, bullet, out);
  out[length] = '\0';
  return out;
}
