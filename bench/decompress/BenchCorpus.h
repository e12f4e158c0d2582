// The fixed corpora of the decoder benchmarks, the same on every machine
// (scripts/install-deps.sh installs the packages that hold them): text, the
// first 4 MiB of the mingw-w64 Windows headers, and binaries, the first
// 4 MiB of the x86_64 DLLs that Wine ships, each in sorted path order.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace benchcorpus {

using Bytes = std::vector<uint8_t>;
namespace fs = std::filesystem;

constexpr size_t kCorpusSize = 4 << 20;

// The regular files under the first of the roots that has any, whose names
// end in `suffix` (any name when it is empty), in sorted path order, cut
// at the corpus size.
inline Bytes FirstFilesUnder(std::initializer_list<const char*> roots, const std::string& suffix) {
  std::vector<fs::path> files;
  for (const char* root : roots) {
    std::error_code ec;
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
      const std::string name = it->path().filename().string();
      if (it->is_regular_file(ec) && name.size() >= suffix.size() &&
          name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
        files.push_back(it->path());
    }
    if (!files.empty())
      break;
  }
  std::sort(files.begin(), files.end());
  Bytes out;
  for (const fs::path& p : files) {
    if (out.size() >= kCorpusSize)
      break;
    std::ifstream f(p, std::ios::binary);
    out.insert(out.end(), std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  }
  out.resize(std::min(out.size(), kCorpusSize));
  if (out.size() < kCorpusSize)
    std::fprintf(stderr, "corpus short (%zu bytes): run scripts/install-deps.sh\n", out.size());
  return out;
}

inline Bytes WindowsHeaders() {
  return FirstFilesUnder({"/usr/share/mingw-w64/include", "/usr/x86_64-w64-mingw32/include"}, "");
}

inline Bytes WineDlls() {
  return FirstFilesUnder({"/usr/lib/x86_64-linux-gnu/wine/x86_64-windows",
                          "/usr/lib/wine/x86_64-windows", "/usr/lib64/wine/x86_64-windows"},
                         ".dll");
}

}  // namespace benchcorpus
