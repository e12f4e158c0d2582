// The filter format's variable-length numbers, written into a bit stream
// most significant bit first: the numbers of filter records and the
// operands of filter programs.
#pragma once

#include <cstdint>

#include "tools/writer/filter/FilterWriterFormat.h"
#include "tools/writer/lz/BitWriter.h"

namespace filterwriter {

// Whether value can be written in that form (kAuto: always).
bool NumberFits(uint32_t value, NumberForm form);
// Writes value in form, or in the shortest form that holds it for kAuto.
// A form that cannot hold the value is a fault of the caller: it aborts.
void WriteNumber(lzwriter::BitWriter& out, uint32_t value, NumberForm form = NumberForm::kAuto);

}  // namespace filterwriter
