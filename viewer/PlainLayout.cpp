// The lines of a text's plain form. A block only owes line breaks: one to
// begin a line, two to leave an empty one. They are written before the next
// character that shows, the most owed at once, so nested and empty blocks
// give no more; only a line end inside pre and a "<br>" add to them.
#include "viewer/PlainLayout.h"

#include "platform/Text.h"

namespace {

constexpr size_t kBlankLine = 2;

// The line breaks each element owes, in the order of HtmlElement: when it
// opens in the low bits, when it closes in the high bits. 0x22 stands apart
// by an empty line, 0x11 begins and ends a line; hr leaves its own line
// empty.
constexpr int kClosingShift = 4;
constexpr uint8_t kOpeningMask = 0x0F;
constexpr uint8_t kBreaksOwed[] = {
    0x22, 0x22, 0x22, 0x22, 0x22, 0x22, 0x22, 0x22,  // p, h1 to h6, pre
    0x11, 0x11, 0x11, 0x11, 0x11, 0x11,              // div, blockquote, address, dt, dd, table
    0x11, 0x11, 0x11, 0x11,                          // ul, ol, li, tr
    0x00, 0x00, 0x02, 0x00, 0x00,                    // td, th, hr, br, any other
};
static_assert(sizeof kBreaksOwed == static_cast<size_t>(HtmlElement::kOther) + 1,
              "breaks for each element");
constexpr size_t kListIndent = 4;   // blanks before the items of a list in a list
constexpr size_t kNumberSize = 16;  // "4294967295. " and a terminator

}  // namespace

void PlainLayout::Write(char c) {
  if (out_ != nullptr)
    out_[length_] = c;
  length_++;
}

// What is owed before a character: the line breaks (none at the start of
// the text or of a cell), an item's marker, the blank between words (none
// at a gap).
void PlainLayout::Settle() {
  if (length_ == 0 || cellStart_)
    breaks_ = 0;
  for (; breaks_ > 0; breaks_--) {
    Write('\r');
    Write('\n');
    gap_ = true;
  }
  if (item_) {
    WriteMarker();
    item_ = false;
    gap_ = true;
  }
  if (blank_ && !gap_)
    Write(' ');
  blank_ = false;
}

void PlainLayout::Character(char c) {
  Settle();
  Write(c);
  gap_ = false;
  cellStart_ = false;
}

void PlainLayout::WriteMarker() {
  for (size_t i = kListIndent; i < kListIndent * itemLevel_; i++)
    Write(' ');
  if (itemNumber_ == 0) {
    Write(bullet_);
    Write(' ');
    return;
  }
  char number[kNumberSize];
  FormatString(number, sizeof number, "%u. ", itemNumber_);
  for (const char* c = number; *c != '\0'; c++)
    Write(*c);
}

void PlainLayout::Breaks(size_t count) {
  if (breaks_ < count)
    breaks_ = count;
}

// A "<br>" breaks the line; a run of them leaves at most one empty line.
void PlainLayout::LineBreak() {
  if (breaks_ < kBlankLine)
    breaks_++;
}

// A cell after the first of its row: a tab. The line breaks that blocks at
// the end of the cell before it and at the start of this one owe are
// dropped, so that the cell keeps its row.
void PlainLayout::Cell() {
  breaks_ = 0;
  blank_ = false;
  Settle();
  Write('\t');
  gap_ = true;
  cellStart_ = true;
}

// An item's number is its place in its list; an item outside any list is
// marked as one of an unordered list.
void PlainLayout::StartItem() {
  itemLevel_ = depth_ < kDeepestList ? depth_ : kDeepestList;
  List* list = itemLevel_ > 0 ? &lists_[itemLevel_ - 1] : nullptr;
  itemNumber_ = list != nullptr && list->ordered ? ++list->items : 0;
  item_ = true;
}

void PlainLayout::Tag(HtmlElement element, bool closing) {
  const uint8_t owed = kBreaksOwed[static_cast<size_t>(element)];
  Breaks(closing ? owed >> kClosingShift : owed & kOpeningMask);
  switch (element) {
    case HtmlElement::kPre:
      pre_ = !closing;
      return;
    case HtmlElement::kUl:
    case HtmlElement::kOl:
      if (!closing) {
        if (depth_ < kDeepestList)
          lists_[depth_] = {element == HtmlElement::kOl, 0};
        depth_++;
      } else if (depth_ > 0) {
        depth_--;
      }
      return;
    case HtmlElement::kLi:
      if (!closing)
        StartItem();
      return;
    case HtmlElement::kTr:
      rowHasCell_ = false;
      return;
    case HtmlElement::kTd:
    case HtmlElement::kTh:
      if (closing)
        return;
      if (rowHasCell_)
        Cell();
      rowHasCell_ = true;
      return;
    case HtmlElement::kBr:
      LineBreak();  // "</br>" reads as "<br>"
      return;
    default:
      return;
  }
}
