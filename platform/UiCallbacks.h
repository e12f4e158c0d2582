// The front-end callbacks that the core (platform, archive reader, decoders,
// extraction) calls directly. They are declared here, low in the tree, so the
// core never includes frontend/: the module defines them in frontend/, and each
// test program links its own scripted definitions (tests/support/).
#pragma once

#include <stdint.h>

#include "platform/Text.h"

// The text of a string-table message id after translation; the empty text for
// an id without one. The text stays valid for the next seven calls.
const char* LoadText(int messageId);

// One counted error line, formatted printf-style (wvsprintfA rules). Shows
// nothing while a cancel is pending or when the format is empty; keeps the
// thread's last-error value. The archive name is passed along, never shown.
void ReportError(const char* archiveName, const char* format, ...);

// One error line, also while a cancel is pending; a null format only counts.
void LogError(const char* format, ...);

// Progress of the current volume: its length and the reading position in it.
void ShowProgress(uint64_t total, uint64_t current, uint64_t entryUnpackedSize, uint64_t written);

// "Extracting %s" or "Skipping %s"; false when a cancel is pending, which
// stops the run.
bool AnnounceFile(const char* name, bool skipped);

// The file-exists prompt. Sets reply to 'Y', 'N', 'R' (with the new name
// edited in place in the 1024-character buffer) or 'C'. The existing file is
// looked up and changed by wideName when it is given (null otherwise); name
// may then be its inexact ANSI form, good for showing only.
void ConfirmOverwrite(char* reply, char* name, const WideChar* wideName, uint32_t newDosTime,
                      uint64_t newSize, bool noFileObject);

// The password prompt, for an encrypted file or for encrypted headers; its
// buffer is usually kPasswordBufferSize bytes. True when the buffer (of size
// bytes) holds a non-empty password.
enum PasswordKind : int { kPasswordForFile = 1, kPasswordForHeaders = 2 };
bool AskPassword(int kind, const char* name, char* buffer, int size);

// The next-volume prompt; the name (1024 characters) is edited in place.
// 1 OK, 0 Cancel.
int AskNextVolume(char* name);

// "Extracting from %s" with the name part of the next volume's file name.
void AnnounceArchive(const char* archiveName);

// Empty notifications after an information line and after an archive error.
void OnMessageLogged();
void OnErrorReported();

// The Close state of a fatal error: returns once the user closed the main
// dialog, or at once when there is none.
void EnterCloseState();

// The periodic message pump of long work; a pending cancel ends the process
// with exit code 255.
void KeepUiAlive();
