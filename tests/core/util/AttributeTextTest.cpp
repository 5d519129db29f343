// Typed attribute answers read as text: each type by its own form, never past the size given.
#include "core/util/AttributeText.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/WinPrintCore.h"

namespace {

using Qvpf::AttributeText;

// Hands AttributeText raw byte buffers with a type and a size, and compares the text it returns.
// Wide and Number copy values in the host's memory order, so the case table can be written with
// readable literals. After the table, separate checks pass a size smaller than the data, and a
// null pointer.
std::vector<BYTE> Wide(std::u16string_view text)
{
    std::vector<BYTE> bytes(text.size() * sizeof(char16_t));
    std::memcpy(bytes.data(), text.data(), bytes.size());
    return bytes;
}

// The same four bytes serve both number types: 0xFFFFFFFE is 4294967294 unsigned, but -2 when read
// as kADT_INT.
std::vector<BYTE> Number(uint32_t value)
{
    std::vector<BYTE> bytes(sizeof(value));
    std::memcpy(bytes.data(), &value, sizeof(value));
    return bytes;
}

TEST(AttributeTextTest, EachTypeReadsAsItsOwnText)
{
    // The length of 9 is given because a view made from the bare literal would end at the zero,
    // after 4 characters.
    const std::string_view narrow("Helv\0rest", 9);
    const struct
    {
        const char* what;
        DWORD type;
        std::vector<BYTE> data;
        std::optional<std::string> text;
    } cases[] = {
        {"wide text with its zero", kADT_UNICODE, Wide(std::u16string_view(u"Helv (Device)\0", 14)),
         "Helv (Device)"},
        {"wide text without its zero", kADT_UNICODE, Wide(u"HELV"), "HELV"},
        {"wide text beyond ASCII", kADT_UNICODE, Wide(u"Ger\u00e4t \u6587"),
         "Ger\xc3\xa4t \xe6\x96\x87"},
        {"an odd last byte is no unit", kADT_UNICODE, {'A', 0, 'B'}, "A"},
        {"8-bit text to its zero", kADT_ASCII, {narrow.begin(), narrow.end()}, "Helv"},
        {"8-bit text without a zero", kADT_ASCII, {'A', 'B'}, "AB"},
        {"bytes as 8-bit text", kADT_BINARY, {'x', 0, 'y'}, "x"},
        {"an unsigned number", kADT_DWORD, Number(4000000000u), "4000000000"},
        {"a signed number", kADT_INT, Number(0xFFFFFFFEu), "-2"},
        {"a number too short is its bytes", kADT_DWORD, {'7', 0}, "7"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(AttributeText(c.type, c.data.data(), static_cast<DWORD>(c.data.size())), c.text);
    }
    // The size bounds every read; no data is no text.
    EXPECT_EQ(AttributeText(kADT_UNICODE, Wide(u"HELV").data(), 4), "HE");
    // Two bytes are two characters here, while the 4 bytes of the wide check above are two units.
    EXPECT_EQ(AttributeText(kADT_ASCII, reinterpret_cast<const BYTE*>("Helv"), 2), "He");
    // A size of 8 does not make the null pointer readable.
    EXPECT_EQ(AttributeText(kADT_UNICODE, nullptr, 8), "");
}

} // namespace
