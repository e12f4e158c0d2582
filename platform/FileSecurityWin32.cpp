// Applying security descriptors; see FileSecurity.h.
#include <windows.h>

#include "platform/FileSecurity.h"
#include "platform/FileSystem.h"
#include "platform/SecurityDescriptor.h"
#include "platform/WideWin32.h"

// A global, so it starts null and SetSecurity calls the system unless a test fills it.
int (*gSetFileSecurityHook)(const char* name, const WideChar* nameW, uint32_t information,
                            const void* descriptor);

namespace {

constexpr const char kSecurityPrivilege[] = "SeSecurityPrivilege";
constexpr const char kRestorePrivilege[] = "SeRestorePrivilege";

// One privilege of the process token, enabled for the life of the object and
// then put back in the state the token had before.
class EnabledPrivilege {
public:
  // previous_ is marked empty first, so the destructor restores nothing when the token is missing,
  // the name is unknown or the adjustment fails. The buffer size passed holds one entry, as
  // exactly one privilege is changed.
  EnabledPrivilege(HANDLE token, const char* name)
      : token_(token), enabled_(false), adjusted_(false) {
    previous_.PrivilegeCount = 0;
    TOKEN_PRIVILEGES wanted = {};
    if (token_ == nullptr || !LookupPrivilegeValueA(nullptr, name, &wanted.Privileges[0].Luid))
      return;
    wanted.PrivilegeCount = 1;
    wanted.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    DWORD length = 0;
    adjusted_ =
        AdjustTokenPrivileges(token_, FALSE, &wanted, sizeof previous_, &previous_, &length) != 0;
    // A privilege the token does not have is "not all assigned", and the
    // call still succeeds.
    enabled_ = adjusted_ && GetLastError() == ERROR_SUCCESS;
  }
  // previous_ lists only privileges the call changed; one that was already enabled leaves a count
  // of 0 and is not touched here.
  ~EnabledPrivilege() {
    if (adjusted_ && previous_.PrivilegeCount != 0)
      AdjustTokenPrivileges(token_, FALSE, &previous_, 0, nullptr, nullptr);
  }
  EnabledPrivilege(const EnabledPrivilege&) = delete;
  EnabledPrivilege& operator=(const EnabledPrivilege&) = delete;

  bool Enabled() const { return enabled_; }

private:
  HANDLE token_;
  bool enabled_;
  bool adjusted_;
  TOKEN_PRIVILEGES previous_;
};

class ProcessToken {
public:
  // On failure the handle stays null, and each EnabledPrivilege built from it does nothing and
  // reports not enabled.
  ProcessToken() : handle_(nullptr) {
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &handle_))
      handle_ = nullptr;
  }
  ~ProcessToken() {
    if (handle_ != nullptr)
      CloseHandle(handle_);
  }
  ProcessToken(const ProcessToken&) = delete;
  ProcessToken& operator=(const ProcessToken&) = delete;

  HANDLE Handle() const { return handle_; }

private:
  HANDLE handle_;
};

// The byte-range check runs first because IsValidSecurityDescriptor follows offsets inside the
// descriptor; the length test then keeps the system from reading past size.
bool DescriptorIsSound(const uint8_t* descriptor, uint32_t size) {
  if (!SecurityDescriptorFits(descriptor, size))
    return false;
  PSECURITY_DESCRIPTOR bytes = const_cast<uint8_t*>(descriptor);
  return IsValidSecurityDescriptor(bytes) && GetSecurityDescriptorLength(bytes) <= size;
}

BOOL SetSecurity(const char* name, const WideChar* nameW, uint32_t information,
                 const uint8_t* descriptor) {
  PSECURITY_DESCRIPTOR bytes = const_cast<uint8_t*>(descriptor);
  // The wide name is used only on NT and only when it is not empty; the hook is given the same
  // choice, so it sees the name the real call would use.
  const WideChar* wide =
      GetNtMajorVersion() != 0 && nameW != nullptr && nameW[0] != 0 ? nameW : nullptr;
  if (gSetFileSecurityHook != nullptr)
    return gSetFileSecurityHook(name, wide, information, bytes) != 0;
  return wide != nullptr ? SetFileSecurityW(AsWin(wide), information, bytes)
                         : SetFileSecurityA(name, information, bytes);
}

}  // namespace

bool ApplyFileSecurity(const char* name, const WideChar* nameW, const uint8_t* descriptor,
                       uint32_t size) {
  if (!DescriptorIsSound(descriptor, size))
    return false;
  // Declaration order matters: the token is made first and closed last, and the restore privilege
  // is put back before the security one, the reverse of enabling.
  ProcessToken token;
  EnabledPrivilege security(token.Handle(), kSecurityPrivilege);
  EnabledPrivilege restore(token.Handle(), kRestorePrivilege);
  // The system list is asked for only when the security privilege really was enabled; the restore
  // privilege is not checked, so a refused owner change shows only as a false return.
  const uint32_t information = kSecurityInfoBase | (security.Enabled() ? kSecurityInfoSacl : 0);
  return SetSecurity(name, nameW, information, descriptor) != 0;
}
