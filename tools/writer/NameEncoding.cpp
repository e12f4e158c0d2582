// UTF conversions and the name-field forms; see NameEncoding.h.
#include "tools/writer/NameEncoding.h"

#include <array>
#include <stddef.h>

namespace yulwriter {

namespace {

constexpr char16_t kReplacement = 0xFFFD;
constexpr size_t kMaxRun = 0x7F + 2;  // a run's length byte holds L - 2 in 7 bits
constexpr size_t kMinPlainRun = 2;
constexpr size_t kMinCorrectedRun = 3;  // shorter runs cost no less as opcode 1s

bool IsHighSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Picks one to four bytes by the code point's range. A lone surrogate falls in the three-byte
// branch unchanged. Anything at or above 0x10000 takes four bytes. Example: U+00E9 gives 0xC3
// 0xA9.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Collects opcodes into groups of a flag byte and up to four operand lists.
class OpcodeWriter {
public:
  explicit OpcodeWriter(std::vector<uint8_t>& out) : out_(out) {}
  // Opens a new flag byte on the first call and after every fourth opcode. Each opcode takes the
  // next two-bit slot from the top, and its operands follow the flag byte in order. Example:
  // Emit(3, ...) then Emit(0, ...) leaves the flag 0xC0.
  void Emit(unsigned opcode, std::initializer_list<uint8_t> operands) {
    if (used_ == 4 || flagPos_ == kNone) {
      flagPos_ = out_.size();
      out_.push_back(0);
      used_ = 0;
    }
    out_[flagPos_] |= static_cast<uint8_t>(opcode << (6 - 2 * used_));
    used_++;
    out_.insert(out_.end(), operands);
  }

private:
  // Marks that no group has been opened yet.
  static constexpr size_t kNone = static_cast<size_t>(-1);
  std::vector<uint8_t>& out_;
  size_t flagPos_ = kNone;
  int used_ = 0;
};

// Counts the high byte of every unit and prefers strictly larger counts among 1..255, so the
// lowest of equal counts wins. The best == 0 test lets the first non-zero high byte replace 0 even
// when high byte 0 is more common. Example: {0x0441, 0x0442, 0x0020} gives 4.
uint8_t SharedHighByte(const std::u16string& wide) {
  std::array<size_t, 256> count{};
  for (char16_t c : wide)
    count[c >> 8]++;
  uint8_t best = 0;
  for (int h = 1; h < 256; h++)
    if (count[h] > count[best] || (best == 0 && count[h] > 0))
      best = static_cast<uint8_t>(h);
  return count[best] > 0 ? best : 0;
}

uint8_t NarrowAt(const std::string& narrow, size_t j) { return static_cast<uint8_t>(narrow[j]); }

// Counts units from j that equal the unsigned narrow byte at the same index, so a unit of 0x100 or
// more ends the run. The run also stops at kMaxRun and at the end of either string.
size_t PlainRun(const std::string& narrow, const std::u16string& wide, size_t j) {
  size_t n = 0;
  while (j + n < wide.size() && j + n < narrow.size() && n < kMaxRun &&
         wide[j + n] == NarrowAt(narrow, j + n))
    n++;
  return n;
}

// A unit continues the run only if its high byte is high and its low byte minus the narrow byte,
// mod 256, equals correction. Example: narrow 'a' (0x61) under U+0441 gives 0x41 - 0x61 = 0xE0.
size_t CorrectedRun(const std::string& narrow, const std::u16string& wide, size_t j, uint8_t high,
                    uint8_t correction) {
  size_t n = 0;
  while (j + n < wide.size() && j + n < narrow.size() && n < kMaxRun &&
         (wide[j + n] >> 8) == high &&
         static_cast<uint8_t>((wide[j + n] & 0xFF) - NarrowAt(narrow, j + n)) == correction)
    n++;
  return n;
}

}  // namespace

std::string Utf16ToUtf8(const std::u16string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); i++) {
    char32_t c = text[i];
    if (IsHighSurrogate(c) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
      // Example: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      i++;
    }
    AppendUtf8(out, c);
  }
  return out;
}

