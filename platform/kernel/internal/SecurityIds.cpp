// Security identifiers in text and binary form, and the current user's.
#include "platform/kernel/internal/SecurityIds.h"

#include <charconv>

#include "platform/WinSecurity.h"
#include "platform/WinSystem.h"
#include "platform/kernel/internal/Machine.h"

namespace QvPlatform {

namespace {

// Converts security identifiers between text and binary form and derives one for the current user.
// That one is computed from hashes of the computer name and the user name, so equal names give the
// same identifier in every run. Nothing is cached, so a changed name shows in the next call.
uint32_t Fnv1a(std::u16string_view text)
{
    uint32_t hash = 2166136261u;
    for (char16_t c : text) {
        // Folding makes "Bob" and "BOB" hash alike; the product wraps modulo 2^32.
        hash = (hash ^ static_cast<uint32_t>(FoldCase(c))) * 16777619u;
    }
    return hash;
}

} // namespace

CSidBytes SidFromText(std::string_view text)
{
    if (text.substr(0, 2) != "S-")
        return {};
    std::vector<uint64_t> parts;
    // Running while pos equals the size makes a trailing '-' yield an empty part, which is refused
    // below.
    for (size_t pos = 2; pos <= text.size();) {
        size_t end = text.find('-', pos);
        if (end == std::string_view::npos)
            end = text.size();
        uint64_t value = 0;
        const auto [ptr, ec] = std::from_chars(text.data() + pos, text.data() + end, value);
        if (ec != std::errc() || ptr != text.data() + end || end == pos)
            return {};
        parts.push_back(value);
        pos = end + 1;
    }
    // Revision, authority, then 1 to 15 sub-authorities.
    if (parts.size() < 3 || parts.size() > 17 || parts[0] != SID_REVISION ||
        parts[1] > 0xFFFFFFFFFFFFull)
        return {};
    // "S-1-5-32-544" has four parts and so two sub-authorities: 8 + 4 * 2 = 16 bytes.
    CSidBytes sid(8 + 4 * (parts.size() - 2));
    sid[0] = SID_REVISION;
    sid[1] = static_cast<BYTE>(parts.size() - 2);
    for (int i = 0; i < 6; ++i)
        sid[2 + i] = static_cast<BYTE>(parts[1] >> (8 * (5 - i)));
    for (size_t i = 2; i < parts.size(); ++i) {
        if (parts[i] > 0xFFFFFFFFu)
            return {};
        for (int b = 0; b < 4; ++b)
            sid[8 + 4 * (i - 2) + b] = static_cast<BYTE>(parts[i] >> (8 * b));
    }
    return sid;
}

std::string SidToText(const BYTE* sid)
{
    // The authority is stored high byte first, the sub-authorities low byte first. The caller must
    // pass a complete identifier, since sid[1] alone sets how far the loop reads.
    uint64_t authority = 0;
    for (int i = 0; i < 6; ++i)
        authority = authority << 8 | sid[2 + i];
    std::string text = "S-" + std::to_string(sid[0]) + "-" + std::to_string(authority);
    for (int i = 0; i < sid[1]; ++i) {
        uint32_t value = 0;
        for (int b = 0; b < 4; ++b)
            value |= uint32_t{sid[8 + 4 * i + b]} << (8 * b);
        text += "-" + std::to_string(value);
    }
    return text;
}

std::string CurrentUserSidText()
{
    WCHAR computer[64] = {};
    DWORD size = 64;
    if (!GetComputerNameW(computer, &size))
        size = 0;
    const uint32_t machine = Fnv1a(std::u16string_view(computer, size));
    // The last number lies between 1000 and 1000999.
    const uint32_t rid = 1000 + Fnv1a(CurrentUserName()) % 1000000;
    return "S-1-5-21-" + std::to_string(machine) + "-" + std::to_string(machine * 2654435761u) +
           "-" + std::to_string(machine ^ 0x5bd1e995u) + "-" + std::to_string(rid);
}

} // namespace QvPlatform
