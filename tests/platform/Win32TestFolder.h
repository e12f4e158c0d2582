// A fresh folder under the Windows temporary folder for one test, named
// after the test so that a death test's child (which runs the test again up
// to the statement) works in the same place; it is emptied at the start and
// removed at the end. The current folder is set to it.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

class Win32TestFolder : public ::testing::Test {
protected:
  void SetUp() override {
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    root_ = std::filesystem::path(temp) /
            ("yul-" + std::string(info->test_suite_name()) + "-" + info->name());
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
    std::filesystem::create_directories(root_);
    GetCurrentDirectoryA(sizeof savedDirectory_, savedDirectory_);
    SetCurrentDirectoryA(root_.string().c_str());
  }

  void TearDown() override {
    SetCurrentDirectoryA(savedDirectory_);
    std::error_code ignored;
    std::filesystem::permissions(root_, std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove_all(root_, ignored);
  }

  // The absolute narrow name of a path below the folder.
  std::string Path(const std::string& relative) const { return (root_ / relative).string(); }

  static std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  static void WriteAll(const std::string& path, const std::string& data) {
    std::ofstream(path, std::ios::binary) << data;
  }

  static bool Exists(const std::string& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
  }

  static bool IsFolder(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  }

  std::filesystem::path root_;
  char savedDirectory_[MAX_PATH] = {};
};
