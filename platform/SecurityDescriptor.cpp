// The bounds check of a self-relative security descriptor; see
// SecurityDescriptor.h. The layout is the platform's: little-endian fields,
// a part present when its offset is not 0 (for the two lists, also only
// when the control word says the list is present).
#include "platform/SecurityDescriptor.h"

namespace {

constexpr uint8_t kDescriptorRevision = 1;
constexpr uint16_t kControlSelfRelative = 0x8000;
constexpr uint16_t kControlDaclPresent = 0x0004;
constexpr uint16_t kControlSaclPresent = 0x0010;

constexpr uint32_t kControlOffset = 2;
constexpr uint32_t kOwnerOffset = 4;
constexpr uint32_t kGroupOffset = 8;
constexpr uint32_t kSaclOffset = 12;
constexpr uint32_t kDaclOffset = 16;

// An identifier: revision, count, 6-byte authority, then count 32-bit
// sub-authorities.
constexpr uint32_t kSidHeaderSize = 8;
constexpr uint32_t kSidSubAuthoritySize = 4;
constexpr uint8_t kSidMaxSubAuthorities = 15;

// An access list: revision, padding, 16-bit size, 16-bit entry count,
// padding; then the entries, each opening with type, flags and its 16-bit
// size.
constexpr uint32_t kAclHeaderSize = 8;
constexpr uint32_t kAclSizeOffset = 2;
constexpr uint32_t kAclCountOffset = 4;
constexpr uint32_t kAceHeaderSize = 4;
constexpr uint32_t kAceSizeOffset = 2;

uint16_t Read16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

uint32_t Read32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// A part may not overlap the header, and its first bytes must be there.
bool PartStarts(uint32_t offset, uint32_t headerBytes, uint32_t size) {
  return offset >= kSecurityDescriptorHeaderSize && offset <= size && size - offset >= headerBytes;
}

bool SidFits(const uint8_t* data, uint32_t offset, uint32_t size) {
  if (!PartStarts(offset, kSidHeaderSize, size))
    return false;
  const uint8_t count = data[offset + 1];
  return count <= kSidMaxSubAuthorities &&
         size - offset - kSidHeaderSize >= count * kSidSubAuthoritySize;
}

bool AclFits(const uint8_t* data, uint32_t offset, uint32_t size) {
  if (!PartStarts(offset, kAclHeaderSize, size))
    return false;
  const uint8_t* acl = data + offset;
  const uint32_t aclSize = Read16(acl + kAclSizeOffset);
  if (aclSize < kAclHeaderSize || aclSize > size - offset)
    return false;
  uint32_t position = kAclHeaderSize;
  for (uint32_t i = Read16(acl + kAclCountOffset); i > 0; i--) {
    if (aclSize - position < kAceHeaderSize)
      return false;
    const uint32_t aceSize = Read16(acl + position + kAceSizeOffset);
    if (aceSize < kAceHeaderSize || aceSize > aclSize - position)
      return false;
    position += aceSize;
  }
  return true;
}

}  // namespace

bool SecurityDescriptorFits(const uint8_t* data, uint32_t size) {
  if (data == nullptr || size < kSecurityDescriptorHeaderSize || data[0] != kDescriptorRevision)
    return false;
  const uint16_t control = Read16(data + kControlOffset);
  if ((control & kControlSelfRelative) == 0)
    return false;
  const uint32_t owner = Read32(data + kOwnerOffset);
  const uint32_t group = Read32(data + kGroupOffset);
  const uint32_t sacl = (control & kControlSaclPresent) != 0 ? Read32(data + kSaclOffset) : 0;
  const uint32_t dacl = (control & kControlDaclPresent) != 0 ? Read32(data + kDaclOffset) : 0;
  return (owner == 0 || SidFits(data, owner, size)) && (group == 0 || SidFits(data, group, size)) &&
         (sacl == 0 || AclFits(data, sacl, size)) && (dacl == 0 || AclFits(data, dacl, size));
}
