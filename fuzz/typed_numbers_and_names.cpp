// Fuzz target: what a user types into the number and name boxes, any UTF-16 units, through the
// decimal reading, the digits check and the character-range check of single- and double-byte
// boxes under code page 932. A decimal read back from its own text is the same value; a text the
// single-byte check passes converts to no double-byte character and passes the wider check too.
//
// Input: byte 0 picks the scale (bits 0-1: 1, 10, 100, 1000), the shown decimals (bits 2-3, at
// most the scale's digits), the separator (bit 4: ',' else '.') and whether extra decimals are
// allowed (bit 5); bytes 1-4 are a value to write and read back; the rest is the typed text in
// UTF-16LE.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "core/jobcontrol/CCheckStringCode.h"
#include "fuzz/FuzzSetUp.h"
#include "platform/WinNls.h"
#include "platform/emu/EmuNls.h"
#include "tests/core/jobcontrol/JobSettingsMgr.h"
#include "ui/controls/DecimalText.h"

namespace {

constexpr int32_t kScales[] = {1, 10, 100, 1000};

void Check(bool holds)
{
    if (!holds)
        std::abort();
}

bool HasLeadByte(const std::u16string& text)
{
    const int size = WideCharToMultiByte(932, 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
    if (size <= 0)
        return false;
    std::string bytes(static_cast<size_t>(size), '\0');
    (void)WideCharToMultiByte(932, 0, text.data(), static_cast<int>(text.size()), bytes.data(),
                              size, nullptr, nullptr);
    return std::any_of(bytes.begin(), bytes.end(), [](char c) {
        return IsDBCSLeadByteEx(932, static_cast<BYTE>(c)) != FALSE;
    });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 5)
        return 0;
    static const bool codePage = QvEmu::SetAnsiCodePage(932);
    QvFuzz::RequireSetUp(codePage, "code page 932");

    const int digits = data[0] & 0x3;
    const int32_t scale = kScales[digits];
    const int decimals = std::min((data[0] >> 2) & 0x3, digits);
    const std::u16string separator = (data[0] & 0x10) != 0 ? u"," : u".";
    const bool allowMore = (data[0] & 0x20) != 0;
    const auto value = static_cast<int32_t>(static_cast<uint32_t>(data[1]) |
                                            (static_cast<uint32_t>(data[2]) << 8) |
                                            (static_cast<uint32_t>(data[3]) << 16) |
                                            (static_cast<uint32_t>(data[4]) << 24));
    std::u16string text;
    for (size_t i = 5; i + 1 < size; i += 2)
        text.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));

    // Written with all the scale's digits, a value reads back unchanged.
    const std::u16string written = Qvpf::FormatDecimalText(value, scale, digits, separator, false);
    int32_t back = 0;
    Check(Qvpf::ParseDecimalText(written, back, scale, digits, separator, false));
    Check(back == value);

    int32_t parsed = 0;
    if (Qvpf::ParseDecimalText(text, parsed, scale, decimals, separator, allowMore) &&
        !allowMore) {
        const size_t mark = text.find(separator);
        Check(mark == std::u16string::npos || text.size() - mark - 1 <= size_t(decimals));
    }
    if (Qvpf::IsDigitsOnly(text))
        Check(std::all_of(text.begin(), text.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; }));

    QvTest::CJobSettingsMgr settings;
    settings.SetText("PJLInfo", "ACNA", "*MinMaxSb:", "20,7E,A1,DF");
    settings.SetText("PJLInfo", "ACNA", "*MinMaxDb:", "81,40,9F,FC");
    const Qvpf::CCheckStringCode check(&settings, "PJLInfo", "ACNA");
    const bool single = check.IsValid(text, true);
    if (single) {
        Check(!HasLeadByte(text));
        Check(check.IsValid(text, false));
    }
    return 0;
}
