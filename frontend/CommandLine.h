// The module's command line: switches into the front end's state, and the
// copy published as "sfxcmd" with every password switch cut out.
#pragma once

#include <stddef.h>

// Reads the tokens of a command line and sets the switch variables
// (gCommandLineDestination, gPassword, gSilentMode, gSetupParameters,
// gStartedElevated). The first token, the program, is skipped.
void ParseCommandLine(const char* commandLine);

// Writes the command line without its password switches (each such token
// goes with the blanks before it) into out, of outSize bytes; the copy is
// cut to fit and always terminated.
void BuildPublishedCommandLine(const char* commandLine, char* out, size_t outSize);
