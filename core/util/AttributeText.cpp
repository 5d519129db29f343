// Typed attribute answers read as text.
#include "core/util/AttributeText.h"

#include <cstdint>
#include <cstring>

#include "core/util/TextConvert.h"
#include "platform/WinPrintCore.h"

namespace Qvpf {

// Branches on the type to turn raw bytes into a string, copying wide units and numbers out with
// memcpy so that `data` needs no alignment. A number type with fewer than four bytes falls through
// to the 8-bit text branch.
std::optional<std::string> AttributeText(DWORD type, const BYTE* data, DWORD size)
{
    if (data == nullptr)
        return std::string();
    if (type == kADT_UNICODE) {
        std::u16string wide;
        // An odd last byte is ignored: size 5 gives at most two units.
        for (DWORD at = 0; at + sizeof(char16_t) <= size; at += sizeof(char16_t)) {
            char16_t unit = 0;
            std::memcpy(&unit, data + at, sizeof(unit));
            if (unit == 0)
                break;
            wide.push_back(unit);
        }
        std::string text = WideToUtf8(wide);
        // An empty result from non-empty input is taken as a failed conversion.
        if (text.empty() && !wide.empty())
            return std::nullopt;
        return text;
    }
    if ((type == kADT_DWORD || type == kADT_INT || type == kADT_LONG) && size >= sizeof(uint32_t)) {
        uint32_t number = 0;
        std::memcpy(&number, data, sizeof(number));
        return type == kADT_DWORD ? std::to_string(number)
                                  : std::to_string(static_cast<int32_t>(number));
    }
    const auto* text = reinterpret_cast<const char*>(data);
    return std::string(text, strnlen(text, size));
}

} // namespace Qvpf
