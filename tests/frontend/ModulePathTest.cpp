// The module started from a folder whose name has characters outside the
// ANSI code page (1252 here), as a user may well name one: the ANSI form of
// its own path has '?' for them, so it must open its own file by the wide
// path. A silent run then extracts everything, as from any other folder.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/writer/ArchiveWriter.h"
#include "tools/writer/SelfExtractor.h"

namespace {

namespace fs = std::filesystem;
namespace yw = yulwriter;

constexpr DWORD kRunLimitMs = 60000;

std::vector<uint8_t> ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs the program with the arguments; its exit code, or -1 when it did not
// end in time (it is then ended).
long RunToEnd(const fs::path& program, const std::wstring& arguments) {
  std::wstring commandLine = L"\"" + program.wstring() + L"\" " + arguments;
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  if (!CreateProcessW(program.wstring().c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0,
                      nullptr, nullptr, &startup, &process)) {
    return -2;
  }
  long code = -1;
  if (WaitForSingleObject(process.hProcess, kRunLimitMs) == WAIT_OBJECT_0) {
    DWORD exitCode = 0;
    GetExitCodeProcess(process.hProcess, &exitCode);
    code = static_cast<long>(exitCode);
  } else {
    TerminateProcess(process.hProcess, 1);
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return code;
}

TEST(ModulePath, ModuleInAFolderOutsideTheCodePageReadsItself) {
  const fs::path root = fs::temp_directory_path() / "yul-module-path";
  std::error_code error;
  fs::remove_all(root, error);
  const fs::path folder = root / fs::path(u"\u65E5\u672C dir");
  const fs::path out = root / "out";
  fs::create_directories(folder);

  yw::ArchiveWriter writer;
  writer.AddEntry(yw::FileEntry("readme.txt", {'h', 'e', 'l', 'l', 'o'}));
  writer.Finish();
  yw::SfxLayout layout;
  layout.module = ReadBytes(std::string("Z:") + YUL_MODULE_FILE);
  ASSERT_FALSE(layout.module.empty()) << YUL_MODULE_FILE;
  const std::vector<uint8_t> setup = yw::BuildSelfExtractor(layout, writer.Bytes());
  const fs::path program = folder / "setup.exe";
  FILE* file = _wfopen(program.wstring().c_str(), L"wb");
  ASSERT_NE(file, nullptr);
  fwrite(setup.data(), 1, setup.size(), file);
  fclose(file);

  EXPECT_EQ(RunToEnd(program, L"-s1 \"-d" + out.wstring() + L"\""), 0);
  EXPECT_EQ(ReadText(out / "readme.txt"), "hello");
  fs::remove_all(root, error);
}

}  // namespace
