// The named character references of HTML that the plain-text fallback
// shows as their characters: the five of XML and the no-break space. A name
// outside these stays as it is written, so that no character of the text is
// lost.
#pragma once

#include <stddef.h>
#include <stdint.h>

// The code point that the entity name (without '&' and ';', length
// characters, case sensitive) stands for, or 0 when it is none of these.
uint32_t FindNamedEntity(const char* name, size_t length);