std::u16string Utf8ToUtf16(const std::string& text) {
  std::u16string out;
  size_t i = 0;
  while (i < text.size()) {
    const uint8_t b = static_cast<uint8_t>(text[i]);
    // Bytes 0x80 to 0xC1 get length 0 and are always invalid as a lead.
    size_t length = b < 0x80 ? 1 : b >= 0xF0 && b < 0xF5 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 ? 2 : 0;
    char32_t c = length == 1 ? b : length == 2 ? b & 0x1F : length == 3 ? b & 0x0F : b & 0x07;
    bool valid = length != 0 && i + length <= text.size();
    for (size_t k = 1; valid && k < length; k++) {
      const uint8_t t = static_cast<uint8_t>(text[i + k]);
      valid = (t & 0xC0) == 0x80;
      c = (c << 6) | (t & 0x3F);
    }
    // Rejects overlong forms by the smallest value each length may hold. Example: E0 80 80 decodes
    // to 0, below 0x800, so it becomes U+FFFD.
    const char32_t minimum[] = {0, 0, 0x80, 0x800, 0x10000};
    if (!valid || c < minimum[length] || c > 0x10FFFF) {
      out += kReplacement;
      // Only one byte is skipped, so the following bytes are read again as leads. Example: C3 41
      // gives U+FFFD then 'A'.
      i++;
      continue;
    }
    if (c >= 0x10000) {
      // Example: U+1F600 minus 0x10000 is 0xF600, which gives D83D then DE00.
      out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
      out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      out += static_cast<char16_t>(c);
    }
    i += length;
  }
  return out;
}

std::vector<uint8_t> Utf16ToLeBytes(const std::u16string& text) {
  std::vector<uint8_t> out;
  out.reserve(text.size() * 2);
  for (char16_t c : text) {
    out.push_back(static_cast<uint8_t>(c & 0xFF));
    out.push_back(static_cast<uint8_t>(c >> 8));
  }
  return out;
}

// Gives one byte per unit, so the result has the same length as wide. A surrogate pair becomes
// "__". Keeping positions aligned this way lets EncodeCompressedName find runs.
std::string NarrowFallback(const std::u16string& wide) {
  std::string out;
  for (char16_t c : wide)
    out += c < 0x80 ? static_cast<char>(c) : '_';
  return out;
}

std::vector<uint8_t> EncodeCompressedName(const std::string& narrow, const std::u16string& wide) {
  const uint8_t high = SharedHighByte(wide);
  // The shared high byte opens the output, ahead of the first flag byte.
  std::vector<uint8_t> out{high};
  OpcodeWriter ops(out);
  size_t j = 0;
  while (j < wide.size()) {
    const char16_t c = wide[j];
    const size_t plain = PlainRun(narrow, wide, j);
    // Plain runs are tried before corrected runs. A run's operand is its length minus 2. Example:
    // narrow "abc" and wide "abc" encode as 00 C0 01.
    if (plain >= kMinPlainRun) {
      ops.Emit(3, {static_cast<uint8_t>(plain - 2)});
      j += plain;
      continue;
    }
    // Past the end of narrow there is no byte to correct against, so only single-character opcodes
    // remain.
    if (j < narrow.size()) {
      const uint8_t correction = static_cast<uint8_t>((c & 0xFF) - NarrowAt(narrow, j));
      const size_t corrected = CorrectedRun(narrow, wide, j, high, correction);
      if (corrected >= kMinCorrectedRun) {
        ops.Emit(3, {static_cast<uint8_t>(0x80 | (corrected - 2)), correction});
        j += corrected;
        continue;
      }
    }
    const uint8_t lo = static_cast<uint8_t>(c & 0xFF);
    const uint8_t hi = static_cast<uint8_t>(c >> 8);
    // A unit with high byte 0 always takes opcode 0, even when the shared high byte is also 0.
    if (hi == 0)
      ops.Emit(0, {lo});
    else if (hi == high)
      ops.Emit(1, {lo});
    else
      ops.Emit(2, {lo, hi});
    j++;
  }
  return out;
}

std::vector<uint8_t> BuildNameField(NameForm form, const std::string& narrow,
                                    const std::u16string& wide) {
  if (form == NameForm::Utf8) {
    const std::string utf8 = wide.empty() ? narrow : Utf16ToUtf8(wide);
    return std::vector<uint8_t>(utf8.begin(), utf8.end());
  }
  if (form == NameForm::Narrow)
    return std::vector<uint8_t>(narrow.begin(), narrow.end());
  // The encoding runs against base, not narrow, so a fallback name still yields plain runs at its
  // ASCII positions.
  const std::string base = narrow.empty() ? NarrowFallback(wide) : narrow;
  std::vector<uint8_t> field(base.begin(), base.end());
  field.push_back(0);
  const std::vector<uint8_t> encoded = EncodeCompressedName(base, wide);
  field.insert(field.end(), encoded.begin(), encoded.end());
  return field;
}

}  // namespace yulwriter
