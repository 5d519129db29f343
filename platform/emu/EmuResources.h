// Writing resource modules (the format of platform/modules/internal/ResourceImage.h) for tests,
// tools and the sample printer, from code or from a small text source.
//
// The text source, one statement a line; '#' starts a comment outside quotes:
//
//   language 0x0409                  the language of what follows (decimal or 0x hex); 0 at first
//   string 1200 "Paper size"         string 1200 of the string table in that language
//   resource RCDATA 101 hex "00 ff"  a resource from hexadecimal bytes (blanks between allowed)
//   resource RCDATA LOGO file "a.bin"  ... from a file, relative to the source's folder
//   resource "PNG" 7 text "bytes"    ... from the UTF-8 bytes of the text, no NUL added
//   dialog 200                       a DIALOG resource (DLGTEMPLATEEX) named 200, up to "end":
//     caption "Settings"               its title
//     font 8 "MS Shell Dlg" 400 italic points, face, and optionally a weight and italic
//     rect 0 0 220 120                 x, y, width and height in dialog units
//     style DS_MODALFRAME WS_CAPTION   style names or numbers, "-NAME" to take bits away
//                                      (WS_POPUP WS_BORDER WS_SYSMENU when no style is given)
//     item IDOK Button "OK" 10 100 50 14 BS_DEFPUSHBUTTON WS_TABSTOP
//                                      id (a number, IDOK, IDCANCEL or IDC_STATIC), class
//                                      (Button, Edit, Static, ListBox, ScrollBar, ComboBox by
//                                      atom, another word or a quoted name as a name), text,
//                                      rectangle, styles over WS_CHILD WS_VISIBLE; WS_EX_ names
//                                      go to the extended style
//   end
//
// Types are the RT_ names without the prefix (CURSOR, BITMAP, ICON, MENU, DIALOG, FONTDIR, FONT,
// ACCELERATOR, RCDATA, MESSAGETABLE, GROUP_CURSOR, GROUP_ICON, VERSION, HTML, MANIFEST), a number
// or a quoted name; names are a number, a word or a quoted name. Quoted text is UTF-8 with the
// escapes \" \\ \n \r \t and \uXXXX. A string or resource given twice for one language is an
// error.
#pragma once

#include <array>
#include <filesystem>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/WinTypes.h"

namespace QvEmu {

class CResourceModuleBuilder
{
public:
    // Sets string id (0..0xFFFF, at most 0xFFFF characters) of the table of the language; a later
    // call for the same id replaces the text. False for an id or text out of range.
    [[nodiscard]] bool AddString(LANGID language, UINT id, std::u16string_view text);

    // Adds a resource; type and name as FindResourceW takes them (MAKEINTRESOURCEW ids, "#123",
    // names). A later one with the same type, name and language replaces it. False for a null or
    // empty type or name, and for RT_STRING, whose tables AddString builds.
    [[nodiscard]] bool AddResource(LPCWSTR type, LPCWSTR name, LANGID language,
                                   std::span<const std::byte> bytes);

    // The module file's bytes.
    std::string Image() const;

    // Writes the module file to a Windows path of the machine, creating its folders.
    [[nodiscard]] bool Save(std::u16string_view windowsPath) const;

private:
    struct CResource
    {
        std::u16string type, name; // MAKEINTRESOURCE ids as "#n"
        LANGID language;
        std::string bytes;
    };
    // (language, bundle) -> the bundle's 16 strings
    std::map<std::pair<LANGID, WORD>, std::array<std::u16string, 16>> m_bundles;
    std::vector<CResource> m_resources;
};

// Adds the statements of a text source to the builder. False with "line N: what" in error at the
// first statement that is not understood; what came before it stays added.
[[nodiscard]] bool CompileResourceSource(std::string_view source,
                                         const std::filesystem::path& folder,
                                         CResourceModuleBuilder& builder, std::string& error);

} // namespace QvEmu
