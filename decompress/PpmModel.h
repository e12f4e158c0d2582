// The PPM block model of the packed stream. Until the PPM decoder is built,
// this stand-in refuses every PPM block header, so an entry that switches to
// PPM ends with a data error (its output stops and its CRC fails).
#pragma once

#include <stdint.h>

class LzDecoder;

class PpmModel {
public:
  // Reads a PPM block header from the decoder's input; true when
  // DecodeByte may be called.
  bool InitFromStream(LzDecoder* decoder, int32_t* escape);
  // The next byte, or -1 for a damaged stream.
  int32_t DecodeByte();
  // Restarts the model after DecodeByte returned -1.
  void ResetAfterError();
};
