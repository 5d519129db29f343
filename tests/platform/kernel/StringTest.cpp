// Wide-string helpers: lstr* functions, case mapping, comparisons and the bounded CRT copies.
#include "platform/WinString.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "platform/WinNls.h"

// Checks the wide-string calls against fixed expected values, using literals and small local
// buffers. Copying and mapping tests compare both the return value and the text left in the
// buffer, while comparison tests look at the ordering code or its sign. Failures show up as a 0
// result plus GetLastError in the Windows comparisons, and as a returned errno_t in the bounded
// CRT copies. The last error is set to 0 ahead of the failing comparisons, so a code left by an
// earlier call cannot satisfy the check.
TEST(StringTest, LstrFunctionsCopyAndMeasure)
{
    EXPECT_EQ(lstrlenW(u"abc"), 3);
    EXPECT_EQ(lstrlenW(nullptr), 0);

    WCHAR buffer[8];
    EXPECT_EQ(lstrcpyW(buffer, u"ab"), buffer);
    EXPECT_EQ(lstrcatW(buffer, u"cd"), buffer);
    EXPECT_EQ(std::u16string(buffer), u"abcd");
    EXPECT_EQ(lstrcpyW(nullptr, u"x"), nullptr);

    // lstrcpynW keeps n - 1 characters and always terminates.
    EXPECT_EQ(lstrcpynW(buffer, u"abcdef", 4), buffer);
    EXPECT_EQ(std::u16string(buffer), u"abc");
    // The marker shows whether the call wrote at all. A count of 1 has room only for the
    // terminator, so z becomes NUL; a count of 0 has no room even for that, and z must survive.
    buffer[0] = u'z';
    lstrcpynW(buffer, u"abc", 1);
    EXPECT_EQ(buffer[0], u'\0');
    buffer[0] = u'z';
    lstrcpynW(buffer, u"abc", 0);
    EXPECT_EQ(buffer[0], u'z');
}

TEST(StringTest, CaseMappingCoversUnicodeLetters)
{
    // A writable array is needed because the mapping works in place. The emoji is a surrogate
    // pair, and both of its units must pass through unchanged.
    WCHAR text[] = u"abc \u00e9\u00df\u0444 \U0001F600 1";
    EXPECT_EQ(CharUpperW(text), text);
    EXPECT_EQ(std::u16string(text),
              u"ABC \u00c9\u00df\u0424 \U0001F600 1"); // sharp s has no single upper
    // The count, not the NUL, ends this mapping: only the three units of ABC go to lower case, and
    // the accented and Cyrillic capitals behind them stay.
    EXPECT_EQ(CharLowerBuffW(text, 3), 3u);
    EXPECT_EQ(std::u16string(text), u"abc \u00c9\u00df\u0424 \U0001F600 1");
    // A "pointer" with a zero high part is one character.
    const auto single = CharUpperW(reinterpret_cast<LPWSTR>(static_cast<ULONG_PTR>(u'\u00e9')));
    EXPECT_EQ(reinterpret_cast<ULONG_PTR>(single), static_cast<ULONG_PTR>(u'\u00c9'));
    EXPECT_EQ(reinterpret_cast<ULONG_PTR>(CharLowerW(reinterpret_cast<LPWSTR>(ULONG_PTR{'Q'}))),
              ULONG_PTR{'q'});
}

