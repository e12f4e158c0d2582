// Solving for a code's CRC-32, and the standard codes made with it.
#include "tools/writer/filter/FilterCodes.h"

#include <array>
#include <cstdio>
#include <cstdlib>

#include "platform/Crc32.h"

namespace filterwriter {

uint32_t CodeCrc(const std::vector<uint8_t>& code) {
  return UpdateCrc32(0xFFFFFFFF, code.data(), uint32_t(code.size())) ^ 0xFFFFFFFF;
}

void SetCheckByte(std::vector<uint8_t>& code) {
  uint8_t x = 0;
  for (size_t i = 1; i < code.size(); i++)
    x ^= code[i];
  if (!code.empty())
    code[0] = x;
}

bool SolveCrc(std::vector<uint8_t>& code, const std::vector<size_t>& freeBytes, uint32_t crc) {
  // Column j: the CRC change of flipping free bit j (and its twin in the
  // check byte). Eliminate on the augmented rows [columns | target].
  struct Unknown {
    size_t byte;
    uint8_t bit;
    uint32_t effect;
  };
  std::vector<Unknown> unknowns;
  const uint32_t base = CodeCrc(code);
  for (size_t p : freeBytes) {
    if (p == 0 || p >= code.size())
      return false;
    for (int b = 0; b < 8; b++) {
      std::vector<uint8_t> flipped = code;
      flipped[p] ^= uint8_t(1 << b);
      flipped[0] ^= uint8_t(1 << b);
      unknowns.push_back({p, uint8_t(1 << b), CodeCrc(flipped) ^ base});
    }
  }
  // Gaussian elimination over GF(2): pivots by CRC bit, each remembering
  // which unknowns combine into it.
  const size_t n = unknowns.size();
  std::vector<std::vector<bool>> combo(n, std::vector<bool>(n, false));
  std::vector<uint32_t> value(n);
  for (size_t j = 0; j < n; j++) {
    value[j] = unknowns[j].effect;
    combo[j][j] = true;
  }
  std::array<int, 32> pivotOf;
  pivotOf.fill(-1);
  for (size_t j = 0; j < n; j++) {
    for (int bit = 31; bit >= 0 && value[j] != 0; bit--) {
      if (!(value[j] >> bit & 1))
        continue;
      if (pivotOf[bit] < 0) {
        pivotOf[bit] = int(j);
        break;
      }
      const size_t p = size_t(pivotOf[bit]);
      value[j] ^= value[p];
      for (size_t k = 0; k < n; k++)
        combo[j][k] = combo[j][k] != combo[p][k];
    }
  }
  uint32_t want = base ^ crc;
  std::vector<bool> use(n, false);
  for (int bit = 31; bit >= 0; bit--) {
    if (!(want >> bit & 1))
      continue;
    if (pivotOf[bit] < 0)
      return false;
    const size_t p = size_t(pivotOf[bit]);
    want ^= value[p];
    for (size_t k = 0; k < n; k++)
      use[k] = use[k] != combo[p][k];
  }
  for (size_t k = 0; k < n; k++) {
    if (use[k]) {
      code[unknowns[k].byte] ^= unknowns[k].bit;
      code[0] ^= unknowns[k].bit;
    }
  }
  return CodeCrc(code) == crc;
}

const StandardCodeId& StandardCodeIdOf(StandardFilter filter) {
  for (const StandardCodeId& id : kStandardCodeIds)
    if (id.filter == filter)
      return id;
  std::abort();
}

namespace {

// A code of the listed length: a fixed pattern with the check byte set,
// then five bytes from byte 1 on adjusted for the CRC (more if five cannot
// reach it).
std::vector<uint8_t> MakeStandardCode(const StandardCodeId& id) {
  std::vector<uint8_t> code(id.length);
  for (size_t i = 1; i < code.size(); i++)
    code[i] = uint8_t(i * 37 + uint32_t(id.filter) * 11);
  for (size_t count = 5; count < code.size(); count++) {
    std::vector<uint8_t> attempt = code;
    SetCheckByte(attempt);
    std::vector<size_t> freeBytes;
    for (size_t p = 1; p <= count; p++)
      freeBytes.push_back(p);
    if (SolveCrc(attempt, freeBytes, id.crc))
      return attempt;
  }
  std::fprintf(stderr, "filter writer: no code for standard filter %d\n", int(id.filter));
  std::abort();
}

}  // namespace

const std::vector<uint8_t>& StandardCode(StandardFilter filter) {
  static std::vector<uint8_t> codes[8];
  std::vector<uint8_t>& code = codes[int(filter)];
  if (code.empty())
    code = MakeStandardCode(StandardCodeIdOf(filter));
  return code;
}

}  // namespace filterwriter
