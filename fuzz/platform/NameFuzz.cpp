// Archived names are untrusted: this target feeds arbitrary bytes through
// the name functions (UTF-8 decoding, the safe relative path, validity and
// repair, splitting, masks) with and without a double-byte lead table, and
// checks what must always hold: nothing is read or written out of bounds,
// and a safe relative path can never climb out of the destination.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "fuzz/FuzzCheck.h"
#include "fuzz/SilentUi.h"
#include "platform/Masks.h"
#include "platform/Paths.h"
#include "platform/Text.h"

namespace {

template <typename Char>
bool IsSeparator(Char c) {
  return c == '\\' || c == '/';
}

// No drive, share or root prefix, no leading run of dots ending in a
// separator, no parent reference anywhere, and not ".." itself.
template <typename Char>
void CheckSafe(const Char* path) {
  size_t length = 0;
  while (path[length] != 0)
    length++;
  if (length == 0)
    return;
  CHECK(!IsSeparator(path[0]));
  CHECK(length < 2 || path[1] != ':');
  size_t dots = 0;
  while (path[dots] == '.')
    dots++;
  CHECK(dots == length || !IsSeparator(path[dots]));
  CHECK(!(length == 2 && path[0] == '.' && path[1] == '.'));
  for (size_t i = 0; i + 3 < length; i++) {
    CHECK(!(IsSeparator(path[i]) && path[i + 1] == '.' && path[i + 2] == '.' &&
            IsSeparator(path[i + 3])));
  }
}

void SetLeadBytes(bool on) {
  memset(gLeadByteTable, 0, kLeadByteTableSize);
  if (!on)
    return;
  for (int b = 0x81; b <= 0x9F; b++)
    gLeadByteTable[b] = 1;
  for (int b = 0xE0; b <= 0xFC; b++)
    gLeadByteTable[b] = 1;
  gLeadByteTable[kMultiByteFlag] = 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > 4000)
    return 0;
  SetLeadBytes(data[0] & 1);
  const std::string name(reinterpret_cast<const char*>(data) + 1, size - 1);
  const char* text = name.c_str();  // cut at the first NUL, as a stored name is

  // UTF-8 to UTF-16 and back.
  std::vector<WideChar> wide(kNameBufferSize + 1, 0x7777);
  Utf8ToWide(text, wide.data(), kNameBufferSize);
  CHECK(wide[kNameBufferSize] == 0x7777);
  std::vector<char> utf8(4 * kNameBufferSize);
  WideToUtf8(wide.data(), utf8.data(), static_cast<int>(utf8.size()));
  std::vector<WideChar> again(kNameBufferSize + 1);
  Utf8ToWide(utf8.data(), again.data(), kNameBufferSize + 1);
  for (size_t i = 0; wide[i] != 0; i++) {
    const bool high =
        wide[i] >= 0xD800 && wide[i] <= 0xDBFF && wide[i + 1] >= 0xDC00 && wide[i + 1] <= 0xDFFF;
    if (high) {
      CHECK(again[i] == wide[i] && again[i + 1] == wide[i + 1]);
      i++;
      continue;
    }
    CHECK(again[i] == ((wide[i] >= 0xD800 && wide[i] <= 0xDFFF) ? 0xFFFD : wide[i]));
  }

  // The safe relative path, narrow and wide, into buffers of names' size.
  char safe[kNameBufferSize];
  const char* start = GetSafeRelativePath(text, safe);
  CHECK(start >= text && start <= text + name.size());
  CHECK(strlen(safe) < kNameBufferSize);
  CheckSafe(safe);
  WideChar safeWide[kNameBufferSize];
  GetSafeRelativePathW(wide.data(), safeWide);
  CheckSafe(safeWide);

  // Repair, then validity (the byte-wise check and the character-wise
  // repair agree when every byte is a character).
  std::string repaired(text);
  MakeValidFileName(&repaired[0]);
  if (!gLeadByteTable[kMultiByteFlag] && !repaired.empty())
    CHECK(IsValidFileName(repaired.c_str()));

  // Splitting and the rest of the name functions, under the sanitizers.
  std::string folder(text);
  TruncateToFolder(&folder[0]);
  CHECK(strlen(folder.c_str()) <= strlen(text));
  char directory[kNameBufferSize];
  CopyDirectoryPart(text, directory, sizeof directory);
  std::vector<char> root(name.size() + 5);
  GetRootPart(text, root.data());
  FindExtension(text);
  FindVolumeNumber(text);
  FindLastChar(text);
  std::string slashes(text);
  ConvertSlashes(&slashes[0]);
  std::string versioned(text);
  SplitVersionSuffix(&versioned[0], wide.data(), true);
  IsPlainAscii(text);

  // Masks: the name against a few masks, and its own first part as a mask
  // (with at most three stars, since matching many stars is exponential by
  // design and masks come from the user, not the archive).
  for (const char* mask : {"*", "*.*", "*.txt", "dir\\*", "a?c", "__yul_*"})
    MatchMaskToName(mask, text);
  std::string mask(text, strnlen(text, 24));
  size_t stars = 0;
  for (char& c : mask) {
    if (c == '*' && ++stars > 3)
      c = 'x';
  }
  MatchMaskToName(mask.c_str(), text);
  MatchWildcard(mask.c_str(), text);
  return 0;
}
