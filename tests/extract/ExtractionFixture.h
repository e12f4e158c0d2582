// The frame of the extraction tests under Wine: a temporary folder per test
// holding the archive and, beside it, the destination, which is the current
// folder while the run works (as the front end makes it); the run itself,
// set up as the front end's job; and a snapshot of the whole tree, to show
// that nothing outside the destination changed.
//
// The folder is named after the test, so that the child process of a death
// test, which runs the test again from its start, works in the same folder
// and the parent can look at what the child left.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <memory>
#include <string>
#include <vector>

#include "extract/Extractor.h"
#include "extract/JobSettings.h"
#include "platform/ErrorState.h"
#include "tests/support/ScriptedUi.h"
#include "tools/writer/ArchiveWriter.h"
#include "tools/writer/crypto/PasswordEncryptor.h"
#include "tools/writer/lz/LzPacker.h"

namespace yw = yulwriter;
namespace fs = std::filesystem;

inline std::vector<uint8_t> PatternBytes(size_t size, uint8_t seed = 1) {
  std::vector<uint8_t> bytes(size);
  for (size_t i = 0; i < size; i++)
    bytes[i] = static_cast<uint8_t>(seed + i * 131 + (i >> 9));
  return bytes;
}

inline std::vector<uint8_t> TextBytes(const std::string& text) {
  return std::vector<uint8_t>(text.begin(), text.end());
}

// One archive of the given entries, finished with an End block.
inline std::vector<uint8_t> BuildArchive(const std::vector<yw::EntryOptions>& entries,
                                         uint16_t mainFlags = 0) {
  yw::ArchiveOptions options;
  options.mainFlags = mainFlags;
  yw::ArchiveWriter writer(options);
  for (const yw::EntryOptions& entry : entries)
    writer.AddEntry(entry);
  writer.Finish();
  return writer.Bytes();
}

// What a path holds, for before-and-after comparisons.
struct PathState {
  bool directory = false;
  uint32_t attributes = 0;
  uint64_t writeTime = 0;
  std::string content;
  bool operator==(const PathState& other) const {
    return directory == other.directory && attributes == other.attributes &&
           writeTime == other.writeTime && content == other.content;
  }
};

class ExtractionTest : public ::testing::Test {
protected:
  void SetUp() override {
    ResetScriptedUi();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    for (char& c : name)
      if (c == '/')
        c = '_';
    root = fs::temp_directory_path() / ("yul-extract-" + name);
    RemoveTree(root);
    fs::create_directories(root / "dest");
    previous = fs::current_path();
    fs::current_path(root / "dest");
  }

  void TearDown() override {
    fs::current_path(previous);
    RemoveTree(root);
  }

  fs::path Dest() const { return root / "dest"; }

  // Empties the destination between the cases of one test (the folder
  // itself stays: it is the current folder).
  void FreshDest() {
    ResetScriptedUi();
    for (const auto& item : fs::directory_iterator(Dest()))
      RemoveTree(item.path());
  }

  // Writes the archive beside the destination and runs the front end's job
  // on it; the exit code is read from gErrorState afterwards.
  void Extract(const std::vector<uint8_t>& archive) {
    StageArchive(archive);
    RunExtraction();
  }
  void StageArchive(const std::vector<uint8_t>& archive) { WriteFile(ArchivePath(), archive); }
  fs::path ArchivePath() const { return root / "fixture.yul"; }

  void RunExtraction() { RunExtraction(ArchivePath()); }
  void RunExtraction(const fs::path& path) { RunExtraction(path.string().c_str(), nullptr); }
  // The archive by its narrow name and, when given, its wide one.
  void RunExtraction(const char* name, const WideChar* wideName) {
    InitProcessState();
    JobSettings job;
    CopyStringTruncated(job.command, "X", sizeof(job.command));
    job.fileArguments.Add("*");
    job.AppendArchiveName(name, wideName);
    job.restoreSecurity = restoreSecurity;
    job.modificationTimeMode = job.creationTimeMode = job.accessTimeMode = 4;
    extractor = std::make_unique<Extractor>();
    extractor->Run(job);
  }

  static void WriteFile(const fs::path& path, const std::vector<uint8_t>& bytes) {
    fs::create_directories(path.parent_path());
    FILE* file = _wfopen(path.wstring().c_str(), L"wb");
    ASSERT_NE(file, nullptr) << path.string();
    fwrite(bytes.data(), 1, bytes.size(), file);
    fclose(file);
  }
  static void WriteFile(const fs::path& path, const std::string& text) {
    WriteFile(path, TextBytes(text));
  }

  static std::string ReadFile(const fs::path& path) {
    FILE* file = _wfopen(path.wstring().c_str(), L"rb");
    if (file == nullptr)
      return "<missing>";
    std::string text;
    char buffer[65536];
    for (size_t n; (n = fread(buffer, 1, sizeof(buffer), file)) > 0;)
      text.append(buffer, n);
    fclose(file);
    return text;
  }

  static uint32_t Attributes(const fs::path& path) {
    return GetFileAttributesW(path.wstring().c_str());
  }

  // Every path below root (the archive and the destination's own content
  // included) with what it holds.
  std::map<std::wstring, PathState> Snapshot() const {
    std::map<std::wstring, PathState> state;
    state[L"."] = StateOf(root);
    for (const auto& item : fs::recursive_directory_iterator(root))
      state[fs::relative(item.path(), root).wstring()] = StateOf(item.path());
    return state;
  }

  static PathState StateOf(const fs::path& path) {
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    PathState state;
    if (!GetFileAttributesExW(path.wstring().c_str(), GetFileExInfoStandard, &data))
      return state;
    state.attributes = data.dwFileAttributes;
    state.directory = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    state.writeTime = (static_cast<uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) |
                      data.ftLastWriteTime.dwLowDateTime;
    if (!state.directory)
      state.content = ReadFile(path);
    return state;
  }

  static void RemoveTree(const fs::path& path) {
    std::error_code error;
    if (!fs::exists(path, error))
      return;
    for (const auto& item : fs::recursive_directory_iterator(path, error))
      SetFileAttributesW(item.path().wstring().c_str(), FILE_ATTRIBUTE_NORMAL);
    SetFileAttributesW(path.wstring().c_str(), FILE_ATTRIBUTE_NORMAL);
    fs::remove_all(path, error);
  }

  fs::path root;
  fs::path previous;
  bool restoreSecurity = true;  // as the front end's job
  std::unique_ptr<Extractor> extractor;
};
