// The spooler's built-in forms: one per paper size number, with its standard Windows name.
#pragma once

#include <span>
#include <string_view>

#include "platform/WinTypes.h"

namespace QvPlatform {

struct CBuiltinForm
{
    int paperSize; // DMPAPER_*, also the form's 1-based place in the forms database
    std::u16string_view name;
    LONG width;  // micrometres; the imageable area is the whole sheet
    LONG height; // micrometres
};

// DMPAPER_LETTER (1) to DMPAPER_PENV_10_ROTATED (118) in that order.
std::span<const CBuiltinForm> BuiltinForms();

} // namespace QvPlatform
