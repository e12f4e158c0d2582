// The document for the browser in a block of global memory, which a stream
// over it (CreateStreamOnHGlobal) hands to the document. Windows only.
#pragma once

#include <windows.h>

// DocumentsUseUtf8 (HtmlDocument.h) for the system this runs on.
bool SystemTakesUtf8Documents();

// The document of text (HtmlDocument.h) in a zero-initialised movable block
// of at least 6 × the text's length + 256 bytes, followed by at least one
// zero byte. With utf8, the content is encoded as UTF-8 behind a byte-order
// mark; when that encoding fails, the block holds the ANSI content with a
// charset that no browser knows. Null when no memory could be had; the
// caller frees the block (or the stream over it does).
HGLOBAL BuildDocumentBlock(const char* text, bool utf8);
