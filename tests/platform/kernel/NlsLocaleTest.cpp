// Locales and UI languages: GetLocaleInfoW's data and size protocol, the machine's settings.
#include "platform/WinNls.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>

#include "platform/emu/EmuMachine.h"
#include "platform/emu/EmuNls.h"
#include "tests/support/ScopedHostEnv.h"

namespace {

// Checks locale data, its size rules and errors, and how the machine's settings, user overrides
// and environment variables change the defaults. Info returns a value as text, dropping the NUL
// that GetLocaleInfoW counts, or "<failed>" for a result of 0; Number asks for the same value in
// binary. Tests that change a setting call UseFreshMachine when they need the defaults back, since
// settings last until then.
std::u16string Info(LCID locale, LCTYPE type)
{
    WCHAR buffer[64] = {};
    const int n = GetLocaleInfoW(locale, type, buffer, 64);
    return n > 0 ? std::u16string(buffer, static_cast<size_t>(n - 1)) : u"<failed>";
}

// The number is written as raw bytes into the text buffer: a DWORD fills two 16-bit units, so both
// the size passed and the result are 2.
DWORD Number(LCID locale, LCTYPE type)
{
    // A start value other than zero, so that a call which writes nothing cannot pass for a reading
    // of 0.
    DWORD value = 0xDEADBEEF;
    EXPECT_EQ(GetLocaleInfoW(locale, type | LOCALE_RETURN_NUMBER, reinterpret_cast<LPWSTR>(&value),
                             sizeof(value) / sizeof(WCHAR)),
              2);
    return value;
}

} // namespace

TEST(NlsLocaleTest, LocalesGiveTheirCountryAndMeasure)
{
    // Measure is "1" for the US system and "0" for metric. Both English locales are listed to show
    // that the data follows the country and not just the language.
    const struct
    {
        LCID locale;
        std::u16string_view country, measure, iso639, iso3166, decimal;
        UINT ansi;
    } cases[] = {
        {0x0409, u"1", u"1", u"en", u"US", u".", 1252},
        {0x0809, u"44", u"0", u"en", u"GB", u".", 1252},
        {0x0407, u"49", u"0", u"de", u"DE", u",", 1252},
        {0x040C, u"33", u"0", u"fr", u"FR", u",", 1252},
        {0x0411, u"81", u"0", u"ja", u"JP", u".", 932},
        {0x0804, u"86", u"0", u"zh", u"CN", u".", 936},
        {0x0404, u"886", u"0", u"zh", u"TW", u".", 950},
        {0x0412, u"82", u"0", u"ko", u"KR", u".", 949},
        {0x0419, u"7", u"0", u"ru", u"RU", u",", 1251},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        EXPECT_EQ(Info(c.locale, LOCALE_ICOUNTRY), c.country);
        EXPECT_EQ(Info(c.locale, LOCALE_IMEASURE), c.measure);
        EXPECT_EQ(Info(c.locale, LOCALE_SISO639LANGNAME), c.iso639);
        EXPECT_EQ(Info(c.locale, LOCALE_SISO3166CTRYNAME), c.iso3166);
        EXPECT_EQ(Info(c.locale, LOCALE_SDECIMAL), c.decimal);
        EXPECT_EQ(Number(c.locale, LOCALE_IDEFAULTANSICODEPAGE), c.ansi);
        // The binary form must agree with the text: "886" has to come back as 886. Copying the
        // digits into a narrow string is lossless, as they are ASCII.
        EXPECT_EQ(Number(c.locale, LOCALE_ICOUNTRY),
                  std::stoul(std::string(c.country.begin(), c.country.end())));
    }
    EXPECT_EQ(Info(0x0407, LOCALE_SENGLANGUAGE), u"German");
    // French groups digits with a no-break space, not an ordinary blank.
    EXPECT_EQ(Info(0x040C, LOCALE_STHOUSAND), u"\u00A0");
    EXPECT_EQ(Info(0x040C, LOCALE_ILANGUAGE), u"040c");
    // This value is hexadecimal text, so its number form is 0x040C and not a decimal reading.
    EXPECT_EQ(Number(0x040C, LOCALE_ILANGUAGE), 0x040Cu);
    // The sort part of an LCID does not change its data.
    EXPECT_EQ(Info(MAKELCID(0x0407, 1), LOCALE_ICOUNTRY), u"49");
}

