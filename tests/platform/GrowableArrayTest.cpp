// Growable arrays and name lists: the capacity rule, resizing without
// shrinking, assignment, the pairing of names with their twins, and the
// out-of-memory end (code 8) for failed allocations and for every count or
// size that cannot be represented.
#include "platform/GrowableArray.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/ErrorState.h"
#include "platform/NameList.h"
#include "tests/support/ScriptedUi.h"
#ifndef _WIN32
#include "platform/NativeOs.h"
#endif

namespace {

// The cases fit one rule: a grow beyond capacity takes the larger of the needed count and capacity
// + capacity/4 + 32. From empty, 1 loses to 0 + 0 + 32, so 32; 100 beats 32, so 100; 32 then one
// more gives 32 + 8 + 32 = 72; 100 then 57 gives 100 + 25 + 32 = 157, while 58 more needs 158,
// above it.
TEST(GrowableArray, CapacityRule) {
  struct Case {
    int32_t first, second;
    int32_t capacity;
  } cases[] = {
      {1, 0, 32}, {100, 0, 100}, {32, 1, 72}, {100, 57, 157}, {100, 58, 158}, {0, 0, 0},
  };
  for (const Case& c : cases) {
    ByteBuffer buffer;
    buffer.Grow(c.first);
    buffer.Grow(c.second);
    EXPECT_EQ(buffer.count, c.first + c.second);
    EXPECT_EQ(buffer.capacity, c.capacity) << c.first << " + " << c.second;
    EXPECT_EQ(buffer.data == nullptr, c.capacity == 0);
  }
}

TEST(GrowableArray, ResizeNeverShrinksAndKeepsElements) {
  ByteBuffer buffer(40);
  for (int i = 0; i < 40; i++)
    buffer.data[i] = static_cast<uint8_t>(i);
  // Shrinking changes only count: capacity and the storage pointer stay as they were.
  buffer.Resize(10);
  const uint8_t* storage = buffer.data;
  buffer.Resize(5);
  EXPECT_EQ(buffer.count, 5);
  EXPECT_EQ(buffer.capacity, 40);
  EXPECT_EQ(buffer.data, storage);
  buffer.Resize(10);
  // 41 exceeds 40, so capacity becomes 40 + 10 + 32 = 82, and the first five elements survive the
  // move.
  buffer.Resize(41);
  EXPECT_EQ(buffer.capacity, 82);
  for (int i = 0; i < 5; i++)
    EXPECT_EQ(buffer.data[i], i);
  buffer.Append(0xAB);
  EXPECT_EQ(buffer.count, 42);
  EXPECT_EQ(buffer.data[41], 0xAB);
  buffer.Reset();
  EXPECT_EQ(buffer.data, nullptr);
  EXPECT_EQ(buffer.count, 0);
  EXPECT_EQ(buffer.capacity, 0);
}

TEST(GrowableArray, AssignCopiesElementsInUse) {
  WideBuffer source(3);
  source.data[0] = u'x';
  source.data[1] = u'y';
  source.data[2] = 0;
  WideBuffer copy;
  copy.Grow(100);
  // Assign copies the three elements in use, not the target's 100-element room; assigning an empty
  // buffer leaves the copy with no storage.
  copy.Assign(source);
  EXPECT_EQ(copy.count, 3);
  EXPECT_EQ(std::u16string(copy.data), u"xy");
  WideBuffer empty;
  copy.Assign(empty);
  EXPECT_EQ(copy.count, 0);
  EXPECT_EQ(copy.data, nullptr);
  IntArray numbers;
  // A thousand single-element grows, each written at once, check that every reallocation keeps the
  // earlier values.
  for (int i = 0; i < 1000; i++) {
    numbers.Grow(1);
    numbers.data[i] = i * 3;
  }
  EXPECT_EQ(numbers.data[999], 2997);
  ByteBuffer none(0);
  EXPECT_EQ(none.data, nullptr);
}

#ifndef _WIN32
// Caps allocations at 1 MiB and clears the scripted UI, so the first error line logged in the
// child is the one read below.
void LimitHeap() {
  ResetScriptedUi();
  gAllocationLimit = 1 << 20;
}
#endif

TEST(GrowableArray, UnrepresentableSizesEndAsOutOfMemory) {
  // Each EXPECT_EXIT runs its block in a child process, which must end with kExitNoMemory.
  const auto outOfMemory = ::testing::ExitedWithCode(kExitNoMemory);
  // A size of 2^31 or more read as a signed count.
  EXPECT_EXIT(
      {
        ByteBuffer b;
        b.Grow(-1);
      },
      outOfMemory, "");
  EXPECT_EXIT({ ByteBuffer b(INT32_MIN); }, outOfMemory, "");
  EXPECT_EXIT(
      {
        ByteBuffer b;
        b.Resize(-5);
      },
      outOfMemory, "");
  // A count beyond 2^31 - 1, and a byte size beyond size_t.
  EXPECT_EXIT(
      {
        int32_t c = 0;
        GrowArrayStorage(nullptr, &c, int64_t{INT32_MAX} + 1, 1);
      },
      outOfMemory, "");
  // Three elements of SIZE_MAX / 2 bytes each cannot be multiplied within size_t.
  EXPECT_EXIT(
      {
        int32_t c = 0;
        GrowArrayStorage(nullptr, &c, 3, SIZE_MAX / 2);
      },
      outOfMemory, "");
#ifndef _WIN32
  // An allocation the heap refuses; the line is logged first.
  EXPECT_EXIT((LimitHeap(), ByteBuffer(2 << 20)), outOfMemory, "");
  // gOnProcessEnd prints the first logged error line in brackets before the exit, so the pattern
  // checks what was logged; with two-byte units the first grow needs 2^20 bytes, and the second,
  // at 2^19 + 2^17 + 32 units, asks for more.
  EXPECT_EXIT(
      {
        LimitHeap();
        gOnProcessEnd = [](uint32_t) { fprintf(stderr, "[%s]", Ui().errorLines.at(0).c_str()); };
        WideBuffer w;
        w.Grow(1 << 19);
        w.Grow(1);  // to 2^19 + 2^17 + 32 units: more bytes than the limit
      },
      outOfMemory, "\\[Not enough memory\\]");
#endif
}

TEST(NameList, PairsNamesWithTheirTwins) {
  NameList list;
  // The values step by two for every AddWithWide, twin or not, while count counts names only: four
  // paired adds and one plain Add give 5.
  EXPECT_EQ(list.AddWithWide("a", u"A"), 0u);
  EXPECT_EQ(list.AddWithWide("b", nullptr), 2u);
  EXPECT_EQ(list.AddWithWide("c", u"C"), 4u);
  EXPECT_EQ(list.AddWithWide("", u""), 6u) << "an empty twin adds none";
  list.Add("e");
  EXPECT_EQ(list.count, 5);

  struct Expected {
    const char* name;
    const char16_t* wide;  // null: none
  } expected[] = {{"a", u"A"}, {"b", nullptr}, {"c", u"C"}, {"", nullptr}, {"e", nullptr}};
  for (const Expected& e : expected) {
    const char* name;
    // Preset to junk, so a name without a twin must overwrite it with null.
    const WideChar* wide = u"junk";
    ASSERT_TRUE(list.GetNextWithWide(&name, &wide));
    EXPECT_STREQ(name, e.name);
    if (e.wide == nullptr) {
      EXPECT_EQ(wide, nullptr) << e.name;
    } else {
      EXPECT_EQ(std::u16string(wide), e.wide);
    }
  }
  const char* name = "junk";
  const WideChar* wide = u"untouched";
  // At the end the name becomes null while the wide pointer is left alone.
  EXPECT_FALSE(list.GetNextWithWide(&name, &wide));
  EXPECT_EQ(name, nullptr);
  EXPECT_EQ(std::u16string(wide), u"untouched");
  EXPECT_EQ(list.GetNext(), nullptr);

  // GetNext passes over a twin, so a mix keeps the pairs.
  list.Rewind();
  EXPECT_STREQ(list.GetNext(), "a");
  EXPECT_STREQ(list.GetNext(), "b");
  ASSERT_TRUE(list.GetNextWithWide(&name, &wide));
  EXPECT_STREQ(name, "c");
  EXPECT_EQ(std::u16string(wide), u"C");
  EXPECT_STREQ(list.GetNext(), "") << "an empty name is not the end";

  list.Clear();
  EXPECT_EQ(list.count, 0);
  EXPECT_EQ(list.GetNext(), nullptr);
}

TEST(NameList, CopiesAreCutAndTerminated) {
  NameList list;
  const std::string longName(1500, 'n');
  const std::u16string longWide(1500, u'w');
  list.AddWithWide(longName.c_str(), longWide.c_str());
  list.Add("short");
  char name[kNameBufferSize];
  WideChar wide[kNameBufferSize];
  EXPECT_FALSE(list.GetNextCopy(nullptr, wide, kNameBufferSize));
  ASSERT_TRUE(list.GetNextCopy(name, wide, kNameBufferSize)) << "the null buffer did not advance";
  // The 1500-character name and twin come back cut to 1023 characters plus a terminator.
  EXPECT_EQ(strlen(name), 1023u);
  EXPECT_EQ(WideLength(wide), 1023u);
  ASSERT_TRUE(list.GetNextCopy(name, wide, kNameBufferSize));
  EXPECT_STREQ(name, "short");
  EXPECT_EQ(wide[0], 0) << "no twin copies the empty string";
  // With both entries read, nothing is left to copy.
  EXPECT_FALSE(list.GetNextCopy(name, nullptr, kNameBufferSize));
}

}  // namespace
