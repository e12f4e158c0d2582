// The scans both conversions and the document builder share: the test that
// tells HTML from plain text, and the case-blind comparison of tags.
#include "viewer/TextConversions.h"

namespace {

constexpr int kClosingTagNearest = 2;  // "</>": the '>' two after the '<'
constexpr int kClosingTagFarthest = 19;

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool HasClosingTag(const char* text) {
  for (; *text != '\0'; text++) {
    if (text[0] != '<' || text[1] != '/')
      continue;
    // text[i - 1] is known not to be the terminator before text[i] is read.
    for (int i = kClosingTagNearest; i <= kClosingTagFarthest && text[i - 1] != '\0'; i++) {
      if (text[i] == '>')
        return true;
    }
  }
  return false;
}

bool StartsWithNoCase(const char* text, const char* prefix) {
  for (; *prefix != '\0'; text++, prefix++) {
    if (LowerAscii(*text) != LowerAscii(*prefix))
      return false;
  }
  return true;
}
