// Code pages: conversions in both directions, their size protocol and errors, and the queries.
#include "platform/WinNls.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/emu/EmuMachine.h"
#include "platform/emu/EmuNls.h"
#include "tests/support/ScopedHostEnv.h"

namespace {

// Converts with explicit lengths (no NUL) through the size protocol; nullopt when either call
// fails.
std::optional<std::string> ToBytes(UINT codePage, std::u16string_view text, DWORD flags = 0,
                                   BOOL* usedDefault = nullptr, LPCSTR defaultChar = nullptr)
{
    // The null buffer and zero size make this the sizing call, which returns the bytes needed and
    // writes none. The length is explicit, so NULs inside the view count as text, while an empty
    // view passes length 0, which is an error and ends in nullopt.
    const int n = WideCharToMultiByte(codePage, flags, text.data(), static_cast<int>(text.size()),
                                      nullptr, 0, defaultChar, usedDefault);
    if (n <= 0)
        return std::nullopt;
    std::string out(static_cast<size_t>(n), '\0');
    // The second call repeats the flags and default character, because a different set could need
    // a different size. Anything but n is a failure. The usedDefault pointer goes to both calls,
    // so the caller reads what the last one stored.
    if (WideCharToMultiByte(codePage, flags, text.data(), static_cast<int>(text.size()), out.data(),
                            n, defaultChar, usedDefault) != n)
        return std::nullopt;
    return out;
}

// The mirror of ToBytes. A failing call's last error stays in place for the caller, so the tests
// can read GetLastError right after a nullopt. With MB_ERR_INVALID_CHARS, bad input is already
// refused by the sizing call.
std::optional<std::u16string> ToWide(UINT codePage, std::string_view bytes, DWORD flags = 0)
{
    const int n = MultiByteToWideChar(codePage, flags, bytes.data(), static_cast<int>(bytes.size()),
                                      nullptr, 0);
    if (n <= 0)
        return std::nullopt;
    std::u16string out(static_cast<size_t>(n), u'\0');
    if (MultiByteToWideChar(codePage, flags, bytes.data(), static_cast<int>(bytes.size()),
                            out.data(), n) != n)
        return std::nullopt;
    return out;
}

} // namespace

