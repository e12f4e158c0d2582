// Feeds arbitrary bytes to the decryption side: the password text
// conversion and cache lookup, the AES key schedule with an arbitrary key,
// and Decryptor streams over arbitrary ciphertext cut into arbitrary call
// sizes (negative and partial blocks included). Keys derived from a password
// come from a small fixed set of passwords and salts, so the key cache keeps
// every run fast; the input picks among them.
//
// Input: [selector][16-byte key][password text ... 0][ciphertext...], with
// the call sizes taken from the ciphertext's own bytes.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <vector>

#include "crypto/AesContext.h"
#include "crypto/AesTables.h"
#include "crypto/Decryptor.h"
#include "crypto/KeyCache.h"
#include "crypto/PasswordText.h"

namespace {

// Four keyings, as many as the cache holds, so that none derives twice.
struct Keying {
  const char* password;
  bool withSalt;
  bool useScratch;
};
const Keying kKeyings[kKeyCacheEntries] = {
    {"a", false, true},
    {"password", true, true},
    {"0123456789012345678901234567890123456789", true, false},
    {"\xc3\xa4\xe2\x82\xac", false, false},
};
const uint8_t kSalt[kKdfSaltSize] = {1, 2, 3, 4, 5, 6, 7, 8};

void DecryptInPieces(Decryptor& d, AesContext& aes, const uint8_t* data, size_t size) {
  size_t offset = 0;
  while (offset < size) {
    // Call size: -8 to 247 bytes, capped at what is left.
    int32_t piece = int32_t(data[offset]) - 8;
    if (piece > int32_t(size - offset))
      piece = int32_t(size - offset);
    // Exactly the bytes of the call, so a write past them is caught.
    std::vector<uint8_t> buffer(data + offset, data + offset + (piece > 0 ? piece : 0));
    const int32_t done = d.DecryptInPlace(buffer.data(), piece);
    if (done < 0 || done > (piece > 0 ? piece : 0) || done % kAesBlockSize != 0)
      __builtin_trap();
    std::vector<uint8_t> out(buffer.size());
    if (aes.DecryptCbc(buffer.data(), piece, out.data()) != done)
      __builtin_trap();
    offset += piece > 0 ? size_t(piece) : 1;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 + kAesKeySize)
    return 0;
  const uint8_t selector = data[0];
  const uint8_t* key = data + 1;
  data += 1 + kAesKeySize;
  size -= 1 + kAesKeySize;

  // The password text up to a zero byte, converted as the derivation does.
  size_t textLength = 0;
  while (textLength < size && data[textLength] != 0)
    textLength++;
  std::vector<char> text(data, data + textLength);
  text.push_back(0);
  const uint32_t capacity = 1 + selector % kKdfMaxPasswordChars;
  std::vector<WideChar> wide(capacity);
  if (PasswordToUtf16(text.data(), wide.data(), capacity) > capacity)
    __builtin_trap();
  FindCachedKey(text.data(), nullptr, selector & 1);
  const size_t consumed = textLength < size ? textLength + 1 : textLength;
  data += consumed;
  size -= consumed;

  Decryptor d;
  const bool skip = (selector & 0x40) != 0;
  const Keying& k = kKeyings[(selector >> 1) & 3];
  d.DeriveKeyFromPassword(k.password, k.withSalt ? kSalt : nullptr, skip, k.useScratch);
  if (d.HasKey() == skip)
    __builtin_trap();

  AesContext aes{};
  uint8_t iv[kAesBlockSize] = {0};
  aes.SetKey(key, iv);
  DecryptInPieces(d, aes, data, size);
  return 0;
}
