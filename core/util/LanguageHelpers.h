// The language suffix of resource and layout DLL names, and the user's UI language behind it.
#pragma once

#include <string>
#include <string_view>

#include "platform/WinTypes.h"

namespace Qvpf {

// The user's default UI language (GetUserDefaultUILanguage), read on first need and kept for the
// life of the process.
[[nodiscard]] LANGID CachedUiLanguage();

// The file-name suffix of a language's DLL variants ("_1041"); empty for a language that has none.
// Language 0 means the user's UI language (CachedUiLanguage).
[[nodiscard]] std::u16string UiLanguageSuffix(LANGID language);

// The name with the language's suffix before its last '.' (strings.dll -> strings_1041.dll);
// unchanged for a name without '.' or a language without a suffix.
[[nodiscard]] std::u16string AddLanguageSuffixToFileName(std::u16string_view fileName,
                                                         LANGID language);

} // namespace Qvpf
