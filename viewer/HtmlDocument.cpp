// The document content that the browser loads, built in the text's own code
// page; see HtmlDocument.h for its order.
#include "viewer/HtmlDocument.h"

#include <stdint.h>
#include <string.h>

#include "platform/Memory.h"
#include "viewer/TextConversions.h"

namespace {

constexpr char kHtmlOpen[] = "<html>";
constexpr char kHtmlClose[] = "</html>";
constexpr char kMetaHeader[] =
    "<head><meta http-equiv=\"content-type\" content=\"text/html; charset=";
constexpr char kCharsetUtf8[] = "utf-8\"></head>";
constexpr char kCharsetUndeclared[] = "_tf-8\"></head>";
constexpr int32_t kPlatformWindows9x = 1;      // VER_PLATFORM_WIN32_WINDOWS
constexpr uint32_t kWindows98Build = 1998;     // builds below it are Windows 95
constexpr uint32_t kBuildNumberMask = 0xFFFF;  // 9x keeps its version in the high word
constexpr size_t kBlockFactor = 6;
constexpr size_t kBlockReserve = 256;

const char* CharsetPiece(DocumentCharset charset) {
  switch (charset) {
    case DocumentCharset::kUtf8:
      return kCharsetUtf8;
    case DocumentCharset::kUndeclared:
      return kCharsetUndeclared;
    case DocumentCharset::kNone:
      break;
  }
  return nullptr;
}

char* Append(char* out, const char* piece) {
  const size_t length = strlen(piece);
  memcpy(out, piece, length);
  return out + length;
}

// The text after its leading blanks and its own "<html>", or null when it
// has none.
const char* AfterOwnHtmlTag(const char* text) {
  while (*text == ' ')
    text++;
  return StartsWithNoCase(text, kHtmlOpen) ? text + strlen(kHtmlOpen) : nullptr;
}

// The room the text takes in the content, its terminator included: the
// bound of its HTML form when it is plain. False when that does not fit a
// size_t.
bool BodyRoom(const char* body, bool plain, size_t* room) {
  const size_t length = strlen(body);
  if (plain)
    return PlainTextToHtmlSize(length, room);
  *room = length + 1;
  return true;
}

// The length of the pieces that can stand around the text.
size_t PiecesLength(bool plain, const char* piece) {
  return (plain ? kStyleLineLength : 0) + strlen(kHtmlOpen) + strlen(kHtmlClose) +
         (piece != nullptr ? strlen(kMetaHeader) + strlen(piece) : 0);
}

char* AppendHead(char* out, bool plain, const char* piece) {
  if (plain)
    out = Append(out, kStyleLine);
  out = Append(out, kHtmlOpen);
  if (piece != nullptr) {
    out = Append(out, kMetaHeader);
    out = Append(out, piece);
  }
  return out;
}

// The text, or its HTML form when it is plain, in room bytes at out.
char* AppendBody(char* out, const char* body, bool plain, size_t room) {
  if (!plain)
    return Append(out, body);
  PlainTextToHtml(body, out, room);
  return out + strlen(out);
}

}  // namespace

bool DocumentsUseUtf8(int32_t platformId, uint32_t buildNumber) {
  return platformId != kPlatformWindows9x || (buildNumber & kBuildNumberMask) >= kWindows98Build;
}

bool DocumentBlockSize(size_t textLength, size_t* size) {
  if (textLength > (SIZE_MAX - kBlockReserve) / kBlockFactor)
    return false;
  *size = kBlockFactor * textLength + kBlockReserve;
  return true;
}

char* BuildHtmlContent(const char* text, DocumentCharset charset, size_t* length) {
  const bool plain = !HasClosingTag(text);
  const char* piece = CharsetPiece(charset);
  const char* own = AfterOwnHtmlTag(text);
  const char* body = own != nullptr ? own : text;
  size_t room;
  if (!BodyRoom(body, plain, &room))
    return nullptr;
  const size_t pieces = PiecesLength(plain, piece);
  if (room > SIZE_MAX - pieces)
    return nullptr;
  char* content = static_cast<char*>(AllocMemory(pieces + room));
  if (content == nullptr)
    return nullptr;
  char* out = AppendHead(content, plain, piece);
  out = AppendBody(out, body, plain, room);
  if (own == nullptr)
    out = Append(out, kHtmlClose);
  *out = '\0';
  *length = static_cast<size_t>(out - content);
  return content;
}
