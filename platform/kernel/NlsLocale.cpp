// GetLocaleInfoW and the default locale and UI-language queries.
#include "platform/WinNls.h"

#include <cstring>
#include <optional>
#include <string>

#include "platform/kernel/internal/NlsLocaleData.h"
#include "platform/kernel/internal/NlsSettings.h"

using QvPlatform::CLocaleRow;

namespace {

int Fail(DWORD error)
{
    // Zero is what GetLocaleInfoW returns on failure, so a check there can set the error and leave
    // in one return; SetThreadUILanguage casts the same 0 to a LANGID.
    SetLastError(error);
    return 0;
}

// The row an LCID names; the default-locale constants name the machine's locale.
const CLocaleRow* ResolveLocale(LCID locale, bool& isUserLocale)
{
    const LANGID user = QvPlatform::UserLocaleLanguage();
    // Only the language half of the LCID counts: its sort bits are dropped before the comparisons
    // and the lookup.
    LANGID language = LANGIDFROMLCID(locale);
    if (language == LOCALE_NEUTRAL || language == LOCALE_USER_DEFAULT ||
        language == LOCALE_SYSTEM_DEFAULT)
        language = user;
    // An LCID that spells out the user's own language counts as the user locale too, so it gets
    // the overrides just as LOCALE_USER_DEFAULT does.
    isUserLocale = language == user;
    return QvPlatform::FindLocale(language);
}

std::u16string Decimal(UINT value)
{
    std::u16string text;
    // std::to_string gives plain ASCII digits here, so widening char by char yields valid UTF-16.
    for (char c : std::to_string(value))
        text += static_cast<char16_t>(c);
    return text;
}

// One item of a locale: a number (for the I types) and its text.
struct CLocaleItem
{
    // Empty for a text item, which makes GetLocaleInfoW turn down LOCALE_RETURN_NUMBER for it;
    // text is filled in either case.
    std::optional<UINT> number;
    std::u16string text;
};

std::optional<CLocaleItem> ItemOf(const CLocaleRow& row, LCTYPE type)
{
    auto number = [](UINT value) { return CLocaleItem{value, Decimal(value)}; };
    auto text = [](std::u16string_view value) {
        return CLocaleItem{std::nullopt, std::u16string(value)};
    };
    switch (type) {
    case LOCALE_ILANGUAGE: {
        // Four lower-case hexadecimal digits.
        std::u16string hex(4, u'0');
        // Fills from the right, lowest nibble first: for 0x0409, i = 0 puts '9' at index 3 and i =
        // 2 puts '4' at index 1, giving "0409" with its leading zeros.
        for (int i = 0; i < 4; ++i)
            hex[3 - i] = u"0123456789abcdef"[(row.language >> (4 * i)) & 0xF];
        return CLocaleItem{row.language, hex};
    }
    case LOCALE_ICOUNTRY:
        return number(row.country);
    case LOCALE_IMEASURE:
        return number(row.measure);
    case LOCALE_IDATE:
        return number(row.dateOrder);
    case LOCALE_IDEFAULTANSICODEPAGE:
        return number(row.ansiCodePage);
    case LOCALE_IDEFAULTCODEPAGE:
        return number(row.oemCodePage);
    case LOCALE_SDECIMAL:
        return text(row.decimal);
    case LOCALE_STHOUSAND:
        return text(row.thousand);
    case LOCALE_SISO639LANGNAME:
        return text(row.iso639);
    case LOCALE_SISO3166CTRYNAME:
        return text(row.iso3166);
    case LOCALE_SNAME:
        return text(row.name);
    case LOCALE_SENGLANGUAGE:
        return text(row.englishLanguage);
    default:
        return std::nullopt;
    }
}

// A thread's own UI language, valid for the machine generation it was set on.
struct CThreadUiLanguage
{
    uint64_t generation = 0;
    LANGID language = 0;
};
// Starts out matching nothing: language 0 means no choice was made, and the machine's generation
// counter begins at 1, so generation 0 is never current.
thread_local CThreadUiLanguage t_uiLanguage;

} // namespace

