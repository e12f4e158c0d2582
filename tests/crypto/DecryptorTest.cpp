// Decryptor and the key cache: keying from a narrow password, what derives
// nothing, the four-entry ring, and the wipes (a new Decryptor holds zero
// key material, a destroyed one leaves none, WipeKeyCache clears every
// password and key).
#include <gtest/gtest.h>
#include <string.h>

#include <new>
#include <string>
#include <vector>

#include "crypto/AesTables.h"
#include "crypto/Decryptor.h"
#include "crypto/KeyCache.h"
#include "crypto/KeyDerivation.h"
#include "tests/crypto/TestHex.h"

namespace {

// The two salts differ only in their last byte, so the cache must compare the whole salt.
const uint8_t kSalt[kKdfSaltSize] = {1, 2, 3, 4, 5, 6, 7, 8};
const uint8_t kOtherSalt[kKdfSaltSize] = {1, 2, 3, 4, 5, 6, 7, 9};

bool AllZero(const void* p, size_t n) {
  const uint8_t* b = static_cast<const uint8_t*>(p);
  for (size_t i = 0; i < n; i++)
    if (b[i] != 0)
      return false;
  return true;
}

// What a Decryptor keyed this way makes of a fixed ciphertext.
std::vector<uint8_t> DecryptSample(Decryptor& d) {
  // 48 bytes, three whole blocks, filled as 0x01, 0x08, 0x0f, …; DecryptSampleWith uses the same
  // bytes, so the outputs differ only through the key and IV.
  std::vector<uint8_t> data(48);
  for (size_t i = 0; i < data.size(); i++)
    data[i] = uint8_t(i * 7 + 1);
  // All three blocks decrypt, so 48 comes back.
  EXPECT_EQ(d.DecryptInPlace(data.data(), int32_t(data.size())), 48);
  return data;
}

// Reference path that keys an AesContext straight from a known key and IV.
std::vector<uint8_t> DecryptSampleWith(const uint8_t key[16], const uint8_t iv[16]) {
  AesContext aes{};
  aes.SetKey(key, iv);
  std::vector<uint8_t> data(48);
  for (size_t i = 0; i < data.size(); i++)
    data[i] = uint8_t(i * 7 + 1);
  aes.DecryptCbc(data.data(), 48, data.data());
  return data;
}

class DecryptorTest : public ::testing::Test {
protected:
  // Wiping before and after each test means gKeyCacheNext starts at 0 and no entry leaks between
  // tests.
  void SetUp() override { WipeKeyCache(); }
  void TearDown() override { WipeKeyCache(); }
};

// The narrow bytes are expected to be read in the ANSI code page, where 0xE4, 0xF6 and 0xDF give
// U+00E4, U+00F6 and U+00DF, then hashed as UTF-16.
TEST_F(DecryptorTest, KeysFromTheUtf16FormOfTheNarrowPassword) {
  struct Case {
    const char* name;
    const char* narrow;
    std::u16string wide;
  } cases[] = {
      {"ASCII", "open sesame", u"open sesame"},
      {"ANSI code page", "p\xe4ss w\xf6rd \xdf", u"p\u00e4ss w\u00f6rd \u00df"},
  };
  for (const auto& c : cases) {
    for (bool useScratch : {true, false}) {
      uint8_t key[16], iv[16];
      // The size is in UTF-16 code units, without a terminator.
      DeriveKeyAndIv(c.wide.data(), uint32_t(c.wide.size()), kSalt, useScratch, key, iv);

      Decryptor d;
      d.DeriveKeyFromPassword(c.narrow, kSalt, false, useScratch);
      EXPECT_TRUE(d.HasKey());
      EXPECT_EQ(DecryptSample(d), DecryptSampleWith(key, iv)) << c.name;
    }
  }
}

TEST_F(DecryptorTest, EmptyPasswordOrSkipDerivesNothing) {
  struct Case {
    const char* name;
    const char* password;
    bool skip;
  } cases[] = {{"empty", "", false}, {"null", nullptr, false}, {"skip", "secret", true}};
  for (const auto& c : cases) {
    Decryptor d;
    d.DeriveKeyFromPassword(c.password, kSalt, c.skip, true);
    EXPECT_FALSE(d.HasKey()) << c.name;
    // An unchanged ring index and an all-zero cache show nothing was stored.
    EXPECT_EQ(gKeyCacheNext, 0) << c.name;
    EXPECT_TRUE(AllZero(gKeyCache, sizeof(gKeyCache))) << c.name;
  }
}

// The four calls differ in salt presence, variant or salt value, so each is a miss and takes its
// own slot.
TEST_F(DecryptorTest, CacheKeepsOneEntryPerPasswordSaltAndVariant) {
  Decryptor d;
  d.DeriveKeyFromPassword("pw", kSalt, false, true);
  d.DeriveKeyFromPassword("pw", nullptr, false, true);
  d.DeriveKeyFromPassword("pw", kSalt, false, false);
  d.DeriveKeyFromPassword("pw", kOtherSalt, false, true);
  // The index wraps back to 0 after four insertions: the ring has four slots.
  EXPECT_EQ(gKeyCacheNext, 0);  // four distinct derivations filled the ring
  for (int i = 0; i < kKeyCacheEntries; i++)
    EXPECT_STREQ(gKeyCache[i].password, "pw");
  EXPECT_EQ(gKeyCache[1].saltPresent, 0);
  EXPECT_EQ(gKeyCache[2].useScratch, 0);

  // A hit derives nothing and keys the same as the derivation did.
  Decryptor first, again;
  // Same password, salt and variant as slot 2, so this is a hit and the index does not move.
  first.DeriveKeyFromPassword("pw", kSalt, false, false);
  again.DeriveKeyFromPassword("pw", kSalt, false, false);
  EXPECT_EQ(gKeyCacheNext, 0);
  const std::vector<uint8_t> fromHit = DecryptSample(again);
  EXPECT_EQ(DecryptSample(first), fromHit);
  // A hit keys from the stored key and IV of slot 2.
  EXPECT_EQ(fromHit, DecryptSampleWith(gKeyCache[2].key, gKeyCache[2].iv));
}

TEST_F(DecryptorTest, FifthPasswordReplacesTheFirst) {
  const char* passwords[] = {"one", "two", "three", "four", "five"};
  Decryptor d;
  for (const char* p : passwords)
    d.DeriveKeyFromPassword(p, nullptr, false, true);
  // Replacement is round-robin: the fifth password overwrites the oldest slot, 0.
  EXPECT_STREQ(gKeyCache[0].password, "five");
  EXPECT_EQ(gKeyCacheNext, 1);
  // "one" was evicted, so this is a miss that fills the next slot, 1.
  d.DeriveKeyFromPassword("one", nullptr, false, true);
  EXPECT_STREQ(gKeyCache[1].password, "one");
  EXPECT_EQ(gKeyCacheNext, 2);
}

TEST_F(DecryptorTest, OnlyTheFirst127BytesOfAPasswordCount) {
  // 200 bytes are cut to 127, so they match the 127-byte password exactly.
  const std::string longer(200, 'k'), limit(127, 'k');
  Decryptor a, b;
  a.DeriveKeyFromPassword(longer.c_str(), kSalt, false, true);
  b.DeriveKeyFromPassword(limit.c_str(), kSalt, false, true);
  // The second call hits the entry the first one stored.
  EXPECT_EQ(gKeyCacheNext, 1);
  EXPECT_EQ(std::string(gKeyCache[0].password), limit);
  EXPECT_EQ(DecryptSample(a), DecryptSample(b));
}

TEST_F(DecryptorTest, NewDecryptorHoldsZeroKeyMaterial) {
  alignas(Decryptor) unsigned char storage[sizeof(Decryptor)];
  // The 0xA5 fill makes any byte the constructor leaves unset show up in the result.
  memset(storage, 0xA5, sizeof(storage));
  Decryptor* d = new (storage) Decryptor;
  EXPECT_FALSE(d->HasKey());
  AesContext zero{};
  std::vector<uint8_t> expected(48);
  for (size_t i = 0; i < expected.size(); i++)
    expected[i] = uint8_t(i * 7 + 1);
  zero.DecryptCbc(expected.data(), 48, expected.data());
  // An all-zero key and IV must give the same output as a zero-initialized AesContext.
  EXPECT_EQ(DecryptSample(*d), expected);
  // Placement new needs an explicit destructor call.
  d->~Decryptor();
}

TEST_F(DecryptorTest, DestroyedDecryptorLeavesNoKeyMaterial) {
  alignas(Decryptor) unsigned char storage[sizeof(Decryptor)];
  // Zeroing first means any nonzero byte after destruction came from the object.
  memset(storage, 0, sizeof(storage));
  Decryptor* d = new (storage) Decryptor;
  d->DeriveKeyFromPassword("wipe me", kSalt, false, true);
  EXPECT_FALSE(AllZero(storage, sizeof(storage)));
  d->~Decryptor();
  // The destructor clears every byte of the object, padding included.
  EXPECT_TRUE(AllZero(storage, sizeof(storage)));
}

TEST_F(DecryptorTest, WipeKeyCacheClearsPasswordsAndKeys) {
  Decryptor d;
  d.DeriveKeyFromPassword("first secret", kSalt, false, true);
  d.DeriveKeyFromPassword("second secret", nullptr, false, false);
  EXPECT_FALSE(AllZero(gKeyCache, sizeof(gKeyCache)));
  WipeKeyCache();
  EXPECT_TRUE(AllZero(gKeyCache, sizeof(gKeyCache)));
  EXPECT_EQ(gKeyCacheNext, 0);
  // The cache works as before afterwards.
  d.DeriveKeyFromPassword("first secret", kSalt, false, true);
  // After the wipe the ring starts again at slot 0.
  EXPECT_STREQ(gKeyCache[0].password, "first secret");
}

}  // namespace
