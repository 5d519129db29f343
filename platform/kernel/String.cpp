// The wide-string helpers: lengths, copies, case mapping and comparisons of UTF-16 text.
#include "platform/WinString.h"

#include <algorithm>
#include <climits>
#include <clocale>
#include <mutex>
#include <cstring>
#include <string>
#include <string_view>

#include <wctype.h>

#include "platform/WinNls.h"
#include "platform/kernel/internal/NlsHost.h"
#include "platform/kernel/internal/NlsLocaleData.h"

namespace {

// Provides Win32 and C runtime string calls over null-terminated or counted UTF-16 text.
// Linguistic comparison runs from lstrcmpW or lstrcmpiW through CompareStringW and Span to
// Compare, which orders by PrimaryWeight; the ordinal and wcs comparisons work on code units
// instead. Case changes go through ToUpper and ToLower, one unit in and one unit out, so text can
// be mapped in place. The bounded copies report errors by return value, and the code page
// conversions fail as a whole on input they cannot represent. The state kept between calls is the
// table of locale names inside _wsetlocale, guarded by its own mutex.
bool IsSurrogate(char16_t c)
{
    return c >= 0xD800 && c <= 0xDFFF;
}

// ASCII is mapped by arithmetic, without asking the host; other units go through the host locale's
// table.
char16_t ToUpper(char16_t c)
{
    if (c < 0x80)
        return (c >= u'a' && c <= u'z') ? c - u'a' + u'A' : c;
    // Half of a surrogate pair is not a character the host could map, so pairs pass through
    // unchanged.
    if (IsSurrogate(c))
        return c;
    const wint_t mapped = ::towupper_l(c, QvPlatform::NlsHostLocale());
    // A result above 0xFFFF would need two units and break the one-to-one mapping, so the input is
    // kept.
    return mapped <= 0xFFFF ? static_cast<char16_t>(mapped) : c;
}

// Mirror of ToUpper. PrimaryWeight and _wcsnicmp fold with it, while CompareStringOrdinal folds
// with ToUpper.
char16_t ToLower(char16_t c)
{
    if (c < 0x80)
        return (c >= u'A' && c <= u'Z') ? c - u'A' + u'a' : c;
    if (IsSurrogate(c))
        return c;
    const wint_t mapped = ::towlower_l(c, QvPlatform::NlsHostLocale());
    return mapped <= 0xFFFF ? static_cast<char16_t>(mapped) : c;
}

// Any negative count means the text is null-terminated; otherwise exactly count units are taken,
// embedded nulls included. The text must not be null.
std::u16string_view Span(const char16_t* text, int count)
{
    return count < 0 ? std::u16string_view(text)
                     : std::u16string_view(text, static_cast<size_t>(count));
}

// Sort weight of a character: its group (symbols, digits, letters) and its lower-case form.
uint32_t PrimaryWeight(char16_t c)
{
    const char16_t lower = ToLower(c);
    // Letters are the starting assumption; surrogate halves skip both tests below and stay in this
    // group.
    uint32_t group = 2;
    if (c < 0x80) {
        if (c >= u'0' && c <= u'9')
            group = 1;
        else if (!((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')))
            group = 0;
    } else if (!IsSurrogate(c)) {
        const locale_t locale = QvPlatform::NlsHostLocale();
        if (::iswdigit_l(c, locale))
            group = 1;
        else if (!::iswalnum_l(c, locale))
            group = 0;
    }
    // The group sits above the 16 bits of the unit and so outranks it: '_' gives 0x0005F, '5'
    // gives 0x10035, and both 'a' and 'A' give 0x20061.
    return (group << 16) | lower;
}

// Works in three stages: weights without case, then length, then case. "a" sorts before "B" by
// weight, and "ab" before "AB" by case alone.
int Compare(std::u16string_view a, std::u16string_view b, bool ignoreCase)
{
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const uint32_t wa = PrimaryWeight(a[i]), wb = PrimaryWeight(b[i]);
        if (wa != wb)
            return wa < wb ? -1 : 1;
    }
    // Length is settled before case, so "AB" sorts before "abc" although its capitals would lose
    // in the last stage.
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    if (ignoreCase)
        return 0;
    // Same letters: the first difference in case decides, lower case first.
    for (size_t i = 0; i < n; ++i)
        if (a[i] != b[i])
            return a[i] == ToLower(a[i]) ? -1 : 1;
    return 0;
}

// The neutral, user default and system default languages pass without a table lookup.
// LANGIDFROMLCID drops the sort part of the identifier, so that part is not checked.
bool IsKnownLocale(LCID locale)
{
    const LANGID language = LANGIDFROMLCID(locale);
    return language == 0 || language == 0x0400 || language == 0x0800 ||
           language == LOCALE_INVARIANT || QvPlatform::FindLocale(language) != nullptr;
}

// CharUpperW and CharLowerW: a pointer whose high bits are clear carries one character in its
// low word and comes back mapped the same way; otherwise the string is mapped in place.
LPWSTR MapText(LPWSTR text, char16_t (*map)(char16_t))
{
    const auto value = reinterpret_cast<ULONG_PTR>(text);
    // The value 0x61 comes back as 0x41. A null pointer also lands here and comes back null, so it
    // is not dereferenced below.
    if ((value >> 16) == 0)
        return reinterpret_cast<LPWSTR>(static_cast<ULONG_PTR>(map(static_cast<char16_t>(value))));
    for (LPWSTR p = text; *p != 0; ++p)
        *p = map(*p);
    return text;
}

// Works by count, not by terminator: nulls inside the buffer are passed over and mapping goes on
// to length.
DWORD MapBuffer(LPWSTR text, DWORD length, char16_t (*map)(char16_t))
{
    if (text == nullptr)
        return 0;
    for (DWORD i = 0; i < length; ++i)
        text[i] = map(text[i]);
    return length;
}

} // namespace

extern "C" int WINAPI lstrlenW(LPCWSTR text)
{
    return text != nullptr ? static_cast<int>(std::char_traits<char16_t>::length(text)) : 0;
}

extern "C" LPWSTR WINAPI lstrcpyW(LPWSTR destination, LPCWSTR source)
{
    if (destination == nullptr || source == nullptr)
        return nullptr;
    // The extra unit carries the terminator, and the factor 2 turns units into bytes. The
    // destination must have room for both; memmove allows the two to overlap.
    std::memmove(destination, source, (std::char_traits<char16_t>::length(source) + 1) * 2);
    return destination;
}

// maxLength includes the terminator: with 4, "hello" becomes "hel" and a null.
extern "C" LPWSTR WINAPI lstrcpynW(LPWSTR destination, LPCWSTR source, int maxLength)
{
    if (destination == nullptr || source == nullptr)
        return nullptr;
    LPWSTR d = destination;
    int left = maxLength;
    while (left > 1 && *source != 0) {
        *d++ = *source++;
        --left;
    }
    // A maxLength of zero or less leaves no room even for the terminator, so nothing is written.
    if (left > 0)
        *d = 0;
    return destination;
}

extern "C" LPWSTR WINAPI lstrcatW(LPWSTR destination, LPCWSTR source)
{
    if (destination == nullptr || source == nullptr)
        return nullptr;
    // The destination must be terminated already and have room for both texts, since no size is
    // checked.
    lstrcpyW(destination + std::char_traits<char16_t>::length(destination), source);
    return destination;
}

extern "C" int WINAPI lstrcmpW(LPCWSTR a, LPCWSTR b)
{
    // Null sorts before any string, and two nulls are equal; CompareStringW would reject them as
    // an error.
    if (a == nullptr || b == nullptr)
        return a == b ? 0 : (a == nullptr ? -1 : 1);
    // CompareStringW answers 1, 2 or 3, so subtracting CSTR_EQUAL gives -1, 0 or 1. Its failure
    // value 0 cannot arise with these arguments.
    return CompareStringW(LOCALE_USER_DEFAULT, 0, a, -1, b, -1) - CSTR_EQUAL;
}

extern "C" int WINAPI lstrcmpiW(LPCWSTR a, LPCWSTR b)
{
    if (a == nullptr || b == nullptr)
        return a == b ? 0 : (a == nullptr ? -1 : 1);
    return CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, a, -1, b, -1) - CSTR_EQUAL;
}

extern "C" LPWSTR WINAPI CharUpperW(LPWSTR text)
{
    return MapText(text, ToUpper);
}

extern "C" LPWSTR WINAPI CharLowerW(LPWSTR text)
{
    return MapText(text, ToLower);
}

extern "C" DWORD WINAPI CharUpperBuffW(LPWSTR text, DWORD length)
{
    return MapBuffer(text, length, ToUpper);
}

extern "C" DWORD WINAPI CharLowerBuffW(LPWSTR text, DWORD length)
{
    return MapBuffer(text, length, ToLower);
}

// Returns 0 on failure, otherwise one of the CSTR_ values. The locale is only validated; the order
// does not depend on it.
extern "C" int WINAPI CompareStringW(LCID locale, DWORD flags, LPCWSTR a, int countA, LPCWSTR b,
                                     int countB)
{
    if (a == nullptr || b == nullptr || !IsKnownLocale(locale)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // SORT_STRINGSORT is accepted but leaves the order as it is.
    if ((flags & ~(NORM_IGNORECASE | LINGUISTIC_IGNORECASE | SORT_STRINGSORT)) != 0) {
        SetLastError(ERROR_INVALID_FLAGS);
        return 0;
    }
    const bool ignoreCase = (flags & (NORM_IGNORECASE | LINGUISTIC_IGNORECASE)) != 0;
    return Compare(Span(a, countA), Span(b, countB), ignoreCase) + CSTR_EQUAL;
}

// Orders by code unit value, without weights. Ignoring case folds upwards, which moves some
// symbols: '_' (0x5F) is below 'a' (0x61) but above its folded form 'A' (0x41).
extern "C" int WINAPI CompareStringOrdinal(LPCWSTR a, int countA, LPCWSTR b, int countB,
                                           BOOL ignoreCase)
{
    if (a == nullptr || b == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const std::u16string_view x = Span(a, countA), y = Span(b, countB);
    const size_t n = std::min(x.size(), y.size());
    for (size_t i = 0; i < n; ++i) {
        const char16_t cx = ignoreCase ? ToUpper(x[i]) : x[i];
        const char16_t cy = ignoreCase ? ToUpper(y[i]) : y[i];
        if (cx != cy)
            return cx < cy ? CSTR_LESS_THAN : CSTR_GREATER_THAN;
    }
    if (x.size() != y.size())
        return x.size() < y.size() ? CSTR_LESS_THAN : CSTR_GREATER_THAN;
    return CSTR_EQUAL;
}

size_t wcslen(const char16_t* text)
{
    return std::char_traits<char16_t>::length(text);
}

size_t wcsnlen(const char16_t* text, size_t maxLength)
{
    size_t n = 0;
    // The bound is tested before the read, so text[maxLength] is not touched. Without a terminator
    // in range the result is maxLength.
    while (n < maxLength && text[n] != 0)
        ++n;
    return n;
}

int wcscmp(const char16_t* a, const char16_t* b)
{
    // No real string reaches this count, so the terminator ends the comparison.
    return wcsncmp(a, b, SIZE_MAX);
}

int wcsncmp(const char16_t* a, const char16_t* b, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        if (a[i] != b[i])
            return a[i] < b[i] ? -1 : 1;
        // Both units are equal here, so a null ends both strings; going on would read past their
        // terminators.
        if (a[i] == 0)
            break;
    }
    return 0;
}

int _wcsicmp(const char16_t* a, const char16_t* b)
{
    return _wcsnicmp(a, b, SIZE_MAX);
}

// Returns the difference of the lower-cased units, not just a sign: '_' against 'A' gives 0x5F -
// 0x61 = -2. Null pointers are reported even when count is 0.
int _wcsnicmp(const char16_t* a, const char16_t* b, size_t count)
{
    if (a == nullptr || b == nullptr)
        return _NLSCMPERROR;
    for (size_t i = 0; i < count; ++i) {
        const char16_t ca = ToLower(a[i]), cb = ToLower(b[i]);
        if (ca != cb)
            return static_cast<int>(ca) - static_cast<int>(cb);
        if (ca == 0)
            break;
    }
    return 0;
}

const char16_t* wcschr(const char16_t* text, char16_t c)
{
    for (;; ++text) {
        // Tested before the terminator, so searching for 0 returns the address of the terminator.
        if (*text == c)
            return text;
        if (*text == 0)
            return nullptr;
    }
}

char16_t* wcschr(char16_t* text, char16_t c)
{
    // Casting const away is sound because the caller passed writable text. The cast on the
    // argument picks the const overload; without it the function would call itself.
    return const_cast<char16_t*>(wcschr(static_cast<const char16_t*>(text), c));
}

const char16_t* wcsrchr(const char16_t* text, char16_t c)
{
    const char16_t* found = nullptr;
    for (;; ++text) {
        // Remembers the latest match and lets the scan run on; as in wcschr, a search for 0 finds
        // the terminator.
        if (*text == c)
            found = text;
        if (*text == 0)
            return found;
    }
}

char16_t* wcsrchr(char16_t* text, char16_t c)
{
    return const_cast<char16_t*>(wcsrchr(static_cast<const char16_t*>(text), c));
}

const char16_t* wcsstr(const char16_t* text, const char16_t* part)
{
    const std::u16string_view haystack(text);
    const size_t at = haystack.find(part);
    // An empty part is found at position 0, so the result is text itself.
    return at == std::u16string_view::npos ? nullptr : text + at;
}

char16_t* wcsstr(char16_t* text, const char16_t* part)
{
    return const_cast<char16_t*>(wcsstr(static_cast<const char16_t*>(text), part));
}

errno_t wcscpy_s(char16_t* destination, size_t size, const char16_t* source)
{
    // One less than SIZE_MAX, because SIZE_MAX is _TRUNCATE and would ask for a shortened copy
    // instead of ERANGE.
    return wcsncpy_s(destination, size, source, SIZE_MAX - 1);
}

// Sizes are in units and include the terminator. Copying "hello" into size 4 with count 5 empties
// the destination and gives ERANGE; with _TRUNCATE it stores "hel" and gives STRUNCATE; with count
// 3 it stores "hel" and gives 0.
errno_t wcsncpy_s(char16_t* destination, size_t size, const char16_t* source, size_t count)
{
    if (destination == nullptr || size == 0)
        return EINVAL;
    if (source == nullptr) {
        destination[0] = 0;
        return EINVAL;
    }
    const bool truncate = count == _TRUNCATE;
    // When truncating, size units are enough to tell whether the source fits, so a longer source
    // is not read further.
    size_t length = wcsnlen(source, truncate ? size : count);
    bool cut = false;
    if (length >= size) {
        if (!truncate) {
            destination[0] = 0;
            return ERANGE;
        }
        length = size - 1;
        cut = true;
    }
    std::memmove(destination, source, length * sizeof(char16_t));
    destination[length] = 0;
    return cut ? STRUNCATE : 0;
}

errno_t wcscat_s(char16_t* destination, size_t size, const char16_t* source)
{
    if (destination == nullptr || size == 0)
        return EINVAL;
    if (source == nullptr) {
        destination[0] = 0;
        return EINVAL;
    }
    const size_t used = wcsnlen(destination, size);
    if (used == size) { // not terminated within its size
        destination[0] = 0;
        return EINVAL;
    }
    const size_t length = std::char_traits<char16_t>::length(source);
    // Strictly less is needed, to leave a unit for the terminator: "ab" in size 5 leaves 3, so two
    // more units fit and three do not.
    if (length >= size - used) {
        destination[0] = 0;
        return ERANGE;
    }
    std::memmove(destination + used, source, (length + 1) * sizeof(char16_t));
    return 0;
}

// Records a locale name per category and returns a pointer into that record, which a later call
// for the same category or LC_ALL can change. Null queries, an empty name takes the user's
// default, "C" is accepted, and other names are refused with the record untouched.
char16_t* _wsetlocale(int category, const char16_t* locale)
{
    static std::mutex lock;
    static std::u16string names[LC_ALL + 1];
    if (category < 0 || category > LC_ALL)
        return nullptr;
    const std::lock_guard hold(lock);
    std::u16string& current = names[category];
    if (current.empty())
        current = u"C";
    if (locale == nullptr)
        return current.data();
    std::u16string name;
    if (locale[0] == 0) {
        WCHAR tag[85] = {}; // LOCALE_NAME_MAX_LENGTH
        if (GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SNAME, tag, 85) <= 0)
            return nullptr;
        // Joins locale name and code page number, for example "en-US.1252" for tag en-US and code
        // page 1252.
        name = std::u16string(tag) + u".";
        for (char c : std::to_string(GetACP()))
            name += static_cast<char16_t>(c);
    } else if (std::u16string_view(locale) == u"C") {
        name = u"C";
    } else {
        return nullptr;
    }
    if (category == LC_ALL)
        for (std::u16string& each : names)
            each = name;
    current = name;
    return current.data();
}

size_t mbstowcs(char16_t* destination, const char* source, size_t count)
{
    constexpr size_t kFailed = static_cast<size_t>(-1);
    if (source == nullptr)
        return kFailed;
    const size_t length = std::strlen(source);
    // Handled apart because MultiByteToWideChar treats a zero length as an error.
    if (length == 0) {
        if (destination != nullptr && count > 0)
            destination[0] = 0;
        return 0;
    }
    if (length > INT_MAX)
        return kFailed;
    // The first call only measures. MB_ERR_INVALID_CHARS makes one bad byte sequence fail the
    // whole conversion, before the destination is touched.
    const int units = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, source,
                                          static_cast<int>(length), nullptr, 0);
    if (units <= 0)
        return kFailed;
    if (destination == nullptr)
        return static_cast<size_t>(units);
    std::u16string wide(static_cast<size_t>(units), u'\0');
    (void)MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, source, static_cast<int>(length),
                              wide.data(), units);
    const size_t copied = std::min(wide.size(), count);
    std::copy_n(wide.data(), copied, destination);
    // A terminator is added only when there is room: five units with count 5 fill the buffer, and
    // 5 is returned.
    if (copied < count)
        destination[copied] = 0;
    return copied;
}

