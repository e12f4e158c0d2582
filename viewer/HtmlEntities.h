// The named character references of HTML that the plain-text fallback
// shows as their characters: the five of XML, every Latin-1 character (the
// no-break space among them) and the other characters of code page 1252,
// which covers what licence and start texts of the Western code pages use.
// A name outside these stays as it is written, so that no character of the
// text is lost.
#pragma once

#include <stddef.h>
#include <stdint.h>

// The code point that the entity name (without '&' and ';', length
// characters, case sensitive) stands for, or 0 when it is none of these.
uint32_t FindNamedEntity(const char* name, size_t length);
