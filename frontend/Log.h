// The log window of STARTDLG: one paragraph per line, error lines bold and
// dark red. Without a main window the calls have no effect.
#pragma once

#include <windows.h>

// Lines are formatted into this many characters: at most 1023 and the end.
constexpr int kLogLineSize = 1024;

// Puts a read-only RichEdit (class "RichEdit") in the place and tab
// position of STARTDLG's edit control 103; without RichEdit the edit
// control stays and is the log.
void ReplaceLogControl(HWND dialog);

// The log control (STARTDLG control 103), or null without a main window.
HWND GetLogControl();

// Appends one line; the first line of the process replaces the start text.
// Plain lines may reach the control a little later, together (see FlushLog).
void AppendLogLine(bool isError, const char* text);

// Puts the plain lines gathered so far into the control. Called before a
// prompt or a result is shown and before the dialog ends; the control itself
// calls it on a timer and before its text is read or replaced.
void FlushLog();

// A plain line formatted from a format and its arguments.
void LogInfo(const char* format, ...);

// A plain line holding text as it stands (never read as a format).
void LogText(const char* text);

// Empties the log control (select all, replace by nothing), after the
// gathered lines went in.
void ClearLogControl(HWND log);
