// The start and licence texts come from the archive's setup script: this
// target feeds arbitrary text through the viewer's conversions and the
// document builder, each into buffers of exactly their stated bounds, and
// checks what must always hold: the plain form is never longer than the
// text and is the text itself for a plain text without line break tags,
// the HTML form never holds two blanks in a row, and the document fits the
// block the viewer allocates for it.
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

bool HoldsLineBreakTag(const char* text) {
  for (; *text != '\0'; text++) {
    if (StartsWithNoCase(text, "<br>"))
      return true;
  }
  return false;
}

void CheckPlainForm(const char* text, size_t length) {
  char* plain = HtmlToPlainText(text);
  CHECK(plain != nullptr);
  CHECK(strlen(plain) <= length);
  if (!HasClosingTag(text) && !HoldsLineBreakTag(text))
    CHECK(strcmp(plain, text) == 0);
  FreeMemory(plain);
}

void CheckHtmlForm(const char* text, size_t length) {
  size_t size;
  CHECK(PlainTextToHtmlSize(length, &size));
  std::vector<char> html(size);
  CHECK(PlainTextToHtml(text, html.data(), html.size()));
  CHECK(memcmp(html.data(), kStyleLine, kStyleLineLength) == 0);
  CHECK(strstr(html.data(), "  ") == nullptr);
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
