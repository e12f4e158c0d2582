// The decoded translation block and the lookups on it: the key of a text,
// the entry line of a key, the translation of a text, a dialog's scale and
// the direction probe. Plain code over the text, so the module, the native
// tests and the fuzz target run the same lookups.
#pragma once

#include <stdint.h>

#include "frontend/CatalogFormat.h"

// Writes the key of a text (kCatalogKeyDigits lowercase hex digits and a
// terminator): the CRC-32 of the kind's byte, the context (none when null)
// and the text.
void ComputeTextKey(int kind, const char* context, const char* source, char* key);

// value × percent / 100 as with a 64-bit product, truncated toward zero;
// percent at most kMaxScalePercent.
int32_t ScaleByPercent(int32_t value, uint32_t percent);

class CatalogText {
public:
  // The decoded block (length bytes and a terminator); it stays for the rest
  // of the process.
  void Attach(char* decoded, int32_t length) {
    text = decoded;
    size = length;
  }

  // The translation of source, or source itself, into destination of size
  // bytes (at most size - 1 and a terminator); destination may be source. A
  // string-table text is a format to its callers: its translation is taken
  // only when it reads the same arguments.
  void Translate(const char* source, char* destination, int destinationSize, int kind,
                 const char* context) const;

  // The first entry line of the key that has its closing double quote, or
  // null.
  const char* FindEntry(const char* key) const;

  // The dialog's scale in percent, 100 and 100 without a usable entry; true
  // when it is not 100 and 100.
  bool GetDialogScale(const char* templateName, uint32_t* x, uint32_t* y) const;

  // Whether the direction probe's translation is "RTL".
  bool ProbeRightToLeft() const;

  char* text = nullptr;  // null without a block
  int32_t size = 0;

private:
  bool LineIsEntry(const char* line, const char* key) const;
  // The entry's text: its start and its length within the bounds.
  int32_t EntryText(const char* line, int32_t limit, const char** start) const;
};
