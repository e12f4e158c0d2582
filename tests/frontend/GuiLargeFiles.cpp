// The GUI driver's commands on files beyond 4 GiB (see GuiLargeFiles.h).
#include "tests/frontend/GuiLargeFiles.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <vector>

#include "tests/frontend/GuiSystemState.h"

namespace {

constexpr uint64_t kGiB = uint64_t{1} << 30;
constexpr uint64_t kMarkHalf = 2048;  // bytes marked on each side of a boundary
constexpr DWORD kPiece = 1 << 20;     // bytes read at a time

struct Range {
  uint64_t begin, end;
};

// The marked ranges of a file of that size, in order (they may overlap).
std::vector<Range> Marks(uint64_t size) {
  std::vector<Range> marks;
  for (uint64_t boundary = 0; boundary < size; boundary += kGiB)
    marks.push_back(
        {boundary < kMarkHalf ? 0 : boundary - kMarkHalf, std::min(size, boundary + kMarkHalf)});
  marks.push_back({size < kMarkHalf ? 0 : size - kMarkHalf, size});
  return marks;
}

char MarkByte(uint64_t position) {
  // Adding 1 keeps position 0 from multiplying to zero. The multiply and shift spread all 64 bits
  // of the position into the top byte, which is returned.
  uint64_t x = (position + 1) * 0x9E3779B97F4A7C15u;
  x ^= x >> 29;
  return static_cast<char>(x >> 56);
}

// The bytes of the file at [at, at + n).
void Expected(uint64_t size, uint64_t at, std::vector<char>* bytes) {
  // Fills with zeros, then gives each mark's overlap with [at, at + size) its positional bytes.
  // Overlapping marks write the same byte twice, so their order does not matter.
  std::fill(bytes->begin(), bytes->end(), '\0');
  const uint64_t end = at + bytes->size();
  for (const Range& mark : Marks(size)) {
    for (uint64_t p = std::max(mark.begin, at); p < std::min(mark.end, end); p++)
      (*bytes)[p - at] = MarkByte(p);
  }
}

bool Seek(HANDLE file, uint64_t position) {
  LARGE_INTEGER to;
  to.QuadPart = static_cast<LONGLONG>(position);
  return SetFilePointerEx(file, to, nullptr, FILE_BEGIN) != 0;
}

bool WriteMarks(HANDLE file, uint64_t size) {
  // Setting the end first gives the file its full length without writing the zeros between the
  // marks.
  if (!Seek(file, size) || !SetEndOfFile(file))
    return false;
  for (const Range& mark : Marks(size)) {
    // A mark spans at most 2 * kMarkHalf bytes, so its length fits the DWORD that WriteFile takes.
    std::vector<char> bytes(mark.end - mark.begin);
    Expected(size, mark.begin, &bytes);
    DWORD written = 0;
    if (!Seek(file, mark.begin) ||
        !WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ||
        written != bytes.size())
      return false;
  }
  return true;
}

bool MakeSparseFile(const std::string& path, uint64_t size) {
  // CREATE_ALWAYS empties any file already at path.
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE)
    return Fail("cannot create " + path);
  const bool written = WriteMarks(file, size);
  // The handle is closed even when writing failed. Both the writes and the close must succeed.
  return CloseHandle(file) && written ? true : Fail("cannot write " + path);
}

// Where the file first differs from the expected bytes, or "" when it holds them.
std::string FirstDifference(HANDLE file, uint64_t size) {
  std::vector<char> bytes(kPiece), expected(kPiece);
  // Reads sequentially from position 0 in kPiece chunks, the last one short. Example: size 1 GiB +
  // 10 takes 1024 full pieces and then one piece of 10 bytes.
  for (uint64_t at = 0; at < size; at += kPiece) {
    const DWORD want = static_cast<DWORD>(std::min<uint64_t>(kPiece, size - at));
    DWORD got = 0;
    if (!ReadFile(file, bytes.data(), want, &got, nullptr) || got != want)
      return "cannot read at " + std::to_string(at);
    // Both buffers shrink only for the short final piece, so Expected fills exactly want bytes.
    bytes.resize(want);
    expected.resize(want);
    Expected(size, at, &expected);
    if (bytes != expected) {
      const auto differing = std::mismatch(bytes.begin(), bytes.end(), expected.begin()).first;
      // Reports the absolute file position of the first wrong byte, not its offset in the piece.
      return "differs at " + std::to_string(at + (differing - bytes.begin()));
    }
  }
  return "";
}

bool ExpectSparseFile(const std::string& path, uint64_t size) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE)
    return Fail("no file " + path);
  LARGE_INTEGER actual{};
  std::string difference;
  // A wrong size is reported without reading the file. actual starts at zero, so a failed
  // GetFileSizeEx reports 0 bytes.
  if (!GetFileSizeEx(file, &actual) || static_cast<uint64_t>(actual.QuadPart) != size)
    difference = "has " + std::to_string(actual.QuadPart) + " bytes";
  else
    difference = FirstDifference(file, size);
  CloseHandle(file);
  return difference.empty() || Fail(path + " " + difference);
}

}  // namespace

bool RunLargeFileCommand(const std::string& command, const std::string& rest, bool* known) {
  *known = true;
  std::istringstream args(rest);
  std::string path, size;
  args >> path >> size;
  // Base 0 takes decimal sizes or 0x-prefixed sizes such as 0x100000040. A leading 0 reads as
  // octal, and a missing size gives 0.
  const uint64_t bytes = std::strtoull(size.c_str(), nullptr, 0);
  if (command == "make-sparse-file")
    return MakeSparseFile(path, bytes);
  if (command == "expect-sparse-file")
    return ExpectSparseFile(path, bytes);
  *known = false;
  return false;
}
