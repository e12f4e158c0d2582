// NameList: see NameList.h.
#include "platform/NameList.h"

#include <string.h>

namespace {

// A string's length as an array count; one beyond the largest count fails
// in the array as out of memory.
int32_t CountOf(size_t length) {
  // The count includes the NUL, so "abc" gives 4. The test against INT32_MAX keeps the + 1 from
  // wrapping; the -1 returned beyond it goes to Grow, which refuses a negative count.
  return length < static_cast<size_t>(INT32_MAX) ? static_cast<int32_t>(length) + 1 : -1;
}

}  // namespace

// The constructor relies on this to set every member, since the cursors and count have no
// initialisers of their own.
void NameList::Clear() {
  Rewind();
  text_.Reset();
  wideText_.Reset();
  twinOffsets_.Reset();
  count = 0;
}

void NameList::Rewind() {
  textOffset_ = 0;
  wideOffset_ = 0;
  twinIndex_ = 0;
}

uint32_t NameList::AddWithWide(const char* name, const WideChar* wide) {
  // An index, not a pointer, is kept, because Grow may move the store. Each name is appended at
  // the end, so the offsets recorded for twins rise.
  const int32_t offset = text_.count;
  const int32_t nameCount = CountOf(strlen(name));
  text_.Grow(nameCount);
  memcpy(text_.data + offset, name, static_cast<size_t>(nameCount));
  // Only a non-empty twin records the name's offset, so a name added without one is later paired
  // with no twin.
  if (wide != nullptr && wide[0] != 0) {
    twinOffsets_.Append(offset);
    const int32_t wideStart = wideText_.count;
    const int32_t wideCount = CountOf(WideLength(wide));
    wideText_.Grow(wideCount);
    memcpy(wideText_.data + wideStart, wide, static_cast<size_t>(wideCount) * sizeof(WideChar));
  }
  count++;
  return static_cast<uint32_t>(offset);
}

bool NameList::GetNextWithWide(const char** name, const WideChar** wide) {
  if (textOffset_ >= static_cast<uint32_t>(text_.count)) {
    *name = nullptr;
    return false;
  }
  const char* next = reinterpret_cast<const char*>(text_.data) + textOffset_;
  *name = next;
  // Example: "a" at 0 with a twin, "b" at 2 without, "c" at 4 with one, giving twin offsets {0,
  // 4}. At "b", twinIndex_ 1 holds 4, not 2, so "b" gets no twin, and the wide cursor waits for
  // "c".
  const bool hasTwin = twinIndex_ < static_cast<uint32_t>(twinOffsets_.count) &&
                       static_cast<uint32_t>(twinOffsets_.data[twinIndex_]) == textOffset_;
  if (hasTwin) {
    const WideChar* twin = wideText_.data + wideOffset_;
    if (wide != nullptr)
      *wide = twin;
    // Both twin cursors move even when no twin was asked for, so that GetNext leaves the next twin
    // in step with its name.
    twinIndex_++;
    wideOffset_ += static_cast<uint32_t>(WideLength(twin)) + 1;
  } else if (wide != nullptr) {
    *wide = nullptr;
  }
  textOffset_ += static_cast<uint32_t>(strlen(next)) + 1;
  return true;
}

const char* NameList::GetNext() {
  const char* name;
  GetNextWithWide(&name, nullptr);
  return name;
}

// The checks come before any step, so a refused call leaves the cursors where they were.
bool NameList::GetNextCopy(char* name, WideChar* wide, int size) {
  if (name == nullptr || size <= 0)
    return false;
  const char* nextName;
  const WideChar* nextWide;
  if (!GetNextWithWide(&nextName, &nextWide))
    return false;
  CopyStringTruncated(name, nextName, static_cast<size_t>(size));
  if (wide != nullptr)
    CopyWideTruncated(wide, WideOrEmpty(nextWide), static_cast<size_t>(size));
  return true;
}
