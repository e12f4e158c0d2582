// Security descriptors for "ACL" fixtures: owner, group and the two access
// lists written in the platform's self-relative layout, as an NTFS volume
// hands them to an archiver. Tests break the bytes afterwards where they
// need a malformed descriptor.
#pragma once

#include <stdint.h>

#include <array>
#include <optional>
#include <vector>

namespace yulwriter {

// A security identifier: its 6-byte authority and up to 15 sub-authorities.
struct Sid {
  std::array<uint8_t, 6> authority{};
  std::vector<uint32_t> subAuthorities;
};

// The identifier S-1-<authority>-<sub>-...; the authority below 2^32.
Sid MakeSid(uint32_t authority, std::vector<uint32_t> subAuthorities);

namespace AceType {
enum : uint8_t { Allowed = 0, Denied = 1, Audit = 2 };
}

// One access entry of the plain kinds (allow, deny, audit): a mask for one
// identifier.
struct Ace {
  uint8_t type = AceType::Allowed;
  uint8_t flags = 0;
  uint32_t mask = 0;
  Sid sid;
};

struct Acl {
  uint8_t revision = 2;
  std::vector<Ace> aces;
};

struct SecurityDescriptor {
  std::optional<Sid> owner;
  std::optional<Sid> group;
  std::optional<Acl> sacl;  // present: the system list and its control bit
  std::optional<Acl> dacl;  // present: the discretionary list and its control bit
};

// The self-relative form: the 20-byte header, then owner, group, system and
// discretionary list in that order.
std::vector<uint8_t> SelfRelativeBytes(const SecurityDescriptor& descriptor);

// A small complete descriptor: owner and group Administrators, one entry
// allowing everyone the access in mask.
SecurityDescriptor EveryoneDescriptor(uint32_t mask);

}  // namespace yulwriter
