// The file-name chooser of the next-volume prompt.
#pragma once

#include <windows.h>
#include <stddef.h>

constexpr size_t kFileFilterSize = 512;

// The filter of the file dialog into out (size bytes): the pair (mask,
// mask) when a mask is given and fits, then (allFiles, "*"), then the
// closing empty string. A mask too long for the buffer is left out, so
// every file can still be chosen. False when not even the second pair fits.
bool BuildFileFilter(const char* mask, const char* allFiles, char* out, size_t size);

// The open (or save) dialog over name (1024 characters, in and out); true
// when a file was chosen, whose path is then in name.
bool ChooseFileName(HWND owner, const char* title, char* name, const char* mask, bool save);