// Each row is converted both ways in strict mode, so a wrong table entry shows as a failure and
// cannot hide behind a substitute character.
TEST(NlsTest, EachCodePageRoundTripsItsScript)
{
    const struct
    {
        UINT codePage;
        std::u16string_view text;
        // Some literals are split in two because a hex escape takes every hex digit after it:
        // without the split, \xEA followed by A would read as one escape. In the 932 row three
        // two-byte characters, a plain A and the single byte B1 make 8 bytes from 5 UTF-16 units.
        std::string_view bytes;
    } cases[] = {
        {437, u"\u2554\u2550\u2557\u00e9", "\xC9\xCD\xBB\x82"},
        {737, u"\u03a9\u03c9", "\x97\xE0"},
        {775, u"\u0104\u0105", "\xB5\xD0"},
        {850, u"\u00d8\u00e9", "\x9D\x82"},
        {852, u"\u0141\u0142", "\x9D\x88"},
        {857, u"\u015e\u015f", "\x9E\x9F"},
        {862, u"\u05e9", "\x99"},
        {866, u"\u0416\u0436", "\x86\xA6"},
        {874, u"\u0e44\u0e17\u0e22", "\xE4\xB7\xC2"},
        {932, u"\u65e5\u672c\u8a9eA\uff71",
         "\x93\xFA\x96\x7B\x8C\xEA"
         "A\xB1"},
        {936, u"\u4e2d\u6587", "\xD6\xD0\xCE\xC4"},
        {949, u"\ud55c\uad6d\uc5b4", "\xC7\xD1\xB1\xB9\xBE\xEE"},
        {950, u"\u4e2d\u6587", "\xA4\xA4\xA4\xE5"},
        {1250, u"\u0141\u00f3d\u017a",
         "\xA3\xF3"
         "d\x9F"},
        {1251, u"\u041f\u0440\u0438\u0432\u0435\u0442", "\xCF\xF0\xE8\xE2\xE5\xF2"},
        {1252, u"Caf\u00e9 \u20ac", "Caf\xE9 \x80"},
        {1253, u"\u03a9\u03bc\u03ad\u03b3\u03b1", "\xD9\xEC\xDD\xE3\xE1"},
        {1254, u"\u0130st \u011f", "\xDDst \xF0"},
        {1255, u"\u05e9\u05dc\u05d5\u05dd", "\xF9\xEC\xE5\xED"},
        {1256, u"\u0633\u0644\u0627\u0645", "\xD3\xE1\xC7\xE3"},
        {1257, u"\u0104\u017euo", "\xC0\xFEuo"},
        {1258, u"\u0110\u00f4ng \u01b0", "\xD0\xF4ng \xFD"},
        {20127, u"ABC~", "ABC~"},
        {28591, u"\u00ff", "\xFF"},
        {28592, u"\u0141\u017a", "\xA3\xBC"},
        {28595, u"\u0416\u0436", "\xB6\xD6"},
        {28599, u"\u015e\u015f", "\xDE\xFE"},
        {CP_UTF8, u"\u00e9\u4e2d\U0001F600", "\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.codePage);
        EXPECT_TRUE(IsValidCodePage(c.codePage));
        // UTF-8 refuses both WC_NO_BEST_FIT_CHARS and a used-default pointer, so its row passes 0
        // and null instead.
        const bool utf8 = c.codePage == CP_UTF8;
        // Starts as TRUE so that a FALSE afterwards proves the conversion stored it. For UTF-8 no
        // pointer is passed and the TRUE must survive.
        BOOL used = TRUE;
        // Refusing best fits means that a character without an exact mapping would come out as the
        // default character and break the comparison.
        EXPECT_EQ(
            ToBytes(c.codePage, c.text, utf8 ? 0 : WC_NO_BEST_FIT_CHARS, utf8 ? nullptr : &used),
            std::string(c.bytes));
        EXPECT_EQ(used, utf8 ? TRUE : FALSE);
        // The strict flag turns a byte without a character into a failure, so the way back cannot
        // pass by substitution.
        EXPECT_EQ(ToWide(c.codePage, c.bytes, MB_ERR_INVALID_CHARS), std::u16string(c.text));
    }
}

TEST(NlsTest, SizeProtocolCountsTheNulAndRefusesShortBuffers)
{
    // -1: the NUL is converted and counted.
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", -1, nullptr, 0), 4);
    // Exactly three letters and the NUL, so the call below fills the array to its last element.
    WCHAR wide[4];
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", -1, wide, 4), 4);
    EXPECT_EQ(std::u16string(wide), u"abc");
    SetLastError(0);
    // Three units would hold the letters but not the NUL, and with length -1 the NUL is part of
    // the text. The result is 0, not a shortened count.
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", -1, wide, 3), 0);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    // An explicit length converts exactly that much, with no NUL added.
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "ab\0c", 4, wide, 4), 4);
    // With length 4 the NUL in the middle is ordinary data: it is copied to index 2 and the
    // conversion goes on to the c.
    EXPECT_EQ(wide[2], u'\0');

    // U+00E9 takes two bytes in UTF-8, C3 A9, and the NUL makes three.
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"\u00e9", -1, nullptr, 0, nullptr, nullptr), 3);
    char bytes[3];
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"\u00e9", -1, bytes, 3, nullptr, nullptr), 3);
    EXPECT_EQ(std::string(bytes), "\xC3\xA9");
    SetLastError(0);
    // Two bytes have room for the character but not for its NUL, so the call is refused as a
    // whole.
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"\u00e9", -1, bytes, 2, nullptr, nullptr), 0);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    // A double-byte character needs both of its bytes.
    EXPECT_EQ(WideCharToMultiByte(932, 0, u"\u65e5", 1, bytes, 1, nullptr, nullptr), 0);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
}

