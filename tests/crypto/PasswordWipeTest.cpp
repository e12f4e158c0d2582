// The fatal path of the module leaves no password behind: the front end's
// Close state, which every fatal exit passes before the process ends, wipes
// the given and typed passwords and the key cache (its passwords and keys).
// Linked with the real front end, not the scripted callbacks.
#include <gtest/gtest.h>

#include <string.h>

#include <algorithm>

#include "crypto/KeyCache.h"
#include "frontend/FrontendState.h"
#include "platform/UiCallbacks.h"

namespace {

template <typename T>
bool AllZero(const T& object) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(&object);
  return std::all_of(bytes, bytes + sizeof(object), [](unsigned char b) { return b == 0; });
}

TEST(PasswordWipe, CloseStateWipesEveryPasswordAndTheKeyCache) {
  const uint8_t key[kAesKeySize] = {1, 2, 3};
  const uint8_t iv[kAesBlockSize] = {4, 5, 6};
  const uint8_t salt[kKdfSaltSize] = {7, 8, 9};
  for (int i = 0; i < kKeyCacheEntries; i++)
    StoreCachedKey(i % 2 ? "given" : "typed", i < 2 ? salt : nullptr, i % 2 == 0, key, iv);
  strcpy(gPassword, "given");
  strcpy(gTypedPassword, "typed");
  gMainWindow = nullptr;  // no dialog to wait for

  EnterCloseState();
  EXPECT_TRUE(AllZero(gPassword));
  EXPECT_TRUE(AllZero(gTypedPassword));
  EXPECT_TRUE(AllZero(gKeyCache));
  EXPECT_EQ(FindCachedKey("given", nullptr, false), nullptr);
}

}  // namespace
