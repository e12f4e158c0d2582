// File times as they travel through the system: a broken-down local time
// with a 100-nanosecond remainder below the second, or not set (year 0).
// The archive reader fills them from DOS date-times and extended times; the
// extraction writes them to files and folders as UTC FILETIME values.
#pragma once

#include <stdint.h>

struct TimeRecord {
  int32_t year = 0;  // 0: not set, and the other fields mean nothing
  int32_t month = 0;
  int32_t day = 0;
  int32_t hour = 0;
  int32_t minute = 0;
  int32_t second = 0;
  int32_t remainder = 0;  // 100-ns units below the second, taken as unsigned

  bool IsSet() const { return year != 0; }

  // Whether the fields form a real date and time that a FILETIME can hold:
  // DOS times from an archive can say month 0, day 31 of April, second 62.
  bool IsValid() const;

  // Second, minute, hour, day, month and year from the DOS bit fields; no
  // range is tested here (see IsValid).
  void SetFromDosTime(uint32_t dosTime);

  // The UTC FILETIME (100-ns units since 1601) of this local time, by the
  // time-zone rules in force now. False for a record that is not valid;
  // callers then leave that time of the file unchanged. Windows only.
  bool ToFileTime(uint64_t* fileTime) const;
};
