// Named ids of the module's string table. The texts live in MessageTexts.def;
// the ids below the table are loaded by callers but carry no text, so
// LoadText gives the empty text and the reporters show nothing.
#pragma once

enum MessageId {
#define MESSAGE(name, id, text) name = id,
#include "resources/MessageTexts.def"
#undef MESSAGE
  kTextSeekError = 516,
  kTextNothingExtracted = 835,
  kTextSecurityNotApplied = 996,
  kTextOutputIsDevice = 1030,
  kTextInvalidFileName = 1110,
  kTextServiceHeaderCrc = 1135,
  kTextServiceMethod = 1136,
  kTextServiceDataCrc = 1137,
};
