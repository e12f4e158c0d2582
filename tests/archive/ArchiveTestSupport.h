// Shared by the archive reader's tests: a fixture that starts every test with
// a clean error state and scripted front end, and small helpers around the
// writer's archives.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/ErrorState.h"
#include "tests/archive/MemoryArchive.h"
#include "tests/support/ScriptedUi.h"
#include "tools/writer/ArchiveWriter.h"
#include "tools/writer/SelfExtractor.h"

inline std::vector<uint8_t> Bytes(const std::string& text) {
  return std::vector<uint8_t>(text.begin(), text.end());
}

inline std::u16string Wide(const WideChar* text) {
  std::u16string result;
  for (; *text; ++text)
    result.push_back(*text);
  return result;
}

// A one-volume archive of the given entries, finished with an End block.
inline std::vector<uint8_t> ArchiveOf(const std::vector<yulwriter::EntryOptions>& entries,
                                      yulwriter::ArchiveOptions options = {}) {
  yulwriter::ArchiveWriter writer(options);
  for (const auto& entry : entries)
    writer.AddEntry(entry);
  writer.Finish();
  return writer.Bytes();
}

// A self-extracting file with the archive's marker at offset: module bytes
// with false starts of the marker in them, so the search has to pass over
// them. Without an archive, the module bytes alone.
inline std::vector<uint8_t> Prefixed(size_t offset, const std::vector<uint8_t>& archive) {
  static const uint8_t kFalseStart[] = {'Y', 'u', 'l', '!', 0x1A, 0x07, 0x01};
  yulwriter::SfxLayout layout;
  layout.module.assign(offset, 'Y');
  for (size_t i = 0; i + sizeof(kFalseStart) <= offset; i += 4096)
    std::copy(std::begin(kFalseStart), std::end(kFalseStart), layout.module.begin() + i);
  if (archive.empty())
    return layout.module;
  layout.archiveOffset = offset;
  return yulwriter::BuildSelfExtractor(layout, archive);
}

class ArchiveTest : public testing::Test {
protected:
  void SetUp() override {
    ResetScriptedUi();
    // A refused password then returns to the test instead of ending it.
    gErrorState.exitCode = 0;
    gErrorState.exitOnBreak = false;
  }

  static std::unique_ptr<MemoryArchive> Open(std::vector<uint8_t> bytes) {
    return std::make_unique<MemoryArchive>(std::move(bytes));
  }

  // Recognises the archive and reads its first block after the Main block.
  // The comment scan of the recognition has read that block once already;
  // what it reported is dropped, so the lines are those of this read.
  static std::unique_ptr<MemoryArchive> FirstBlock(std::vector<uint8_t> bytes) {
    auto archive = Open(std::move(bytes));
    EXPECT_TRUE(archive->Recognize(true));
    ResetScriptedUi();
    EXPECT_NE(archive->ReadBlockHeader(), 0);
    return archive;
  }

  static const std::vector<std::string>& Lines() { return Ui().errorLines; }
};
