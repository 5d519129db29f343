// Control of the machine's code page, locale and UI language for tests and host programs.
#pragma once

#include <string_view>

#include "platform/WinTypes.h"

namespace QvEmu {

// The machine's ANSI code page (GetACP; the OEM code page follows it); 0 restores the default
// (QVPF_ACP, else 1252). False, nothing changed, for a code page the machine cannot convert.
// Reset with the machine.
[[nodiscard]] bool SetAnsiCodePage(UINT codePage);

// The user (and system) locale; 0 restores the default (QVPF_LOCALE, else 0x0409). False for a
// locale the machine does not know. Reset with the machine.
[[nodiscard]] bool SetUserLocale(LCID locale);

// The user's (and system) UI language; 0 restores the default (QVPF_UI_LANGUAGE, else 0x0409).
// False for a language the machine does not know. Reset with the machine.
[[nodiscard]] bool SetUiLanguage(LANGID language);

// A user override of one item of the user locale, as the regional settings make it: GetLocaleInfoW
// answers it for the user locale unless LOCALE_NOUSEROVERRIDE is given. An empty value removes it.
// Types: LOCALE_ICOUNTRY, LOCALE_IMEASURE, LOCALE_IDATE, LOCALE_SDECIMAL, LOCALE_STHOUSAND; false
// for any other type or a number type given a value that is not a decimal number. Reset with the
// machine.
[[nodiscard]] bool SetLocaleOverride(LCTYPE type, std::u16string_view value);

} // namespace QvEmu
