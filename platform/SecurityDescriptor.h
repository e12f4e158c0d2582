// The bounds of a self-relative security descriptor from an archive. The
// system's own checks of a descriptor (IsValidSecurityDescriptor,
// GetSecurityDescriptorLength) take no length: they follow the offsets in
// its header and read whatever lies there. So before any of them sees the
// bytes, this check makes sure that the header and every part it points to
// (owner and group identifiers, system and discretionary access lists with
// their entries) lie inside the data. It judges bounds, not meaning.
#pragma once

#include <stdint.h>

// The fixed header of the self-relative form: revision, padding, control
// word and the four offsets.
constexpr uint32_t kSecurityDescriptorHeaderSize = 20;

// True when the size bytes at data hold a self-relative descriptor header
// whose every present part lies wholly inside them.
bool SecurityDescriptorFits(const uint8_t* data, uint32_t size);
