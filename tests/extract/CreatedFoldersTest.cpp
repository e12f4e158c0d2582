// The set of folders a run created: each folder is found again under the
// forms of its name the file system takes for the same, and only those;
// the set grows far beyond its first table.
#include "extract/CreatedFolders.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const WideChar* W(const std::u16string& text) {
  return reinterpret_cast<const WideChar*>(text.c_str());
}

TEST(CreatedFolders, FindsAFolderUnderItsOtherSpellings) {
  CreatedFolders folders;
  EXPECT_FALSE(folders.Contains("a", nullptr));
  folders.FolderMade("dir\\Sub", nullptr);
  folders.FolderMade("", W(u"Gr\u00FC\u00DFe\\x"));
  EXPECT_TRUE(folders.Contains("dir\\Sub", nullptr));
  EXPECT_TRUE(folders.Contains("DIR/sub", nullptr));
  EXPECT_TRUE(folders.Contains("dir\\sub\\", nullptr));
  EXPECT_TRUE(folders.Contains("ignored", W(u"dir\\sub")));  // the wide name decides
  EXPECT_TRUE(folders.Contains("", W(u"gr\u00FC\u00DFe/X")));
  EXPECT_FALSE(folders.Contains("dir", nullptr));
  EXPECT_FALSE(folders.Contains("dir\\Sub2", nullptr));
  EXPECT_FALSE(folders.Contains("dir\\Sub", W(u"other")));
  // Letters beyond ASCII keep their case: another folder, as far as the set
  // can tell.
  EXPECT_FALSE(folders.Contains("", W(u"GR\u00DC\u00DFE\\x")));
  EXPECT_FALSE(folders.Contains("", nullptr));
}

TEST(CreatedFolders, HoldsManyFolders) {
  CreatedFolders folders;
  constexpr int kCount = 5000;
  for (int i = 0; i < kCount; i++) {
    const std::string name = "d" + std::to_string(i) + "\\x";
    folders.FolderMade(name.c_str(), nullptr);
    folders.FolderMade(name.c_str(), nullptr);  // made twice, kept once
  }
  for (int i = 0; i < kCount; i++) {
    const std::string name = "D" + std::to_string(i) + "/X";
    EXPECT_TRUE(folders.Contains(name.c_str(), nullptr)) << name;
    EXPECT_FALSE(folders.Contains(("d" + std::to_string(i)).c_str(), nullptr));
  }
}

}  // namespace