TEST(StringTest, CompareStringOrdersLikeTheStringSort)
{
    // Several rows contradict plain unit order: 'a' (0x61) sorts before 'B' (0x42), and '{' (0x7B)
    // sorts before 'a'.
    const struct
    {
        std::u16string_view a, b;
        DWORD flags;
        int expected;
    } cases[] = {
        {u"a", u"B", 0, CSTR_LESS_THAN}, // letters before case
        {u"a", u"A", 0, CSTR_LESS_THAN}, // then lower case first
        {u"B", u"a", 0, CSTR_GREATER_THAN},
        {u"ABC", u"abc", NORM_IGNORECASE, CSTR_EQUAL},
        {u"\u00c9t\u00e9", u"\u00e9T\u00c9", NORM_IGNORECASE, CSTR_EQUAL},
        {u"_x", u"1", 0, CSTR_LESS_THAN}, // symbols before digits
        {u"9", u"a", 0, CSTR_LESS_THAN},  // digits before letters
        {u"{", u"a", 0, CSTR_LESS_THAN},
        {u"ab", u"abc", 0, CSTR_LESS_THAN},
        {u"same", u"same", 0, CSTR_EQUAL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::u16string(c.a) + u"|" + std::u16string(c.b)));
        EXPECT_EQ(CompareStringW(LOCALE_USER_DEFAULT, c.flags, c.a.data(),
                                 static_cast<int>(c.a.size()), c.b.data(),
                                 static_cast<int>(c.b.size())),
                  c.expected);
    }
    // Counts limit the strings; -1 reads to the NUL.
    EXPECT_EQ(CompareStringW(0x0407, 0, u"abcX", 3, u"abc", -1), CSTR_EQUAL);
    // lstrcmpW answers with a sign, so 0 means equal here, whereas 0 from CompareStringW means the
    // call failed.
    EXPECT_LT(lstrcmpW(u"apple", u"Banana"), 0);
    EXPECT_EQ(lstrcmpiW(u"Printer", u"PRINTER"), 0);
    // A null string is ordered below a real one instead of being refused, unlike in
    // CompareStringW.
    EXPECT_LT(lstrcmpW(nullptr, u"a"), 0);

    SetLastError(0);
    EXPECT_EQ(CompareStringW(LOCALE_USER_DEFAULT, 0, nullptr, -1, u"a", -1), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(CompareStringW(0x0477, 0, u"a", -1, u"a", -1), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    // A flag bit that is not accepted has its own error code, distinct from the one for a null
    // string or a refused locale.
    EXPECT_EQ(CompareStringW(LOCALE_USER_DEFAULT, 0x4, u"a", -1, u"a", -1), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_FLAGS);
}

TEST(StringTest, OrdinalComparisonUsesUnitValues)
{
    // Unit values decide: 0x61 for 'a' is above 0x42 for 'B'. Ignoring case compares 'A' (0x41)
    // with 0x42, which reverses the answer.
    EXPECT_EQ(CompareStringOrdinal(u"a", -1, u"B", -1, FALSE), CSTR_GREATER_THAN);
    EXPECT_EQ(CompareStringOrdinal(u"a", -1, u"B", -1, TRUE), CSTR_LESS_THAN);
    EXPECT_EQ(CompareStringOrdinal(u"\u00e9", -1, u"\u00c9", -1, TRUE), CSTR_EQUAL);
    EXPECT_EQ(CompareStringOrdinal(u"ab", 1, u"a", 1, FALSE), CSTR_EQUAL);
    EXPECT_EQ(CompareStringOrdinal(u"a", -1, u"ab", -1, FALSE), CSTR_LESS_THAN);
    SetLastError(0);
    EXPECT_EQ(CompareStringOrdinal(nullptr, -1, u"a", -1, FALSE), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(StringTest, CrtFunctionsOnChar16Strings)
{
    EXPECT_EQ(wcslen(u"abc"), 3u);
    EXPECT_EQ(wcsnlen(u"abc", 2), 2u);
    EXPECT_LT(wcscmp(u"abc", u"abd"), 0);
    // The strings differ only at their third unit, which a limit of 2 never reaches.
    EXPECT_EQ(wcsncmp(u"abc", u"abd", 2), 0);
    EXPECT_EQ(_wcsicmp(u"Hello", u"hELLO"), 0);
    EXPECT_GT(_wcsicmp(u"b", u"A"), 0);
    EXPECT_EQ(_wcsnicmp(u"HelloX", u"helloY", 5), 0);
    EXPECT_EQ(_wcsicmp(nullptr, u"a"), _NLSCMPERROR);

    // The separators sit at offsets 2 and 6 and the file name starts at 7, which gives the
    // pointers expected below.
    const char16_t* path = u"C:\\dir\\file.txt";
    EXPECT_EQ(wcschr(path, u'\\'), path + 2);
    EXPECT_EQ(wcsrchr(path, u'\\'), path + 6);
    EXPECT_EQ(wcsstr(path, u"file"), path + 7);
    EXPECT_EQ(wcsstr(path, u"none"), nullptr);
    // The terminator counts as part of the searched string, so looking for NUL finds the end, not
    // null.
    EXPECT_EQ(wcschr(path, u'\0'), path + wcslen(path));
}

TEST(StringTest, BoundedCopiesReportWhatDidNotFit)
{
    // Room for three characters and a NUL. The array overloads deduce the size 4 from the type,
    // and the lambdas capture the buffer by reference.
    char16_t buffer[4];
    const struct
    {
        const char* what;
        std::function<errno_t()> call;
        errno_t result;
        std::u16string_view after;
    } cases[] = {
        {"copy fits", [&] { return wcscpy_s(buffer, u"abc"); }, 0, u"abc"},
        {"copy too long", [&] { return wcscpy_s(buffer, u"abcd"); }, ERANGE, u""},
        {"copy of null", [&] { return wcscpy_s(buffer, nullptr); }, EINVAL, u""},
        {"counted copy", [&] { return wcsncpy_s(buffer, u"abcdef", 2); }, 0, u"ab"},
        {"counted copy too long", [&] { return wcsncpy_s(buffer, u"abcdef", 4); }, ERANGE, u""},
        {"truncating copy", [&] { return wcsncpy_s(buffer, u"abcdef", _TRUNCATE); }, STRUNCATE,
         u"abc"},
        {"append fits",
         [&] {
             // The loop has filled the buffer with '#', so an append needs a terminated string put
             // there first. One plus two characters and the NUL fill all four units.
             wcscpy_s(buffer, u"a");
             return wcscat_s(buffer, u"bc");
         },
         0, u"abc"},
        {"append too long",
         [&] {
             // Two plus two characters and the NUL need five units, one too many; the failed
             // append also drops the "ab" already there.
             wcscpy_s(buffer, u"ab");
             return wcscat_s(buffer, u"cd");
         },
         ERANGE, u""},
    };
    for (const auto& c : cases) {
        // With no NUL left in the buffer, the text check below depends on the terminator that the
        // call itself writes.
        std::fill(std::begin(buffer), std::end(buffer), u'#');
        EXPECT_EQ(c.call(), c.result) << c.what;
        EXPECT_EQ(std::u16string(buffer), c.after) << c.what;
    }
    // These calls pass the size explicitly, to reach a null destination and a zero size that the
    // array form cannot express.
    EXPECT_EQ(wcscpy_s(nullptr, 4, u"a"), EINVAL);
    EXPECT_EQ(wcscpy_s(buffer, 0, u"a"), EINVAL);
    // A destination without a NUL in its size cannot be appended to.
    std::fill(std::begin(buffer), std::end(buffer), u'#');
    EXPECT_EQ(wcscat_s(buffer, u"a"), EINVAL);
}
