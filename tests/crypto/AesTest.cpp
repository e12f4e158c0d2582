// AesContext: the FIPS 197 examples (key expansion and one block), the
// SP 800-38A CBC decryption vectors, and how CBC calls chain, stop at whole
// blocks and work in place.
#include <gtest/gtest.h>
#include <string.h>

#include "crypto/AesContext.h"
#include "crypto/AesTables.h"
#include "tests/crypto/TestHex.h"

namespace {

// Fixture whose SetUp makes sure the shared tables in gAesTables are built before any test reads
// them or keys a context; later tests skip the build because AesTablesBuilt then reports them
// ready.
class AesTest : public ::testing::Test {
protected:
  void SetUp() override {
    if (!AesTablesBuilt())
      BuildAesTables();
  }
};

// SP 800-38A F.2.1/F.2.2 (CBC-AES128).
const char kSpKey[] = "2b7e151628aed2a6abf7158809cf4f3c";
// Also serves as the IV in the one-block cases, and as the chaining value expected when a call
// decrypts nothing.
const char kSpIv[] = "000102030405060708090a0b0c0d0e0f";
// Four 16-byte blocks, 128 hex digits; kSpCipher has the same layout.
const char kSpPlain[] =
    "6bc1bee22e409f96e93d7e117393172a"
    "ae2d8a571e03ac9c9eb76fac45af8e51"
    "30c81c46a35ce411e5fbc1191a0a52ef"
    "f69f2445df4f9b17ad2b417be66c3710";
// The last block starts at hex offset 96, so kSpCipher + 96 is the ciphertext block the chaining
// value must hold after all 64 bytes.
const char kSpCipher[] =
    "7649abac8119b246cee98e9b12e9197d"
    "5086cb9b507219ee95db113a917678b2"
    "73bed6b8e3c1743b7116e69e22229516"
    "3ff1caa1681fac09120eca307586e1a7";

// The vectors from FromHex live until the end of the full expression, so both data() pointers stay
// valid for the whole SetKey call.
AesContext Keyed(const std::string& keyHex, const std::string& ivHex) {
  AesContext aes{};
  aes.SetKey(FromHex(keyHex).data(), FromHex(ivHex).data());
  return aes;
}

TEST_F(AesTest, TablesFollowFromTheField) {
  EXPECT_EQ(gAesTables.sbox[0x00], 0x63);
  EXPECT_EQ(gAesTables.sbox[0x53], 0xed);  // the FIPS 197 worked example
  EXPECT_EQ(gAesTables.inverseSbox[0x63], 0x00);
  // Checking inverseSbox against sbox for all 256 inputs also proves sbox is a permutation, since
  // a map with a left inverse on a finite set is one-to-one.
  for (int x = 0; x < 256; x++)
    ASSERT_EQ(gAesTables.inverseSbox[gAesTables.sbox[x]], x);
  // Doubling in the AES field: 0x80 doubled overflows and reduces to 0x1b, and 0x1b doubled is
  // 0x36.
  const uint8_t rcon[] = {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80, 0x1b, 0x36};
  EXPECT_EQ(0, memcmp(gAesTables.roundConstants, rcon, sizeof(rcon)));
}

TEST_F(AesTest, KeyExpansionOfAppendixA1) {
  AesContext aes{};
  aes.ExpandKey(FromHex(kSpKey).data());
  // w[40..43] as bytes.
  std::vector<uint8_t> last(16);
  // roundKeys[10] is the last round key of AES-128, read as 16 contiguous bytes.
  memcpy(last.data(), aes.roundKeys[10], 16);
  EXPECT_EQ(ToHex(last), "d014f9a8c9ee2589e13f0cc8b6630ca6");
}

struct BlockCase {
  const char* name;
  const char* key;
  const char* plain;
  const char* cipher;
};

TEST_F(AesTest, DecryptOneBlockGivesTheFips197Examples) {
  const BlockCase cases[] = {
      {"Appendix B", "2b7e151628aed2a6abf7158809cf4f3c", "3243f6a8885a308d313198a2e0370734",
       "3925841d02dc09fbdc118597196a0b32"},
      {"Appendix C.1", "000102030405060708090a0b0c0d0e0f", "00112233445566778899aabbccddeeff",
       "69c4e0d86a7b0430d8cdb78070b4c55a"},
  };
  for (const auto& c : cases) {
    // The expected results are the bare FIPS 197 block plaintexts, so DecryptOneBlock must not mix
    // the IV into its output.
    AesContext aes = Keyed(c.key, kSpIv);
    std::vector<uint8_t> out(16);
    aes.DecryptOneBlock(FromHex(c.cipher).data(), out.data());
    EXPECT_EQ(ToHex(out), c.plain) << c.name;
    std::vector<uint8_t> inPlace = FromHex(c.cipher);
    // Same pointer as source and target: the block must be fully read before any output byte is
    // written.
    aes.DecryptOneBlock(inPlace.data(), inPlace.data());
    EXPECT_EQ(ToHex(inPlace), c.plain) << c.name << " in place";
  }
}

TEST_F(AesTest, CbcDecryptionOfSp80038aInAnySplitAndInPlace) {
  const std::vector<uint8_t> cipher = FromHex(kSpCipher);
  // Every split sums to 64 and each part is a multiple of 16, so each call decrypts all it is
  // given.
  for (std::vector<int> split : {std::vector<int>{64}, {16, 16, 16, 16}, {32, 32}, {16, 48}}) {
    for (bool inPlace : {false, true}) {
      AesContext aes = Keyed(kSpKey, kSpIv);
      std::vector<uint8_t> in = cipher, out(cipher.size());
      int offset = 0;
      for (int part : split) {
        uint8_t* target = (inPlace ? in.data() : out.data()) + offset;
        // The chaining value carried between calls makes every split give the same plaintext as
        // one 64-byte call.
        EXPECT_EQ(aes.DecryptCbc(in.data() + offset, part, target), part);
        offset += part;
      }
      EXPECT_EQ(ToHex(inPlace ? in : out), kSpPlain) << "parts " << split.size();
      // After the last call the chaining value is the last ciphertext block, ready for a further
      // call.
      EXPECT_EQ(ToHex(std::vector<uint8_t>(aes.chainingValue, aes.chainingValue + 16)),
                std::string(kSpCipher + 96));
    }
  }
}

TEST_F(AesTest, CbcDecryptsWholeBlocksOnly) {
  AesContext aes = Keyed(kSpKey, kSpIv);
  std::vector<uint8_t> buffer = FromHex(kSpCipher);
  // One whole block plus 4 tail bytes.
  buffer.resize(20);
  const std::vector<uint8_t> tail(buffer.begin() + 16, buffer.end());
  // 20 rounds down to 16: only whole blocks count, and the return value says how many bytes were
  // decrypted.
  EXPECT_EQ(aes.DecryptCbc(buffer.data(), 20, buffer.data()), 16);
  EXPECT_EQ(ToHex(std::vector<uint8_t>(buffer.begin(), buffer.begin() + 16)),
            std::string(kSpPlain).substr(0, 32));
  EXPECT_EQ(std::vector<uint8_t>(buffer.begin() + 16, buffer.end()), tail);
  // The chaining value advances only past the block that was decrypted.
  EXPECT_EQ(ToHex(std::vector<uint8_t>(aes.chainingValue, aes.chainingValue + 16)),
            std::string(kSpCipher).substr(0, 32));
}

TEST_F(AesTest, NothingToDecryptChangesNothing) {
  struct Case {
    const char* name;
    bool nullInput;
    // Signed so a negative size can be tried.
    int32_t size;
  } cases[] = {{"size 0", false, 0},
               {"negative size", false, -16},
               {"null input", true, 32},
               {"less than a block", false, 15}};
  for (const auto& c : cases) {
    AesContext aes = Keyed(kSpKey, kSpIv);
    std::vector<uint8_t> buffer = FromHex(kSpCipher), before = buffer;
    // Each case returns 0: no size, a negative size, no input, or 15 bytes, which is less than one
    // block.
    EXPECT_EQ(aes.DecryptCbc(c.nullInput ? nullptr : buffer.data(), c.size, buffer.data()), 0)
        << c.name;
    EXPECT_EQ(buffer, before) << c.name;
    // The chaining value stays at the IV, so a following call still starts the stream correctly.
    EXPECT_EQ(ToHex(std::vector<uint8_t>(aes.chainingValue, aes.chainingValue + 16)), kSpIv)
        << c.name;
  }
}

}  // namespace
