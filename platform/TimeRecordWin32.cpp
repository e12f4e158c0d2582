// TimeRecord::ToFileTime: local broken-down time to a UTC FILETIME through
// the system's conversions.
#include <windows.h>

#include "platform/TimeRecord.h"

bool TimeRecord::ToFileTime(uint64_t* fileTime) const {
  if (!IsValid())
    return false;
  SYSTEMTIME local = {};
  local.wYear = static_cast<WORD>(year);
  local.wMonth = static_cast<WORD>(month);
  local.wDay = static_cast<WORD>(day);
  local.wHour = static_cast<WORD>(hour);
  local.wMinute = static_cast<WORD>(minute);
  local.wSecond = static_cast<WORD>(second);
  FILETIME localTime;
  if (!SystemTimeToFileTime(&local, &localTime))
    return false;
  // The remainder goes into the low part, carrying into the high part.
  const DWORD low = localTime.dwLowDateTime + static_cast<DWORD>(remainder);
  if (low < static_cast<DWORD>(remainder))
    localTime.dwHighDateTime++;
  localTime.dwLowDateTime = low;
  FILETIME utc;
  if (!LocalFileTimeToFileTime(&localTime, &utc))
    return false;
  *fileTime = static_cast<uint64_t>(utc.dwHighDateTime) << 32 | utc.dwLowDateTime;
  return true;
}
