// FormatMessageW: inserts and their formats, escapes, both argument forms, buffers and errors.
#include "platform/WinFormat.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "platform/WinMemory.h"

namespace {

// Runs FormatMessageW over string templates and system message ids, and compares the text, the
// returned length and the last error with fixed expectations. Short cases go through FormatArray
// or FormatList, which differ in how inserts arrive: an array of pointer-sized values or a C
// va_list. The table tests call the function directly, since they need their own buffers, flags
// and null arguments. Error checks clear the last error before the call, so that a value left by
// an earlier row cannot pass for the expected one.
constexpr DWORD kFromString = FORMAT_MESSAGE_FROM_STRING;
// With the array flag the va_list* parameter really points to DWORD_PTR slots, hence the casts at
// the calls.
constexpr DWORD kArray = FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_ARGUMENT_ARRAY;

// Formats with the argument-array form; "<failed>" when nothing came out.
std::u16string FormatArray(const char16_t* text, std::initializer_list<DWORD_PTR> args,
                           DWORD flags = kArray)
{
    // An initializer_list only gives const elements, while the call takes a pointer to non-const,
    // so the values are copied.
    std::vector<DWORD_PTR> values(args);
    WCHAR buffer[512];
    const DWORD n =
        FormatMessageW(flags, text, 0, 0, buffer, 512,
                       values.empty() ? nullptr : reinterpret_cast<va_list*>(values.data()));
    // The count leaves out the NUL. Zero means failure but also an empty result, so a template
    // that yields no text reads as "<failed>" too.
    return n > 0 ? std::u16string(buffer, n) : u"<failed>";
}

// Formats with the va_list form.
std::u16string FormatList(const char16_t* text, ...)
{
    va_list args;
    va_start(args, text);
    WCHAR buffer[512];
    // A failed call returns 0 and so gives an empty string here, not the mark FormatArray uses.
    const DWORD n = FormatMessageW(kFromString, text, 0, 0, buffer, 512, &args);
    va_end(args);
    return std::u16string(buffer, n);
}

// Takes const void* so that wide and narrow strings can both fill an argument slot.
DWORD_PTR Ptr(const void* p)
{
    return reinterpret_cast<DWORD_PTR>(p);
}

} // namespace

