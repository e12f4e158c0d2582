// The document's block of global memory and its encoding. The content is
// built in the text's ANSI code page, then converted to UTF-16 and on to
// UTF-8 in buffers of their own; only a complete encoding replaces the
// ANSI content, so a failed conversion never leaves a half-written block.
#include "viewer/DocumentBlock.h"

#include <limits.h>
#include <string.h>

#include "platform/Memory.h"
#include "viewer/HtmlDocument.h"

namespace {

constexpr unsigned char kByteOrderMark[] = {0xEF, 0xBB, 0xBF};
constexpr int kUtf8BytesPerUnit = 3;  // a surrogate pair takes 4 bytes for 2 units

struct Bytes {
  char* data;
  size_t length;
};

// The ANSI content as UTF-8; null data when a conversion fails or the
// content is too long for the conversion calls.
Bytes EncodeUtf8(const char* content, size_t length) {
  Bytes result{nullptr, 0};
  if (length == 0 || length > INT_MAX / kUtf8BytesPerUnit)
    return result;
  const int units = static_cast<int>(length);  // one ANSI byte gives at most one unit
  auto* wide = static_cast<WCHAR*>(AllocMemory(length * sizeof(WCHAR)));
  if (wide == nullptr)
    return result;
  const int wideLength = MultiByteToWideChar(CP_ACP, 0, content, units, wide, units);
  if (wideLength > 0) {
    const int capacity = wideLength * kUtf8BytesPerUnit;
    result.data = static_cast<char*>(AllocMemory(static_cast<size_t>(capacity)));
    const int written = result.data == nullptr
                            ? 0
                            : WideCharToMultiByte(CP_UTF8, 0, wide, wideLength, result.data,
                                                  capacity, nullptr, nullptr);
    if (written > 0) {
      result.length = static_cast<size_t>(written);
    } else {
      FreeMemory(result.data);
      result.data = nullptr;
    }
  }
  FreeMemory(wide);
  return result;
}

// A movable zero-filled block of at least least bytes, with the prefix and
// the data at its start and room for a zero byte after them.
HGLOBAL FillBlock(size_t least, const void* prefix, size_t prefixLength, const char* data,
                  size_t length) {
  const size_t used = prefixLength + length;
  HGLOBAL block = GlobalAlloc(GHND, used + 1 > least ? used + 1 : least);
  if (block == nullptr)
    return nullptr;
  auto* bytes = static_cast<char*>(GlobalLock(block));
  if (bytes == nullptr) {
    GlobalFree(block);
    return nullptr;
  }
  if (prefixLength > 0)
    memcpy(bytes, prefix, prefixLength);
  memcpy(bytes + prefixLength, data, length);
  GlobalUnlock(block);
  return block;
}

HGLOBAL AnsiBlock(const char* text, DocumentCharset charset, size_t least) {
  size_t length;
  char* content = BuildHtmlContent(text, charset, &length);
  if (content == nullptr)
    return nullptr;
  HGLOBAL block = FillBlock(least, nullptr, 0, content, length);
  FreeMemory(content);
  return block;
}

}  // namespace

bool SystemTakesUtf8Documents() {
  OSVERSIONINFOA info = {};
  info.dwOSVersionInfoSize = sizeof info;
  if (!GetVersionExA(&info))
    return true;
  return DocumentsUseUtf8(static_cast<int32_t>(info.dwPlatformId), info.dwBuildNumber);
}

HGLOBAL BuildDocumentBlock(const char* text, bool utf8) {
  size_t least;
  if (!DocumentBlockSize(strlen(text), &least))
    return nullptr;
  if (!utf8)
    return AnsiBlock(text, DocumentCharset::kNone, least);
  size_t length;
  char* content = BuildHtmlContent(text, DocumentCharset::kUtf8, &length);
  if (content == nullptr)
    return nullptr;
  const Bytes encoded = EncodeUtf8(content, length);
  FreeMemory(content);
  if (encoded.data == nullptr) {
    // The ANSI content must not claim to be UTF-8.
    return AnsiBlock(text, DocumentCharset::kUndeclared, least);
  }
  HGLOBAL block =
      FillBlock(least, kByteOrderMark, sizeof kByteOrderMark, encoded.data, encoded.length);
  FreeMemory(encoded.data);
  return block;
}
