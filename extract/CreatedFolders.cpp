// The set of folders this run created: open addressing over the offsets of
// the keys, with linear probing, at most half full. See CreatedFolders.h.
#include "extract/CreatedFolders.h"

namespace {

constexpr uint32_t kFirstSlotCount = 64;
constexpr uint32_t kHashBasis = 2166136261u;  // FNV-1a
constexpr uint32_t kHashPrime = 16777619u;

bool IsSeparator(WideChar c) { return c == '\\' || c == '/'; }

WideChar KeyChar(WideChar c) {
  if (c == '/')
    return '\\';
  return c >= 'a' && c <= 'z' ? static_cast<WideChar>(c - 'a' + 'A') : c;
}

// The key of a folder: its wide name, or the narrow one converted, with the
// characters above and no separator at the end. False when the narrow name
// has no wide form.
bool MakeKey(const char* name, const WideChar* nameW, WideChar* key) {
  if (nameW != nullptr && nameW[0] != 0)
    CopyWideTruncated(key, nameW, kNameBufferSize);
  else if (!AnsiToWide(name, key, kNameBufferSize))
    return false;
  size_t length = 0;
  for (; key[length] != 0; length++)
    key[length] = KeyChar(key[length]);
  while (length > 0 && IsSeparator(key[length - 1]))
    key[--length] = 0;
  return true;
}

uint32_t HashKey(const WideChar* key) {
  uint32_t hash = kHashBasis;
  for (; *key != 0; key++)
    hash = (hash ^ *key) * kHashPrime;
  return hash;
}

bool SameKey(const WideChar* a, const WideChar* b) {
  while (*a != 0 && *a == *b) {
    a++;
    b++;
  }
  return *a == *b;
}

}  // namespace

// The slot that holds the key, or the empty slot where it would go.
uint32_t CreatedFolders::FindSlot(const WideChar* key, uint32_t hash) const {
  const uint32_t mask = static_cast<uint32_t>(slots_.count) - 1;
  for (uint32_t slot = hash & mask;; slot = (slot + 1) & mask) {
    const int32_t stored = slots_.data[slot];
    if (stored == 0 || SameKey(keys_.data + stored - 1, key))
      return slot;
  }
}

void CreatedFolders::Rehash(uint32_t slotCount) {
  slots_.Resize(static_cast<int32_t>(slotCount));
  for (uint32_t i = 0; i < slotCount; i++)
    slots_.data[i] = 0;
  int32_t offset = 0;
  while (offset < keys_.count) {
    const WideChar* key = keys_.data + offset;
    slots_.data[FindSlot(key, HashKey(key))] = offset + 1;
    offset += static_cast<int32_t>(WideLength(key)) + 1;
  }
}

void CreatedFolders::FolderMade(const char* name, const WideChar* nameW) {
  WideChar key[kNameBufferSize];
  if (!MakeKey(name, nameW, key) || key[0] == 0)
    return;
  const uint32_t hash = HashKey(key);
  if (slots_.count != 0 && slots_.data[FindSlot(key, hash)] != 0)
    return;
  const int32_t offset = keys_.count;
  const int32_t length = static_cast<int32_t>(WideLength(key)) + 1;
  keys_.Grow(length);
  CopyWideTruncated(keys_.data + offset, key, static_cast<size_t>(length));
  entries_++;
  const uint32_t slotCount = static_cast<uint32_t>(slots_.count);
  if (slotCount == 0)
    Rehash(kFirstSlotCount);
  else if (static_cast<uint32_t>(entries_) * 2 > slotCount)
    Rehash(slotCount * 2);
  else
    slots_.data[FindSlot(key, hash)] = offset + 1;
}

bool CreatedFolders::Contains(const char* name, const WideChar* nameW) const {
  WideChar key[kNameBufferSize];
  if (slots_.count == 0 || !MakeKey(name, nameW, key))
    return false;
  return slots_.data[FindSlot(key, HashKey(key))] != 0;
}
