// The machine's national-language settings as the NLS functions read them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/WinTypes.h"

namespace QvPlatform {

UINT AnsiCodePage();
UINT OemCodePage();
LANGID UserLocaleLanguage();
LANGID UiLanguage();
// The user override of a locale item set with QvEmu::SetLocaleOverride, if any.
std::optional<std::u16string> LocaleOverride(LCTYPE type);
// Counts machine switches, so that per-thread settings made on an earlier machine are dropped.
uint64_t NlsGeneration();

// A locale or language as QVPF_LOCALE and QVPF_UI_LANGUAGE give it: "0x0411", "1041" or "ja-JP";
// nothing for anything the machine does not know.
std::optional<LANGID> ParseLanguage(std::string_view text);

} // namespace QvPlatform
