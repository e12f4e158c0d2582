// Plain text to HTML for the browser. A browser joins lines and collapses
// blanks, so the blank lines of a plain text become "<br>" and its runs of
// blanks "&nbsp;"; the text is not escaped otherwise, since texts without a
// closing tag may still carry tags such as the "<br>" that joins the
// script's Text lines.
#include <stdint.h>
#include <string.h>

#include "viewer/TextConversions.h"

namespace {

constexpr size_t kWidestPiece = 6;  // "&nbsp;" for one blank

// The number of CR LF pairs that follow each other from text on.
size_t CountLineEndPairs(const char* text) {
  size_t pairs = 0;
  while (text[2 * pairs] == '\r' && text[2 * pairs + 1] == '\n')
    pairs++;
  return pairs;
}

char* Put(char* out, const char* piece) {
  const size_t length = strlen(piece);
  memcpy(out, piece, length);
  return out + length;
}

}  // namespace

bool PlainTextToHtmlSize(size_t length, size_t* size) {
  if (length > (SIZE_MAX - kStyleLineLength - 1) / kWidestPiece)
    return false;
  *size = kStyleLineLength + kWidestPiece * length + 1;
  return true;
}

bool PlainTextToHtml(const char* text, char* out, size_t size) {
  const size_t length = strlen(text);
  size_t needed;
  if (!PlainTextToHtmlSize(length, &needed) || size < needed)
    return false;
  out = Put(out, kStyleLine);
  for (size_t i = 0; i < length;) {
    const size_t pairs = CountLineEndPairs(text + i);
    if (pairs >= 2) {
      for (size_t k = 1; k < pairs; k++)
        out = Put(out, "<br>");
      i += 2 * pairs;
    } else if (text[i] == ' ' && i > 0 && text[i - 1] == ' ') {
      out = Put(out, "&nbsp;");
      i++;
    } else {
      *out++ = text[i++];
    }
  }
  *out = '\0';
  return true;
}
