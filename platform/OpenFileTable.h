// The open-file table: every opened or created DiskFile is entered here, so
// that the fatal exit can close all files and delete the unfinished new ones.
#pragma once

class DiskFile;

constexpr int kOpenFileSlots = 256;

extern DiskFile* gOpenFiles[kOpenFileSlots];

// Enters the file in the first empty slot; nothing for a file that is not
// open or when every slot is taken.
void RegisterOpenFile(DiskFile* file);

// Removes the file from the first slot that holds it.
void UnregisterOpenFile(DiskFile* file);

// The fatal exit's sweep: every file in the table is closed with its error
// reports switched off, and each new file is deleted.
void CloseAllFiles();
