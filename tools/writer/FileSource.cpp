// Reading entries from files; see FileSource.h. Built with 64-bit file
// offsets, so that the 32-bit tool reads files beyond 4 GiB too.
#include "tools/writer/FileSource.h"

#include <filesystem>

namespace yulwriter {

namespace {

// The tool's paths are UTF-8, as DiskSource reads them.
FILE* OpenForReading(const std::string& path) {
#ifdef _WIN32
  return _wfopen(std::filesystem::u8path(path).c_str(), L"rb");
#else
  return fopen(path.c_str(), "rb");
#endif
}

}  // namespace

FileSource::FileSource(const std::string& path, uint64_t size)
    : file_(OpenForReading(path)), size_(size) {
  if (!file_)
    error_ = "cannot open it";
}

FileSource::~FileSource() {
  if (file_)
    fclose(file_);
}

size_t FileSource::Read(uint8_t* out, size_t size) {
  if (!error_.empty())
    return 0;
  const size_t n = fread(out, 1, size, file_);
  read_ += n;
  if (ferror(file_))
    error_ = "cannot read it";
  else if (n < size && read_ < size_)
    error_ = "it got shorter while it was packed";
  else if (read_ == size_ && fgetc(file_) != EOF)
    error_ = "it got longer while it was packed";
  return error_.empty() ? n : 0;
}

}  // namespace yulwriter
