// The GUI driver's commands on the state of the system around the module
// under test: registry keys, files held open, deletions queued for the next
// restart, snapshots of folder trees (to show that nothing was written
// outside the places a test names), the shell's special folders and folder
// links.
#pragma once

#include <map>
#include <string>
#include <vector>

// Prints the failure for the wrapper and returns false.
bool Fail(const std::string& why);

// Splits "a|b|c" at the separator into its parts (one empty part for an
// empty text).
std::vector<std::string> Split(const std::string& text, char separator);

// Adds DESKTOP, PROGRAMS, STARTMENU, STARTUP (the special folders the setup
// script's shortcuts go to) and PROGRAM_FILES (the system's program-files
// folder) to the script's variables.
void DefineSystemVariables(std::map<std::string, std::string>* variables);

// Runs one of the commands below; *known is false when the command is none
// of them.
//   set-reg <HKCU|HKLM>\<key> <name>|<data>   a REG_SZ value (empty name: the default)
//   expect-reg <HKCU|HKLM>\<key> <name>|<data>  (waits for the data a while)
//   remove-reg <HKCU|HKLM>\<key>              the key with everything below it
//   lock <path>                                hold the file open, shared with no one
//   unlock <path>
//   expect-pending-delete <path>               queued for deletion at the next
//                                              restart; the entry is then dropped
//   record-tree <folder>                       remember every file and folder below
//                                              (not below linked folders in it)
//   expect-tree-changes <folder>|<path>|...    what changed below the folder since
//                                              it was recorded is exactly these paths
//                                              ("<path>\*": that folder and anything in it)
//   make-link <link>|<folder>                  a symbolic link to the folder (one left
//                                              there before is replaced)
//   move-aside <path>|<new path>               rename it when it exists, also while a
//                                              program holds it, as a process outside
//                                              Wine can
//   remove-link <link>                         the link itself, when there is one
bool RunSystemCommand(const std::string& command, const std::string& rest, bool* known);