// With a null destination it counts the bytes needed and ignores count. The result excludes the
// terminator.
size_t wcstombs(char* destination, const char16_t* source, size_t count)
{
    constexpr size_t kFailed = static_cast<size_t>(-1);
    if (source == nullptr)
        return kFailed;
    size_t written = 0;
    for (size_t at = 0; source[at] != 0;) {
        // One character at a time, so that one that does not fit is never split.
        const size_t units =
            (source[at] >= 0xD800 && source[at] < 0xDC00 && source[at + 1] >= 0xDC00 &&
             source[at + 1] < 0xE000)
                ? 2
                : 1;
        char bytes[8] = {};
        BOOL usedDefault = FALSE;
        const int n =
            WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, source + at, static_cast<int>(units),
                                bytes, sizeof(bytes), nullptr, &usedDefault);
        // With best-fit mapping off, a character the code page lacks sets usedDefault, and the
        // call fails instead of storing a substitute.
        if (n <= 0 || usedDefault)
            return kFailed;
        if (destination != nullptr) {
            // Two characters of three bytes each with count 4 store the first and return 3; this
            // return skips the terminator below.
            if (written + static_cast<size_t>(n) > count)
                return written;
            std::memcpy(destination + written, bytes, static_cast<size_t>(n));
        }
        written += static_cast<size_t>(n);
        at += units;
    }
    if (destination != nullptr && written < count)
        destination[written] = 0;
    return written;
}
