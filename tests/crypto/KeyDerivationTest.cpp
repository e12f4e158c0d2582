// DeriveKeyAndIv against the tests' own reference derivation (plain SHA-1
// for the standard variant, in-place schedule for the older one), over
// passwords of the lengths where the variants part, with and without salt,
// and outside ASCII.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "crypto/KeyDerivation.h"
#include "tests/crypto/ReferenceSha1.h"
#include "tests/crypto/TestHex.h"

namespace {

// The reference appends all eight bytes after the password, while the product is handed only this
// pointer, or nullptr when a case has no salt.
const std::vector<uint8_t> kSalt = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};

// Runs the product once: useScratch true is what these tests call the standard variant, and false
// is the older, in-place one.
reference::KeyAndIv Product(const std::u16string& password, bool withSalt, bool useScratch) {
  reference::KeyAndIv out;
  DeriveKeyAndIv(password.data(), uint32_t(password.size()), withSalt ? kSalt.data() : nullptr,
                 useScratch, out.key.data(), out.iv.data());
  return out;
}

std::u16string Repeat(char16_t c, size_t n) { return std::u16string(n, c); }

// Repeats a to z, so 28 gives the alphabet followed by ab; any two lengths are prefixes of one
// string, which lets the 127-character cap be checked by length alone.
std::u16string Sequence(size_t n) {
  std::u16string s;
  for (size_t i = 0; i < n; i++)
    s += char16_t('a' + i % 26);
  return s;
}

struct DerivationCase {
  const char* name;
  std::u16string password;
  bool withSalt;
  // The hashed buffer is 2 bytes per UTF-16 unit plus the salt, so 28 with salt gives 56+8=64 and
  // agrees while 29 gives 66; the older variant rewrites only whole blocks taken from the buffer
  // after the block the queue completes, and a buffer of 64 bytes or fewer never holds one.
  bool variantsAgree;  // the hashed bytes stay below 65
};

TEST(KeyDerivation, MatchesTheReferenceInBothVariants) {
  const DerivationCase cases[] = {
      {"one character", u"x", false, true},
      {"short with salt", u"password", true, true},
      {"28 with salt", Sequence(28), true, true},
      {"29 with salt", Sequence(29), true, false},
      {"32 without salt", Sequence(32), false, true},
      {"33 without salt", Sequence(33), false, false},
      {"127 with salt", Sequence(127), true, false},
      {"outside ASCII", u"p\u00e4ssw\u00f6rd\u20ac", true, true},
      {"long outside ASCII", Repeat(u'\u044f', 40) + u"\U0001D11E", false, false},
  };
  for (const auto& c : cases) {
    const std::vector<uint8_t> salt = c.withSalt ? kSalt : std::vector<uint8_t>{};
    const auto standard = Product(c.password, c.withSalt, true);
    const auto older = Product(c.password, c.withSalt, false);
    const auto refStandard = reference::DeriveKey(c.password, salt, false);
    EXPECT_EQ(ToHex(standard.key), ToHex(refStandard.key)) << c.name;
    EXPECT_EQ(ToHex(standard.iv), ToHex(refStandard.iv)) << c.name;
    // When the variants agree, the standard reference is the expected value for both, which saves
    // a second run of 2^18 rounds.
    const auto refOlder =
        c.variantsAgree ? refStandard : reference::DeriveKey(c.password, salt, true);
    EXPECT_EQ(ToHex(older.key), ToHex(refOlder.key)) << c.name;
    EXPECT_EQ(ToHex(older.iv), ToHex(refOlder.iv)) << c.name;
    EXPECT_EQ(standard.key == older.key, c.variantsAgree) << c.name;
  }
}

TEST(KeyDerivation, SaltAndPasswordLengthChangeTheKey) {
  const auto plain = Product(u"secret", false, true);
  const auto salted = Product(u"secret", true, true);
  EXPECT_NE(plain.key, salted.key);
  EXPECT_NE(plain.iv, salted.iv);
  // Only the first 127 characters count.
  EXPECT_EQ(Product(Sequence(200), true, true).key, Product(Sequence(127), true, true).key);
  // Sequence(126) and Sequence(127) differ only in the 127th character, so the keys differ only if
  // that character reaches the hash.
  EXPECT_NE(Product(Sequence(126), true, true).key, Product(Sequence(127), true, true).key);
}

}  // namespace
