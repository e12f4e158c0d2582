// The fuzz targets' check: a property that must hold for every input ends
// the run with a crash that libFuzzer reports, with the input that broke it.
#pragma once

#include <stdlib.h>

#define CHECK(condition) \
  do {                   \
    if (!(condition))    \
      abort();           \
  } while (0)
