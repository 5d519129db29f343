// The print UI's string modules on the machine, as Windows ships them, for tests and host
// programs that check a window title against the print UI's caption.
#pragma once

#include <string_view>

#include "platform/WinTypes.h"

namespace QvEmu {

// String ids of printui.dll: the caption (systems 5.x and the fallback modules) and the caption
// as a title format with "%s" at one end (6.x and later).
inline constexpr UINT kPrintUiCaptionId = 18026;
inline constexpr UINT kPrintUiCaptionFormatId = 15382;

// Writes, in the language:
// - C:\Windows\System32\printui.dll, string kPrintUiCaptionId;
// - C:\Windows\System32\<language name>\printui.dll.mui ("en-US"), string
//   kPrintUiCaptionFormatId;
// - C:\Windows\MUI\Fallback\<language, four hex digits>\printui.dll.mui, string
//   kPrintUiCaptionId.
// False when the language has no name or a file cannot be written.
[[nodiscard]] bool
InstallPrintUiStrings(LANGID language = 0x0409,
                      std::u16string_view caption = u"Printing Preferences",
                      std::u16string_view captionFormat = u"%s Printing Preferences");

} // namespace QvEmu
