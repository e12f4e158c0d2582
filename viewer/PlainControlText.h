// Putting a text into an edit or rich edit control as the characters it
// is. A rich edit control reads a text that begins "{\rtf" as RTF when it
// comes with WM_SETTEXT, and the texts shown here come from the archive, so
// a rich edit control gets them as a plain-text stream; an edit control,
// which knows no streams, gets WM_SETTEXT. Windows only.
#pragma once

#include <windows.h>

// Replaces the control's text by text, character for character.
void SetPlainControlText(HWND control, const char* text);
