// The locales the machine knows: one row of data for each.
#pragma once

#include <span>
#include <string_view>

#include "platform/WinTypes.h"

namespace QvPlatform {

struct CLocaleRow
{
    LANGID language;
    std::u16string_view name;            // "en-US"
    std::u16string_view iso639;          // "en"
    std::u16string_view iso3166;         // "US"
    std::u16string_view englishLanguage; // "English"
    UINT country;                        // international dialling code, as LOCALE_ICOUNTRY
    UINT measure;                        // 0 metric, 1 U.S.
    UINT dateOrder;                      // 0 month-day-year, 1 day-month-year, 2 year-month-day
    std::u16string_view decimal;
    std::u16string_view thousand;
    UINT ansiCodePage;
    UINT oemCodePage;
};

// Every row, sorted by language.
std::span<const CLocaleRow> LocaleRows();

// The row of a language (the sort part of an LCID does not matter); null when unknown.
const CLocaleRow* FindLocale(LANGID language);

} // namespace QvPlatform
