// INI section helpers.
#include "render/base/RmIniKeys.h"

#include <string_view>

#include "core/util/FileHelpers.h"
#include "platform/WinIni.h"
#include "platform/WinMemory.h"
#include "platform/WinString.h"

namespace Qvpf {

namespace {

// A section is never larger than its file; past this a file is not a driver settings file.
constexpr uint32_t kMaxIniBytes = 4u << 20;

} // namespace

LPWSTR ReadIniSection(LPCWSTR file, LPCWSTR section)
{
    if (file == nullptr || section == nullptr)
        return nullptr;
    const uint32_t size = GetFileSizeByName(file);
    if (size == 0 || size > kMaxIniBytes)
        return nullptr;
    // The file's size in bytes bounds the section's length in characters, since each character
    // takes at least one byte: a 100-byte file gets 101 units, 202 bytes.
    auto* block = static_cast<LPWSTR>(GlobalAlloc(GPTR, (size + 1) * sizeof(WCHAR)));
    if (block == nullptr)
        return nullptr;
    if (GetPrivateProfileSectionW(section, block, size + 1, file) == 0) {
        GlobalFree(block);
        return nullptr;
    }
    return block;
}

// To walk repeated keys, pass the returned position plus one as the next start and set the value
// pointer back to null first, since a filled one is refused.
int FindIniKeyValue(int start, LPCWSTR section, LPCWSTR prefix, LPWSTR* value)
{
    if (start <= 0 || section == nullptr || prefix == nullptr || value == nullptr ||
        *value != nullptr)
        return 0;
    const std::u16string_view key(prefix);
    int position = 1;
    for (const WCHAR* entry = section; *entry != 0; ++position) {
        const std::u16string_view text(entry);
        entry += text.size() + 1;
        // Skipped entries still advance the position: with A=1, B=2, A=3 and the prefix A=, a
        // start of 2 returns 3 and copies "3".
        if (position < start || text.size() <= key.size() ||
            _wcsnicmp(text.data(), key.data(), key.size()) != 0)
            continue;
        const std::u16string_view rest = text.substr(key.size());
        auto* copy = static_cast<LPWSTR>(GlobalAlloc(GPTR, (rest.size() + 1) * sizeof(WCHAR)));
        if (copy == nullptr)
            return 0;
        // This writes no terminator; the extra unit of the zero-filled block supplies it.
        rest.copy(copy, rest.size());
        *value = copy;
        return position;
    }
    return 0;
}

} // namespace Qvpf
