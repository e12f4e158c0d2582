// Text forms the writer stores: UTF-8 and UTF-16 conversions, UTF-16LE byte
// pairs (comments, stream names), and the three forms of an entry's name
// field: narrow only, UTF-8, and narrow name + zero byte + compressed wide
// name.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

namespace yulwriter {

enum class NameForm {
  Narrow,      // the narrow bytes only; no UnicodeName flag
  Utf8,        // the wide name as UTF-8, with no zero byte in the field
  Compressed,  // narrow bytes, a zero byte, the compressed wide name
};

// Paired surrogates become one 4-byte sequence; a lone surrogate is written
// as its own 3-byte sequence.
std::string Utf16ToUtf8(const std::u16string& text);
// Invalid or truncated sequences become U+FFFD; characters above U+FFFF
// become surrogate pairs.
std::u16string Utf8ToUtf16(const std::string& text);
// Low byte first, no terminator.
std::vector<uint8_t> Utf16ToLeBytes(const std::u16string& text);

// A narrow stand-in for a wide name: ASCII kept, every other unit '_'.
std::string NarrowFallback(const std::u16string& wide);

// The compressed wide name (the bytes after the zero byte): the shared high
// byte, then groups of a flag byte and up to four opcodes. Runs of two or
// more characters equal to the narrow bytes at the same positions use
// opcode 3 without correction; runs of three or more that differ from them
// by one constant under the shared high byte use opcode 3 with correction;
// other characters use opcode 0 (high byte 0), 1 (shared high byte) or 2.
// The shared high byte is the most frequent non-zero high byte (the lowest
// of equals), 0 when there is none.
std::vector<uint8_t> EncodeCompressedName(const std::string& narrow, const std::u16string& wide);

// The name field of a File or Service header in the given form. Narrow: the
// narrow bytes. Utf8: the wide name as UTF-8, or the narrow bytes unchanged
// when the wide name is empty. Compressed: narrow (NarrowFallback of the
// wide name when empty), a zero byte, EncodeCompressedName.
std::vector<uint8_t> BuildNameField(NameForm form, const std::string& narrow,
                                    const std::u16string& wide);

}  // namespace yulwriter
