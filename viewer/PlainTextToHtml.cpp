// Plain text to HTML for the browser, so that it shows the text as written:
// a browser joins lines, collapses blanks and reads '<' and '&' as markup,
// so the blank lines of a plain text become "<br>", its runs of blanks
// "&nbsp;", and its '<', '>' and '&' references. Only "<br>", which joins
// the script's Text lines, stays markup. The markup characters are ASCII
// and no trail byte of a double-byte code page lies below 0x40, so the text
// is read byte by byte.
#include <stdint.h>
#include <string.h>

#include "viewer/TextConversions.h"

namespace {

constexpr size_t kWidestPiece = 6;  // "&nbsp;" for one blank
constexpr char kLineBreakTag[] = "<br>";
constexpr size_t kLineBreakTagLength = sizeof kLineBreakTag - 1;

// The number of CR LF pairs that follow each other from text on.
size_t CountLineEndPairs(const char* text) {
  size_t pairs = 0;
  while (text[2 * pairs] == '\r' && text[2 * pairs + 1] == '\n')
    pairs++;
  return pairs;
}

// The reference that stands for text[i] in the document, or null when the
// character stands for itself.
const char* Reference(const char* text, size_t i) {
  switch (text[i]) {
    case '<':
      return "&lt;";
    case '>':
      return "&gt;";
    case '&':
      return "&amp;";
    case ' ':
      return i > 0 && text[i - 1] == ' ' ? "&nbsp;" : nullptr;
    default:
      return nullptr;
  }
}

char* Put(char* out, const char* piece, size_t length) {
  memcpy(out, piece, length);
  return out + length;
}

char* Put(char* out, const char* piece) { return Put(out, piece, strlen(piece)); }

}  // namespace

bool PlainTextToHtmlSize(size_t length, size_t* size) {
  if (length > (SIZE_MAX - 1) / kWidestPiece)
    return false;
  *size = kWidestPiece * length + 1;
  return true;
}

bool PlainTextToHtml(const char* text, char* out, size_t size) {
  const size_t length = strlen(text);
  size_t needed;
  if (!PlainTextToHtmlSize(length, &needed) || size < needed)
    return false;
  for (size_t i = 0; i < length;) {
    const size_t pairs = CountLineEndPairs(text + i);
    const char* reference = Reference(text, i);
    if (pairs >= 2) {
      for (size_t k = 1; k < pairs; k++)
        out = Put(out, kLineBreakTag, kLineBreakTagLength);
      i += 2 * pairs;
    } else if (StartsWithNoCase(text + i, kLineBreakTag)) {
      out = Put(out, text + i, kLineBreakTagLength);  // in the case it was written
      i += kLineBreakTagLength;
    } else if (reference != nullptr) {
      out = Put(out, reference);
      i++;
    } else {
      *out++ = text[i++];
    }
  }
  *out = '\0';
  return true;
}