// Resolves the locale, looks up the item, lays the user's override over it, then writes a number
// or a text. The return value counts WCHARs, and cchData 0 asks for the size without touching
// data. The locale is checked before the item, so an unknown locale gives ERROR_INVALID_PARAMETER
// whatever the type is.
extern "C" int WINAPI GetLocaleInfoW(LCID locale, LCTYPE type, LPWSTR data, int cchData)
{
    if (cchData < 0 || (data == nullptr && cchData > 0))
        return Fail(ERROR_INVALID_PARAMETER);
    const bool noUserOverride = (type & LOCALE_NOUSEROVERRIDE) != 0;
    const bool asNumber = (type & LOCALE_RETURN_NUMBER) != 0;
    // The modifier bits must go before the lookups, since both the switch in ItemOf and the
    // override map compare the bare type.
    const LCTYPE item = type & ~(LOCALE_NOUSEROVERRIDE | LOCALE_USE_CP_ACP | LOCALE_RETURN_NUMBER);

    bool isUserLocale = false;
    const CLocaleRow* row = ResolveLocale(locale, isUserLocale);
    if (row == nullptr)
        return Fail(ERROR_INVALID_PARAMETER);
    std::optional<CLocaleItem> value = ItemOf(*row, item);
    if (!value)
        return Fail(ERROR_INVALID_FLAGS);
    if (isUserLocale && !noUserOverride) {
        if (auto user = QvPlatform::LocaleOverride(item)) {
            // Text and number must change together: an override "049" is returned as the text
            // "049" and as the number 49.
            value->text = *user;
            if (value->number) {
                UINT number = 0; // the override was checked to be decimal when it was set
                for (char16_t c : *user)
                    number = number * 10 + static_cast<UINT>(c - u'0');
                value->number = number;
            }
        }
    }

    if (asNumber) {
        if (!value->number)
            return Fail(ERROR_INVALID_FLAGS);
        // Sizes are in WCHARs, so a DWORD takes 4 / 2 = 2 units.
        constexpr int kUnits = sizeof(DWORD) / sizeof(WCHAR);
        if (cchData == 0)
            return kUnits;
        if (cchData < kUnits)
            return Fail(ERROR_INSUFFICIENT_BUFFER);
        const DWORD number = *value->number;
        // Copied bytewise because data need only be aligned for WCHAR, not for a DWORD.
        std::memcpy(data, &number, sizeof(number));
        return kUnits;
    }
    // The terminating NUL is counted and copied: "1252" needs 5.
    const int needed = static_cast<int>(value->text.size()) + 1;
    if (cchData == 0)
        return needed;
    if (cchData < needed)
        return Fail(ERROR_INSUFFICIENT_BUFFER);
    std::memcpy(data, value->text.c_str(), sizeof(WCHAR) * static_cast<size_t>(needed));
    return needed;
}

extern "C" LCID WINAPI GetUserDefaultLCID()
{
    return MAKELCID(QvPlatform::UserLocaleLanguage(), 0);
}

extern "C" LCID WINAPI GetSystemDefaultLCID()
{
    return GetUserDefaultLCID();
}

extern "C" LANGID WINAPI GetUserDefaultLangID()
{
    return QvPlatform::UserLocaleLanguage();
}

extern "C" LANGID WINAPI GetSystemDefaultLangID()
{
    return QvPlatform::UserLocaleLanguage();
}

extern "C" LANGID WINAPI GetUserDefaultUILanguage()
{
    return QvPlatform::UiLanguage();
}

extern "C" LANGID WINAPI GetSystemDefaultUILanguage()
{
    return QvPlatform::UiLanguage();
}

extern "C" LCID WINAPI GetThreadLocale()
{
    // No locale is kept per thread, unlike the UI language below.
    return GetUserDefaultLCID();
}

extern "C" LANGID WINAPI GetThreadUILanguage()
{
    // A machine reset raises the generation, so a choice made before it lapses on each thread
    // without the reset having to reach that thread's storage.
    if (t_uiLanguage.language != 0 && t_uiLanguage.generation == QvPlatform::NlsGeneration())
        return t_uiLanguage.language;
    return QvPlatform::UiLanguage();
}

extern "C" LANGID WINAPI SetThreadUILanguage(LANGID language)
{
    // Zero drops the thread's own choice and reports the machine's language, which applies again
    // from here on.
    if (language == 0) {
        t_uiLanguage = {};
        return QvPlatform::UiLanguage();
    }
    // An unknown language returns 0 and leaves the earlier choice in place.
    if (QvPlatform::FindLocale(language) == nullptr)
        return static_cast<LANGID>(Fail(ERROR_INVALID_PARAMETER));
    t_uiLanguage = {QvPlatform::NlsGeneration(), language};
    return language;
}
