// Security descriptors applied under Wine, which keeps no access lists but
// has the real token: the seam in place of SetFileSecurity sees which object
// and which bytes the call gets, with which information, and the token's
// privileges during the call; the test sees them before and after. A
// descriptor that is not sound never reaches the call.
#include "platform/FileSecurity.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/FileSystem.h"
#include "tests/platform/SecurityCalls.h"
#include "tests/platform/Win32TestFolder.h"
#include "tools/writer/SecurityDescriptor.h"

namespace yw = yulwriter;

namespace {

constexpr uint32_t kFileAllAccess = 0x1F01FF;

class FileSecurityTest : public Win32TestFolder {
protected:
  void SetUp() override {
    Win32TestFolder::SetUp();
    SecurityCalls().clear();
    SecurityCallResult() = 1;
    gSetFileSecurityHook = RecordSecurityCall;
    SetPrivilege("SeSecurityPrivilege", false);
    SetPrivilege("SeRestorePrivilege", false);
  }
  void TearDown() override {
    gSetFileSecurityHook = nullptr;
    gPlatformVersion = {};
    Win32TestFolder::TearDown();
  }

  static bool Apply(const char* name, const std::u16string* wide, const std::vector<uint8_t>& d) {
    return ApplyFileSecurity(name,
                             wide ? reinterpret_cast<const WideChar*>(wide->c_str()) : nullptr,
                             d.data(), static_cast<uint32_t>(d.size()));
  }
};

// The privileges are on for the call only, and each goes back to the state
// it had: off stays off, on stays on.
TEST_F(FileSecurityTest, PrivilegesAreEnabledForTheCallOnly) {
  const std::vector<uint8_t> descriptor = yw::SelfRelativeBytes(yw::EveryoneDescriptor(1));
  const std::u16string wide = u"f\u00FCr.txt";
  for (bool securityBefore : {false, true}) {
    SCOPED_TRACE(securityBefore);
    SecurityCalls().clear();
    SetPrivilege("SeSecurityPrivilege", securityBefore);
    EXPECT_TRUE(Apply("fur.txt", &wide, descriptor));
    ASSERT_EQ(SecurityCalls().size(), 1u);
    EXPECT_EQ(SecurityCalls()[0].name, "fur.txt");
    EXPECT_TRUE(SecurityCalls()[0].wide);
    EXPECT_EQ(SecurityCalls()[0].wideName, wide);
    EXPECT_EQ(SecurityCalls()[0].descriptor, descriptor);
    EXPECT_EQ(SecurityCalls()[0].information, kSecurityInfoBase | kSecurityInfoSacl);
    EXPECT_TRUE(SecurityCalls()[0].securityEnabled);
    EXPECT_TRUE(SecurityCalls()[0].restoreEnabled);
    EXPECT_EQ(PrivilegeEnabled("SeSecurityPrivilege"), securityBefore);
    EXPECT_FALSE(PrivilegeEnabled("SeRestorePrivilege"));
  }
}

TEST_F(FileSecurityTest, NarrowNameWhereTheWideCallsAreNotUsed) {
  const std::vector<uint8_t> descriptor = yw::SelfRelativeBytes(yw::EveryoneDescriptor(1));
  EXPECT_TRUE(Apply("plain.txt", nullptr, descriptor));
  gPlatformVersion = {true, VER_PLATFORM_WIN32_WINDOWS, 4};
  const std::u16string wide = u"wide.txt";
  EXPECT_TRUE(Apply("narrow.txt", &wide, descriptor));
  ASSERT_EQ(SecurityCalls().size(), 2u);
  EXPECT_FALSE(SecurityCalls()[0].wide);
  EXPECT_EQ(SecurityCalls()[1].name, "narrow.txt");
  EXPECT_FALSE(SecurityCalls()[1].wide);
}

TEST_F(FileSecurityTest, UnsoundDescriptorsNeverReachTheSystem) {
  const std::vector<uint8_t> good = yw::SelfRelativeBytes(yw::EveryoneDescriptor(kFileAllAccess));
  std::vector<uint8_t> cut(good.begin(), good.begin() + 19);
  std::vector<uint8_t> offsetBeyond = good;
  offsetBeyond[16] = 0xF0;  // the discretionary list far beyond the bytes
  std::vector<uint8_t> notSelfRelative = good;
  notSelfRelative[3] = 0;
  // Owner and group the same identifier: every part lies inside, but the
  // descriptor, which counts each part, is longer than its bytes. In good:
  // owner at 20, group at 36, the list at 52.
  std::vector<uint8_t> shared = good;
  shared.erase(shared.begin() + 36, shared.begin() + 52);
  shared[8] = 20;
  shared[16] = 36;
  for (const auto& bytes : {std::vector<uint8_t>{}, cut, offsetBeyond, notSelfRelative, shared})
    EXPECT_FALSE(Apply("x.txt", nullptr, bytes)) << bytes.size();
  EXPECT_TRUE(SecurityCalls().empty());
}

TEST_F(FileSecurityTest, TheSystemsAnswerIsTheResult) {
  const std::vector<uint8_t> descriptor = yw::SelfRelativeBytes(yw::EveryoneDescriptor(1));
  SecurityCallResult() = 0;
  EXPECT_FALSE(Apply("x.txt", nullptr, descriptor));
  EXPECT_FALSE(PrivilegeEnabled("SeSecurityPrivilege"));
  EXPECT_FALSE(PrivilegeEnabled("SeRestorePrivilege"));
  // The real call: Wine accepts the descriptor for a file that exists.
  gSetFileSecurityHook = nullptr;
  WriteAll(Path("real.txt"), "x");
  EXPECT_TRUE(Apply("real.txt", nullptr, descriptor));
  EXPECT_FALSE(Apply("missing.txt", nullptr, descriptor));
}

}  // namespace
