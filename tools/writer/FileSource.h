// An entry's bytes read from a file on disk as the writer packs them, so
// that no file is ever held whole. The size is the one the file had when
// the entries were collected; a file that is shorter or longer by the time
// it is read fails, with a message, rather than giving an entry whose size
// lies.
#pragma once

#include <stdio.h>

#include <string>

#include "tools/writer/ByteStreams.h"

namespace yulwriter {

class FileSource final : public ByteSource {
public:
  // path: UTF-8 (the tool's names). Opening fails quietly; Read then fails.
  FileSource(const std::string& path, uint64_t size);
  ~FileSource() override;
  FileSource(const FileSource&) = delete;
  FileSource& operator=(const FileSource&) = delete;

  uint64_t Size() const override { return size_; }
  size_t Read(uint8_t* out, size_t size) override;
  // Empty while all is well; else why the read failed.
  const std::string& Error() const { return error_; }

private:
  FILE* file_ = nullptr;
  uint64_t size_;
  uint64_t read_ = 0;
  std::string error_;
};

}  // namespace yulwriter
