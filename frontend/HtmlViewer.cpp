// The text viewer as the module has it until the hosted browser exists: the
// plain-text form of the text goes into the placeholder itself, which is
// what a system without a usable browser shows too. Tags are dropped, <br>
// and </p> become line breaks, entities are dropped, and in HTML line ends
// and runs of blanks become one blank.
#include "frontend/HtmlViewer.h"

#include "platform/Memory.h"
#include "platform/Text.h"

namespace {

bool StartsWithNoCase(const char* text, const char* prefix) {
  for (; *prefix != '\0'; text++, prefix++) {
    if (UpperCaseAnsiChar(static_cast<uint8_t>(*text)) !=
        UpperCaseAnsiChar(static_cast<uint8_t>(*prefix))) {
      return false;
    }
  }
  return true;
}

// A '<' directly followed by '/' with a '>' 2 to 19 characters after it.
bool HasClosingTag(const char* text) {
  for (; *text != '\0'; text++) {
    if (text[0] != '<' || text[1] != '/')
      continue;
    for (int i = 2; i <= 19 && text[i - 1] != '\0'; i++) {
      if (text[i] == '>')
        return true;
    }
  }
  return false;
}

const char* SkipTag(const char* text) {
  if (StartsWithNoCase(text, "<style>")) {
    for (; *text != '\0'; text++) {
      if (StartsWithNoCase(text, "</style>"))
        return text + 8;
    }
    return text;
  }
  while (*text != '\0' && *text != '>')
    text++;
  return *text == '>' ? text + 1 : text;
}

// The entity's end (after its ';') when a ';' follows within 19 characters.
const char* EntityEnd(const char* text) {
  for (int i = 1; i <= 19 && text[i] != '\0'; i++) {
    if (text[i] == ';')
      return text + i + 1;
  }
  return nullptr;
}

struct PlainWriter {
  char* out;
  size_t length;

  bool EndsInBlank() const { return length > 0 && out[length - 1] == ' '; }
  void Put(char c) { out[length++] = c; }
  void Blank() {
    if (!EndsInBlank())
      Put(' ');
  }
};

// The output is never longer than the input, so it fits text's length + 1.
void HtmlToPlainText(const char* text, char* out) {
  const bool html = HasClosingTag(text);
  PlainWriter w{out, 0};
  while (*text != '\0') {
    if (*text == '<') {
      if (StartsWithNoCase(text, "</p>"))
        w.Put('\r'), w.Put('\n'), w.Put('\r'), w.Put('\n');
      if (StartsWithNoCase(text, "<br>"))
        w.Put('\r'), w.Put('\n');
      text = SkipTag(text);
    } else if (html && (*text == '\r' || *text == '\n')) {
      w.Blank();
      text++;
    } else if (html && *text == '&' && EntityEnd(text) != nullptr) {
      text = EntityEnd(text);
    } else if (*text == ' ') {
      w.Blank();
      text++;
    } else {
      w.Put(*text++);
    }
  }
  out[w.length] = '\0';
}

}  // namespace

void HtmlViewer::ShowText(HINSTANCE, HWND placeholder, const char* text) {
  size_t length = 0;
  while (text[length] != '\0')
    length++;
  char* plain = static_cast<char*>(AllocMemory(length + 1));
  if (plain == nullptr)
    return;
  HtmlToPlainText(text, plain);
  ShowWindow(placeholder, SW_SHOW);
  SetWindowTextA(placeholder, plain);
  FreeMemory(plain);
}

void HtmlViewer::DestroyViewerWindow() {}
