// The plain-text stream into a rich edit control. An edit control answers
// EM_STREAMIN with 0 without asking for the text, which is how it is told
// from a rich edit control, which asks at least once.
#include "viewer/PlainControlText.h"

#include <richedit.h>
#include <string.h>

namespace {

struct TextSource {
  const char* rest;
  size_t left;
  bool asked;
};

DWORD CALLBACK ReadTextSource(DWORD_PTR cookie, LPBYTE buffer, LONG size, LONG* done) {
  auto* source = reinterpret_cast<TextSource*>(cookie);
  source->asked = true;
  const size_t room = size > 0 ? static_cast<size_t>(size) : 0;
  const size_t piece = source->left < room ? source->left : room;
  memcpy(buffer, source->rest, piece);
  source->rest += piece;
  source->left -= piece;
  *done = static_cast<LONG>(piece);
  return 0;
}

}  // namespace

void SetPlainControlText(HWND control, const char* text) {
  TextSource source = {text, strlen(text), false};
  EDITSTREAM stream = {};
  stream.dwCookie = reinterpret_cast<DWORD_PTR>(&source);
  stream.pfnCallback = ReadTextSource;
  SendMessageA(control, EM_STREAMIN, SF_TEXT, reinterpret_cast<LPARAM>(&stream));
  if (!source.asked)
    SetWindowTextA(control, text);
}
