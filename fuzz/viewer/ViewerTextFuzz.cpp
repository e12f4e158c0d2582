// The start and licence texts come from the archive's setup script: this
// target feeds arbitrary text through the viewer's conversions and the
// document builder, each into buffers of exactly their stated bounds, and
// checks what must always hold: the plain form of a plain text is never
// longer than the text and is the text itself without line break tags
// (an HTML text's is counted before it is written, into a block of its
// exact size, and outside pre has no empty line at its start or end nor
// two in a row);
// the HTML form never holds two blanks in a row, nor markup but "<br>" and
// references; the document fits the block the viewer allocates for it, and
// read as a browser reads it, a plain text's document shows what the
// fallback shows of the text.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "fuzz/FuzzCheck.h"
#include "platform/Memory.h"
#include "viewer/HtmlDocument.h"
#include "viewer/TextConversions.h"

namespace {

bool HoldsNoCase(const char* text, const char* piece) {
  for (; *text != '\0'; text++) {
    if (StartsWithNoCase(text, piece))
      return true;
  }
  return false;
}

bool HoldsLineBreakTag(const char* text) { return HoldsNoCase(text, "<br>"); }

// Outside pre and without references (which may stand for a line end), an
// HTML text's line breaks are the markup's: none at the start or the end,
// and never more than one empty line.
void CheckHtmlLines(const char* text, const char* plain) {
  if (strchr(text, '&') != nullptr || HoldsNoCase(text, "<pre"))
    return;
  const size_t length = strlen(plain);
  CHECK(length < 2 ||
        (memcmp(plain, "\r\n", 2) != 0 && memcmp(plain + length - 2, "\r\n", 2) != 0));
  CHECK(strstr(plain, "\r\n\r\n\r\n") == nullptr);
}

void CheckPlainForm(const char* text, size_t length) {
  char* plain = HtmlToPlainText(text);
  CHECK(plain != nullptr);
  if (!HasClosingTag(text)) {
    CHECK(strlen(plain) <= length);
    if (!HoldsLineBreakTag(text))
      CHECK(strcmp(plain, text) == 0);
  } else {
    CheckHtmlLines(text, plain);
  }
  FreeMemory(plain);
}

bool IsReference(const char* html) {
  return StartsWithNoCase(html, "&lt;") || StartsWithNoCase(html, "&gt;") ||
         StartsWithNoCase(html, "&amp;") || StartsWithNoCase(html, "&nbsp;");
}

// Whether the only markup of html is "<br>" and its only '&' start the
// references the conversion writes.
bool MarksOnlyLineBreaks(const char* html) {
  while (*html != '\0') {
    if (StartsWithNoCase(html, "<br>"))
      html += strlen("<br>");
    else if (*html == '<' || *html == '>' || (*html == '&' && !IsReference(html)))
      return false;
    else
      html++;
  }
  return true;
}

void CheckHtmlForm(const char* text, size_t length) {
  size_t size;
  CHECK(PlainTextToHtmlSize(length, &size));
  std::vector<char> html(size);
  CHECK(PlainTextToHtml(text, html.data(), html.size()));
  CHECK(strstr(html.data(), "  ") == nullptr);
  CHECK(MarksOnlyLineBreaks(html.data()));
}

// A browser collapses white space (tabs included) and runs of line breaks,
// and the text's own "<html>" is left out of the document, so only texts
// with none of them are compared.
void CheckBrowserReading(const char* text, const char* content) {
  if (HasClosingTag(text) || strpbrk(text, " \t\r\n") != nullptr || HoldsLineBreakTag(text) ||
      StartsWithNoCase(text, "<html>"))
    return;
  char* shown = HtmlToPlainText(content);
  char* fallback = HtmlToPlainText(text);
  CHECK(shown != nullptr && fallback != nullptr);
  CHECK(strcmp(shown, fallback) == 0);
  FreeMemory(shown);
  FreeMemory(fallback);
}

void CheckDocument(const char* text, size_t length) {
  size_t block;
  CHECK(DocumentBlockSize(length, &block));
  for (DocumentCharset charset :
       {DocumentCharset::kNone, DocumentCharset::kUtf8, DocumentCharset::kUndeclared}) {
    size_t contentLength = 0;
    char* content = BuildHtmlContent(text, charset, &contentLength);
    CHECK(content != nullptr);
    CHECK(contentLength == strlen(content));
    CHECK(contentLength < block);
    if (!HasClosingTag(text))
      CHECK(memcmp(content, kStyleLine, kStyleLineLength) == 0);
    if (charset == DocumentCharset::kNone)
      CheckBrowserReading(text, content);
    FreeMemory(content);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536)
    return 0;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const char* text = bytes.c_str();  // cut at the first NUL, as the script's texts are
  const size_t length = strlen(text);
  HasClosingTag(text);
  CheckPlainForm(text, length);
  CheckHtmlForm(text, length);
  CheckDocument(text, length);
  return 0;
}
