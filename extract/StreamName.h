// The alternate stream of an "STM" block: its name, taken from the block's
// extra data, and the path it is written under, the file's own path with the
// name behind it.
//
// The name comes from the archive and is not made into something else: it
// is taken only when it names one stream of that very file, a ':' and a
// name with no separator, no ".." and no further ':' part but the stream
// type "$DATA" (":Zone.Identifier:$DATA"), and is refused otherwise. The
// rules of paths do not apply to it: ":a:$DATA" is the stream a, not a
// drive.
#pragma once

#include <stdint.h>

#include "platform/Text.h"

// The extra data as characters: little-endian byte pairs (an odd last byte
// is ignored), ending early at a zero character, into name
// (kNameBufferSize characters, terminated). False when it does not fit.
bool DecodeStreamName(const uint8_t* data, uint32_t size, WideChar* name);

// True for ':' and a name of at least one character with no '\', '/' or
// "..", optionally followed by ':' and the type "$DATA" in any case.
bool IsSafeStreamName(const WideChar* name);

// The stream's path: base, then the stream name, into path
// (kNameBufferSize characters), so that every name a file object keeps is
// the whole path. A base of one character gets ".\" before it, so that a
// one-letter file name is not read as a drive. False for an empty base
// and when the path does not fit.
bool MakeStreamPath(const WideChar* base, const WideChar* streamName, WideChar* path);
