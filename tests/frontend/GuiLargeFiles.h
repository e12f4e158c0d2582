// The GUI driver's commands on files too large to hold in memory: a file
// beyond 4 GiB is made and compared in pieces, at 64-bit positions, and
// stays mostly a hole on the disk.
#pragma once

#include <string>

// Runs one of the commands below; *known is false when the command is none
// of them. The file holds zeros, but for marks of bytes that depend on
// their whole position at both ends and around every GiB boundary: a write
// at a position cut to 32 bits or a short file shows. The zeros are left
// as a hole where the file system keeps holes.
//   make-sparse-file <path> <size>
//   expect-sparse-file <path> <size>   the file holds exactly those bytes
bool RunLargeFileCommand(const std::string& command, const std::string& rest, bool* known);
