// The plain form of a text laid out in the lines a browser shows: headings,
// paragraphs and the other blocks on lines of their own, list items behind
// their number or bullet, table cells apart by a tab, preformatted text as
// written. What the markup asks for (line breaks, a blank between words, an
// item's marker) is owed until a character follows, so runs of it collapse,
// a blank is dropped at the start of a line, and no text starts or ends
// with an empty line.
//
// With no output buffer the layout only counts, so that a first pass over
// the text gives the exact size of the buffer of the second.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "viewer/HtmlElements.h"

class PlainLayout {
public:
  // out: the buffer, of at least the counting pass's Length() bytes, or null
  // to count; bullet: the character that marks an unordered list's items.
  PlainLayout(char* out, char bullet) : out_(out), bullet_(bullet) {}

  size_t Length() const { return length_; }
  bool InPre() const { return pre_; }

  // A plain text's character, as it stands.
  void Raw(char c) { Write(c); }
  // A character that shows, after what the markup owes before it.
  void Character(char c);
  // White space between words: one blank, where a word follows on its line.
  void Blank() { blank_ = true; }
  // A line end inside pre: a line break, as written.
  void PreLineEnd() { breaks_++; }

  // What an element's opening or closing tag asks of the lines.
  void Tag(HtmlElement element, bool closing);

private:
  static constexpr size_t kDeepestList = 8;  // deeper lists count as this deep

  struct List {
    bool ordered;
    uint32_t items;
  };

  void Write(char c);
  void Settle();
  void WriteMarker();
  void Breaks(size_t count);
  void LineBreak();
  void Cell();
  void StartItem();

  char* out_;
  size_t length_ = 0;
  char bullet_;
  size_t breaks_ = 0;       // line breaks owed
  bool blank_ = false;      // a blank owed
  bool gap_ = true;         // at the start of the text, a line or a cell: no blank
  bool cellStart_ = false;  // a cell's tab written, nothing since
  bool pre_ = false;
  bool rowHasCell_ = false;
  bool item_ = false;        // an item's marker owed
  size_t itemLevel_ = 0;     // its list's depth, 0 outside a list
  uint32_t itemNumber_ = 0;  // its number, 0 for a bullet
  size_t depth_ = 0;         // lists open
  List lists_[kDeepestList] = {};
};
