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

// The content before the plain-text conversion.
char* BuildRawContent(const char* text, DocumentCharset charset) {
  const char* piece = CharsetPiece(charset);
  const char* body = AfterOwnHtmlTag(text);
  const size_t textLength = strlen(text);
  const size_t fixed = strlen(kHtmlOpen) + strlen(kHtmlClose) + 1 +
                       (piece != nullptr ? strlen(kMetaHeader) + strlen(piece) : 0);
  if (textLength > SIZE_MAX - fixed)
    return nullptr;
  char* content = static_cast<char*>(AllocMemory(fixed + textLength));
  if (content == nullptr)
    return nullptr;
  char* out = Append(content, kHtmlOpen);
  if (piece != nullptr) {
    out = Append(out, kMetaHeader);
    out = Append(out, piece);
  }
  out = Append(out, body != nullptr ? body : text);
  if (body == nullptr)
    out = Append(out, kHtmlClose);
  *out = '\0';
  return content;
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
  char* content = BuildRawContent(text, charset);
  if (content == nullptr)
    return nullptr;
  // Without room for the conversion the content goes as it stands.
  size_t size;
  char* converted = nullptr;
  if (!HasClosingTag(text) && PlainTextToHtmlSize(strlen(content), &size))
    converted = static_cast<char*>(AllocMemory(size));
  if (converted != nullptr) {
    PlainTextToHtml(content, converted, size);
    FreeMemory(content);
    content = converted;
  }
  *length = strlen(content);
  return content;
}
