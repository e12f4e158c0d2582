// The setup script as its author saved it, read into the form in which the
// module reads it as intended. Editors save UTF-8 today, while the module
// takes a narrow comment for text in its own ANSI code page: a script with
// characters beyond ASCII therefore goes into the Unicode form (UTF-16LE,
// marked in the comment block's attributes), which the module converts to
// its code page itself. A script of ASCII only stays narrow, byte for byte.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "tools/writer/ArchiveWriter.h"

namespace yulwriter {

struct ScriptFile {
  // The text that the module will walk, as UTF-8 when unicode is set or
  // the text is ASCII, else as the file's own (ANSI) bytes.
  std::string text;
  // Stored in the Unicode form, with these characters.
  bool unicode = false;
  std::u16string wide;
  // What the reading had to decide for the author, one line each.
  std::vector<std::string> notes;
};

// UTF-8 with or without a byte-order mark, which is no part of the text;
// UTF-16 of either order when such a mark opens the file. A file that is
// not valid UTF-8 stays as it is, taken as ANSI text, with a note. With
// forceUnicode a text of ASCII only takes the Unicode form too.
ScriptFile ReadScriptFile(const std::vector<uint8_t>& bytes, bool forceUnicode);

// The "CMT" block that carries the script.
EntryOptions ScriptComment(const ScriptFile& script);

}  // namespace yulwriter
