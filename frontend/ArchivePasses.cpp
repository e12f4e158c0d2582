// The passes over the module's own archive. Each starts with a reset of the
// error state, so the codes of one pass do not leak into the next: the
// exit code is that of the extraction. Until the archive reader and the
// extraction run are part of the module, neither pass reads anything: there
// is no script and nothing is extracted.
#include "frontend/ArchivePasses.h"

#include "platform/ErrorState.h"

void ReadArchiveComment(const char*, char**, int32_t*) { InitProcessState(); }

void ExtractOwnArchive(const char*) { InitProcessState(); }
