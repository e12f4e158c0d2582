// Security descriptors applied to files and folders (Windows NT only).
//
// A descriptor from an archive is untrusted: it must fit its bytes
// (SecurityDescriptor.h) before the system's own checks see it. Setting an
// owner other than the current user needs the restore privilege, and a
// system access list the security privilege; both are enabled around each
// call only and then put back as they were, so that nothing else the process
// does, nor any program it starts, runs with them.
#pragma once

#include <stdint.h>

#include "platform/Text.h"

// What SetFileSecurity is given: owner, group and discretionary list, and
// the system list when the security privilege is held.
constexpr uint32_t kSecurityInfoBase = 0x7;  // OWNER | GROUP | DACL_SECURITY_INFORMATION
constexpr uint32_t kSecurityInfoSacl = 0x8;  // SACL_SECURITY_INFORMATION

// Test seam: when set, called in place of SetFileSecurityW (nameW given) or
// SetFileSecurityA (nameW null), with the privileges enabled as for the
// real call; non-zero is success. The module never sets it.
extern int (*gSetFileSecurityHook)(const char* name, const WideChar* nameW, uint32_t information,
                                   const void* descriptor);

// Applies the self-relative descriptor of size bytes to the file or folder.
// False, without calling the system, for a descriptor that is not sound (at
// least its header, every part inside the bytes, valid to the system, and
// its length within them), and when the system refuses it.
bool ApplyFileSecurity(const char* name, const WideChar* nameW, const uint8_t* descriptor,
                       uint32_t size);