TEST(NlsTest, BadArgumentsFailWithTheWindowsErrors)
{
    char bytes[8] = "abc";
    WCHAR wide[8] = u"abc";
    BOOL used = FALSE;
    // These two aliases give a call the same address for input and output, which the in-is-out
    // rows need. The types differ, so the pointers have to be cast.
    auto* bytesAsWide = reinterpret_cast<LPWSTR>(bytes);
    auto* wideAsBytes = reinterpret_cast<LPSTR>(wide);
    const struct
    {
        const char* what;
        // The lambdas capture the buffers above by reference, so every row works on the same
        // storage. Those locals outlive the loop that runs the calls.
        std::function<int()> call;
        // The rows keep two errors apart: a wrong pointer, length or code page gives
        // ERROR_INVALID_PARAMETER, while a flag the code page does not take gives
        // ERROR_INVALID_FLAGS.
        DWORD error;
    } cases[] = {
        {"null input", [&] { return MultiByteToWideChar(CP_ACP, 0, nullptr, 3, wide, 8); },
         ERROR_INVALID_PARAMETER},
        {"zero length", [&] { return MultiByteToWideChar(CP_ACP, 0, bytes, 0, wide, 8); },
         ERROR_INVALID_PARAMETER},
        {"length -2", [&] { return MultiByteToWideChar(CP_ACP, 0, bytes, -2, wide, 8); },
         ERROR_INVALID_PARAMETER},
        {"no output buffer", [&] { return MultiByteToWideChar(CP_ACP, 0, bytes, 3, nullptr, 8); },
         ERROR_INVALID_PARAMETER},
        {"negative output", [&] { return MultiByteToWideChar(CP_ACP, 0, bytes, 3, wide, -1); },
         ERROR_INVALID_PARAMETER},
        {"in is out", [&] { return MultiByteToWideChar(CP_ACP, 0, bytes, 3, bytesAsWide, 4); },
         ERROR_INVALID_PARAMETER},
        {"unknown code page", [&] { return MultiByteToWideChar(12345, 0, bytes, 3, wide, 8); },
         ERROR_INVALID_PARAMETER},
        {"UTF-8 precomposed",
         [&] { return MultiByteToWideChar(CP_UTF8, MB_PRECOMPOSED, bytes, 3, wide, 8); },
         ERROR_INVALID_FLAGS},
        {"unknown MB flag", [&] { return MultiByteToWideChar(1252, 0x100, bytes, 3, wide, 8); },
         ERROR_INVALID_FLAGS},
        {"W null input",
         [&] { return WideCharToMultiByte(CP_ACP, 0, nullptr, 3, bytes, 8, nullptr, nullptr); },
         ERROR_INVALID_PARAMETER},
        {"W zero length",
         [&] { return WideCharToMultiByte(CP_ACP, 0, wide, 0, bytes, 8, nullptr, nullptr); },
         ERROR_INVALID_PARAMETER},
        {"W no output buffer",
         [&] { return WideCharToMultiByte(CP_ACP, 0, wide, 3, nullptr, 8, nullptr, nullptr); },
         ERROR_INVALID_PARAMETER},
        {"W in is out",
         [&] { return WideCharToMultiByte(CP_ACP, 0, wide, 3, wideAsBytes, 8, nullptr, nullptr); },
         ERROR_INVALID_PARAMETER},
        {"W unknown code page",
         [&] { return WideCharToMultiByte(12345, 0, wide, 3, bytes, 8, nullptr, nullptr); },
         ERROR_INVALID_PARAMETER},
        {"UTF-8 default char",
         [&] { return WideCharToMultiByte(CP_UTF8, 0, wide, 3, bytes, 8, "?", nullptr); },
         ERROR_INVALID_PARAMETER},
        {"UTF-8 used flag",
         [&] { return WideCharToMultiByte(CP_UTF8, 0, wide, 3, bytes, 8, nullptr, &used); },
         ERROR_INVALID_PARAMETER},
        {"UTF-8 no best fit",
         [&] {
             // Same code page as the two rows before, but here the flag is at fault, so the error
             // is ERROR_INVALID_FLAGS and not ERROR_INVALID_PARAMETER.
             return WideCharToMultiByte(CP_UTF8, WC_NO_BEST_FIT_CHARS, wide, 3, bytes, 8, nullptr,
                                        nullptr);
         },
         ERROR_INVALID_FLAGS},
        {"ERR flag on 1252",
         [&] {
             // UTF-8 accepts this flag, as the test of ill-formed UTF-8 shows. On 1252 it is
             // refused even though the text itself converts without trouble.
             return WideCharToMultiByte(1252, WC_ERR_INVALID_CHARS, wide, 3, bytes, 8, nullptr,
                                        nullptr);
         },
         ERROR_INVALID_FLAGS},
    };
    for (const auto& c : cases) {
        // Cleared for each row, since neighbouring rows often expect the same error and a value
        // left by the row before would pass unnoticed.
        SetLastError(0);
        EXPECT_EQ(c.call(), 0) << c.what;
        EXPECT_EQ(GetLastError(), c.error) << c.what;
    }
}

