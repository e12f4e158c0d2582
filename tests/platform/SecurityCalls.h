// What the tests see of security descriptors under Wine: the process
// token's privileges, read and set with the real calls (Wine's token has
// them, off at the start), and a recorder for the seam in place of
// SetFileSecurity, which notes every call with the privileges it ran under.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/FileSecurity.h"

// Whether the process token has the privilege enabled.
inline bool PrivilegeEnabled(const char* name) {
  HANDLE token = nullptr;
  EXPECT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
  LUID luid = {};
  EXPECT_TRUE(LookupPrivilegeValueA(nullptr, name, &luid));
  std::vector<uint8_t> buffer(4096);
  DWORD length = 0;
  EXPECT_TRUE(GetTokenInformation(token, TokenPrivileges, buffer.data(),
                                  static_cast<DWORD>(buffer.size()), &length));
  CloseHandle(token);
  const auto* privileges = reinterpret_cast<const TOKEN_PRIVILEGES*>(buffer.data());
  for (DWORD i = 0; i < privileges->PrivilegeCount; i++) {
    const LUID_AND_ATTRIBUTES& p = privileges->Privileges[i];
    if (p.Luid.LowPart == luid.LowPart && p.Luid.HighPart == luid.HighPart)
      return (p.Attributes & SE_PRIVILEGE_ENABLED) != 0;
  }
  return false;
}

inline void SetPrivilege(const char* name, bool enabled) {
  HANDLE token = nullptr;
  ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES, &token));
  TOKEN_PRIVILEGES wanted = {};
  wanted.PrivilegeCount = 1;
  ASSERT_TRUE(LookupPrivilegeValueA(nullptr, name, &wanted.Privileges[0].Luid));
  wanted.Privileges[0].Attributes = enabled ? SE_PRIVILEGE_ENABLED : 0;
  ASSERT_TRUE(AdjustTokenPrivileges(token, FALSE, &wanted, 0, nullptr, nullptr));
  CloseHandle(token);
}

struct SecurityCall {
  std::string name;
  std::u16string wideName;
  bool wide = false;  // the wide call would have been made
  uint32_t information = 0;
  std::vector<uint8_t> descriptor;
  bool securityEnabled = false;
  bool restoreEnabled = false;
};

inline std::vector<SecurityCall>& SecurityCalls() {
  static std::vector<SecurityCall> calls;
  return calls;
}

// What the recorder answers: non-zero for success.
inline int& SecurityCallResult() {
  static int result = 1;
  return result;
}

inline int RecordSecurityCall(const char* name, const WideChar* nameW, uint32_t information,
                              const void* descriptor) {
  SecurityCall call;
  call.name = name;
  call.wide = nameW != nullptr;
  if (nameW != nullptr)
    call.wideName = reinterpret_cast<const char16_t*>(nameW);
  call.information = information;
  const uint8_t* bytes = static_cast<const uint8_t*>(descriptor);
  call.descriptor.assign(bytes, bytes + GetSecurityDescriptorLength(const_cast<void*>(descriptor)));
  call.securityEnabled = PrivilegeEnabled("SeSecurityPrivilege");
  call.restoreEnabled = PrivilegeEnabled("SeRestorePrivilege");
  SecurityCalls().push_back(call);
  return SecurityCallResult();
}
