// Reading the setup script's file; see ScriptFile.h.
#include "tools/writer/ScriptFile.h"

#include <stdio.h>

#include <algorithm>

#include "tools/writer/NameEncoding.h"

namespace yulwriter {

namespace {

const std::vector<uint8_t> kUtf8Mark = {0xEF, 0xBB, 0xBF};
const std::vector<uint8_t> kUtf16LeMark = {0xFF, 0xFE};
const std::vector<uint8_t> kUtf16BeMark = {0xFE, 0xFF};
constexpr char32_t kLastCharacter = 0x10FFFF;
constexpr char32_t kFirstSurrogate = 0xD800, kLastSurrogate = 0xDFFF;
constexpr char32_t kFirstSupplementary = 0x10000;

bool StartsWith(const std::vector<uint8_t>& bytes, const std::vector<uint8_t>& mark) {
  return bytes.size() >= mark.size() && std::equal(mark.begin(), mark.end(), bytes.begin());
}

void AppendUtf16(std::u16string& out, char32_t c) {
  if (c < kFirstSupplementary) {
    out += static_cast<char16_t>(c);
  } else {
    out += static_cast<char16_t>(0xD800 + ((c - kFirstSupplementary) >> 10));
    out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
  }
}

// The length of the sequence that lead opens (0: no lead byte), its bits
// and the smallest character that needs that length.
size_t SequenceOf(uint8_t lead, char32_t& bits, char32_t& smallest) {
  if ((lead & 0xE0) == 0xC0)
    return bits = lead & 0x1F, smallest = 0x80, 2;
  if ((lead & 0xF0) == 0xE0)
    return bits = lead & 0x0F, smallest = 0x800, 3;
  if ((lead & 0xF8) == 0xF0)
    return bits = lead & 0x07, smallest = kFirstSupplementary, 4;
  return 0;
}

// The characters of text, or false with the offset of the first sequence
// that is not well-formed: overlong forms, surrogates and characters beyond
// U+10FFFF included, so that a byte of an ANSI text is never taken for a
// character it does not stand for.
bool DecodeUtf8(const std::string& text, std::u16string& out, size_t& bad) {
  for (size_t i = 0; i < text.size();) {
    const uint8_t lead = static_cast<uint8_t>(text[i]);
    if (lead < 0x80) {
      out += static_cast<char16_t>(lead);
      i++;
      continue;
    }
    char32_t c = 0, smallest = 0;
    const size_t length = SequenceOf(lead, c, smallest);
    bool formed = length > 0 && i + length <= text.size();
    for (size_t k = 1; formed && k < length; k++) {
      const uint8_t next = static_cast<uint8_t>(text[i + k]);
      formed = (next & 0xC0) == 0x80;
      c = c << 6 | (next & 0x3F);
    }
    if (!formed || c < smallest || c > kLastCharacter ||
        (c >= kFirstSurrogate && c <= kLastSurrogate)) {
      bad = i;
      return false;
    }
    AppendUtf16(out, c);
    i += length;
  }
  return true;
}

// The units after the mark; an odd last byte is half a unit and left out.
std::u16string DecodeUtf16(const std::vector<uint8_t>& bytes, bool bigEndian,
                           std::vector<std::string>& notes) {
  std::u16string out;
  size_t i = kUtf16LeMark.size();
  for (; i + 1 < bytes.size(); i += 2) {
    const unsigned first = bytes[i], second = bytes[i + 1];
    out += static_cast<char16_t>(bigEndian ? first << 8 | second : second << 8 | first);
  }
  if (i < bytes.size())
    notes.push_back("its last byte is half a UTF-16 character: left out");
  return out;
}

bool IsAscii(const std::u16string& text) {
  return std::all_of(text.begin(), text.end(), [](char16_t c) { return c < 0x80; });
}

}  // namespace

ScriptFile ReadScriptFile(const std::vector<uint8_t>& bytes, bool forceUnicode) {
  ScriptFile script;
  const bool bigEndian = StartsWith(bytes, kUtf16BeMark);
  if (bigEndian || StartsWith(bytes, kUtf16LeMark)) {
    script.wide = DecodeUtf16(bytes, bigEndian, script.notes);
    script.text = Utf16ToUtf8(script.wide);
  } else {
    const size_t start = StartsWith(bytes, kUtf8Mark) ? kUtf8Mark.size() : 0;
    script.text.assign(bytes.begin() + static_cast<std::ptrdiff_t>(start), bytes.end());
    size_t bad = 0;
    if (!DecodeUtf8(script.text, script.wide, bad)) {
      char note[128];
      snprintf(note, sizeof note,
               "not valid UTF-8 (byte 0x%02X at offset %zu): stored as it is, as text in the "
               "ANSI code page",
               static_cast<uint8_t>(script.text[bad]), start + bad);
      script.notes.push_back(note);
      script.wide.clear();
      return script;
    }
  }
  script.unicode = forceUnicode || !IsAscii(script.wide);
  return script;
}

EntryOptions ScriptComment(const ScriptFile& script) {
  return script.unicode ? CommentEntry(script.wide) : CommentEntry(script.text);
}

}  // namespace yulwriter
