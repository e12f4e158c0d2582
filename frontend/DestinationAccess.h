// Entering the destination folder before the extraction, and the elevated
// copy that takes over when this process may not write there.
#pragma once

#include <windows.h>
#include <stddef.h>

// Room for the re-launch parameters: the fixed text and the three values
// (destination and setup parameters of up to 1023 characters each, the
// password of up to 127).
constexpr size_t kRelaunchParametersSize = 2304;

// The parameters of the elevated copy: -el -s2 "-d<destination>"
// "-p<password>" "-sp<setup parameters>". The copy reads them with the
// module's own parser, which has no escape for a double quote, so a value
// holding one would end its quoted token early and could inject switches:
// such values are refused (false), as are values that do not fit.
bool BuildRelaunchParameters(const char* destination, const char* password,
                             const char* setupParameters, char* out, size_t size);

// Creates the destination folder, makes it the current folder and checks
// that files can be created in it; in temporary mode only the folder this
// run created is taken. On denied access, outside an elevated
// copy, starts the elevated copy (gElevatedProcess); on any other failure,
// or when the copy cannot be started, shows the folder error and records
// exit code 1. True when the installation can go on here.
bool EnterDestination(HWND dialog, const char* destination);
