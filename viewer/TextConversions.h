// The viewer's two text conversions, which need no operating system: plain
// text to HTML, so that the browser shows a plain text as written, its
// blank lines, runs of blanks and markup characters included, and HTML to
// plain text, for the dialog's own control when no browser can be used.
// The texts come from the archive's setup script, so every scan stops at
// the terminator and every output is bounded by its buffer. Tags are
// ASCII: they are compared without regard to ASCII case, whatever the code
// page.
#pragma once

#include <stddef.h>

// Whether a text counts as HTML: somewhere a '<' is directly followed by '/'
// and a '>' stands 2 to 19 characters after that '<' ("</>" counts).
bool HasClosingTag(const char* text);

// Whether text begins with prefix, ASCII letters compared without case.
bool StartsWithNoCase(const char* text, const char* prefix);

// The place of name (length bytes) among the words of list, each ended by a
// blank, or -1. Each byte of the name is compared with the bits of fold set
// in it: 0 for an exact comparison; kFoldAsciiCase, where the words are of
// lower-case ASCII letters and digits, matches their letters in either case
// (bytes 0x10 to 0x19 match the digits too, which does no harm in tag
// names).
constexpr char kFoldAsciiCase = 0x20;
int FindWord(const char* list, const char* name, size_t length, char fold);
// The number of words of such a list, for the checks of its tables.
constexpr size_t CountWords(const char* list) {
  size_t words = 0;
  for (; *list != '\0'; list++)
    words += *list == ' ' ? 1 : 0;
  return words;
}

// The bytes PlainTextToHtml needs for a text of length bytes: at most six
// for each character ("&nbsp;" for a blank) and the terminator. False when
// that does not fit a size_t.
bool PlainTextToHtmlSize(size_t length, size_t* size);

// Writes the text as HTML that a browser shows as the text itself: a run of
// k consecutive CR LF pairs, k of 2 or more, becomes k - 1 "<br>" (a single
// CR LF stays, the browser shows it as a blank), a blank that follows a
// blank of the text becomes "&nbsp;", and '<', '>' and '&' become "&lt;",
// "&gt;" and "&amp;", except in a "<br>" (any case), which joins the
// script's Text lines and stays as it is. False, and nothing written, when
// size is below PlainTextToHtmlSize of the text's length.
bool PlainTextToHtml(const char* text, char* out, size_t size);

// The plain form of a text for a control that shows no markup. A plain text
// (no closing tag) is kept character for character, its line ends, blanks
// and anything between '<' and '>' included; only "<br>", which joins the
// script's Text lines, becomes a line break. An HTML text shows what a
// browser shows: tags are dropped ('<' is text unless a letter, '/', '!' or
// '?' follows), "<style>" blocks go, white space becomes one blank, and an
// entity ('&', a name and a ';' within the next 19 characters) becomes its
// character in the ANSI code page; an entity that names no character the
// code page has stays as it is written. Its lines are a browser's:
// headings, paragraphs and pre stand apart by an empty line; div,
// blockquote, address, dt, dd, tables, their rows and lists begin lines of
// their own; a list item begins with its place and a full stop ("2. ") in
// an ordered list, else with a bullet ('-' where the code page has no
// one-byte bullet), indented in a list inside a list; a row's cells are
// apart by a tab; "<br>" breaks a line and hr leaves an empty one; inside
// pre the blanks and line ends stay as written. Runs of line breaks leave at
// most one empty line, outside pre, and the text neither starts nor ends
// with a line break.
// The result is a new heap text (FreeMemory), or null when no memory could
// be had.
char* HtmlToPlainText(const char* text);
