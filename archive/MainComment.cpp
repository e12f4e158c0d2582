// The archive comment, which the front end reads as the setup script: the
// "CMT" Service block among the blocks right after the Main block, narrow
// text as it stands or UTF-16LE text converted to the ANSI code page.
#include <string.h>

#include "archive/BlockReader.h"
#include "platform/Text.h"

namespace {

// Every UTF-16 unit becomes at most this many ANSI bytes.
constexpr int32_t kAnsiBytesPerUnit = 4;
// An old-style comment block sits right after the 13-byte Main header.
constexpr int64_t kOldCommentOffset = kMarkerSize + kOldHeaderSize;

// The n byte pairs of bytes as ANSI text in place of them.
int32_t ConvertUtf16Comment(ByteBuffer& text) {
  const int32_t n = text.count / 2;
  WideBuffer wide(n + 1);
  LeBytesToWide(text.data, wide.data, static_cast<size_t>(n));
  wide.data[n] = 0;
  const int32_t room = kAnsiBytesPerUnit * n;
  text.Resize(room + 1);
  WideToAnsi(wide.data, reinterpret_cast<char*>(text.data), room + 1);
  text.data[room] = 0;
  const int32_t length = static_cast<int32_t>(strlen(reinterpret_cast<char*>(text.data)));
  text.Resize(length);
  return length;
}

}  // namespace

int32_t BlockReader::ReadCommentBlock(ByteBuffer& text) {
  const bool utf16 = (serviceEntry.attributes & kCommentIsUtf16) != 0;
  if (!ReadServiceData(&text, nullptr, kMaxCommentSize))
    return 0;
  return utf16 ? ConvertUtf16Comment(text) : text.count;
}

bool BlockReader::ReadMainComment(ByteBuffer& text) {
  if (!hasComment)
    return false;
  SourcePositionGuard guard(*this);
  if ((mainHeader.flags & MainFlags::OldComment) != 0) {
    // The old form carries no text this reader takes.
    SourceSeek(markerOffset + kOldCommentOffset);
    ReadBlockHeader();
    return false;
  }
  SourceSeek(markerOffset + kMarkerSize + mainHeader.headerSize);
  return FindServiceBlock(kCommentBlockName) != 0 && ReadCommentBlock(text) != 0;
}
