// Filters that the decoder has to interpret: programs that no table of
// standard codes holds, so that their blocks run command by command on the
// filter machine, as filters of other packers would.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/writer/filter/FilterStream.h"

namespace filterwriter {

// The Delta filter written as bytecode: the same channels, output place and
// limits as the standard one, but not its code.
Bytes DeltaBytecode();

// The Delta step over channels with DeltaBytecode as its program.
FilterStep BytecodeDeltaStep(uint32_t channels);

}  // namespace filterwriter
