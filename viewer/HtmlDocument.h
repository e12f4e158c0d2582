// The document that the viewer gives the browser, as far as it needs no
// operating system: the content in the text's own (ANSI) code page and the
// size of the block that carries it. The Windows part (DocumentBlock.h)
// encodes the content and fills the block.
//
// Content, in order: the style line when the text is plain (has no closing
// tag); "<html>"; with a declared charset, the meta header and its charset
// piece; the text, of which leading blanks and an opening "<html>" are left
// out when it has one, and which PlainTextToHtml turns into HTML when it is
// plain; "</html>" when it had no "<html>". Only the text is converted: the
// document's own markup stays markup.
#pragma once

#include <stddef.h>
#include <stdint.h>

// The line that gives a plain text its font; it leads the plain text's
// document.
constexpr char kStyleLine[] = "<style>body{font-family:\"Arial\";font-size:12;}</style>";
constexpr size_t kStyleLineLength = sizeof kStyleLine - 1;

// The charset the meta header declares.
enum class DocumentCharset {
  kNone,        // no meta header at all (Windows 95, whose browser knows no UTF-8)
  kUtf8,        // "utf-8": the content is about to be encoded as UTF-8
  kUndeclared,  // "_tf-8", which no browser knows: the content stays ANSI, and
                // the browser reads it in the system's code page
};

// Whether the browser is given UTF-8 documents, by the system's platform id
// and build number (GetVersionExA): everywhere but Windows 95, whose browser
// knows no UTF-8 and gets the ANSI text without a charset.
bool DocumentsUseUtf8(int32_t platformId, uint32_t buildNumber);

// The least size of the document's block for a text of textLength bytes:
// 6 × textLength + 256. False when that does not fit a size_t.
bool DocumentBlockSize(size_t textLength, size_t* size);

// The content for text, a new heap text (FreeMemory) of *length bytes and a
// terminator; null when no memory could be had.
char* BuildHtmlContent(const char* text, DocumentCharset charset, size_t* length);
