// The message catalog as the module has it until translation blocks are
// read: always empty, so every text passes unchanged, no dialog is scaled
// and the layout stays left to right.
#include "frontend/MessageCatalog.h"

#include "platform/Text.h"

MessageCatalog gMessageCatalog;

void MessageCatalog::Load(const char*) {}

void MessageCatalog::Translate(const char* source, char* destination, int size, int, const char*) {
  if (size <= 0 || destination == source)
    return;
  CopyStringTruncated(destination, source, static_cast<size_t>(size));
}

void MessageCatalog::LocalizeDialog(HWND, const char*) {}

void MessageCatalog::ApplyDirection(HWND window) {
  if (!rightToLeft)
    return;
  LONG style = GetWindowLongA(window, GWL_EXSTYLE);
  SetWindowLongA(window, GWL_EXSTYLE, style | WS_EX_LAYOUTRTL);
}
