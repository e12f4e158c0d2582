// Filter record bodies, bit by bit in field order, and their framing.
#include "tools/writer/filter/FilterRecord.h"

#include <cstdio>
#include <cstdlib>

#include "tools/writer/filter/NumberWriter.h"
#include "tools/writer/lz/BitWriter.h"

namespace filterwriter {

namespace {

// Collects the switch bits of the fields present. The low three bits stay clear for FrameBody to
// fill with the length form.
uint8_t SwitchFlags(const RecordFields& f) {
  uint8_t flags = 0;
  if (f.number)
    flags |= RecordFlags::Number;
  if (f.startAhead)
    flags |= RecordFlags::StartAhead;
  if (f.blockLength)
    flags |= RecordFlags::Length;
  if (f.registerMask)
    flags |= RecordFlags::Registers;
  if (f.globalData)
    flags |= RecordFlags::GlobalData;
  return flags;
}

}  // namespace

std::vector<uint8_t> RecordBody(const RecordFields& f) {
  lzwriter::BitWriter out;
  const NumberForm form = f.numberForm;
  // Uses the record's chosen number form only when NumberFits accepts the value; otherwise it
  // falls back to kAuto, so a forced form never cuts a value short.
  auto number = [&](uint32_t v) {
    WriteNumber(out, v, NumberFits(v, form) ? form : NumberForm::kAuto);
  };
  if (f.number)
    number(*f.number);
  // Writing start - 258 with start below 258 would wrap around, so the writer stops instead. A
  // start of 300, for example, is written as 42.
  if (f.startAhead && f.start < kStartAheadBias) {
    std::fprintf(stderr, "filter record: a start ahead must be at least 258\n");
    std::abort();
  }
  // The start is always written, since it has no switch of its own.
  number(f.startAhead ? f.start - kStartAheadBias : f.start);
  if (f.blockLength)
    number(*f.blockLength);
  if (f.registerMask) {
    // The mask takes 7 bits, followed by the values of the set registers in order from R0 up. A
    // mask of 3, for example, writes R0 then R1.
    out.Write(*f.registerMask & 0x7F, 7);
    for (int k = 0; k < 7; k++)
      if (*f.registerMask >> k & 1)
        number(f.registers[k]);
  }
  // The length override lets the written code length differ from the bytes that follow. The
  // override alone, with empty code, writes the length and no bytes.
  if (!f.code.empty() || f.codeLengthField) {
    number(f.codeLengthField ? *f.codeLengthField : uint32_t(f.code.size()));
    for (uint8_t b : f.code)
      out.Write(b, 8);
  }
  if (f.globalData) {
    number(f.globalSizeField ? *f.globalSizeField : uint32_t(f.globalData->size()));
    for (uint8_t b : *f.globalData)
      out.Write(b, 8);
  }
  std::vector<uint8_t> body = out.Finish();
  // padTo only grows the body; a body already longer stays as it is.
  if (body.size() < f.padTo)
    body.resize(f.padTo, 0);
  return body;
}

std::vector<uint8_t> FrameBody(uint8_t flags, const std::vector<uint8_t>& body, LengthForm form) {
  const size_t n = body.size();
  // Auto picks the shortest form: 1 to 6 bytes direct, 7 to 262 the byte form, anything else the
  // word form. An empty body can only take the word form, because the direct form has no code for
  // 0.
  if (form == LengthForm::kAuto)
    form = n >= 1 && n <= kMaxDirectLength     ? LengthForm::kDirect
           : n >= 7 && n <= kMaxByteFormLength ? LengthForm::kByte
                                               : LengthForm::kWord;
  const bool fits = form == LengthForm::kDirect ? n >= 1 && n <= kMaxDirectLength
                    : form == LengthForm::kByte ? n >= 7 && n <= kMaxByteFormLength
                                                : n <= 0xFFFF;
  if (!fits) {
    std::fprintf(stderr, "filter record: %zu body bytes do not fit the length form\n", n);
    std::abort();
  }
  std::vector<uint8_t> framed;
  // Clearing the low three bits keeps caller flags from mixing with the length form bits.
  flags &= 0xF8;
  switch (form) {
    case LengthForm::kDirect:
      // The direct form stores n - 1 in the low bits (n = 6 gives 5), which leaves 6 and 7 free as
      // the byte and word markers.
      framed.push_back(uint8_t(flags | (n - 1)));
      break;
    case LengthForm::kByte:
      framed.push_back(uint8_t(flags | kLengthFormByte));
      // The byte form stores n - 7; a 10-byte body, for example, writes 3.
      framed.push_back(uint8_t(n - 7));
      break;
    default:
      framed.push_back(uint8_t(flags | kLengthFormWord));
      // The word length is written high byte first.
      framed.push_back(uint8_t(n >> 8));
      framed.push_back(uint8_t(n));
      break;
  }
  framed.insert(framed.end(), body.begin(), body.end());
  return framed;
}

std::vector<uint8_t> FrameRecord(const RecordFields& f) {
  return FrameBody(SwitchFlags(f), RecordBody(f), f.lengthForm);
}

}  // namespace filterwriter
