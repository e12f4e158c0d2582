// The one way the module ends its process from inside the core: the fatal
// path of the error state. ExitProcess on Windows; native test builds supply
// a stand-in that ends the test's child process the same way.
#pragma once

#include <stdint.h>

[[noreturn]] void EndProcess(uint32_t exitCode);
