// SYSTEMTIME and FILETIME on the machine's clock, with one fixed time-zone bias.
#include "platform/WinTime.h"

#include <cstdlib>
#include <ctime>
#include <mutex>
#include <optional>
#include <string>

#include "platform/base/NoDestructor.h"
#include "platform/emu/EmuTime.h"
#include "platform/kernel/internal/Machine.h"

namespace {

// Serves the Win32 time calls by turning each time into one 64-bit count of 100-nanosecond ticks
// since 1601-01-01 and back. A FILETIME is that count split into halves, while a SYSTEMTIME is
// checked field by field and rebuilt from a day number plus the time of day. Local time is the
// same count moved by a single bias in minutes, where UTC equals local time plus bias. The bias is
// shared state behind a mutex, worked out on first use and cleared when the machine is reset.
constexpr uint64_t kTicksPerMillisecond = 10000;
constexpr uint64_t kTicksPerMinute = 60 * 1000 * kTicksPerMillisecond;
constexpr uint64_t kTicksPerDay = 24 * 60 * kTicksPerMinute;
constexpr int64_t kDays1601To1970 = 134774;
// The largest count that still fits a signed 64-bit integer, which lets Shift do its sum in
// int64_t.
constexpr uint64_t kLastFileTime = 0x7FFFFFFFFFFFFFFFull;

// A whole decimal number in the environment variable wins; otherwise the host's current UTC offset
// is used, including any daylight saving in force now, whatever date is later converted.
LONG DefaultBias()
{
    if (const char* env = std::getenv("QVPF_TIME_ZONE_BIAS"); env != nullptr && *env != '\0') {
        char* end = nullptr;
        const long value = std::strtol(env, &end, 10);
        // Trailing text such as "60x" is refused, and so is a full day or more; strtol's clamped
        // result on overflow falls outside the range too.
        if (*end == '\0' && value > -24 * 60 && value < 24 * 60)
            return static_cast<LONG>(value);
    }
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (::localtime_r(&now, &local) == nullptr)
        return 0;
    // tm_gmtoff counts seconds east of UTC, so the sign flips: two hours east is 7200 and gives
    // -120.
    return static_cast<LONG>(-local.tm_gmtoff / 60);
}

struct CTimeState
{
    std::mutex lock;
    std::optional<LONG> bias; // empty: not worked out yet for this machine
};

CTimeState& State()
{
    // The reset callback keeps a raw pointer to the state, so the state has to outlive every
    // reset.
    static QvPlatform::NoDestructor<CTimeState> state(QvPlatform::kSetUp, [](CTimeState* s) {
        QvPlatform::OnMachineReset([s] {
            std::lock_guard guard(s->lock);
            s->bias.reset();
        });
    });
    return *state;
}

int64_t BiasTicks()
{
    CTimeState& s = State();
    std::lock_guard guard(s.lock);
    if (!s.bias)
        s.bias = DefaultBias();
    return static_cast<int64_t>(*s.bias) * static_cast<int64_t>(kTicksPerMinute);
}

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d)
{
    // Years are counted from March, which puts the leap day last; January and February belong to
    // the year before. For 1970-01-01 this gives y = 1969, era 4, yoe 369, doy 306 and doe 135080,
    // and the final sum is 0.
    y -= m <= 2;
    // Division truncates toward zero, so negative years are moved down first to get the floor.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void CivilFromDays(int64_t z, int64_t& y, unsigned& m, unsigned& d)
{
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    // The corrections take out leap days before dividing by 365. On the last day of an era, doe =
    // 146096, they give 145999 / 365 = 399; without the final term it would be year 400.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = static_cast<int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y += m <= 2;
}

bool IsLeap(unsigned year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// The month must already be 1 to 12, since it indexes the table; FromSystemTime tests it earlier
// in the same condition.
unsigned DaysInMonth(unsigned year, unsigned month)
{
    static constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeap(year) ? 29 : kDays[month - 1];
}

uint64_t FromFileTime(const FILETIME& ft)
{
    // The high half is widened before the shift, because shifting a 32-bit value by 32 is
    // undefined.
    return (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

FILETIME ToFileTime(uint64_t ticks)
{
    return {static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
}

// Peels off days, then ever smaller units from the remainder; ticks below a millisecond are
// dropped.
SYSTEMTIME ToSystemTime(uint64_t ticks)
{
    const auto days = static_cast<int64_t>(ticks / kTicksPerDay);
    uint64_t rest = ticks % kTicksPerDay;
    int64_t year = 0;
    unsigned month = 0, day = 0;
    CivilFromDays(days - kDays1601To1970, year, month, day);
    SYSTEMTIME st{};
    st.wYear = static_cast<WORD>(year);
    st.wMonth = static_cast<WORD>(month);
    st.wDay = static_cast<WORD>(day);
    st.wDayOfWeek = static_cast<WORD>((days + 1) % 7); // 1601-01-01 was a Monday
    st.wHour = static_cast<WORD>(rest / (60 * kTicksPerMinute));
    rest %= 60 * kTicksPerMinute;
    st.wMinute = static_cast<WORD>(rest / kTicksPerMinute);
    rest %= kTicksPerMinute;
    st.wSecond = static_cast<WORD>(rest / (1000 * kTicksPerMillisecond));
    rest %= 1000 * kTicksPerMillisecond;
    st.wMilliseconds = static_cast<WORD>(rest / kTicksPerMillisecond);
    return st;
}

// Empty for any field out of range, while wDayOfWeek is not looked at. The tick limit falls within
// the year 30828, so 30827 is the last year that fits whole and the sum below cannot pass the
// limit.
std::optional<uint64_t> FromSystemTime(const SYSTEMTIME& st)
{
    if (st.wYear < 1601 || st.wYear > 30827 || st.wMonth < 1 || st.wMonth > 12 || st.wDay < 1 ||
        st.wDay > DaysInMonth(st.wYear, st.wMonth) || st.wHour > 23 || st.wMinute > 59 ||
        st.wSecond > 59 || st.wMilliseconds > 999)
        return std::nullopt;
    const int64_t days = DaysFromCivil(st.wYear, st.wMonth, st.wDay) + kDays1601To1970;
    return static_cast<uint64_t>(days) * kTicksPerDay +
           ((st.wHour * 60ull + st.wMinute) * 60ull + st.wSecond) * 1000ull * kTicksPerMillisecond +
           st.wMilliseconds * kTicksPerMillisecond;
}

// Shifts a time by the bias; false when the result leaves the FILETIME range.
bool Shift(uint64_t ticks, int64_t delta, uint64_t& out)
{
    if (ticks > kLastFileTime)
        return false;
    // The room left is tested before adding, so the signed sum cannot overflow or go below zero.
    if (delta >= 0 ? ticks > kLastFileTime - static_cast<uint64_t>(delta)
                   : ticks < static_cast<uint64_t>(-delta))
        return false;
    out = static_cast<uint64_t>(static_cast<int64_t>(ticks) + delta);
    return true;
}

BOOL Fail()
{
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
}

} // namespace

namespace QvEmu {

// An empty argument works the default out at once. Either way the value holds until the next call
// or machine reset.
void SetTimeZoneBias(std::optional<LONG> biasMinutes)
{
    CTimeState& s = State();
    std::lock_guard guard(s.lock);
    s.bias = biasMinutes ? *biasMinutes : DefaultBias();
}

} // namespace QvEmu

extern "C" void WINAPI GetSystemTime(LPSYSTEMTIME systemTime)
{
    if (systemTime != nullptr)
        *systemTime = ToSystemTime(QvPlatform::NowFileTime());
}

extern "C" void WINAPI GetLocalTime(LPSYSTEMTIME localTime)
{
    // With no return value to report failure, a shift out of range leaves the caller's structure
    // untouched.
    uint64_t local = 0;
    if (localTime != nullptr && Shift(QvPlatform::NowFileTime(), -BiasTicks(), local))
        *localTime = ToSystemTime(local);
}

extern "C" void WINAPI GetSystemTimeAsFileTime(LPFILETIME fileTime)
{
    if (fileTime != nullptr)
        *fileTime = ToFileTime(QvPlatform::NowFileTime());
}

extern "C" BOOL WINAPI SystemTimeToFileTime(const SYSTEMTIME* systemTime, LPFILETIME fileTime)
{
    if (systemTime == nullptr || fileTime == nullptr)
        return Fail();
    const std::optional<uint64_t> ticks = FromSystemTime(*systemTime);
    if (!ticks)
        return Fail();
    *fileTime = ToFileTime(*ticks);
    return TRUE;
}

extern "C" BOOL WINAPI FileTimeToSystemTime(const FILETIME* fileTime, LPSYSTEMTIME systemTime)
{
    // The null tests come first because FromFileTime reads through the pointer.
    if (fileTime == nullptr || systemTime == nullptr || FromFileTime(*fileTime) > kLastFileTime)
        return Fail();
    *systemTime = ToSystemTime(FromFileTime(*fileTime));
    return TRUE;
}

extern "C" BOOL WINAPI FileTimeToLocalFileTime(const FILETIME* fileTime, LPFILETIME localFileTime)
{
    uint64_t local = 0;
    if (fileTime == nullptr || localFileTime == nullptr ||
        !Shift(FromFileTime(*fileTime), -BiasTicks(), local))
        return Fail();
    *localFileTime = ToFileTime(local);
    return TRUE;
}

extern "C" BOOL WINAPI LocalFileTimeToFileTime(const FILETIME* localFileTime, LPFILETIME fileTime)
{
    // The result is built here before anything is stored, so both pointers may name the same
    // FILETIME. With a bias of -120, 14:00 local becomes 12:00 UTC.
    uint64_t utc = 0;
    if (localFileTime == nullptr || fileTime == nullptr ||
        !Shift(FromFileTime(*localFileTime), BiasTicks(), utc))
        return Fail();
    *fileTime = ToFileTime(utc);
    return TRUE;
}

extern "C" BOOL WINAPI SystemTimeToTzSpecificLocalTime(const TIME_ZONE_INFORMATION* timeZone,
                                                       const SYSTEMTIME* universalTime,
                                                       LPSYSTEMTIME localTime)
{
    // Only a null zone is accepted, and it means the shared bias.
    if (timeZone != nullptr) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return FALSE;
    }
    if (universalTime == nullptr || localTime == nullptr)
        return Fail();
    const std::optional<uint64_t> utc = FromSystemTime(*universalTime);
    uint64_t local = 0;
    if (!utc || !Shift(*utc, -BiasTicks(), local))
        return Fail();
    *localTime = ToSystemTime(local);
    return TRUE;
}

extern "C" LONG WINAPI CompareFileTime(const FILETIME* fileTime1, const FILETIME* fileTime2)
{
    // Joining the halves first lets one unsigned comparison order the times; both pointers must be
    // valid.
    const uint64_t a = FromFileTime(*fileTime1);
    const uint64_t b = FromFileTime(*fileTime2);
    return a < b ? -1 : (a > b ? 1 : 0);
}
