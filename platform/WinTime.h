// Win32 time: the machine's clock as SYSTEMTIME and FILETIME, and their conversions.
//
// All readings come from the machine's clock (QvPlatform::NowFileTime: the host clock, or the time
// fixed with QvEmu::SetClock). Local time is UTC minus the machine's time-zone bias in minutes
// (QvEmu::SetTimeZoneBias, else QVPF_TIME_ZONE_BIAS, else the host's offset from UTC when the
// machine was set up). The machine keeps one bias all year: it has no daylight-saving rules.
#pragma once

#include "platform/WinTypes.h"

struct TIME_ZONE_INFORMATION
{
    LONG Bias; // minutes: UTC = local time + Bias
    WCHAR StandardName[32];
    SYSTEMTIME StandardDate;
    LONG StandardBias;
    WCHAR DaylightName[32];
    SYSTEMTIME DaylightDate;
    LONG DaylightBias;
};
using PTIME_ZONE_INFORMATION = TIME_ZONE_INFORMATION*;
using LPTIME_ZONE_INFORMATION = TIME_ZONE_INFORMATION*;
static_assert(sizeof(TIME_ZONE_INFORMATION) == 172);

extern "C" void WINAPI GetSystemTime(LPSYSTEMTIME systemTime);
extern "C" void WINAPI GetLocalTime(LPSYSTEMTIME localTime);
extern "C" void WINAPI GetSystemTimeAsFileTime(LPFILETIME fileTime);

// FALSE with ERROR_INVALID_PARAMETER for a field out of range (years 1601 to 30827, the day in
// its month); wDayOfWeek is ignored.
extern "C" BOOL WINAPI SystemTimeToFileTime(const SYSTEMTIME* systemTime, LPFILETIME fileTime);
// FALSE with ERROR_INVALID_PARAMETER for a time at or past 0x8000000000000000.
extern "C" BOOL WINAPI FileTimeToSystemTime(const FILETIME* fileTime, LPSYSTEMTIME systemTime);
extern "C" BOOL WINAPI FileTimeToLocalFileTime(const FILETIME* fileTime, LPFILETIME localFileTime);
extern "C" BOOL WINAPI LocalFileTimeToFileTime(const FILETIME* localFileTime, LPFILETIME fileTime);
// Only the machine's own zone (a null zone) is known; any other fails with ERROR_NOT_SUPPORTED.
extern "C" BOOL WINAPI SystemTimeToTzSpecificLocalTime(const TIME_ZONE_INFORMATION* timeZone,
                                                       const SYSTEMTIME* universalTime,
                                                       LPSYSTEMTIME localTime);
// -1, 0 or 1 as the first time is earlier than, equal to or later than the second.
extern "C" LONG WINAPI CompareFileTime(const FILETIME* fileTime1, const FILETIME* fileTime2);
