// A dialog's layout as the tests measure it: its client size and its
// controls' places in its client coordinates, in window order. A mirrored
// (right-to-left) dialog is measured in its mirrored coordinates, which
// MapWindowPoints gives, so its layout compares with the left-to-right one.
// Some controls choose their own size: a picture (bitmap or icon) keeps its
// image's, a combo box the height of its font (the height it is given is
// that of its drop-down list).
#pragma once

#include <windows.h>

#include <vector>

struct DialogLayout {
  SIZE client{};
  std::vector<RECT> places;
  std::vector<bool> fixedWidth, fixedHeight;
};

inline DialogLayout MeasureDialogLayout(HWND dialog) {
  DialogLayout layout;
  RECT client;
  GetClientRect(dialog, &client);
  layout.client = {client.right, client.bottom};
  for (HWND c = GetWindow(dialog, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT)) {
    RECT place;
    GetWindowRect(c, &place);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&place), 2);
    layout.places.push_back(place);
    char name[64];
    GetClassNameA(c, name, sizeof name);
    const LONG type = GetWindowLongA(c, GWL_STYLE) & SS_TYPEMASK;
    const bool picture = (type == SS_BITMAP || type == SS_ICON) && lstrcmpiA(name, "Static") == 0;
    layout.fixedWidth.push_back(picture);
    layout.fixedHeight.push_back(picture || lstrcmpiA(name, "ComboBox") == 0);
  }
  return layout;
}
