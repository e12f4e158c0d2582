// The floor of a small file under the system at hand: the plain calls an
// extraction cannot do without, in a loop over many files, with nothing
// else in the process. The per-file benchmark (scripts/bench-file-cost.sh)
// runs it beside the module on the same file set; what the module takes
// beyond it is its own cost.
//
//   file_floor <folder> <count> <size>
//
// Makes <folder>\f00000.txt ... (count files of size bytes each) with
// GetFileAttributes, CreateFile, WriteFile, SetFileTime, CloseHandle and
// SetFileAttributes, and prints the milliseconds the loop took.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int kExitUsage = 2;
constexpr int kExitFailure = 1;
constexpr int kMaxSize = 1 << 20;
// 2001-01-01 00:00:00 UTC in 100 ns units since 1601.
constexpr ULONGLONG kFileTime = 126227808000000000ull;

std::string FileName(const std::string& folder, int index) {
  char name[32];
  std::snprintf(name, sizeof name, "\\f%05d.txt", index);
  return folder + name;
}

bool MakeOne(const std::string& path, const std::vector<char>& data, const FILETIME& time) {
  if (GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES)
    return false;  // the floor makes new files only, as the benchmark's module does
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                            CREATE_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE)
    return false;
  DWORD written = 0;
  const bool ok =
      WriteFile(file, data.data(), static_cast<DWORD>(data.size()), &written, nullptr) != 0 &&
      written == data.size() && SetFileTime(file, nullptr, nullptr, &time) != 0;
  return CloseHandle(file) != 0 && ok &&
         SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_ARCHIVE) != 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: file_floor <folder> <count> <size>\n");
    return kExitUsage;
  }
  const std::string folder = argv[1];
  const int count = std::atoi(argv[2]);
  const int size = std::atoi(argv[3]);
  if (count <= 0 || size < 0 || size > kMaxSize) {
    std::fprintf(stderr, "file_floor: count must be positive, size 0 to %d\n", kMaxSize);
    return kExitUsage;
  }
  std::vector<char> data(static_cast<size_t>(size), 'x');
  FILETIME time;
  time.dwLowDateTime = static_cast<DWORD>(kFileTime);
  time.dwHighDateTime = static_cast<DWORD>(kFileTime >> 32);
  LARGE_INTEGER frequency, start, end;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&start);
  for (int i = 0; i < count; i++) {
    if (!MakeOne(FileName(folder, i), data, time)) {
      std::fprintf(stderr, "file_floor: file %d failed (error %lu)\n", i, GetLastError());
      return kExitFailure;
    }
  }
  QueryPerformanceCounter(&end);
  std::printf("%.1f\n", static_cast<double>(end.QuadPart - start.QuadPart) * 1000.0 /
                            static_cast<double>(frequency.QuadPart));
  return 0;
}
