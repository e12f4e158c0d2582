// The GUI driver's commands on the modification times and attributes of
// files and folders: what the archive stores of each beside its bytes, set
// on the files packed and compared on the files installed.
#pragma once

#include <string>

// Runs one of the commands below; *known is false when the command is none
// of them. A stamp is "YYYY-MM-DD hh:mm:ss.fffffff" in UTC, attributes are
// letters of R (read-only), H (hidden), S (system) and A (archive), or "-"
// for none.
//   set-stamp <path> <stamp> <attributes>
//   expect-stamp <path> <stamp> <attributes>
//   expect-same-stamps <folder> <folder>   every file below the first has its
//                                          time and attributes on its namesake
//                                          below the second, every folder its
//                                          attributes (a folder takes its time
//                                          with its entry, before the files in
//                                          it are written)
bool RunStampCommand(const std::string& command, const std::string& rest, bool* known);
