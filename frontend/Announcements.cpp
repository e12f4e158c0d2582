// The per-file and per-volume lines of the log. Names go in as arguments,
// never as formats, so a name holding '%' is logged as it stands. A file
// line also handles a queued message when one is due, which is where a
// Cancel pressed between files is seen.
#include "frontend/FrontendState.h"
#include "frontend/KeepAlive.h"
#include "frontend/Log.h"
#include "platform/Paths.h"
#include "platform/UiCallbacks.h"
#include "resources/MessageIds.h"

namespace {

constexpr size_t kArchiveLineSize = 1536;

bool ShowFileMessage(const char* name, bool skipped) {
  LogInfo(LoadText(skipped ? kTextSkipping : kTextExtracting), name);
  PumpWhenDue();
  return gCancelState == kCancelNone;
}

}  // namespace

bool AnnounceFile(const char* name, bool skipped) { return ShowFileMessage(name, skipped); }

void AnnounceArchive(const char* archiveName) {
  char line[kArchiveLineSize];
  FormatString(line, sizeof line, LoadText(kTextExtractingFrom), FindNamePart(archiveName));
  LogText(line);
  OnMessageLogged();
}
