// The text rules of the setup script: lines and their name and value, the
// comma-separated fields of a value, the blocks of lines that Text and
// License take, and the escapes of a message text. Nothing here needs the
// operating system; the expansion of environment variables in values is the
// host's.
#pragma once

#include <stdint.h>

class ScriptHost;

// Lines, values and fields hold at most 4095 characters and a terminator.
constexpr int kScriptLineSize = 4096;
// A block holds at most 65,531 characters of lines and its last line end.
constexpr int kScriptBlockSize = 65536;
constexpr int kScriptFieldCount = 6;

// One line from position into line (kScriptLineSize characters). With a
// value buffer, the first '=' splits name and value, the value expanded by
// host; without one the '=' is an ordinary character. The position after the
// line, or null at the end of the text.
const char* ReadScriptLine(const char* position, char* line, char* value, bool* hasValue,
                           bool* tooLong, ScriptHost* host);

// The next field of text into field (kScriptLineSize characters; never longer than the
// text's length); the rest after it, or null when there was nothing to split.
const char* NextScriptField(const char* text, char* field);

// The lines after position, up to a line starting with '}', as one text with
// CR LF line ends (a new heap text of kScriptBlockSize bytes, freed with
// FreeMemory; null when memory runs out). budget: the bytes of script the
// blocks of one walk may still read; the read ones are taken from it, so a
// script of many unclosed blocks costs no more than the budget.
char* ReadScriptBlock(const char* position, int64_t* budget);

// "\\" becomes "\" and "\n" a line feed, in place.
void UnescapeMessageText(char* text);
