// The font-substitution table's bytes.
#include "ui/fonts/FontSubTable.h"

namespace Qvpf {

namespace {

// The name starting at unit `at`, and the unit after its NUL; false when the NUL is not inside.
bool ReadName(std::span<const BYTE> value, size_t& at, std::u16string& name)
{
    // Cleared before the scan, because a name that runs off the end returns false with its partial
    // text still here.
    name.clear();
    const size_t units = value.size() / 2;
    for (size_t i = at; i < units; ++i) {
        // Joins the bytes low one first, whatever the host's byte order: 41 00 gives U+0041.
        const auto unit = static_cast<char16_t>(value[2 * i] | value[2 * i + 1] << 8);
        if (unit == 0) {
            // Only a terminated name moves the position, so the next read starts right after the
            // NUL.
            at = i + 1;
            return true;
        }
        name.push_back(unit);
    }
    return false;
}

void PutName(std::vector<BYTE>& out, const std::u16string& name)
{
    for (char16_t unit : name) {
        out.push_back(static_cast<BYTE>(unit & 0xFF));
        out.push_back(static_cast<BYTE>(unit >> 8));
    }
    out.push_back(0);
    out.push_back(0);
}

} // namespace

FontSubPairs ParseFontSubTable(std::span<const BYTE> value)
{
    FontSubPairs pairs;
    size_t at = 0;
    // The position counts 16-bit units, not bytes. Each stored pair moves it by at least three
    // units, so the loop ends.
    while (at < value.size() / 2) {
        std::u16string trueType;
        std::u16string device;
        if (!ReadName(value, at, trueType) || trueType.empty() || !ReadName(value, at, device))
            break;
        pairs.emplace_back(std::move(trueType), std::move(device));
    }
    return pairs;
}

std::vector<BYTE> BuildFontSubTable(const FontSubPairs& pairs)
{
    std::vector<BYTE> out;
    for (const auto& [trueType, device] : pairs) {
        PutName(out, trueType);
        PutName(out, device);
    }
    // This empty name ends the table: the pair "A", "B" takes 8 + 2 = 10 bytes, and an empty list
    // takes 2.
    out.push_back(0);
    out.push_back(0);
    return out;
}

} // namespace Qvpf