TEST(NlsTest, UnmappedCharactersBecomeTheDefaultCharacter)
{
    BOOL used = FALSE;
    EXPECT_EQ(ToBytes(1252, u"a\u4e2db", 0, &used), "a?b");
    EXPECT_TRUE(used);
    EXPECT_EQ(ToBytes(1252, u"a\u4e2db", 0, &used, "*"), "a*b");
    EXPECT_TRUE(used);
    // The flag was TRUE from the call before, so the FALSE below shows that each conversion stores
    // a fresh answer and does not only ever raise it.
    EXPECT_EQ(ToBytes(1252, u"plain", 0, &used), "plain");
    EXPECT_FALSE(used);
    // A double-byte code page takes a lead and trail byte as its default character.
    EXPECT_EQ(ToBytes(932, u"\u0e01", 0, &used, "\x81\x45"), "\x81\x45");
    // The two bytes 81 45 stand for one unmapped character, and the flag reports the substitution
    // just as with a single-byte default.
    EXPECT_TRUE(used);
    // Each half of a surrogate pair is a character the code page lacks.
    EXPECT_EQ(ToBytes(1252, u"\U0001F600", 0, &used), "??");
    // Bytes without a character decode to the code page's Unicode default.
    EXPECT_EQ(ToWide(1253, "\xAA"), u"?");
    EXPECT_EQ(ToWide(1252, "\x81"), u"\u0081"); // the unused C1 bytes keep their value
}

// Every row is converted twice. Plain flags accept a near match, and WC_NO_BEST_FIT_CHARS turns
// the same character into the default one.
TEST(NlsTest, BestFitIsUsedUnlessRefused)
{
    const struct
    {
        UINT codePage;
        std::u16string_view text;
        std::string_view bestFit;
    } cases[] = {
        {1252, u"\u0101", "a"},   // a with macron
        {1252, u"\uff21", "A"},   // fullwidth A
        {932, u"\u00a5", "\x5C"}, // yen sign on the backslash byte
        {20127, u"\u00e9", "e"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.codePage);
        // Preset to the opposite of what the first conversion must store.
        BOOL used = TRUE;
        // A best fit counts as a mapping and not as a use of the default character, so the flag
        // comes back FALSE although the text has lost its exact form.
        EXPECT_EQ(ToBytes(c.codePage, c.text, 0, &used), std::string(c.bestFit));
        EXPECT_FALSE(used);
        EXPECT_EQ(ToBytes(c.codePage, c.text, WC_NO_BEST_FIT_CHARS, &used), "?");
        EXPECT_TRUE(used);
    }
}

