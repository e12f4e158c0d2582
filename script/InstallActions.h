// The installation actions the setup script's commands and the front end
// start: programs run and waited for, the temporary folder, deletion by
// mask, the destination from a Path value and its remembered form in the
// registry, and shortcuts. None reports an error: a failing action is
// skipped. Windows only.
#pragma once

#include <windows.h>

#include "platform/Text.h"

// What a program launch needs of the front end.
struct LaunchContext {
  bool tempMode;           // wait for a Setup program too
  const char* parameters;  // the -sp text, replacing the program's; empty for none
  HWND mainWindow;         // hidden while the program is waited for; may be null
};

// Starts the program of a Setup or Presetup value (changed in place) and
// waits for it where the mode says so.
void RunSetupProgram(char* command, bool presetup, const LaunchContext& context);
// Until the process has ended, dropping the thread's queued messages.
void WaitForProcess(HANDLE process);

// Creates the temporary folder under the first free name (1024 characters)
// and remembers it as the one this run may remove; when none can be
// created, the name is given but nothing is remembered.
void MakeTempFolderName(char* folder);
// The name is that of the temporary folder this run created and still
// leads to that very folder, and not to a link put in its place.
bool IsOwnTempFolder(const char* name);
// Deletes the temporary folder this run created, leaving the current
// folder first when it is that one; a folder that is no longer that one
// is left alone.
void RemoveTempFolder();

// Deletes everything inside the folder (a wide path in a buffer of 1024
// characters, as it was again at the end), never following a link or a
// junction: a reparse point is removed as itself. NT only.
void RemoveFolderContents(WideChar* folder);

// Deletes a folder with everything in it, silently, with no error box.
void DeleteFolderTree(const char* name);
// Deletes what the mask, relative to the current folder, matches there.
void DeleteByMask(const char* value);

// The destination for a Path value (1024 characters); false when refused.
bool ResolveDestinationPath(const char* value, char* path);
void MakePathValueName(const char* path, char* out);
void SaveDestinationPath(const char* destination);
void LoadSavedDestinationPath(char* path);

// fields: kind, target with arguments, subfolder, description, link name,
// icon.
void CreateScriptShortcut(char* const* fields);
bool CreateShortcut(const char* target, const char* link, const char* description, const char* icon,
                    const char* arguments);
void GetSpecialFolderPath(char* path, int csidl);

// Appends '\' (by characters) unless the path ends in one; within 1024.
void AddTrailingBackslash(char* path);
