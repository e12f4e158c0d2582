// LoadText: string-table texts by message id, translated by the catalog.
// Eight buffers are used in turn, so a text stays valid during the next
// seven loads: a message can be built from several texts at once.
#include <windows.h>

#include "frontend/FrontendState.h"
#include "frontend/MessageCatalog.h"
#include "platform/UiCallbacks.h"

namespace {

constexpr int kTextBufferCount = 8;
constexpr int kTextBufferSize = 256;

char gTextBuffers[kTextBufferCount][kTextBufferSize];
int gLastTextBuffer;

}  // namespace

const char* LoadText(int messageId) {
  gLastTextBuffer = (gLastTextBuffer + 1) % kTextBufferCount;
  char* text = gTextBuffers[gLastTextBuffer];
  text[0] = '\0';
  if (LoadStringA(gResourceInstance, static_cast<UINT>(messageId), text, kTextBufferSize) <= 0) {
    text[0] = '\0';
  }
  gMessageCatalog.Translate(text, text, kTextBufferSize, kTextKindString, nullptr);
  return text;
}