TEST(NlsTest, CompositeCheckPrecomposesWhereTheCodePageCan)
{
    // Two UTF-16 units, a plain e and the combining acute U+0301. Code page 1252 has the pair only
    // as the single byte E9.
    const std::u16string_view eAcute = u"e\u0301";
    EXPECT_EQ(ToBytes(1252, eAcute, WC_COMPOSITECHECK), "\xE9");
    // Without the flag each unit is converted alone: the e maps, the accent does not and becomes
    // the question mark.
    EXPECT_EQ(ToBytes(1252, eAcute), "e?");
    // q with an acute has no precomposed form anywhere.
    EXPECT_EQ(ToBytes(1252, u"q\u0301", WC_COMPOSITECHECK | WC_DISCARDNS), "q");
    // The three flags differ in what is left of a pair that cannot be joined. WC_DISCARDNS drops
    // the accent and keeps the q, while WC_DEFAULTCHAR replaces the whole pair with one default
    // character.
    EXPECT_EQ(ToBytes(1252, u"q\u0301", WC_COMPOSITECHECK | WC_DEFAULTCHAR), "?");
    // WC_SEPCHARS converts the two units separately, so the q survives and the accent alone
    // becomes the default character.
    EXPECT_EQ(ToBytes(1252, u"q\u0301", WC_COMPOSITECHECK | WC_SEPCHARS), "q?");
}

TEST(NlsTest, DoubleByteCodePagesKnowTheirLeadBytes)
{
    const struct
    {
        UINT codePage;
        // Bytes chosen at the edges of the ranges. For 932 the first range is 81 to 9F, so 80 and
        // A0 must be refused. B1 lies in the gap before E0 and is a character by itself.
        std::vector<BYTE> leads, others;
        // Pairs of first and last lead byte, closed by a pair of zeros, as CPINFO holds them. A
        // single-byte page has just the closing pair.
        std::vector<BYTE> ranges;
    } cases[] = {
        {932,
         {0x81, 0x9F, 0xE0, 0xFC},
         {0x41, 0x80, 0xA0, 0xB1, 0xDF, 0xFD},
         {0x81, 0x9F, 0xE0, 0xFC, 0, 0}},
        {936, {0x81, 0xB0, 0xFE}, {0x41, 0x80, 0xFF}, {0x81, 0xFE, 0, 0}},
        {949, {0x81, 0xB0, 0xFE}, {0x41, 0x80, 0xFF}, {0x81, 0xFE, 0, 0}},
        {950, {0x81, 0xA4, 0xFE}, {0x41, 0x80, 0xFF}, {0x81, 0xFE, 0, 0}},
        {1252, {}, {0x41, 0x81, 0xFE}, {0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.codePage);
        for (BYTE b : c.leads)
            EXPECT_TRUE(IsDBCSLeadByteEx(c.codePage, b)) << int(b);
        for (BYTE b : c.others)
            EXPECT_FALSE(IsDBCSLeadByteEx(c.codePage, b)) << int(b);
        CPINFO info{};
        ASSERT_TRUE(GetCPInfo(c.codePage, &info));
        // An empty list of leads marks a single-byte page, so 1252 expects 1 and the other rows
        // expect 2.
        EXPECT_EQ(info.MaxCharSize, c.leads.empty() ? 1u : 2u);
        EXPECT_EQ(info.DefaultChar[0], '?');
        // Compares as many bytes as the row lists. The closing zeros are among them, so an extra
        // range would be noticed.
        EXPECT_EQ(std::vector<BYTE>(info.LeadByte, info.LeadByte + c.ranges.size()), c.ranges);
    }
    SetLastError(0);
    // FALSE has two meanings here: not a lead byte, or no such code page. Only the last error
    // tells them apart.
    EXPECT_FALSE(IsDBCSLeadByteEx(12345, 0x81));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    // E3 starts a three-byte sequence in UTF-8, but UTF-8 is not a double-byte code page and so
    // has no lead bytes in this sense.
    EXPECT_FALSE(IsDBCSLeadByteEx(CP_UTF8, 0xE3));
}

TEST(NlsTest, BrokenDoubleByteInputBecomesTheDefaultOrFails)
{
    // A lead byte at the end; a lead byte before a byte that cannot trail (it stands alone).
    EXPECT_EQ(ToWide(932, "A\x82"), u"A\u30FB");
    // A space cannot be a trail byte. Only 82 is replaced and the space is then read normally, so
    // three bytes give three units.
    EXPECT_EQ(ToWide(932, "\x82 B"), u"\u30FB B");
    // The substitute depends on the code page: 936 gives a question mark where 932 gives U+30FB.
    EXPECT_EQ(ToWide(936, "\xD6"), u"?");
    SetLastError(0);
    // The same bytes as in the first check. With the strict flag the broken end is an error and no
    // substitute is written.
    EXPECT_FALSE(ToWide(932, "A\x82", MB_ERR_INVALID_CHARS));
    EXPECT_EQ(GetLastError(), ERROR_NO_UNICODE_TRANSLATION);
    // -1 stops at the NUL even after a lead byte.
    EXPECT_EQ(MultiByteToWideChar(932, 0, "\x82", -1, nullptr, 0), 2);
}

TEST(NlsTest, IllFormedUtf8BecomesReplacementCharacters)
{
    // The number of U+FFFD follows from how far a sequence is valid. E2 82 is a proper start of
    // three bytes and gives one. After ED the byte A0 is not allowed, so none of the three bytes
    // joins another and each gives its own. F4 90 80 80 gives four for the same reason.
    const struct
    {
        std::string_view bytes;
        std::u16string_view text;
    } cases[] = {
        {"a\x80z", u"a\uFFFDz"},                           // stray continuation byte
        {"\xC3", u"\uFFFD"},                               // cut after the lead
        {"\xE2\x82z", u"\uFFFDz"},                         // one U+FFFD for the maximal part
        {"\xC0\xAF", u"\uFFFD\uFFFD"},                     // overlong form
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},           // an encoded surrogate
        {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"}, // above U+10FFFF
        {"\xFF", u"\uFFFD"},
        {"\xF0\x9F\x98\x80", u"\U0001F600"},
    };
    for (const auto& c : cases) {
        // The bytes are printed through PrintToString because most of them are not printable text.
        SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)));
        EXPECT_EQ(ToWide(CP_UTF8, c.bytes), std::u16string(c.text));
        // Strict mode must refuse exactly the rows whose lenient result contains U+FFFD, so the
        // expectation is taken from the text column and needs no column of its own.
        const bool wellFormed = c.text.find(u'\uFFFD') == std::u16string_view::npos;
        SetLastError(0);
        EXPECT_EQ(ToWide(CP_UTF8, c.bytes, MB_ERR_INVALID_CHARS).has_value(), wellFormed);
        // The zero for well-formed rows also checks that a successful conversion leaves the last
        // error alone.
        EXPECT_EQ(GetLastError(), wellFormed ? 0u : ERROR_NO_UNICODE_TRANSLATION);
    }
    // A lone surrogate becomes U+FFFD on the way out, or fails with WC_ERR_INVALID_CHARS.
    EXPECT_EQ(ToBytes(CP_UTF8, u"a\xD800"), "a\xEF\xBF\xBD");
    SetLastError(0);
    EXPECT_FALSE(ToBytes(CP_UTF8, u"a\xDC00", WC_ERR_INVALID_CHARS));
    EXPECT_EQ(GetLastError(), ERROR_NO_UNICODE_TRANSLATION);
}

