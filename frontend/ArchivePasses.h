// The two passes over the module's own archive: reading the setup script
// from its main comment, and extracting it into the current folder. The
// archive goes by its wide name when one is given (not null nor empty).
#pragma once

#include <stdint.h>

#include "platform/Text.h"

// The archive's main comment as a new NUL-terminated heap text (freed with
// FreeMemory) and its length; text and length are written only when there
// is a comment.
void ReadArchiveComment(const char* archiveName, const WideChar* archiveNameW, char** text,
                        int32_t* length);

// Extracts every entry of the archive into the current folder, restoring
// security and all three file times.
void ExtractOwnArchive(const char* archiveName, const WideChar* archiveNameW);
