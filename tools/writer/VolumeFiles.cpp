// Volume names and files; see VolumeFiles.h.
#include "tools/writer/VolumeFiles.h"

#include <ctype.h>
#include <stdio.h>
#include <strings.h>

namespace yulwriter {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Position of the extension's dot in the name part, or npos.
size_t FindExtension(const std::string& name) {
  // A dot counts only after the last separator: in "out.d/setup" the dot at 3 lies before the
  // slash at 5, so the name has no extension.
  const size_t slash = name.find_last_of("\\/");
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
    return std::string::npos;
  return dot;
}

bool SameNoCase(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

// Old numbering on the three characters after the dot: the last two count
// 00 to 99 and carry into the first.
std::string StepOldExtension(std::string ext) {
  // Too short, or not digits in the last two places: numbering restarts at the first character
  // plus "00", for example "yul" gives "y00".
  if (ext.size() < 3 || !IsDigit(ext[1]) || !IsDigit(ext[2]))
    return std::string(1, ext.empty() ? 'y' : ext[0]) + "00";
  // Keeps three characters, so a longer extension loses its tail.
  ext.resize(3);
  // The last two digits count with carry: "y09" gives "y10", and "y99" rolls both to '0' and steps
  // the first.
  for (int i = 2; i >= 1; i--) {
    if (ext[i] != '9') {
      ext[i]++;
      return ext;
    }
    ext[i] = '0';
  }
  // A '9' in front becomes 'A' ("999" gives "A00"); any other character steps by one code, so 'y'
  // becomes 'z' ("y99" gives "z00").
  ext[0] = ext[0] == '9' ? 'A' : static_cast<char>(ext[0] + 1);
  return ext;
}

// Positions a file of any size (the 32-bit tool's volumes too).
bool SeekFile(FILE* file, uint64_t offset) {
#ifdef _WIN32
  // The 64-bit seek lets Rewrite reach offsets past the 32-bit long range of fseek.
  return _fseeki64(file, static_cast<int64_t>(offset), SEEK_SET) == 0;
#else
  return fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0;
#endif
}

}  // namespace

std::string NextVolumeName(const std::string& name, bool newNumbering) {
  std::string result = name;
  size_t dot = FindExtension(result);
  // Without an extension ".yul" is added, so under old numbering "setup" gives "setup.y00".
  if (dot == std::string::npos) {
    dot = result.size();
    result += ".yul";
  } else {
    const std::string ext = result.substr(dot + 1);
    // An empty, exe or sfx extension (any case) becomes yul before stepping, so "setup.exe" gives
    // "setup.y00" and "setup.part1.exe" gives "setup.part2.yul".
    if (ext.empty() || SameNoCase(ext, "exe") || SameNoCase(ext, "sfx"))
      result = result.substr(0, dot + 1) + "yul";
  }
  if (!newNumbering)
    return result.substr(0, dot + 1) + StepOldExtension(result.substr(dot + 1));
  // The last digit anywhere in the whole string is stepped, with the directory part included.
  size_t last = result.find_last_of("0123456789");
  if (last == std::string::npos)
    return std::string();
  // Carry moves left through a digit run; when it leaves the run, a '1' is inserted, so "part9"
  // gives "part10" and "part19" gives "part20".
  for (size_t i = last;; i--) {
    if (result[i] != '9') {
      result[i]++;
      return result;
    }
    result[i] = '0';
    if (i == 0 || !IsDigit(result[i - 1])) {
      result.insert(i, 1, '1');
      return result;
    }
  }
}

bool WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* file = fopen(path.c_str(), "wb");
  if (!file)
    return false;
  // The file is closed even after a short write. Either a short write or a failed close (where
  // buffered bytes are flushed) gives false.
  const bool written = fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return fclose(file) == 0 && written;
}

bool ReadFileBytes(const std::string& path, std::vector<uint8_t>& bytes) {
  FILE* file = fopen(path.c_str(), "rb");
  if (!file)
    return false;
  // bytes is cleared only once the file has opened; when opening fails, bytes is left as it was.
  bytes.clear();
  uint8_t buffer[65536];
  size_t n;
  while ((n = fread(buffer, 1, sizeof(buffer), file)) > 0)
    bytes.insert(bytes.end(), buffer, buffer + n);
  // fread returns 0 both at end of file and on error; ferror tells the two apart.
  const bool ok = !ferror(file);
  fclose(file);
  return ok;
}