TEST(NlsTest, AnsiCodePageIsAMachineSetting)
{
    EXPECT_EQ(GetACP(), 1252u);
    EXPECT_EQ(GetOEMCP(), 437u);
    EXPECT_FALSE(IsDBCSLeadByte(0x82));

    // One setting moves both pages: 932 serves as the ANSI and as the OEM code page.
    ASSERT_TRUE(QvEmu::SetAnsiCodePage(932));
    EXPECT_EQ(GetACP(), 932u);
    EXPECT_EQ(GetOEMCP(), 932u);
    EXPECT_TRUE(IsDBCSLeadByte(0x82));
    // CP_ACP and CP_OEMCP are resolved at the time of the call, so the new setting applies without
    // further steps.
    EXPECT_EQ(ToWide(CP_ACP, "\x82\xA0"), u"\u3042");
    EXPECT_EQ(ToWide(CP_OEMCP, "\x82\xA0"), u"\u3042");
    // An unknown page is refused and the earlier setting stays in force.
    EXPECT_FALSE(QvEmu::SetAnsiCodePage(12345));
    EXPECT_EQ(GetACP(), 932u);

    // Here the OEM page differs from the ANSI one: 1251 brings 866 with it, just as the default
    // 1252 goes with 437.
    ASSERT_TRUE(QvEmu::SetAnsiCodePage(1251));
    EXPECT_EQ(GetOEMCP(), 866u);
    // A fresh machine drops the setting and returns to 1252. The environment checks below need
    // this, so that no explicit setting is in play.
    QvEmu::UseFreshMachine();
    EXPECT_EQ(GetACP(), 1252u);

    {
        // The variable supplies the code page when none has been set. The inner block ends its
        // scope before the next object uses the same variable.
        QvTest::CScopedHostEnv env("QVPF_ACP", "936");
        EXPECT_EQ(GetACP(), 936u);
    }
    // An unknown number in the variable is ignored, and the default 1252 applies.
    QvTest::CScopedHostEnv env("QVPF_ACP", "12345");
    EXPECT_EQ(GetACP(), 1252u);
}

