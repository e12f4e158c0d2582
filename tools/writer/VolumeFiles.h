// Volume sets on disk: the name of each next volume under both numbering
// schemes, writing an archive's volumes (or any bytes) to files, and the
// writer's output that writes volumes to their files as they are made.
//   new numbering: name.part1.yul, name.part2.yul, ..., name.part10.yul
//                  (the last digit group counts; a first volume name.part1.exe
//                  is followed by name.part2.yul)
//   old numbering: name.yul (or name.exe), name.y00, ..., name.y99, name.z00
#pragma once

#include <stdint.h>

#include <stdio.h>

#include <string>
#include <vector>

#include "tools/writer/ArchiveOutput.h"
#include "tools/writer/SelfExtractor.h"

namespace yulwriter {

// The name of the volume after `name`. Under the new numbering a name
// without a digit has no volume number: the result is empty.
std::string NextVolumeName(const std::string& name, bool newNumbering);

// Writes bytes to a file, replacing it. False on failure.
bool WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes);
bool ReadFileBytes(const std::string& path, std::vector<uint8_t>& bytes);

// Writes volume 0 to firstPath and each next volume under NextVolumeName.
// names (when given) receives the paths written. False on failure, or when
// a name cannot be stepped.
bool WriteVolumes(const std::string& firstPath, const std::vector<std::vector<uint8_t>>& volumes,
                  bool newNumbering, std::vector<std::string>* names = nullptr);

// The archive writer's output into files: volume 0 to firstPath (behind the
// module and translation block of a self-extracting layout, when given),
// each next one under NextVolumeName. Writes go through a buffer of
// kFileBuffer bytes; the first failure stops all further writing.
class VolumeFileOutput final : public ArchiveOutput {
public:
  static constexpr size_t kFileBuffer = size_t(1) << 20;

  VolumeFileOutput(std::string firstPath, bool newNumbering, const SfxLayout* sfx = nullptr);
  ~VolumeFileOutput() override;
  VolumeFileOutput(const VolumeFileOutput&) = delete;
  VolumeFileOutput& operator=(const VolumeFileOutput&) = delete;

  void BeginVolume() override;
  void Append(const uint8_t* data, size_t size) override;
  void Rewrite(uint64_t offset, const uint8_t* data, size_t size) override;
  uint64_t VolumeSize() const override { return volumeSize_; }
  void EndVolume() override;
  bool Failed() const override { return !error_.empty(); }

  // Why writing failed; unnamed: a next volume was needed and the first
  // path has no number to step (new numbering).
  const std::string& Error() const { return error_; }
  bool Unnamed() const { return unnamed_; }
  // The files written (or begun), with their sizes once ended.
  const std::vector<std::string>& Names() const { return names_; }
  const std::vector<uint64_t>& Sizes() const { return sizes_; }
  // Deletes every file written or begun.
  void RemoveAll();

private:
  void Put(const uint8_t* data, size_t size);
  void FailWith(const std::string& why);

  std::string firstPath_;
  bool newNumbering_;
  const SfxLayout* sfx_;
  FILE* file_ = nullptr;
  std::vector<char> buffer_;
  uint64_t archiveStart_ = 0;  // file offset of the volume's first byte
  uint64_t volumeSize_ = 0;
  std::vector<std::string> names_;
  std::vector<uint64_t> sizes_;
  std::string error_;
  bool unnamed_ = false;
};

}  // namespace yulwriter
