// The message catalog: translations of string-table and dialog texts that a
// translation block in the module file may carry, with dialog scaling and
// right-to-left layout. Every text the front end loads or shows passes
// through Translate.
#pragma once

#include <windows.h>
#include <stdint.h>

enum TextKind { kTextKindString = 0, kTextKindDialog = 1 };

// Plain data: the one instance starts empty (no text, left to right).
struct MessageCatalog {
  char* text;
  int32_t size;
  bool rightToLeft;

  // Finds and loads the translation block of the module file, once.
  void Load(const char* moduleFileName);
  // The translation of source, or source itself, into destination of size
  // bytes, always terminated; destination may be source.
  void Translate(const char* source, char* destination, int size, int kind, const char* context);
  // Scales a dialog and translates its caption and control texts.
  void LocalizeDialog(HWND dialog, const char* templateName);
  // Right-to-left layout for a dialog when the catalog asks for it.
  void ApplyDirection(HWND window);
};

extern MessageCatalog gMessageCatalog;