TEST(NlsLocaleTest, SizeProtocolAndErrors)
{
    // A size of 0 only asks for the length: three digits and the NUL make 4.
    EXPECT_EQ(GetLocaleInfoW(0x0404, LOCALE_ICOUNTRY, nullptr, 0), 4);
    WCHAR buffer[4];
    EXPECT_EQ(GetLocaleInfoW(0x0404, LOCALE_ICOUNTRY, buffer, 4), 4);
    EXPECT_EQ(std::u16string(buffer), u"886");
    // For a number the length is that of a DWORD in units, whatever the number of digits.
    EXPECT_EQ(GetLocaleInfoW(0x0404, LOCALE_ICOUNTRY | LOCALE_RETURN_NUMBER, nullptr, 0), 2);

    const struct
    {
        const char* what;
        LCID locale;
        LCTYPE type;
        // No row passes more than the 4 units the buffer has; the row with 3 is one short of "886"
        // and its NUL.
        int cch;
        DWORD error;
    } cases[] = {
        {"too small", 0x0404, LOCALE_ICOUNTRY, 3, ERROR_INSUFFICIENT_BUFFER},
        {"number in one unit", 0x0404, LOCALE_ICOUNTRY | LOCALE_RETURN_NUMBER, 1,
         ERROR_INSUFFICIENT_BUFFER},
        {"number of a text", 0x0404, LOCALE_SDECIMAL | LOCALE_RETURN_NUMBER, 4,
         ERROR_INVALID_FLAGS},
        {"unknown type", 0x0404, 0x7777, 4, ERROR_INVALID_FLAGS},
        {"unknown locale", 0x0477, LOCALE_ICOUNTRY, 4, ERROR_INVALID_PARAMETER},
        {"negative size", 0x0404, LOCALE_ICOUNTRY, -1, ERROR_INVALID_PARAMETER},
    };
    for (const auto& c : cases) {
        SetLastError(0);
        EXPECT_EQ(GetLocaleInfoW(c.locale, c.type, buffer, c.cch), 0) << c.what;
        EXPECT_EQ(GetLastError(), c.error) << c.what;
    }
    SetLastError(0);
    // A null buffer is accepted only with size 0; with a real size it is an error and not a
    // question for the length.
    EXPECT_EQ(GetLocaleInfoW(0x0404, LOCALE_ICOUNTRY, nullptr, 4), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(NlsLocaleTest, UserLocaleIsAMachineSetting)
{
    EXPECT_EQ(GetUserDefaultLCID(), 0x0409u);
    EXPECT_EQ(Info(LOCALE_USER_DEFAULT, LOCALE_IMEASURE), u"1");

    ASSERT_TRUE(QvEmu::SetUserLocale(0x0407));
    EXPECT_EQ(GetUserDefaultLCID(), 0x0407u);
    // One setting serves the user, system and thread defaults together.
    EXPECT_EQ(GetSystemDefaultLCID(), 0x0407u);
    EXPECT_EQ(GetUserDefaultLangID(), 0x0407);
    EXPECT_EQ(GetThreadLocale(), 0x0407u);
    EXPECT_EQ(Info(LOCALE_USER_DEFAULT, LOCALE_ICOUNTRY), u"49");
    EXPECT_EQ(Info(LOCALE_SYSTEM_DEFAULT, LOCALE_ICOUNTRY), u"49");
    // A locale without data is refused.
    EXPECT_FALSE(QvEmu::SetUserLocale(0x0477));

    QvEmu::UseFreshMachine();
    EXPECT_EQ(GetUserDefaultLCID(), 0x0409u);

    // The variable may hold a hexadecimal id, a decimal id or a name; 1041 is 0x0411.
    for (const char* value : {"0x0411", "1041", "ja-JP"}) {
        QvTest::CScopedHostEnv env("QVPF_LOCALE", value);
        EXPECT_EQ(GetUserDefaultLCID(), 0x0411u) << value;
    }
    QvTest::CScopedHostEnv env("QVPF_LOCALE", "xx-XX");
    // A name that is not known falls back to 0x0409.
    EXPECT_EQ(GetUserDefaultLCID(), 0x0409u);
}

TEST(NlsLocaleTest, UserOverridesApplyToTheUserLocaleOnly)
{
    ASSERT_TRUE(QvEmu::SetLocaleOverride(LOCALE_IMEASURE, u"0"));
    EXPECT_EQ(Info(LOCALE_USER_DEFAULT, LOCALE_IMEASURE), u"0");
    // The override also holds when the user's locale is named by its id, not only through
    // LOCALE_USER_DEFAULT.
    EXPECT_EQ(Info(0x0409, LOCALE_IMEASURE), u"0");
    EXPECT_EQ(Number(LOCALE_USER_DEFAULT, LOCALE_IMEASURE), 0u);
    // This flag skips the override and reads the locale's own value.
    EXPECT_EQ(Info(LOCALE_USER_DEFAULT, LOCALE_IMEASURE | LOCALE_NOUSEROVERRIDE), u"1");

    ASSERT_TRUE(QvEmu::SetLocaleOverride(LOCALE_ICOUNTRY, u"359"));
    EXPECT_EQ(Number(LOCALE_USER_DEFAULT, LOCALE_ICOUNTRY), 359u);
    // Other locales keep their own data, so German still gives 49.
    EXPECT_EQ(Info(0x0407, LOCALE_ICOUNTRY), u"49");

    // A numeric value must be given as digits, and the locale's name cannot be overridden.
    EXPECT_FALSE(QvEmu::SetLocaleOverride(LOCALE_ICOUNTRY, u"x1"));
    EXPECT_FALSE(QvEmu::SetLocaleOverride(LOCALE_SNAME, u"de-DE"));
    ASSERT_TRUE(QvEmu::SetLocaleOverride(LOCALE_ICOUNTRY, u""));
    EXPECT_EQ(Info(LOCALE_USER_DEFAULT, LOCALE_ICOUNTRY), u"1");

    QvEmu::UseFreshMachine();
    EXPECT_EQ(Info(LOCALE_USER_DEFAULT, LOCALE_IMEASURE), u"1");
}

TEST(NlsLocaleTest, UiLanguageIsAMachineSettingAndPerThread)
{
    EXPECT_EQ(GetUserDefaultUILanguage(), 0x0409);
    ASSERT_TRUE(QvEmu::SetUiLanguage(0x0411));
    EXPECT_EQ(GetUserDefaultUILanguage(), 0x0411);
    EXPECT_EQ(GetSystemDefaultUILanguage(), 0x0411);
    EXPECT_EQ(GetThreadUILanguage(), 0x0411);
    EXPECT_FALSE(QvEmu::SetUiLanguage(0x0477));

    // The thread's own choice goes before the machine's setting and leaves that setting unchanged.
    EXPECT_EQ(SetThreadUILanguage(0x0407), 0x0407);
    EXPECT_EQ(GetThreadUILanguage(), 0x0407);
    LANGID other = 0;
    // A new thread has made no choice and so sees the machine's 0x0411. The join makes it complete
    // the write before the value is read.
    std::thread([&] { other = GetThreadUILanguage(); }).join();
    EXPECT_EQ(other, 0x0411);
    SetLastError(0);
    EXPECT_EQ(SetThreadUILanguage(0x0477), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    // Zero clears the thread's choice, and the result is the language that then applies.
    EXPECT_EQ(SetThreadUILanguage(0), 0x0411);
    EXPECT_EQ(GetThreadUILanguage(), 0x0411);

    // A fresh machine drops both the setting and this thread's choice.
    EXPECT_EQ(SetThreadUILanguage(0x0407), 0x0407);
    QvEmu::UseFreshMachine();
    EXPECT_EQ(GetThreadUILanguage(), 0x0409);

    // Set after the fresh machine and with no choice left on this thread, so the language can come
    // only from the variable.
    QvTest::CScopedHostEnv env("QVPF_UI_LANGUAGE", "0x0804");
    EXPECT_EQ(GetUserDefaultUILanguage(), 0x0804);
}
