// Writing variable-length numbers: 00 and 4 bits for 0 to 15, 01 and 8 bits
// for 16 to 255, 01 0000 and 8 bits for 0xFFFFFF00 and up, 10 and 16 bits,
// 11 and 32 bits.
#include "tools/writer/filter/NumberWriter.h"

#include <cstdio>
#include <cstdlib>

namespace filterwriter {

// k8 refuses 0 to 15 because a k8 value whose top nibble is 0000 would read as the kNegative8
// prefix 01 0000; those values go to k4 instead.
bool NumberFits(uint32_t value, NumberForm form) {
  switch (form) {
    case NumberForm::k4:
      return value < 16;
    case NumberForm::k8:
      return value >= 16 && value < 256;
    case NumberForm::kNegative8:
      return value >= 0xFFFFFF00;
    case NumberForm::k16:
      return value < 0x10000;
    case NumberForm::k32:
    case NumberForm::kAuto:
      return true;
  }
  return false;
}

void WriteNumber(lzwriter::BitWriter& out, uint32_t value, NumberForm form) {
  if (form == NumberForm::kAuto) {
    // Forms are tried shortest first (6, 10, 14, 18 bits), so 0xFFFFFFF0 lands on kNegative8 in 14
    // bits rather than k32 in 34.
    for (NumberForm f : {NumberForm::k4, NumberForm::k8, NumberForm::kNegative8, NumberForm::k16})
      if (NumberFits(value, f)) {
        form = f;
        break;
      }
    if (form == NumberForm::kAuto)
      form = NumberForm::k32;
  }
  // An explicit form is checked too, so a caller asking k4 for 300 stops here instead of writing a
  // cut-down value.
  if (!NumberFits(value, form)) {
    std::fprintf(stderr, "filter writer: %u does not fit the number form\n", value);
    std::abort();
  }
  switch (form) {
    case NumberForm::k4:
      out.Write(0, 2);
      out.Write(value, 4);
      break;
    case NumberForm::k8:
      out.Write(1, 2);
      out.Write(value, 8);
      break;
    case NumberForm::kNegative8:
      out.Write(1, 2);
      out.Write(0, 4);
      // Only the low byte is written; the 0000 nibble after the 01 is what tells this form from
      // k8.
      out.Write(value & 0xFF, 8);
      break;
    case NumberForm::k16:
      out.Write(2, 2);
      out.Write(value, 16);
      break;
    default:
      out.Write(3, 2);
      out.Write(value >> 16, 16);
      out.Write(value & 0xFFFF, 16);
      break;
  }
}

}  // namespace filterwriter
