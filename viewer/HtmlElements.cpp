// The names of the elements that shape the plain form's lines, in the order
// of HtmlElement.
#include "viewer/HtmlElements.h"

#include "viewer/TextConversions.h"

namespace {

constexpr char kElementNames[] =
    "p h1 h2 h3 h4 h5 h6 pre div blockquote address dt dd table ul ol li tr td th hr br ";

static_assert(CountWords(kElementNames) == static_cast<size_t>(HtmlElement::kOther),
              "one name for each element");

}  // namespace

HtmlElement FindHtmlElement(const char* name, size_t length) {
  const int place = FindWord(kElementNames, name, length, kFoldAsciiCase);
  return place >= 0 ? static_cast<HtmlElement>(place) : HtmlElement::kOther;
}