TEST(NlsTest, ThreadAnsiCodePageFollowsTheLocale)
{
    // The Japanese locale changes only the thread's code page: CP_THREAD_ACP decodes 82 A0 as 932
    // would, while GetACP still answers 1252.
    ASSERT_TRUE(QvEmu::SetUserLocale(0x0411));
    EXPECT_EQ(GetACP(), 1252u);
    EXPECT_EQ(ToWide(CP_THREAD_ACP, "\x82\xA0"), u"\u3042");
}

TEST(NlsTest, CodePageInfoNamesTheCodePage)
{
    CPINFOEXW info{};
    ASSERT_TRUE(GetCPInfoExW(CP_ACP, 0, &info));
    // The alias CP_ACP is resolved, so the structure holds the real number of the page.
    EXPECT_EQ(info.CodePage, 1252u);
    // The number is padded to five columns, which is why 1252 is followed by two spaces and 65001
    // by one.
    EXPECT_EQ(std::u16string(info.CodePageName), u"1252  (ANSI - Latin I)");
    EXPECT_EQ(info.UnicodeDefaultChar, u'?');
    ASSERT_TRUE(GetCPInfoExW(CP_UTF8, 0, &info));
    EXPECT_EQ(info.MaxCharSize, 4u);
    EXPECT_EQ(std::u16string(info.CodePageName), u"65001 (UTF-8)");
    ASSERT_TRUE(GetCPInfoExW(932, 0, &info));
    EXPECT_EQ(info.UnicodeDefaultChar, u'\u30FB');

    SetLastError(0);
    // The middle argument must be zero. The code page itself is valid, so the error concerns the
    // flags.
    EXPECT_FALSE(GetCPInfoExW(1252, 1, &info));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_FLAGS);
    CPINFO plain{};
    EXPECT_FALSE(GetCPInfo(12345, &plain));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    // CP_ACP is an alias and not a page number, so it is not valid here although GetCPInfoExW
    // accepts it.
    EXPECT_FALSE(IsValidCodePage(CP_ACP));
    EXPECT_FALSE(IsValidCodePage(CP_UTF7));
}

TEST(NlsTest, TablesBuildOnceUnderConcurrentFirstUse)
{
    std::vector<std::thread> threads;
    // Sized before the threads start. Each thread writes only its own element and the vector never
    // grows, so no lock is needed.
    std::vector<std::u16string> results(4);
    // The index is captured by value because the loop goes on changing it while the threads run. A
    // failed conversion leaves an empty string, which the last loop reports.
    for (size_t i = 0; i < results.size(); ++i)
        threads.emplace_back([&, i] { results[i] = ToWide(949, "\xC7\xD1").value_or(u""); });
    // All threads are joined before the results are read, since joining is what makes their writes
    // visible here. A thread still joinable at its destruction would end the program.
    for (auto& t : threads)
        t.join();
    for (const auto& r : results)
        EXPECT_EQ(r, u"\ud55c");
}