bool WriteVolumes(const std::string& firstPath, const std::vector<std::vector<uint8_t>>& volumes,
                  bool newNumbering, std::vector<std::string>* names) {
  std::string path = firstPath;
  for (size_t i = 0; i < volumes.size(); i++) {
    if (i > 0)
      path = NextVolumeName(path, newNumbering);
    // Each name steps from the previous one. An empty name (new numbering, no digit) stops with
    // false and leaves the volumes already written on disk.
    if (path.empty() || !WriteFileBytes(path, volumes[i]))
      return false;
    if (names)
      names->push_back(path);
  }
  return true;
}

// buffer_ is allocated here and handed to setvbuf for each volume; it must live as long as any
// open file_.
VolumeFileOutput::VolumeFileOutput(std::string firstPath, bool newNumbering, const SfxLayout* sfx)
    : firstPath_(std::move(firstPath)), newNumbering_(newNumbering), sfx_(sfx),
      buffer_(kFileBuffer) {}

// An unended file is closed here without any error report.
VolumeFileOutput::~VolumeFileOutput() {
  if (file_)
    fclose(file_);
}

// Only the first error is kept, so Error() names the first cause.
void VolumeFileOutput::FailWith(const std::string& why) {
  if (error_.empty())
    error_ = why;
}

void VolumeFileOutput::Put(const uint8_t* data, size_t size) {
  // After a failure file_ may be null, because BeginVolume failed before opening; the Failed()
  // check keeps fwrite away from it.
  if (Failed() || size == 0)
    return;
  if (fwrite(data, 1, size, file_) != size)
    FailWith("cannot write " + names_.back());
}

// After a failure the sizes still count, so that the writer's volume
// split goes on alike until it stops.
void VolumeFileOutput::BeginVolume() {
  volumeSize_ = 0;
  if (Failed())
    return;
  // Each name steps from the last one begun, not from firstPath_, so the numbers chain.
  const std::string name =
      names_.empty() ? firstPath_ : NextVolumeName(names_.back(), newNumbering_);
  if (name.empty()) {
    unnamed_ = true;
    return FailWith("a volume set needs a number in the output name, such as setup.part1.exe");
  }
  names_.push_back(name);
  // Named as WriteFileBytes names its files.
  file_ = fopen(name.c_str(), "wb");
  if (!file_)
    return FailWith("cannot write " + name);
  // setvbuf must come before any write on the stream, which is why it comes directly after fopen.
  setvbuf(file_, buffer_.data(), _IOFBF, buffer_.size());
  archiveStart_ = 0;
  // Only the first volume carries the prefix. archiveStart_ keeps Rewrite offsets and VolumeSize
  // relative to the archive bytes, not the file.
  if (sfx_ && names_.size() == 1) {
    const std::vector<uint8_t> prefix = SfxPrefix(*sfx_);
    Put(prefix.data(), prefix.size());
    archiveStart_ = prefix.size();
  }
}

void VolumeFileOutput::Append(const uint8_t* data, size_t size) {
  Put(data, size);
  // The size is counted even when Put wrote nothing because of a failure.
  volumeSize_ += size;
}

void VolumeFileOutput::Rewrite(uint64_t offset, const uint8_t* data, size_t size) {
  if (Failed())
    return;
  // Rewrite does not change volumeSize_. The seek back to archiveStart_ + volumeSize_ puts the
  // next Append at the end again.
  if (!SeekFile(file_, archiveStart_ + offset)) {
    FailWith("cannot write " + names_.back());
    return;
  }
  Put(data, size);
  if (!SeekFile(file_, archiveStart_ + volumeSize_))
    FailWith("cannot write " + names_.back());
}

void VolumeFileOutput::EndVolume() {
  // With no open file (never begun, or fopen failed) no size is recorded, so Sizes() can then have
  // fewer entries than Names().
  if (!file_)
    return;
  uint64_t fileSize = archiveStart_ + volumeSize_;
  if (sfx_ && names_.size() == 1) {
    const std::vector<uint8_t> suffix = SfxSuffix(*sfx_, fileSize);
    Put(suffix.data(), suffix.size());
    fileSize += suffix.size();
  }
  // file_ is cleared even when closing fails, so the destructor does not close it a second time.
  const bool closed = fclose(file_) == 0;
  file_ = nullptr;
  if (!closed)
    FailWith("cannot write " + names_.back());
  // The size is recorded even when closing failed.
  sizes_.push_back(fileSize);
}

void VolumeFileOutput::RemoveAll() {
  if (file_) {
    fclose(file_);
    file_ = nullptr;
  }
  // Every name begun is removed, including one whose fopen failed; errors from remove are ignored.
  for (const std::string& name : names_)
    remove(name.c_str());
}

}  // namespace yulwriter
