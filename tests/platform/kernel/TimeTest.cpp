// SYSTEMTIME and FILETIME conversions on the machine's clock and time-zone bias.
#include "platform/WinTime.h"

#include <gtest/gtest.h>

#include "platform/emu/EmuMachine.h"
#include "platform/emu/EmuTime.h"

namespace {

// Joins the two halves into one 64-bit count of 100 ns units, so that times can be compared and
// shifted with plain arithmetic.
uint64_t Ticks(const FILETIME& ft)
{
    // The high half is widened before the shift, because shifting a 32-bit DWORD by 32 is
    // undefined.
    return (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

// The inverse of Ticks. FILETIME holds its low half first, so 0x1'00000000 becomes {0, 1}.
FILETIME FileTime(uint64_t ticks)
{
    return {static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
}

// The day of week counts too, so a conversion that gets the date right but derives the wrong
// weekday still fails.
bool SameTime(const SYSTEMTIME& a, const SYSTEMTIME& b)
{
    return a.wYear == b.wYear && a.wMonth == b.wMonth && a.wDayOfWeek == b.wDayOfWeek &&
           a.wDay == b.wDay && a.wHour == b.wHour && a.wMinute == b.wMinute &&
           a.wSecond == b.wSecond && a.wMilliseconds == b.wMilliseconds;
}

// One hour in FILETIME units: 3600 seconds of 10,000,000 ticks each.
constexpr uint64_t kHour = 36000000000ull;

} // namespace

TEST(TimeTest, SystemTimeAndFileTimeRoundTrip)
{
    const struct
    {
        SYSTEMTIME time; // year, month, day of week, day, hour, minute, second, ms
        uint64_t ticks;  // 0: only the round trip is checked
    } cases[] = {
        {{1601, 1, 1, 1, 0, 0, 0, 0}, 0},
        {{1970, 1, 4, 1, 0, 0, 0, 0}, 116444736000000000ull},
        {{2000, 2, 2, 29, 12, 34, 56, 789}, 125963012967890000ull},
        {{2024, 12, 2, 31, 23, 59, 59, 999}, 0},
        {{2100, 3, 1, 1, 0, 0, 0, 0}, 0}, // 2100 is no leap year
        {{30827, 12, 5, 31, 23, 59, 59, 999}, 0},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        FILETIME ft{};
        ASSERT_TRUE(SystemTimeToFileTime(&cases[i].time, &ft));
        // Row 0 is the FILETIME epoch, whose true count is 0. The index tells it from the rows
        // where 0 means unchecked.
        if (cases[i].ticks != 0 || i == 0) {
            EXPECT_EQ(Ticks(ft), cases[i].ticks);
        }
        SYSTEMTIME back{};
        ASSERT_TRUE(FileTimeToSystemTime(&ft, &back));
        EXPECT_TRUE(SameTime(back, cases[i].time))
            << back.wYear << "-" << back.wMonth << "-" << back.wDay << " dow " << back.wDayOfWeek;
    }
}

TEST(TimeTest, OutOfRangeFieldsAreRejected)
{
    // Each row breaks one rule: months 13 and 0, 29 February in 2001 and in 1900 (a century not
    // divisible by 400), 31 April, day 0, the years just outside 1601 to 30827, then hour 24,
    // minute 60, second 60 and millisecond 1000.
    const SYSTEMTIME cases[] = {
        {2001, 13, 0, 1, 0, 0, 0, 0},  {2001, 0, 0, 1, 0, 0, 0, 0},  {2001, 2, 0, 29, 0, 0, 0, 0},
        {1900, 2, 0, 29, 0, 0, 0, 0},  {2001, 4, 0, 31, 0, 0, 0, 0}, {2001, 4, 0, 0, 0, 0, 0, 0},
        {1600, 12, 0, 31, 0, 0, 0, 0}, {30828, 1, 0, 1, 0, 0, 0, 0}, {2001, 1, 0, 1, 24, 0, 0, 0},
        {2001, 1, 0, 1, 0, 60, 0, 0},  {2001, 1, 0, 1, 0, 0, 60, 0}, {2001, 1, 0, 1, 0, 0, 0, 1000},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        FILETIME ft{};
        // Cleared for each row, so that the code left by the row before cannot satisfy the check.
        SetLastError(0);
        EXPECT_FALSE(SystemTimeToFileTime(&cases[i], &ft));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    }
    // The first value with the top bit set, which is negative as a signed 64-bit count.
    const FILETIME tooLate = FileTime(0x8000000000000000ull);
    SYSTEMTIME st{};
    EXPECT_FALSE(FileTimeToSystemTime(&tooLate, &st));
}

TEST(TimeTest, ReadingsFollowTheMachineClockAndBias)
{
    const SYSTEMTIME utc = {2024, 6, 6, 1, 23, 30, 15, 250};
    FILETIME ft{};
    ASSERT_TRUE(SystemTimeToFileTime(&utc, &ft));
    QvEmu::SetClock(Ticks(ft));
    // Windows defines UTC as local time plus the bias in minutes, so -60 turns 23:30:15 UTC into
    // 00:30:15 local.
    QvEmu::SetTimeZoneBias(-60); // one hour east of UTC

    SYSTEMTIME now{};
    GetSystemTime(&now);
    EXPECT_TRUE(SameTime(now, utc));
    FILETIME nowFt{};
    GetSystemTimeAsFileTime(&nowFt);
    EXPECT_EQ(Ticks(nowFt), Ticks(ft));

    // Local time crosses into the next day, a Sunday.
    const SYSTEMTIME local = {2024, 6, 0, 2, 0, 30, 15, 250};
    GetLocalTime(&now);
    EXPECT_TRUE(SameTime(now, local));
    // A null zone means the machine's own zone, so the result must equal the GetLocalTime reading.
    ASSERT_TRUE(SystemTimeToTzSpecificLocalTime(nullptr, &utc, &now));
    EXPECT_TRUE(SameTime(now, local));

    FILETIME localFt{}, back{};
    ASSERT_TRUE(FileTimeToLocalFileTime(&ft, &localFt));
    EXPECT_EQ(Ticks(localFt), Ticks(ft) + kHour);
    ASSERT_TRUE(LocalFileTimeToFileTime(&localFt, &back));
    EXPECT_EQ(Ticks(back), Ticks(ft));

    TIME_ZONE_INFORMATION zone{};
    // A zone passed by the caller is refused, even this zeroed one.
    EXPECT_FALSE(SystemTimeToTzSpecificLocalTime(&zone, &utc, &now));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));

    // West of UTC, local time near the start of the range cannot exist.
    QvEmu::SetTimeZoneBias(300);
    // One hour after the epoch, less the bias of 300 minutes, would be four hours before it: a
    // negative count.
    const FILETIME early = FileTime(kHour);
    EXPECT_FALSE(FileTimeToLocalFileTime(&early, &localFt));
}

TEST(TimeTest, CompareFileTimeOrdersTheWholeValue)
{
    const struct
    {
        uint64_t a, b;
        LONG result;
    } cases[] = {
        {5, 5, 0},
        {4, 5, -1},
        {6, 5, 1},
        {0x1'00000000ull, 0x0'FFFFFFFFull, 1}, // the high part decides
        {0x0'FFFFFFFFull, 0x1'00000000ull, -1},
    };
    for (const auto& c : cases) {
        const FILETIME a = FileTime(c.a), b = FileTime(c.b);
        EXPECT_EQ(CompareFileTime(&a, &b), c.result);
    }
}
