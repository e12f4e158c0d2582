// The text that the placeholder control shows when the browser cannot: a
// plain text is first given its HTML form, as the browser would have got
// it, so both kinds of text come out of the same HTML-to-plain conversion.
#include <string.h>

#include "platform/Memory.h"
#include "viewer/TextConversions.h"

char* FallbackText(const char* text) {
  if (HasClosingTag(text))
    return HtmlToPlainText(text);
  size_t size;
  char* html = nullptr;
  if (PlainTextToHtmlSize(strlen(text), &size))
    html = static_cast<char*>(AllocMemory(size));
  if (html == nullptr)
    return HtmlToPlainText(text);  // the text's own plain form will do
  PlainTextToHtml(text, html, size);
  char* plain = HtmlToPlainText(html);
  FreeMemory(html);
  return plain;
}
