// GrowableArray: the one variable-length buffer of the system, one element
// type per instance (header bytes, comments, scratch buffers, filter code
// and data, filter lists). Memory comes from the heap; running out of it is
// never reported to the caller: the process ends through
// gErrorState.FailOutOfMemory() with exit code 8. So does any size that
// cannot be represented: a negative count (an archive size of 2^31 or more
// read as signed), a count beyond 2^31 - 1, or a byte size beyond size_t.
//
// Elements beyond count, and the ones growth adds, are uninitialised;
// callers read and write the elements below count through data directly.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "platform/Text.h"

// The storage of an array of elementSize-byte elements, grown so that it
// holds at least needed elements: the larger of needed and capacity plus a
// quarter plus 32. Updates capacity and returns the (possibly moved) block;
// does not return when memory or the size runs out.
void* GrowArrayStorage(void* data, int32_t* capacity, int64_t needed, size_t elementSize);

// Ends the process as out of memory: a count that cannot be represented.
[[noreturn]] void FailArrayCount();

template <typename T>
class GrowableArray {
public:
  constexpr GrowableArray() : data(nullptr), count(0), capacity(0) {}
  // n elements, all in use. Of 0 elements: no storage, never a failure.
  explicit GrowableArray(int32_t n) : GrowableArray() { Grow(n); }
  ~GrowableArray() { Reset(); }
  GrowableArray(const GrowableArray&) = delete;
  GrowableArray& operator=(const GrowableArray&) = delete;

  // Adds n elements at the end.
  void Grow(int32_t n) {
    if (n < 0)
      FailArrayCount();
    const int64_t needed = static_cast<int64_t>(count) + n;
    if (needed > capacity)
      data = static_cast<T*>(GrowArrayStorage(data, &capacity, needed, sizeof(T)));
    count = static_cast<int32_t>(needed);
  }

  // count becomes n; storage is never shrunk.
  void Resize(int32_t n) {
    if (n < 0)
      FailArrayCount();
    if (n > capacity) {
      Grow(n - count);
    } else {
      count = n;
    }
  }

  void Append(const T& value) {
    Grow(1);
    data[count - 1] = value;
  }

  // A copy of other's elements in use.
  void Assign(const GrowableArray& other) {
    Reset();
    Resize(other.count);
    if (other.count > 0)
      memcpy(data, other.data, static_cast<size_t>(other.count) * sizeof(T));
  }

  // Frees the storage: no data, count and capacity 0.
  void Reset();

  T* data;
  int32_t count;
  int32_t capacity;
};

void FreeArrayStorage(void* data);

template <typename T>
void GrowableArray<T>::Reset() {
  FreeArrayStorage(data);
  data = nullptr;
  count = 0;
  capacity = 0;
}

typedef GrowableArray<uint8_t> ByteBuffer;
typedef GrowableArray<WideChar> WideBuffer;
typedef GrowableArray<int32_t> IntArray;
