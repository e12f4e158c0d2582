// The parts of TimeRecord that need no system: DOS date-times and validity.
#include "platform/TimeRecord.h"

namespace {

// The years a SYSTEMTIME can turn into a FILETIME.
constexpr int32_t kFirstYear = 1601;
constexpr int32_t kLastYear = 30827;

bool IsLeapYear(int32_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int32_t DaysInMonth(int32_t year, int32_t month) {
  static const uint8_t kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

}  // namespace

bool TimeRecord::IsValid() const {
  if (year < kFirstYear || year > kLastYear || month < 1 || month > 12)
    return false;
  return day >= 1 && day <= DaysInMonth(year, month) && hour >= 0 && hour <= 23 && minute >= 0 &&
         minute <= 59 && second >= 0 && second <= 59;
}

void TimeRecord::SetFromDosTime(uint32_t dosTime) {
  second = static_cast<int32_t>(dosTime & 0x1F) * 2;
  minute = static_cast<int32_t>(dosTime >> 5 & 0x3F);
  hour = static_cast<int32_t>(dosTime >> 11 & 0x1F);
  day = static_cast<int32_t>(dosTime >> 16 & 0x1F);
  month = static_cast<int32_t>(dosTime >> 21 & 0x0F);
  year = static_cast<int32_t>(dosTime >> 25) + 1980;
  remainder = 0;
}
