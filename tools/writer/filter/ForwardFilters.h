// The forward transforms of the standard filters: what a packer does to a
// block so that the decoder's built-in filter gives the original bytes back.
//
// Each returns the block as it goes into the window, for output that starts
// at file position filePos (the low 32 bits of the bytes before it). A block
// of a size the decoder's filter leaves alone is left alone here too; the
// ones that cannot represent some input (or a size whose decoded output is
// not the block's) return false or nothing, and the caller passes the block
// unfiltered.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace filterwriter {

using Bytes = std::vector<uint8_t>;

// x86 relative call (and jump) targets made absolute, in place.
bool ForwardE8(Bytes& block, uint32_t filePos, bool withE9);
// IA-64 branch targets of 16-byte bundles made absolute, in place.
void ForwardItanium(Bytes& block, uint32_t filePos);
// Sizes from which the filters that write after the block give no output of
// their own.
constexpr size_t kMaxOutputAfterBlock = 0x1E000;

// Each channel's byte-wise deltas in turn (channels 1 or more).
Bytes ForwardDelta(const Bytes& data, uint32_t channels);
// Pixel rows of stride bytes (a multiple of 3): green taken from red and
// blue from byte colourStart on, then each channel's Paeth residues. The
// filter's R0 is stride + 3 and its R1 colourStart.
Bytes ForwardRgb(const Bytes& data, uint32_t stride, uint32_t colourStart);
// Residues of the adaptive audio predictor per channel (channels 1 or more).
Bytes ForwardAudio(const Bytes& data, uint32_t channels);
// Upper-case letters and byte 2 escaped by byte 2.
Bytes ForwardUpCase(const Bytes& data);

}  // namespace filterwriter
