// Dialog localisation: the catalog's scale for a dialog and its controls,
// the translation of its caption and control texts, and the right-to-left
// layout. Positions are taken in the dialog's client coordinates, which
// MapWindowPoints gives the right way round in a mirrored dialog too, so a
// right-to-left dialog scales like any other.
#include "frontend/MessageCatalog.h"

#include <string.h>

namespace {

constexpr int kDialogTextSize = 1024;
constexpr int kMaxLocalizedControls = 512;

// Translates a window's text in place; sets it only when it changed. An
// empty text is translated only when asked (the caption).
void TranslateWindowText(const MessageCatalog& catalog, HWND window, const char* templateName,
                         bool evenEmpty) {
  char text[kDialogTextSize];
  if (GetWindowTextA(window, text, sizeof text) <= 0)
    text[0] = '\0';
  if (text[0] == '\0' && !evenEmpty)
    return;
  char translated[kDialogTextSize];
  catalog.Translate(text, translated, sizeof translated, kTextKindDialog, templateName);
  const size_t length = strlen(translated);
  if (strlen(text) != length || memcmp(text, translated, length) != 0)
    SetWindowTextA(window, translated);
}

void ScaleDialogFrame(HWND dialog, uint32_t x, uint32_t y) {
  RECT frame, client;
  GetWindowRect(dialog, &frame);
  GetClientRect(dialog, &client);
  const int32_t borderWidth = (frame.right - frame.left) - client.right;
  const int32_t borderHeight = (frame.bottom - frame.top) - client.bottom;
  SetWindowPos(dialog, nullptr, 0, 0, ScaleByPercent(client.right, x) + borderWidth,
               ScaleByPercent(client.bottom, y) + borderHeight,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOOWNERZORDER);
}

void ScaleControl(HWND dialog, HWND control, uint32_t x, uint32_t y) {
  RECT place;
  GetWindowRect(control, &place);
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&place), 2);
  SetWindowPos(control, nullptr, ScaleByPercent(place.left, x), ScaleByPercent(place.top, y),
               ScaleByPercent(place.right - place.left, x),
               ScaleByPercent(place.bottom - place.top, y), SWP_NOZORDER | SWP_NOOWNERZORDER);
}

}  // namespace

void MessageCatalog::LocalizeDialog(HWND dialog, const char* templateName) const {
  if (text == nullptr)
    return;
  uint32_t x, y;
  const bool scaled = GetDialogScale(templateName, &x, &y);
  if (scaled)
    ScaleDialogFrame(dialog, x, y);
  TranslateWindowText(*this, dialog, templateName, true);
  HWND first = GetWindow(dialog, GW_CHILD);
  HWND control = first;
  for (int visited = 0; control != nullptr && visited < kMaxLocalizedControls; ++visited) {
    TranslateWindowText(*this, control, templateName, false);
    if (scaled)
      ScaleControl(dialog, control, x, y);
    control = GetWindow(control, GW_HWNDNEXT);
    if (control == first)
      break;
  }
}

void MessageCatalog::ApplyDirection(HWND window) const {
  if (!rightToLeft)
    return;
  const LONG style = GetWindowLongA(window, GWL_EXSTYLE);
  SetWindowLongA(window, GWL_EXSTYLE, style | WS_EX_LAYOUTRTL);
}
