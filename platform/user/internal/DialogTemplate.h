// Dialog templates: DLGTEMPLATE and DLGTEMPLATEEX read from a bounded buffer, and the extended
// form written for resource modules.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/WinTypes.h"

namespace QvPlatform {

// A menu, class or text field of a template: none, an ordinal (0xFFFF then a WORD) or a string.
struct CTemplateName
{
    WORD ordinal = 0;    // nonzero for an ordinal
    std::u16string text; // the string when ordinal is 0 (empty: none)

    bool operator==(const CTemplateName&) const = default;
};

struct CDialogItemTemplate
{
    DWORD helpId = 0;
    DWORD exStyle = 0;
    DWORD style = 0;
    short x = 0, y = 0, cx = 0, cy = 0; // dialog units
    DWORD id = 0;
    CTemplateName className; // ordinals 0x80 .. 0x85 are the system's control classes
    CTemplateName text;
    std::vector<BYTE> creationData; // the bytes after the size word

    bool operator==(const CDialogItemTemplate&) const = default;
};

struct CDialogTemplate
{
    bool extended = false;
    DWORD helpId = 0;
    DWORD exStyle = 0;
    DWORD style = 0;
    short x = 0, y = 0, cx = 0, cy = 0; // dialog units
    CTemplateName menu;
    CTemplateName className;
    std::u16string title;
    // The font of DS_SETFONT (pointSize 0 without it).
    WORD pointSize = 0;
    WORD weight = 0;
    bool italic = false;
    BYTE charSet = 0;
    std::u16string face;
    std::vector<CDialogItemTemplate> items;
};

// The template in the bytes; nothing when a field, string, item or its creation data would lie
// past the end, or the extended form has a version other than 1.
[[nodiscard]] std::optional<CDialogTemplate> ReadDialogTemplate(std::span<const std::byte> bytes);

// The DLGTEMPLATEEX bytes of a template (DS_SETFONT added when it has a face).
std::string WriteDialogTemplateEx(const CDialogTemplate& dialog);

// The bytes of a dialog template: the named RT_DIALOG resource of the module (nothing, with the
// last error set, when it is missing), or a template in memory, bounded by the layer's memory
// block that holds it (Dialog.cpp).
[[nodiscard]] std::optional<std::span<const std::byte>> DialogTemplateResource(HINSTANCE instance,
                                                                               LPCWSTR name);
[[nodiscard]] std::span<const std::byte> DialogTemplateMemory(LPCVOID memory);

// The name of a system control class atom ("Button" for 0x80, ...); empty for another.
std::u16string SystemClassName(WORD atom);

} // namespace QvPlatform
