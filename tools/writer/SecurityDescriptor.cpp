// The self-relative layout of security descriptors; see SecurityDescriptor.h.
#include "tools/writer/SecurityDescriptor.h"

#include <stdio.h>
#include <stdlib.h>

#include <utility>

namespace yulwriter {

namespace {

constexpr uint8_t kDescriptorRevision = 1;
constexpr uint8_t kSidRevision = 1;
constexpr size_t kSidMaxSubAuthorities = 15;
constexpr uint16_t kControlSelfRelative = 0x8000;
constexpr uint16_t kControlDaclPresent = 0x0004;
constexpr uint16_t kControlSaclPresent = 0x0010;
// Revision, a zero byte, the 16-bit control, then four 32-bit offsets at 4, 8, 12 and 16. An
// offset left 0 by resize means the part is absent.
constexpr size_t kHeaderSize = 20;
constexpr size_t kOwnerField = 4;
constexpr size_t kGroupField = 8;
constexpr size_t kSaclField = 12;
constexpr size_t kDaclField = 16;
constexpr size_t kAclHeaderSize = 8;
constexpr size_t kAceHeaderSize = 8;  // type, flags, size and the mask

constexpr uint32_t kNtAuthority = 5;
constexpr uint32_t kWorldAuthority = 1;
constexpr uint32_t kBuiltinDomain = 32;
constexpr uint32_t kAdministratorsAlias = 544;

void Put16(std::vector<uint8_t>& out, uint16_t value) {
  out.push_back(static_cast<uint8_t>(value));
  out.push_back(static_cast<uint8_t>(value >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8)
    out.push_back(static_cast<uint8_t>(value >> shift));
}

void Set32(std::vector<uint8_t>& out, size_t at, uint32_t value) {
  for (int i = 0; i < 4; i++)
    out[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// Writes the revision, the count, the six authority bytes and then each sub-authority
// little-endian, 8 + 4n bytes in all. The count must fit the limit of 15.
std::vector<uint8_t> SidBytes(const Sid& sid) {
  if (sid.subAuthorities.size() > kSidMaxSubAuthorities) {
    fprintf(stderr, "yulwriter: an identifier holds at most 15 sub-authorities\n");
    abort();
  }
  std::vector<uint8_t> out;
  out.push_back(kSidRevision);
  out.push_back(static_cast<uint8_t>(sid.subAuthorities.size()));
  for (uint8_t byte : sid.authority)
    out.push_back(byte);
  for (uint32_t sub : sid.subAuthorities)
    Put32(out, sub);
  return out;
}

// Entries are built first so the ACL header can hold the total size. Example: a world SID of 12
// bytes makes a 20-byte ACE and a 28-byte ACL.
std::vector<uint8_t> AclBytes(const Acl& acl) {
  std::vector<uint8_t> entries;
  for (const Ace& ace : acl.aces) {
    const std::vector<uint8_t> sid = SidBytes(ace.sid);
    entries.push_back(ace.type);
    entries.push_back(ace.flags);
    // Each ACE's size covers its eight-byte header and its SID.
    Put16(entries, static_cast<uint16_t>(kAceHeaderSize + sid.size()));
    Put32(entries, ace.mask);
    entries.insert(entries.end(), sid.begin(), sid.end());
  }
  std::vector<uint8_t> out;
  out.push_back(acl.revision);
  out.push_back(0);
  Put16(out, static_cast<uint16_t>(kAclHeaderSize + entries.size()));
  Put16(out, static_cast<uint16_t>(acl.aces.size()));
  Put16(out, 0);
  out.insert(out.end(), entries.begin(), entries.end());
  return out;
}

}  // namespace

Sid MakeSid(uint32_t authority, std::vector<uint32_t> subAuthorities) {
  Sid sid;
  // Only bytes 2 to 5 are written, most significant first. Example: authority 5 puts 0x05 in byte
  // 5 and zeros in bytes 2 to 4.
  for (int i = 0; i < 4; i++)
    sid.authority[5 - i] = static_cast<uint8_t>(authority >> (8 * i));
  sid.subAuthorities = std::move(subAuthorities);
  return sid;
}

std::vector<uint8_t> SelfRelativeBytes(const SecurityDescriptor& descriptor) {
  // The self-relative flag is always set. The SACL and DACL get present flags, but owner and group
  // have none.
  uint16_t control = kControlSelfRelative;
  if (descriptor.sacl)
    control |= kControlSaclPresent;
  if (descriptor.dacl)
    control |= kControlDaclPresent;
  std::vector<uint8_t> out = {kDescriptorRevision, 0};
  Put16(out, control);
  out.resize(kHeaderSize, 0);
  // Each offset is the output size at the moment its part is appended, counted from the
  // descriptor's first byte.
  auto place = [&out](size_t field, const std::vector<uint8_t>& part) {
    Set32(out, field, static_cast<uint32_t>(out.size()));
    out.insert(out.end(), part.begin(), part.end());
  };
  // Parts go in the order owner, group, SACL, DACL. Example: for EveryoneDescriptor the owner sits
  // at 20, the group at 36 and the DACL at 52, 80 bytes in all.
  if (descriptor.owner)
    place(kOwnerField, SidBytes(*descriptor.owner));
  if (descriptor.group)
    place(kGroupField, SidBytes(*descriptor.group));
  if (descriptor.sacl)
    place(kSaclField, AclBytes(*descriptor.sacl));
  if (descriptor.dacl)
    place(kDaclField, AclBytes(*descriptor.dacl));
  return out;
}

// Owner and group are both S-1-5-32-544. A revision-2 DACL holds one allow entry with mask for
// S-1-1-0, and there is no SACL.
SecurityDescriptor EveryoneDescriptor(uint32_t mask) {
  const Sid administrators = MakeSid(kNtAuthority, {kBuiltinDomain, kAdministratorsAlias});
  SecurityDescriptor descriptor;
  descriptor.owner = administrators;
  descriptor.group = administrators;
  descriptor.dacl = Acl{2, {Ace{AceType::Allowed, 0, mask, MakeSid(kWorldAuthority, {0})}}};
  return descriptor;
}

}  // namespace yulwriter
