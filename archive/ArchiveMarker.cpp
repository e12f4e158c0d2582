// The archive marker, built at run time. The module's own file must never
// hold it, or the archive search would find the module itself: the bytes are
// kept XOR-ed with a mask, which is read through a volatile so that the
// compiler cannot fold the marker back into a constant.
#include "archive/ArchiveFormat.h"

namespace {

constexpr uint8_t kMarkerMask = 0xA5;
const uint8_t kMaskedMarker[kMarkerSize] = {
    'Y' ^ kMarkerMask,  'u' ^ kMarkerMask,  'l' ^ kMarkerMask, '!' ^ kMarkerMask,
    0x1A ^ kMarkerMask, 0x07 ^ kMarkerMask, 0x00 ^ kMarkerMask};

}  // namespace

void BuildArchiveMarker(uint8_t* out) {
  volatile uint8_t mask = kMarkerMask;
  for (int i = 0; i < kMarkerSize; ++i)
    out[i] = static_cast<uint8_t>(kMaskedMarker[i] ^ mask);
}
