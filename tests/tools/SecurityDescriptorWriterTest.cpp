// The writer's security descriptors against the system's own (under Wine):
// the bytes the platform makes from a descriptor string are the writer's
// bytes for the same parts, and the platform reads the writer's bytes back
// as the parts they were made of.
#include <windows.h>

#include <sddl.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/writer/SecurityDescriptor.h"

namespace yw = yulwriter;

namespace {

constexpr uint32_t kFileAllAccess = 0x1F01FF;
constexpr uint32_t kFileGenericRead = 0x120089;
constexpr uint8_t kSuccessfulAccessFlag = 0x40;

std::vector<uint8_t> FromString(const wchar_t* text) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  ULONG size = 0;
  EXPECT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(text, SDDL_REVISION_1,
                                                                   &descriptor, &size));
  const uint8_t* bytes = static_cast<const uint8_t*>(descriptor);
  std::vector<uint8_t> out(bytes, bytes + size);
  LocalFree(descriptor);
  return out;
}

std::wstring ToString(std::vector<uint8_t> bytes, SECURITY_INFORMATION information) {
  EXPECT_TRUE(IsValidSecurityDescriptor(bytes.data()));
  EXPECT_EQ(GetSecurityDescriptorLength(bytes.data()), bytes.size());
  wchar_t* text = nullptr;
  EXPECT_TRUE(ConvertSecurityDescriptorToStringSecurityDescriptorW(bytes.data(), SDDL_REVISION_1,
                                                                   information, &text, nullptr));
  std::wstring out = text != nullptr ? text : L"";
  LocalFree(text);
  return out;
}

TEST(SecurityDescriptorWriter, SameBytesAsThePlatform) {
  EXPECT_EQ(yw::SelfRelativeBytes(yw::EveryoneDescriptor(kFileAllAccess)),
            FromString(L"O:BAG:BAD:(A;;FA;;;WD)"));
}

TEST(SecurityDescriptorWriter, ThePlatformReadsEveryPart) {
  yw::SecurityDescriptor d = yw::EveryoneDescriptor(kFileGenericRead);
  d.owner = yw::MakeSid(5, {18});  // local system
  d.dacl->aces.insert(d.dacl->aces.begin(),
                      yw::Ace{yw::AceType::Denied, 0, kFileAllAccess, yw::MakeSid(5, {7})});
  d.sacl = yw::Acl{
      2, {yw::Ace{yw::AceType::Audit, kSuccessfulAccessFlag, kFileAllAccess, yw::MakeSid(1, {0})}}};
  EXPECT_EQ(
      ToString(yw::SelfRelativeBytes(d), OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION |
                                             DACL_SECURITY_INFORMATION | SACL_SECURITY_INFORMATION),
      L"O:SYG:BAD:(D;;FA;;;AN)(A;;FR;;;WD)S:(AU;SA;FA;;;WD)");
}

}  // namespace
