// Entries from disk for the command-line tool: walks the files and folders
// named on the command line and turns each into an EntryOptions with its
// stored name, DOS and extended modification time and attributes, and the
// path and size its content is read from later (FileSource.h), when the
// entry is packed.
#pragma once

#include <string>
#include <vector>

#include "tools/writer/ArchiveWriter.h"

namespace yulwriter {

struct DiskEntry {
  EntryOptions entry;
  std::string shownName;  // the stored name as UTF-8, for messages
  std::string path;       // of a file: where its content is, UTF-8; empty for a folder
  uint64_t size = 0;
};

// The stored form of a relative path given on the command line: separators
// become '\', "." parts go; empty when the path is absolute or has a ".."
// part, which could lead an extraction outside its folder.
std::string StoredName(const std::string& path);

// Adds `path` (relative to `base`, which may be empty) and, for a folder,
// everything below it in name order; a folder comes before its content. The
// path "." adds a folder's content without an entry of its own. Non-ASCII
// names are stored in `form`. False, with a message in error, when something
// cannot be read.
bool CollectFromDisk(const std::string& base, const std::string& path, NameForm form,
                     std::vector<DiskEntry>& out, std::string& error);

}  // namespace yulwriter
