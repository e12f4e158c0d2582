// The lines of a setup script that the module would ignore or read
// otherwise than they look: the module reports nothing about its script,
// so the writer is the one place where an author learns of a misspelt
// command, a blank before '=' or a block that swallows the rest of the
// script. The script is read with the module's own line, block and command
// rules (ScriptText, ScriptProbe); what is checked here is only how those
// results differ from what the author probably meant.
#pragma once

#include <string>
#include <vector>

namespace yulwriter {

struct ScriptFinding {
  int line;  // from 1, as an editor counts lines
  std::string message;
};

// text and unicode as ReadScriptFile gives them. Lengths are counted as the
// module counts them in a code page of one byte a character. In line order.
std::vector<ScriptFinding> CheckScript(const std::string& text, bool unicode);

}  // namespace yulwriter
