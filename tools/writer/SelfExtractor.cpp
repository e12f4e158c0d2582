// Assembly of self-extracting files; see SelfExtractor.h.
#include "tools/writer/SelfExtractor.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "tools/writer/WriterFormat.h"

namespace yulwriter {

namespace {

// Fills out, which starts at file offset base, up to file offset offset.
void PadTo(std::vector<uint8_t>& out, uint64_t base, uint64_t offset, uint8_t fill,
           const char* what) {
  // end is the file offset just past what out holds: out.size() for the prefix (base 0), or
  // archiveEnd plus the suffix bytes so far for the suffix. An offset equal to end adds no filler.
  const uint64_t end = base + out.size();
  if (offset < end) {
    fprintf(stderr, "archive writer: the %s offset %llu overlaps the %llu bytes before it\n", what,
            static_cast<unsigned long long>(offset), static_cast<unsigned long long>(end));
    abort();
  }
  // Because offset >= end here, this only grows out, with fill in the new bytes; for example base
  // 100, out empty and offset 164 give 64 fill bytes.
  out.resize(static_cast<size_t>(offset - base), fill);
}

}  // namespace

std::vector<uint8_t> TranslationBlock(const std::string& lines, size_t fillerBytes) {
  constexpr size_t kFillerLine = 64;  // '#'s and CR LF
  // sizeof takes the whole 13-byte array, so the marker goes in exactly, and CR LF follows it.
  std::string text(kTranslationMarker, kTranslationMarker + sizeof(kTranslationMarker));
  text += "\r\n";
  // Adds exactly fillerBytes: full 64-byte lines of 62 '#' plus CR LF, then the rest. A rest of 3
  // to 63 becomes that many '#' minus two plus CR LF, and a rest of 1 or 2 becomes bare '\n's. For
  // example, 130 gives two full lines and "\n\n".
  for (size_t left = fillerBytes; left > 0;) {
    const size_t line = left < kFillerLine ? left : kFillerLine;
    text += line > 2 ? std::string(line - 2, '#') + "\r\n" : std::string(line, '\n');
    left -= line;
  }
  text += lines;
  return std::vector<uint8_t>(text.begin(), text.end());
}

std::vector<uint8_t> SfxPrefix(const SfxLayout& layout) {
  std::vector<uint8_t> out = layout.module;
  if (!layout.translation.empty() && !layout.translationAfterArchive) {
    // A translation block in front of the archive starts at translationOffset, or directly after
    // the module when none is given.
    PadTo(out, 0, layout.translationOffset.value_or(out.size()), layout.fill, "translation block");
    out.insert(out.end(), layout.translation.begin(), layout.translation.end());
  }
  // With no archiveOffset the marker follows directly; an offset inside the bytes already placed
  // aborts in PadTo.
  PadTo(out, 0, layout.archiveOffset.value_or(out.size()), layout.fill, "archive");
  return out;
}

std::vector<uint8_t> SfxSuffix(const SfxLayout& layout, uint64_t archiveEnd) {
  std::vector<uint8_t> out;
  if (!layout.translation.empty() && layout.translationAfterArchive) {
    // translationOffset is a file offset, so the suffix is measured from archiveEnd, where its
    // first byte lies.
    PadTo(out, archiveEnd, layout.translationOffset.value_or(archiveEnd), layout.fill,
          "translation block");
    out.insert(out.end(), layout.translation.begin(), layout.translation.end());
  }
  return out;
}

std::vector<uint8_t> BuildSelfExtractor(const SfxLayout& layout,
                                        const std::vector<uint8_t>& archive) {
  std::vector<uint8_t> out = SfxPrefix(layout);
  out.insert(out.end(), archive.begin(), archive.end());
  // out.size() is now the archive's end in file offsets, which SfxSuffix takes as its base.
  const std::vector<uint8_t> suffix = SfxSuffix(layout, out.size());
  out.insert(out.end(), suffix.begin(), suffix.end());
  return out;
}

}  // namespace yulwriter
