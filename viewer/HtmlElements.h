// The HTML elements that shape the lines of a text's plain form: those a
// browser shows on lines of their own, lists with their items, table rows
// and cells, preformatted text and line breaks. Every other element only
// goes, its content staying.
#pragma once

#include <stddef.h>
#include <stdint.h>

// In the order of their names' list (and of the lines' table of what each
// owes, PlainLayout.cpp).
enum class HtmlElement : uint8_t {
  kP,
  kH1,
  kH2,
  kH3,
  kH4,
  kH5,
  kH6,
  kPre,
  kDiv,
  kBlockquote,
  kAddress,
  kDt,
  kDd,
  kTable,
  kUl,
  kOl,
  kLi,
  kTr,
  kTd,
  kTh,
  kHr,
  kBr,
  kOther,
};

// The element of a tag name (length bytes, ASCII case ignored).
HtmlElement FindHtmlElement(const char* name, size_t length);
