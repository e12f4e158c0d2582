// The message catalog: translations of string-table and dialog texts that a
// translation block in the module file may carry, with dialog scaling and
// right-to-left layout. Loaded once at start-up; afterwards every text the
// front end loads (LoadText) or shows in a dialog (PreprocessDialogMessage)
// passes through Translate. Without a block every text stays as it is, no
// dialog is scaled and the layout is left to right.
#pragma once

#include <windows.h>

#include "frontend/CatalogText.h"
#include "platform/Text.h"

// Plain data: the one instance starts empty (no text, left to right).
class MessageCatalog : public CatalogText {
public:
  // ReadBlock, then DetectDirection; once, before any dialog opens. The
  // wide name, when given, is the one the file is opened by.
  void Load(const char* moduleFileName, const WideChar* moduleFileNameW);
  // Finds, reads and decodes the block of the file; a name without '\' is
  // taken from the module's own folder. A wide name, when given, is the
  // whole path and is opened as it stands: the narrow form of a path with
  // characters outside the ANSI code page names no file. Any problem leaves
  // no catalog.
  void ReadBlock(const char* fileName, const WideChar* wideName = nullptr);
  // Right to left when the module has a dialog resource named "RTL" or the
  // block's direction probe says so.
  void DetectDirection();

  // Scales a dialog and its controls by the template's scale entry and
  // translates its caption and control texts; on WM_INITDIALOG.
  void LocalizeDialog(HWND dialog, const char* templateName) const;
  // Right-to-left layout for a window when the catalog asks for it; on
  // WM_SETFONT, before the dialog's controls exist.
  void ApplyDirection(HWND window) const;

  bool rightToLeft = false;
};

extern MessageCatalog gMessageCatalog;
