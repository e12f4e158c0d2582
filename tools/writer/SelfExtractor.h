// Self-extracting files: the module's bytes, then optionally a translation
// block, then the archive with its marker at a chosen file offset. Gaps are
// filled with one byte value, so a test can place either block exactly at
// the bounds the module's searches have.
#pragma once

#include <stdint.h>

#include <optional>
#include <string>
#include <vector>

namespace yulwriter {

struct SfxLayout {
  std::vector<uint8_t> module;
  std::vector<uint8_t> translation;           // a whole block (TranslationBlock); empty: none
  std::optional<uint64_t> translationOffset;  // default: right after the module
  bool translationAfterArchive = false;       // behind the archive, where no scan looks
  std::optional<uint64_t> archiveOffset;      // the marker's offset; default: right after the rest
  uint8_t fill = 0;
};

// The translation block: its 13-byte marker, its line break, fillerBytes of
// lines that are no entries ('#' lines, to move the entries towards or past
// the block's size limit), then the entry lines as given (for example
// "28b64ee0=\"Zielordner\"\r\n").
std::vector<uint8_t> TranslationBlock(const std::string& lines, size_t fillerBytes = 0);

// The whole file. Offsets that would overlap what lies before them are a
// fault of the caller (printed, then abort).
std::vector<uint8_t> BuildSelfExtractor(const SfxLayout& layout,
                                        const std::vector<uint8_t>& archive);
// The same in three parts, for an archive written between them: what goes
// before the archive (module, translation block, filler up to the marker),
// and what goes after it, given the file size up to the archive's end.
std::vector<uint8_t> SfxPrefix(const SfxLayout& layout);
std::vector<uint8_t> SfxSuffix(const SfxLayout& layout, uint64_t archiveEnd);

}  // namespace yulwriter
