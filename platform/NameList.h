// NameList: an ordered list of narrow names, each with an optional wide
// (UTF-16) twin, read by rewinding and stepping through it. The extraction
// settings keep their masks and archive names in it.
//
// The names lie one after another in the text store, each with its NUL; the
// twins likewise in the wide store; and for every name that has a twin, its
// offset in the text store is kept, in rising order, so that the stepping
// pairs a name with the next twin exactly when the next twin offset is the
// name's own.
#pragma once

#include <stdint.h>

#include "platform/GrowableArray.h"
#include "platform/Text.h"

class NameList {
public:
  NameList() { Clear(); }
  NameList(const NameList&) = delete;
  NameList& operator=(const NameList&) = delete;

  // Empties the list and releases its storage.
  void Clear();

  void Add(const char* name) { AddWithWide(name, nullptr); }
  // A null or empty twin adds none. Returns the name's offset in the text
  // store.
  uint32_t AddWithWide(const char* name, const WideChar* wide);

  // Back to the first name.
  void Rewind();

  // The next name and its twin (null when it has none; wide may be null to
  // ask for no twin). False, with name null, at the end. The pointers stay
  // valid until the next add, Clear or destruction.
  bool GetNextWithWide(const char** name, const WideChar** wide);
  // The next name, its twin passed over; null at the end.
  const char* GetNext();
  // The next name and its twin (empty when none) copied into buffers of
  // size characters each, cut and always terminated; wide may be null.
  // False at the end, or for a null name buffer (the list then stays).
  bool GetNextCopy(char* name, WideChar* wide, int size);

  int32_t count;

private:
  ByteBuffer text_;
  WideBuffer wideText_;
  IntArray twinOffsets_;
  uint32_t textOffset_;
  uint32_t wideOffset_;
  uint32_t twinIndex_;
};
