// The Win32 view of the module's wide strings: WideChar and wchar_t are
// both UTF-16 code units on Windows, so a pointer passes to the W functions
// as it is.
#pragma once

#include <windows.h>

#include "platform/Text.h"

static_assert(sizeof(WideChar) == sizeof(wchar_t), "UTF-16 code units on Windows");

inline wchar_t* AsWin(WideChar* text) { return reinterpret_cast<wchar_t*>(text); }
inline const wchar_t* AsWin(const WideChar* text) { return reinterpret_cast<const wchar_t*>(text); }