TEST(FormatMessageTest, InsertsTakePrintfFormats)
{
    const struct
    {
        const char16_t* text;
        // Insert %n reads slot n-1. A star takes slots of its own: in %1!*.*s! the 6 is the width,
        // the 2 the precision and the third slot the string, so "abcd" is cut to "ab" behind four
        // blanks. Sizes cut the value: 0x1FFFF as hd keeps 0xFFFF, which is -1.
        std::vector<DWORD_PTR> args;
        std::u16string_view expected;
    } cases[] = {
        {u"%1 and %2", {Ptr(u"cats"), Ptr(u"dogs")}, u"cats and dogs"},
        {u"%2 before %1", {Ptr(u"a"), Ptr(u"b")}, u"b before a"},
        {u"[%1!s!]", {Ptr(u"x")}, u"[x]"},
        {u"[%1!5s!|%2!-5s!]", {Ptr(u"ab"), Ptr(u"cd")}, u"[   ab|cd   ]"},
        {u"%1!.2s!", {Ptr(u"abcd")}, u"ab"},
        {u"%1!*.*s!", {6, 2, Ptr(u"abcd")}, u"    ab"},
        {u"%1!d! %2!u! %3!x! %4!04X!",
         {DWORD_PTR(-5), 4294967295u, 255, 255},
         u"-5 4294967295 ff 00FF"},
        {u"%1!ld! %2!lu!", {0xFFFFFFFFu, 7}, u"-1 7"}, // long is 32 bits on Windows
        {u"%1!I64d!", {DWORD_PTR(-5000000000LL)}, u"-5000000000"},
        {u"%1!hd!", {0x1FFFF}, u"-1"},
        {u"%1!c!%2!C!", {u'\u00e9', 'A'}, u"\u00e9A"},
        {u"%1!S! %2!hs! %3!ls!", {Ptr("ansi"), Ptr("narrow"), Ptr(u"wide")}, u"ansi narrow wide"},
        {u"%1!+d!%2!#x!", {5, 255}, u"+50xff"},
        {u"%1!s!", {0}, u"(null)"},
        {u"%10", {0, 0, 0, 0, 0, 0, 0, 0, 0, Ptr(u"ten")}, u"ten"},
        {u"%1!d!!", {3}, u"3!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::u16string(c.text)));
        // The row is const, and reinterpret_cast cannot remove const, so the call gets a copy.
        std::vector<DWORD_PTR> args = c.args;
        WCHAR buffer[256];
        const DWORD n = FormatMessageW(kArray, c.text, 0, 0, buffer, 256,
                                       reinterpret_cast<va_list*>(args.data()));
        EXPECT_EQ(std::u16string(buffer, n), c.expected);
    }
}

TEST(FormatMessageTest, EscapesAndTheEndMark)
{
    // %n gives CR LF, %t a tab and %r a lone CR; %% and a percent sign before a dot, an
    // exclamation mark or a blank give just that character.
    EXPECT_EQ(FormatArray(u"100%% done%n%tnext%.%!% %r", {}), u"100% done\r\n\tnext.! \r");
    // %0 ends the message at once; the text behind it is dropped and no line break is added.
    EXPECT_EQ(FormatArray(u"kept%0 dropped", {}), u"kept");
    EXPECT_EQ(FormatArray(u"line one\r\nline two", {}), u"line one\r\nline two");
}

TEST(FormatMessageTest, VaListInsertsAreReadByTheirFormats)
{
    // A va_list carries no types, so each format decides how much is read: I64u takes 64 bits, and
    // a character arrives promoted to int. A bare %2 is read as a wide string.
    EXPECT_EQ(FormatList(u"%1!d! %2 %3!I64u! %4!c!", -7, u"mid", 12345678901234ULL, int(u'Z')),
              u"-7 mid 12345678901234 Z");
    // Inserts the template skips are read and passed over.
    EXPECT_EQ(FormatList(u"%3-%1", u"one", u"two", u"three"), u"three-one");
    // The star takes the 5 from the list first, then 42 is printed: three blanks and two digits.
    EXPECT_EQ(FormatList(u"%1!*d!", 5, 42), u"   42");
}

TEST(FormatMessageTest, IgnoreInsertsKeepsThemAsText)
{
    // Insert marks stay with their formats, and no arguments are needed, but %% is still reduced
    // to one percent sign.
    EXPECT_EQ(FormatArray(u"%1 and %2!d! at 50%%", {}, kFromString | FORMAT_MESSAGE_IGNORE_INSERTS),
              u"%1 and %2!d! at 50%");
}

TEST(FormatMessageTest, MaxWidthJoinsAndWrapsLines)
{
    // With the full mask, line breaks in the template become blanks and only %n still breaks a
    // line.
    const DWORD noBreaks = kArray | FORMAT_MESSAGE_MAX_WIDTH_MASK;
    EXPECT_EQ(FormatArray(u"one\r\ntwo%nthree", {}, noBreaks), u"one two\r\nthree");
    // A low byte of 10 is the line width: "the quick" has 9 characters, and adding "brown" would
    // make 15, so the line breaks before it.
    EXPECT_EQ(FormatArray(u"the quick brown fox jumps", {}, kArray | 10),
              u"the quick\r\nbrown fox\r\njumps");
    // A word longer than the width is not split: 15 letters stay whole on a line of 5.
    EXPECT_EQ(FormatArray(u"extraordinarily long", {}, kArray | 5), u"extraordinarily\r\nlong");
}

TEST(FormatMessageTest, ErrorsAreWindowsErrors)
{
    WCHAR buffer[16];
    // One valid insert, so that the rows with bad formats fail for the format and not for a
    // missing argument.
    DWORD_PTR one[] = {Ptr(u"x")};
    auto* oneArg = reinterpret_cast<va_list*>(one);
    // The row that is too long has 16 characters and needs 17 units with its NUL, one more than
    // the buffer has.
    const struct
    {
        const char* what;
        DWORD flags;
        const char16_t* text;
        LPWSTR out;
        DWORD size;
        va_list* args;
        DWORD error;
    } cases[] = {
        {"no arguments for an insert", kArray, u"%1", buffer, 16, nullptr, ERROR_INVALID_PARAMETER},
        {"va_list form without arguments", kFromString, u"%1", buffer, 16, nullptr,
         ERROR_INVALID_PARAMETER},
        {"unknown format", kArray, u"%1!q!", buffer, 16, oneArg, ERROR_INVALID_PARAMETER},
        {"floating point", kArray, u"%1!f!", buffer, 16, oneArg, ERROR_INVALID_PARAMETER},
        {"unclosed format", kArray, u"%1!d", buffer, 16, oneArg, ERROR_INVALID_PARAMETER},
        {"buffer too small", kArray, u"0123456789abcdef", buffer, 16, nullptr,
         ERROR_INSUFFICIENT_BUFFER},
        {"null buffer", kArray, u"x", nullptr, 16, nullptr, ERROR_INVALID_PARAMETER},
        {"no source", FORMAT_MESSAGE_ARGUMENT_ARRAY, u"x", buffer, 16, nullptr,
         ERROR_INVALID_PARAMETER},
        {"string and system", kArray | FORMAT_MESSAGE_FROM_SYSTEM, u"x", buffer, 16, nullptr,
         ERROR_INVALID_PARAMETER},
        {"null string", kArray, nullptr, buffer, 16, nullptr, ERROR_INVALID_PARAMETER},
    };
    for (const auto& c : cases) {
        SetLastError(0);
        EXPECT_EQ(FormatMessageW(c.flags, c.text, 0, 0, c.out, c.size, c.args), 0u) << c.what;
        EXPECT_EQ(GetLastError(), c.error) << c.what;
    }
    // Exactly the length and its NUL fit.
    EXPECT_EQ(FormatMessageW(kArray, u"0123456789abcde", 0, 0, buffer, 16, nullptr), 15u);
}

TEST(FormatMessageTest, AllocateBufferReturnsALocalBlock)
{
    LPWSTR text = nullptr;
    DWORD_PTR args[] = {Ptr(u"world")};
    // With the allocate flag the buffer parameter is the address of the caller's pointer, which
    // receives the new block; the size 0 sets no minimum.
    const DWORD n =
        FormatMessageW(kArray | FORMAT_MESSAGE_ALLOCATE_BUFFER, u"hello %1", 0, 0,
                       reinterpret_cast<LPWSTR>(&text), 0, reinterpret_cast<va_list*>(args));
    ASSERT_EQ(n, 11u);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::u16string(text), u"hello world");
    // Eleven characters and the NUL. Only a lower limit is checked, as the block may be larger.
    EXPECT_GE(LocalSize(text), 12 * sizeof(WCHAR));
    // The caller owns the block and must release it with LocalFree, which returns null on success.
    EXPECT_EQ(LocalFree(text), nullptr);

    // The size is the least number of characters to allocate.
    ASSERT_EQ(FormatMessageW(kArray | FORMAT_MESSAGE_ALLOCATE_BUFFER, u"x", 0, 0,
                             reinterpret_cast<LPWSTR>(&text), 100, nullptr),
              1u);
    EXPECT_GE(LocalSize(text), 100 * sizeof(WCHAR));
    EXPECT_EQ(LocalFree(text), nullptr);
}

