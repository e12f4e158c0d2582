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

std::vector<uint8_t> TranslationBlock(const std::string& lines) {
  std::vector<uint8_t> block(sizeof(kTranslationMarker) + lines.size());
  memcpy(block.data(), kTranslationMarker, sizeof(kTranslationMarker));
  memcpy(block.data() + sizeof(kTranslationMarker), lines.data(), lines.size());
  return block;
}

std::vector<uint8_t> BuildSelfExtractor(const SfxLayout& layout,
                                        const std::vector<uint8_t>& archive) {
  std::vector<uint8_t> out = layout.module;
  if (!layout.translation.empty()) {
    PadTo(out, layout.translationOffset.value_or(out.size()), layout.fill, "translation block");
    out.insert(out.end(), layout.translation.begin(), layout.translation.end());
  }
  PadTo(out, layout.archiveOffset.value_or(out.size()), layout.fill, "archive");
  out.insert(out.end(), archive.begin(), archive.end());
  return out;
}

}  // namespace yulwriter
