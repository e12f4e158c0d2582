// Decoding of compressed wide names; see NameDecoder.h for the encoding.
#include "archive/NameDecoder.h"

namespace {

// The top two bits of the current flag byte select the opcode; after each opcode the byte shifts
// left by two, so one flag byte drives four opcodes.
enum Opcode { kLowByte = 0, kSharedHigh = 1, kFullChar = 2, kRun = 3 };
// A run's length byte gives its count in the low seven bits plus kMinRun: 0x05 is 7 characters and
// 0x83 is 5 characters followed by a correction byte.
constexpr uint8_t kRunCorrected = 0x80;  // run length byte: a correction byte follows
constexpr int kMinRun = 2;

// Operand bytes may lie past the encoded bytes (only an opcode's first byte
// is guarded by the loop); they read as 0.
struct EncodedInput {
  const uint8_t* data;
  int size;
  int index;
  uint8_t Next() {
    const uint8_t b = index < size ? data[index] : 0;
    ++index;
    return b;
  }
};

}  // namespace

void NameDecoder::Decode(const uint8_t* narrow, int fieldSize, const uint8_t* encoded,
                         int encodedSize, WideChar* out, int capacity) {
  if (capacity <= 0)
    return;
  int j = 0;
  if (encodedSize > 0) {
    // The first encoded byte is the shared high byte, moved to bits 15-8: 0x04 gives 0x0400.
    const uint16_t high = static_cast<uint16_t>(encoded[0] << 8);
    EncodedInput in{encoded, encodedSize, 1};
    auto reference = [&](int position) -> uint8_t {
      return position < fieldSize ? narrow[position] : 0;
    };
    // Stops when the encoded bytes or the output room run out; flagByte and flagBits are members,
    // so they keep their values from one call to the next.
    while (in.index < in.size && j < capacity) {
      if (flagBits == 0) {
        flagByte = in.Next();
        flagBits = 8;
      }
      switch (flagByte >> 6) {
        case kLowByte:
          out[j++] = in.Next();
          break;
        case kSharedHigh:
          out[j++] = static_cast<WideChar>(high | in.Next());
          break;
        case kFullChar: {
          const uint8_t low = in.Next();
          out[j++] = static_cast<WideChar>(in.Next() << 8 | low);
          break;
        }
        case kRun: {
          const uint8_t length = in.Next();
          int count = (length & ~kRunCorrected) + kMinRun;
          if (length & kRunCorrected) {
            const uint8_t correction = in.Next();
            for (; count > 0 && j < capacity; --count, ++j)
              out[j] =
                  static_cast<WideChar>(high | static_cast<uint8_t>(reference(j) + correction));
          } else {
            for (; count > 0 && j < capacity; --count, ++j)
              out[j] = reference(j);
          }
          break;
        }
      }
      flagByte = static_cast<uint8_t>(flagByte << 2);
      flagBits -= 2;
    }
  }
  // A full output gives its last slot to the terminator, so at most capacity - 1 characters
  // remain.
  if (j >= capacity)
    j = capacity - 1;
  out[j] = 0;
}
