// One filter record, framed: the flags byte, the length bytes of its form
// and the body, as both the LZ stream (after symbol 257, 8 bits a byte) and
// the PPM stream (after the escape and code 3, a byte at a time) carry it.
//
// Every field and switch of the body can be set, with the number form of
// each number and the length form of the framing; raw overrides write the
// code and global data sizes apart from the bytes that follow, for damaged
// and hostile records.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "tools/writer/filter/FilterWriterFormat.h"

namespace filterwriter {

enum class LengthForm { kAuto, kDirect, kByte, kWord };

struct RecordFields {
  // The filter number field N (switch 0x80): N - 1 names a definition; 0
  // clears all filters and means 0.
  std::optional<uint32_t> number;
  uint32_t start = 0;                   // the block's start after the record's window position
  bool startAhead = false;              // switch 0x40: start is written less 258
  std::optional<uint32_t> blockLength;  // switch 0x20
  // Switch 0x10: a mask of R0 to R6, then the values of the set ones.
  std::optional<uint8_t> registerMask;
  uint32_t registers[7] = {};
  std::vector<uint8_t> code;                       // written (with its length) when not empty
  std::optional<std::vector<uint8_t>> globalData;  // switch 0x08

  NumberForm numberForm = NumberForm::kAuto;  // for every number of the body
  LengthForm lengthForm = LengthForm::kAuto;
  size_t padTo = 0;                         // the body is padded with zero bytes to this length
  std::optional<uint32_t> codeLengthField;  // written instead of code.size()
  std::optional<uint32_t> globalSizeField;  // written instead of the data's size
};

// The record's body bytes alone.
std::vector<uint8_t> RecordBody(const RecordFields& fields);
// The framed record: flags, length bytes, body.
std::vector<uint8_t> FrameRecord(const RecordFields& fields);
// A framed record of raw body bytes under the given flags (whose low three
// bits are replaced by the length form).
std::vector<uint8_t> FrameBody(uint8_t flags, const std::vector<uint8_t>& body,
                               LengthForm form = LengthForm::kAuto);

}  // namespace filterwriter
