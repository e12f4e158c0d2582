// The translation block that a module file may carry ahead of its archive:
// its marker, its limits, the line form of its entries and the kinds of text
// it translates, with the names the message catalog uses. The block is
// found by a bounded scan from the start of the file, read once, and decoded
// into lines of the form
//   <8 lowercase hex digits>="<translated text>"
// whose key is the CRC-32 of a kind byte, a context and the untranslated
// text.
#pragma once

#include <stdint.h>

// The block's marker: 0x2A 0x2A and the first 11 characters of
// "*messages***". Like the archive marker it is built at run time, so the
// module never holds it.
constexpr int kCatalogMarkerSize = 13;

// The scan: chunks of 8,192 bytes, consecutive ones overlapping by 16, at
// most 64 of them; so a block is found when it starts at an offset of at most
// 523,264. It stops at the archive marker's first six bytes: a block lies
// before the archive.
constexpr int32_t kCatalogScanChunk = 8192;
constexpr int32_t kCatalogScanOverlap = 16;
constexpr int kCatalogScanChunks = 64;
constexpr int kArchiveMarkerStop = 6;

// The block ends at its first NUL byte, or this many bytes after the first
// byte of its marker; the buffer that holds it has some room beyond.
constexpr int32_t kCatalogBlockLimit = 65536;
constexpr int32_t kCatalogBufferSlack = 1024;

// Raw CR and LF bytes separate lines; decoded, each becomes this byte.
constexpr char kCatalogLineBreak = 0x0C;

// An entry line: the key, '=', '"', the text, and a closing '"' (the line's
// last one; texts may hold double quotes).
constexpr int kCatalogKeyDigits = 8;
constexpr int kCatalogEntryPrefix = kCatalogKeyDigits + 2;
// The block's last line, when no line break follows it, gives at most this
// many bytes of text.
constexpr int32_t kCatalogLastLineLimit = 255;

// The kinds of text and their key bytes: string-table texts without context,
// dialog texts with the dialog template's name as context.
enum TextKind { kTextKindString = 0, kTextKindDialog = 1 };
constexpr char kStringKeyByte = 's';
constexpr char kDialogKeyByte = '$';

// A dialog's scale entry translates the empty text; its value is
// "<x percent>*<y percent>". Scales outside these bounds are ignored.
constexpr uint32_t kUnscaledPercent = 100;
constexpr uint32_t kMinScalePercent = 50;
constexpr uint32_t kMaxScalePercent = 400;

// The direction probe: "LTR" under the context "LTR"; the translation "RTL"
// switches every dialog to right-to-left layout.
constexpr char kDirectionProbe[] = "LTR";
constexpr char kRightToLeft[] = "RTL";

// The buffers the catalog's own lookups translate into.
constexpr int kScaleTextSize = 512;
constexpr int kProbeTextSize = 1024;
