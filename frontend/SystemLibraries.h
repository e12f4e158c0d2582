// Where the module's libraries come from. A self-extracting file is mostly
// run from a folder that anyone may write to (a downloads folder), and the
// system searches the program's own folder first: a file there named like a
// system library would run inside the module, and again inside its elevated
// copy. So only the system folder is searched, and what the module loads
// itself it loads by its full path there.
#pragma once

#include <windows.h>

// Narrows the library search of the whole process: to the system folder
// where the system can, and without the current folder where it can that.
// Called before anything loads a library.
void RestrictLibrarySearch();

// The library of that (8.3) name from the system folder, with its own
// imports looked for there first; null when it cannot be loaded.
HMODULE LoadSystemLibrary(const char* name);