TEST(FormatMessageTest, SystemMessagesInEnglish)
{
    WCHAR buffer[256];
    const DWORD system = FORMAT_MESSAGE_FROM_SYSTEM;
    ASSERT_GT(FormatMessageW(system, nullptr, ERROR_FILE_NOT_FOUND, 0, buffer, 256, nullptr), 0u);
    EXPECT_EQ(std::u16string(buffer), u"The system cannot find the file specified.\r\n");
    // An HRESULT is accepted as well as a plain error code; E_ACCESSDENIED finds the text of
    // access denied.
    ASSERT_GT(FormatMessageW(system, nullptr, static_cast<DWORD>(E_ACCESSDENIED), 0, buffer, 256,
                             nullptr),
              0u);
    EXPECT_EQ(std::u16string(buffer), u"Access is denied.\r\n");
    ASSERT_GT(FormatMessageW(system | FORMAT_MESSAGE_MAX_WIDTH_MASK, nullptr,
                             static_cast<DWORD>(E_FAIL), MAKELANGID(0x09, SUBLANG_DEFAULT), buffer,
                             256, nullptr),
              0u);
    // The width mask turns the message's closing line break into one blank.
    EXPECT_EQ(std::u16string(buffer), u"Unspecified error ");

    // In order: an unknown id, a language without messages, an insert without arguments, and a
    // module source with no message table.
    const struct
    {
        DWORD flags, id, language, error;
    } failures[] = {
        {system, 0x12345678, 0, ERROR_MR_MID_NOT_FOUND},
        {system, ERROR_ACCESS_DENIED, 0x0411, ERROR_RESOURCE_LANG_NOT_FOUND},
        {system, ERROR_BAD_EXE_FORMAT, 0, ERROR_INVALID_PARAMETER}, // its text has an insert
        {FORMAT_MESSAGE_FROM_HMODULE, ERROR_ACCESS_DENIED, 0, ERROR_RESOURCE_TYPE_NOT_FOUND},
    };
    for (const auto& f : failures) {
        SetLastError(0);
        EXPECT_EQ(FormatMessageW(f.flags, nullptr, f.id, f.language, buffer, 256, nullptr), 0u)
            << f.id;
        EXPECT_EQ(GetLastError(), f.error) << f.id;
    }
    // Ignoring inserts makes the same message readable without arguments, with %1 left in its
    // text.
    ASSERT_GT(FormatMessageW(system | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, ERROR_BAD_EXE_FORMAT,
                             0, buffer, 256, nullptr),
              0u);
    EXPECT_EQ(std::u16string(buffer), u"%1 is not a valid Win32 application.\r\n");
}
