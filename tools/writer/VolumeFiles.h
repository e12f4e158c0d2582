// Volume sets on disk: the name of each next volume under both numbering
// schemes, and writing an archive's volumes (or any bytes) to files.
//   new numbering: name.part1.yul, name.part2.yul, ..., name.part10.yul
//                  (the last digit group counts; a first volume name.part1.exe
//                  is followed by name.part2.yul)
//   old numbering: name.yul (or name.exe), name.y00, ..., name.y99, name.z00
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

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

}  // namespace yulwriter
