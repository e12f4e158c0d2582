// Time records: DOS date-times, validity, and (on Windows) the conversion
// to UTC FILETIMEs with the remainder's carry, refusing impossible dates.
#include "platform/TimeRecord.h"

#include <gtest/gtest.h>

namespace {

// Packs the fields into a DOS date-time: years since 1980 from bit 25, then month from bit 21, day
// from 16, hour from 11, minute from 5, and halved seconds in the low five bits, so odd seconds
// are lost. Nothing is masked, so month 13 or hour 24 still fit their fields. DosTime(1980, 1, 1,
// 0, 0, 0) is 0x210000.
uint32_t DosTime(int year, int month, int day, int hour, int minute, int second) {
  return static_cast<uint32_t>((year - 1980) << 25 | month << 21 | day << 16 | hour << 11 |
                               minute << 5 | second / 2);
}

TEST(TimeRecord, NewRecordIsNotSet) {
  TimeRecord record;
  EXPECT_FALSE(record.IsSet());
  EXPECT_FALSE(record.IsValid());
}

TEST(TimeRecord, FromDosTime) {
  // 0x1F decodes to second 62 (31 doubled). 2100 is no leap year but 2000 is. 0xFFFFFFFF fills
  // every field to its maximum, so year 1980 + 127 = 2107.
  struct Case {
    uint32_t dos;
    int year, month, day, hour, minute, second;
    bool valid;
  } cases[] = {
      {DosTime(2024, 2, 29, 23, 59, 58), 2024, 2, 29, 23, 59, 58, true},
      {DosTime(1980, 1, 1, 0, 0, 0), 1980, 1, 1, 0, 0, 0, true},
      {0, 1980, 0, 0, 0, 0, 0, false},  // set, but no date
      {0x1F, 1980, 0, 0, 0, 0, 62, false},
      {DosTime(2023, 2, 29, 12, 0, 0), 2023, 2, 29, 12, 0, 0, false},
      {DosTime(2100, 2, 29, 12, 0, 0), 2100, 2, 29, 12, 0, 0, false},
      {DosTime(2000, 2, 29, 12, 0, 0), 2000, 2, 29, 12, 0, 0, true},
      {DosTime(2024, 4, 31, 0, 0, 0), 2024, 4, 31, 0, 0, 0, false},
      {DosTime(2024, 13, 1, 0, 0, 0), 2024, 13, 1, 0, 0, 0, false},
      {DosTime(2024, 1, 1, 24, 0, 0), 2024, 1, 1, 24, 0, 0, false},
      {DosTime(2024, 1, 1, 0, 60, 0), 2024, 1, 1, 0, 60, 0, false},
      {0xFFFFFFFFu, 2107, 15, 31, 31, 63, 62, false},
  };
  for (const Case& c : cases) {
    TimeRecord record;
    // This is a stale remainder that SetFromDosTime must reset to 0.
    record.remainder = 123;
    record.SetFromDosTime(c.dos);
    EXPECT_EQ(record.year, c.year);
    EXPECT_EQ(record.month, c.month);
    EXPECT_EQ(record.day, c.day);
    EXPECT_EQ(record.hour, c.hour);
    EXPECT_EQ(record.minute, c.minute);
    EXPECT_EQ(record.second, c.second);
    EXPECT_EQ(record.remainder, 0);
    EXPECT_TRUE(record.IsSet());
    EXPECT_EQ(record.IsValid(), c.valid) << std::hex << c.dos;
  }
}

#ifdef _WIN32
// The tests run with TZ=UTC, so local and UTC times agree.
constexpr uint64_t kTicksPerSecond = 10000000;
constexpr uint64_t kUnixEpochTicks = 116444736000000000ull;  // 1970-01-01 in FILETIME units

TEST(TimeRecord, ToFileTime) {
  TimeRecord record;
  record.SetFromDosTime(DosTime(2001, 9, 9, 1, 46, 40));
  uint64_t fileTime = 0;
  ASSERT_TRUE(record.ToFileTime(&fileTime));
  // One billion seconds after 1970 is 2001-09-09 01:46:40 UTC, the time packed above.
  EXPECT_EQ(fileTime, kUnixEpochTicks + 1000000000ull * kTicksPerSecond);
  record.remainder = 9999999;
  ASSERT_TRUE(record.ToFileTime(&fileTime));
  // 9999999 ticks is just under one second, so it adds to the result as ticks alone.
  EXPECT_EQ(fileTime, kUnixEpochTicks + 1000000000ull * kTicksPerSecond + 9999999);
}

TEST(TimeRecord, RemainderCarriesIntoTheHighPart) {
  // 1601-01-01 00:07:09 is 4290000000 ticks: 4,967,296 below 2^32.
  TimeRecord record;
  record.year = 1601;
  record.month = 1;
  record.day = 2;  // a day later, so that the UTC conversion cannot fall before 1601
  record.minute = 7;
  record.second = 9;
  record.remainder = 5000000;
  uint64_t fileTime = 0;
  ASSERT_TRUE(record.ToFileTime(&fileTime));
  // One day is 864000000000 ticks, and 7 min 9 s is 429 s, or 4290000000 ticks. Adding 5000000
  // passes 2^32, so the result is right only if the low half's carry reaches the high half.
  EXPECT_EQ(fileTime, 864000000000ull + 4290000000ull + 5000000);
}

TEST(TimeRecord, ImpossibleDatesGiveNoFileTime) {
  for (uint32_t dos : {0u, 0x1Fu, DosTime(2024, 4, 31, 0, 0, 0), DosTime(2024, 13, 1, 0, 0, 0)}) {
    TimeRecord record;
    record.SetFromDosTime(dos);
    // A refused conversion must leave the output untouched.
    uint64_t fileTime = 42;
    EXPECT_FALSE(record.ToFileTime(&fileTime)) << std::hex << dos;
    EXPECT_EQ(fileTime, 42u);
  }
}
#endif

}  // namespace
