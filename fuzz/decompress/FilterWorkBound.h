// The decoding fuzz targets give each entry's filter programs a small amount
// of work, as the filter machine target gives each run, through the
// decoder's limit on an entry's filter work. Mutated programs mostly loop
// until their work is used up; with the work the decoder's own bound grants
// that took nearly all of these targets' time. Every command and the path
// of an entry whose filters have used up their work are still reached, only
// sooner; a standard filter costs the length of its block, and the streams
// the writer builds stay below the bound. The filter work target runs with
// the decoder's own bound instead.
#pragma once

#include <cstdint>

constexpr uint32_t kFuzzFilterWorkPerEntry = 100000;
