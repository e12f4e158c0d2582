// The scans both conversions and the document builder share: the test that
// tells HTML from plain text, the case-blind comparison of tags and the
// look-up of a name in a list of words (element and entity names).
#include "viewer/TextConversions.h"

#include <string.h>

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

int FindWord(const char* list, const char* name, size_t length, char fold) {
  for (int place = 0; *list != '\0'; place++) {
    size_t i = 0;
    while (i < length && list[i] != ' ' && (name[i] | fold) == list[i])
      i++;
    if (i == length && list[i] == ' ')
      return place;
    list = strchr(list, ' ') + 1;
  }
  return -1;
}

bool StartsWithNoCase(const char* text, const char* prefix) {
  for (; *prefix != '\0'; text++, prefix++) {
    if (LowerAscii(*text) != LowerAscii(*prefix))
      return false;
  }
  return true;
}
