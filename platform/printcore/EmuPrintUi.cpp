// The print UI's string modules written onto the machine.
#include "platform/emu/EmuPrintUi.h"

#include <string>

#include "platform/WinNls.h"
#include "platform/emu/EmuResources.h"

namespace QvEmu {

// Builds two modules: one holds the caption, the other the caption format. A length of 1 or less
// means the language has no locale name, and nothing is saved, since the name is needed for a
// folder.
bool InstallPrintUiStrings(LANGID language, std::u16string_view caption,
                           std::u16string_view captionFormat)
{
    WCHAR name[85] = {};
    const int length = GetLocaleInfoW(language, LOCALE_SNAME, name, 85);
    if (length <= 1)
        return false;
    constexpr char16_t kHex[] = u"0123456789abcdef";
    std::u16string hex;
    // Takes the four hex digits from the top down, so 0x0409 gives "0409" with its leading zero.
    for (int shift = 12; shift >= 0; shift -= 4)
        hex.push_back(kHex[(language >> shift) & 0xF]);

    CResourceModuleBuilder plain, localised;
    if (!plain.AddString(language, kPrintUiCaptionId, caption) ||
        !localised.AddString(language, kPrintUiCaptionFormatId, captionFormat))
        return false;
    const std::u16string system = u"C:\\Windows\\System32\\";
    // The first save that fails stops the rest; files already saved stay.
    return plain.Save(system + u"printui.dll") &&
           localised.Save(system + std::u16string(name, static_cast<size_t>(length - 1)) +
                          u"\\printui.dll.mui") &&
           plain.Save(u"C:\\Windows\\MUI\\Fallback\\" + hex + u"\\printui.dll.mui");
}

} // namespace QvEmu
