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
  if (ext.size() < 3 || !IsDigit(ext[1]) || !IsDigit(ext[2]))
    return std::string(1, ext.empty() ? 'y' : ext[0]) + "00";
  ext.resize(3);
  for (int i = 2; i >= 1; i--) {
    if (ext[i] != '9') {
      ext[i]++;
      return ext;
    }
    ext[i] = '0';
  }
  ext[0] = ext[0] == '9' ? 'A' : static_cast<char>(ext[0] + 1);
  return ext;
}

}  // namespace

std::string NextVolumeName(const std::string& name, bool newNumbering) {
  std::string result = name;
  size_t dot = FindExtension(result);
  if (dot == std::string::npos) {
    dot = result.size();
    result += ".yul";
  } else {
    const std::string ext = result.substr(dot + 1);
    if (ext.empty() || SameNoCase(ext, "exe") || SameNoCase(ext, "sfx"))
      result = result.substr(0, dot + 1) + "yul";
  }
  if (!newNumbering)
    return result.substr(0, dot + 1) + StepOldExtension(result.substr(dot + 1));
  size_t last = result.find_last_of("0123456789");
  if (last == std::string::npos)
    return std::string();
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
  const bool written = fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return fclose(file) == 0 && written;
}

bool ReadFileBytes(const std::string& path, std::vector<uint8_t>& bytes) {
  FILE* file = fopen(path.c_str(), "rb");
  if (!file)
    return false;
  bytes.clear();
  uint8_t buffer[65536];
  size_t n;
  while ((n = fread(buffer, 1, sizeof(buffer), file)) > 0)
    bytes.insert(bytes.end(), buffer, buffer + n);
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
    if (path.empty() || !WriteFileBytes(path, volumes[i]))
      return false;
    if (names)
      names->push_back(path);
  }
  return true;
}

}  // namespace yulwriter
