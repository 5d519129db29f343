// Device-side codes of settings: the job text's code page, data-type sizes, data-item paper
// numbers and the user's country tests.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/util/ISettingsQuery.h"
#include "platform/WinTypes.h"

namespace Qvpf {

// 1 when the user's country (LOCALE_ICOUNTRY) uses Letter-size paper: 1-2, 50-54, 56-59,
// 500-592, 594-599; else 0, also when the country cannot be read.
[[nodiscard]] int32_t IsLetterPaperCountry();
// True for the countries 7, 30 and 359.
[[nodiscard]] bool IsCyrillicGreekCountry();

// The first value of the `*CodePage:` attribute of the current `pfsst_FeatureSet` option; the
// ANSI code page when there is none or it is no decimal number.
[[nodiscard]] UINT GetFeatureSetCodePage(ISettingsQuery& settings);

// Bytes taken by a `*DataType:` value: the base type's unit ("BOOL", "BYTE", "CHAR" 1; "WORD",
// "SHORT", "STR" 2; "DWORD", "LONG", "FLOAT" 4; "DOUBLE" 8; matched by prefix) times the count in
// parentheses (1 without them or without the closing one, 0 when it is no decimal number). 0 for
// any other type. Only the first 63 characters count.
[[nodiscard]] uint64_t DataTypeSize(std::string_view dataType);

// The number, as decimal text, by which the data-item interface knows a paper-size option:
// "NotDefined" 0; a description size its `*DdmMap:` value; the forms of the selector-20 and
// selector-8 lists 20000 and 10000 plus their position; anything else its `*DdmMap:` value, or
// 256 (DMPAPER_USER) without one. "0" when a list cannot be read.
[[nodiscard]] std::string PaperSizeToDdmNumber(ISettingsQuery& settings, const std::string& option);

} // namespace Qvpf
