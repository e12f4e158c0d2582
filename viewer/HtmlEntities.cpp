// The table of named character references: the names, and their code
// points in the same order.
#include "viewer/HtmlEntities.h"

#include <string.h>

namespace {

// Each name is ended by a blank.
constexpr char kNames[] = "quot amp apos lt gt nbsp ";
constexpr uint16_t kCodePoints[] = {0x22, 0x26, 0x27, 0x3C, 0x3E, 0xA0};

constexpr size_t CountWords(const char* list) {
  size_t words = 0;
  for (; *list != '\0'; list++)
    words += *list == ' ' ? 1 : 0;
  return words;
}
static_assert(CountWords(kNames) == sizeof kCodePoints / sizeof kCodePoints[0],
              "one code point for each name");

// The place of the name among the blank-ended words of list, or -1.
int FindWord(const char* list, const char* name, size_t length) {
  for (int place = 0; *list != '\0'; place++) {
    const char* end = strchr(list, ' ');
    if (static_cast<size_t>(end - list) == length && memcmp(list, name, length) == 0)
      return place;
    list = end + 1;
  }
  return -1;
}

}  // namespace

uint32_t FindNamedEntity(const char* name, size_t length) {
  const int place = FindWord(kNames, name, length);
  return place >= 0 ? kCodePoints[place] : 0;
}
