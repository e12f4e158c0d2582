// HTML to plain text, for the dialog's own control when the text cannot be
// shown in the browser. One pass over the text; the output only ever drops
// or shortens what it reads ("</p>" gives four bytes for four, "<br>" two),
// so it fits the text's own length.
#include <string.h>

#include "platform/Memory.h"
#include "viewer/TextConversions.h"

namespace {

constexpr int kEntityLongest = 19;  // the ';' at most this far after the '&'

// Everything of a tag at text (a '<') up to and including its '>', or of a
// "<style>" block up to and including its "</style>"; the end of the text
// when the closing part is missing.
const char* SkipTag(const char* text) {
  if (StartsWithNoCase(text, "<style>")) {
    for (; *text != '\0'; text++) {
      if (StartsWithNoCase(text, "</style>"))
        return text + strlen("</style>");
    }
    return text;
  }
  while (*text != '\0' && *text != '>')
    text++;
  return *text == '>' ? text + 1 : text;
}

// Letters, digits and '#' make up an entity's name ("&lt;", "&#60;",
// "&#x3C;"); anything else between an '&' and a ';' is text.
bool IsEntityNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '#';
}

// The position after an entity's ';' when a name and then a ';' follow the
// '&' at text within kEntityLongest characters, else null, so that a text
// such as "Terms & Conditions; see" keeps its words.
const char* EntityEnd(const char* text) {
  for (int i = 1; i <= kEntityLongest && text[i] != '\0'; i++) {
    if (text[i] == ';')
      return i > 1 ? text + i + 1 : nullptr;
    if (!IsEntityNameChar(text[i]))
      return nullptr;
  }
  return nullptr;
}

struct PlainWriter {
  char* out;
  size_t length;

  void Put(char c) { out[length++] = c; }
  void Put(const char* piece) {
    while (*piece != '\0')
      Put(*piece++);
  }
  // A blank, unless the output already ends in one.
  void Blank() {
    if (length == 0 || out[length - 1] != ' ')
      Put(' ');
  }
};

}  // namespace

char* HtmlToPlainText(const char* text) {
  char* out = static_cast<char*>(AllocMemory(strlen(text) + 1));
  if (out == nullptr)
    return nullptr;
  const bool html = HasClosingTag(text);
  PlainWriter w{out, 0};
  while (*text != '\0') {
    const char* entityEnd;
    if (*text == '<') {
      if (StartsWithNoCase(text, "</p>"))
        w.Put("\r\n\r\n");
      else if (StartsWithNoCase(text, "<br>"))
        w.Put("\r\n");
      text = SkipTag(text);
    } else if (html && (*text == '\r' || *text == '\n')) {
      w.Blank();
      text++;
    } else if (html && *text == '&' && (entityEnd = EntityEnd(text)) != nullptr) {
      text = entityEnd;
    } else if (*text == ' ') {
      w.Blank();
      text++;
    } else {
      w.Put(*text++);
    }
  }
  out[w.length] = '\0';
  return out;
}
