// Assembly of self-extracting files; see SelfExtractor.h.
#include "tools/writer/SelfExtractor.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "tools/writer/WriterFormat.h"

namespace yulwriter {

namespace {

void PadTo(std::vector<uint8_t>& out, uint64_t offset, uint8_t fill, const char* what) {
  if (offset < out.size()) {
    fprintf(stderr, "archive writer: the %s offset %llu overlaps the %zu bytes before it\n", what,
            static_cast<unsigned long long>(offset), out.size());
    abort();
  }
  out.resize(offset, fill);
}

}  // namespace

std::vector<uint8_t> TranslationBlock(const std::string& lines, size_t fillerBytes) {
  constexpr size_t kFillerLine = 64;  // '#'s and CR LF
  std::string text(kTranslationMarker, kTranslationMarker + sizeof(kTranslationMarker));
  text += "\r\n";
  for (size_t left = fillerBytes; left > 0;) {
    const size_t line = left < kFillerLine ? left : kFillerLine;
    text += line > 2 ? std::string(line - 2, '#') + "\r\n" : std::string(line, '\n');
    left -= line;
  }
  text += lines;
  return std::vector<uint8_t>(text.begin(), text.end());
}

std::vector<uint8_t> BuildSelfExtractor(const SfxLayout& layout,
                                        const std::vector<uint8_t>& archive) {
  std::vector<uint8_t> out = layout.module;
  const bool translationFirst = !layout.translation.empty() && !layout.translationAfterArchive;
  if (translationFirst) {
    PadTo(out, layout.translationOffset.value_or(out.size()), layout.fill, "translation block");
    out.insert(out.end(), layout.translation.begin(), layout.translation.end());
  }
  PadTo(out, layout.archiveOffset.value_or(out.size()), layout.fill, "archive");
  out.insert(out.end(), archive.begin(), archive.end());
  if (!layout.translation.empty() && !translationFirst) {
    PadTo(out, layout.translationOffset.value_or(out.size()), layout.fill, "translation block");
    out.insert(out.end(), layout.translation.begin(), layout.translation.end());
  }
  return out;
}

}  // namespace yulwriter
