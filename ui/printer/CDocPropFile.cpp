// Document-property temporary files and their clean-up.
#include "ui/printer/CDocPropFile.h"

#include <array>
#include <cstdint>
#include <map>
#include <vector>

#include "core/description/CDXDSingleton.h"
#include "core/util/CHandleOwner.h"
#include "core/util/FileHelpers.h"
#include "platform/WinFile.h"
#include "platform/WinReg.h"
#include "platform/WinTime.h"
#include "platform/WinUser.h"

namespace Qvpf {

namespace {

// Keeps a per-user registry list of the temporary files made for document sheets, so that a later
// call can delete the ones no longer in use. CreateTempFile writes one record per file with the
// window it was made for; Cleanup reads the records back and deletes only files that pass both the
// window test and the age test. The two share nothing but the registry key whose path the
// constructor builds, so the layout PutU64 writes must stay the one GetU64 reads.
constexpr DWORD kPathUnits = 260;
constexpr DWORD kRecordBytes = 16;
// The clean-up reads at most this many records per call; more wait for the next call.
constexpr DWORD kMaxRecords = 4096;
// Parent chains longer than this are taken as broken.
constexpr int kMaxParentDepth = 64;
// In units of the FILETIME's high 32 bits (2^32 x 100 ns).
constexpr uint32_t kStaleHighUnits = 1000;

using Record = std::array<BYTE, kRecordBytes>;

// Byte by byte, lowest first, so that the record does not depend on the pointer size of the
// process: 0x0102 is stored as 02 01 and six zero bytes.
void PutU64(BYTE* out, uint64_t value)
{
    for (int i = 0; i < 8; ++i)
        out[i] = static_cast<BYTE>(value >> (8 * i));
}

uint64_t GetU64(const BYTE* in)
{
    uint64_t value = 0;
    for (int i = 7; i >= 0; --i)
        value = value << 8 | in[i];
    return value;
}

// GetParent also answers the owner of a popup, so the climb goes past a dialog to the window that
// opened it. A null window comes back as null, and a chain that reaches the depth limit gives the
// window reached by then.
HWND TopLevelOf(HWND window)
{
    for (int depth = 0; window != nullptr && depth < kMaxParentDepth; ++depth) {
        HWND parent = GetParent(window);
        if (parent == nullptr)
            break;
        window = parent;
    }
    return window;
}

} // namespace

CDocPropFile::CDocPropFile(HANDLE printer)
    : m_keyPath(GetDriverRegistryKey(printer) + u"\\TempFile")
{}

std::u16string CDocPropFile::CreateTempFile(HWND owner)
{
    WCHAR folder[kPathUnits] = {};
    const DWORD length = GetTempPathW(kPathUnits, folder);
    if (length < 1 || length >= kPathUnits)
        return {};
    WCHAR path[kPathUnits] = {};
    // With 0 as the number the call picks a unique name and creates the file, so a failure further
    // down must delete it again.
    if (GetTempFileNameW(folder, u"qv", 0, path) == 0)
        return {};
    const std::u16string made(path);

    const HWND top = TopLevelOf(owner);
    Record record{};
    PutU64(record.data(), reinterpret_cast<uintptr_t>(top));
    PutU64(record.data() + 8, static_cast<uint64_t>(GetWindowLongPtrW(top, GWLP_HINSTANCE)));
    CRegKeyOwner key;
    bool recorded = RegCreateKeyExW(HKEY_CURRENT_USER, m_keyPath.c_str(), 0, nullptr, 0,
                                    KEY_ALL_ACCESS, nullptr, key.Out(), nullptr) == ERROR_SUCCESS;
    recorded = recorded && RegSetValueExW(key.Get(), made.c_str(), 0, REG_BINARY, record.data(),
                                          kRecordBytes) == ERROR_SUCCESS;
    if (!recorded) {
        (void)DeleteFileW(made.c_str());
        return {};
    }
    return made;
}

void CDocPropFile::Cleanup()
{
    CRegKeyOwner key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, m_keyPath.c_str(), 0, KEY_ALL_ACCESS, key.Out()) !=
        ERROR_SUCCESS)
        return;

    // The names first: deleting while enumerating would move the later values' indexes.
    std::vector<std::u16string> names;
    for (DWORD index = 0; index < kMaxRecords; ++index) {
        WCHAR name[kPathUnits + 1] = {};
        DWORD units = kPathUnits + 1;
        const LSTATUS status =
            RegEnumValueW(key.Get(), index, name, &units, nullptr, nullptr, nullptr, nullptr);
        if (status == ERROR_NO_MORE_ITEMS)
            break;
        if (status == ERROR_SUCCESS)
            names.emplace_back(name, units);
    }

    std::map<std::u16string, std::pair<Record, WIN32_FIND_DATAW>> records;
    for (const std::u16string& name : names) {
        WIN32_FIND_DATAW found{};
        if (!GetFileFindData(name, found)) {
            (void)RegDeleteValueW(key.Get(), name.c_str());
            continue;
        }
        Record record{};
        DWORD type = 0;
        DWORD size = kRecordBytes;
        // A record of another type or length is left alone, file included, since its window cannot
        // be told.
        if (RegQueryValueExW(key.Get(), name.c_str(), nullptr, &type, record.data(), &size) !=
                ERROR_SUCCESS ||
            type != REG_BINARY || size != kRecordBytes)
            continue;
        records.emplace(name, std::make_pair(record, found));
    }

    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    for (const auto& [name, entry] : records) {
        const auto window =
            reinterpret_cast<HWND>(static_cast<uintptr_t>(GetU64(entry.first.data())));
        const uint64_t instance = GetU64(entry.first.data() + 8);
        // Windows reuses window handles, so a live window counts as the recorded one only while
        // its instance handle also agrees.
        const bool stale =
            !IsWindow(window) ||
            static_cast<uint64_t>(GetWindowLongPtrW(window, GWLP_HINSTANCE)) != instance;
        const uint32_t written = entry.second.ftLastWriteTime.dwHighDateTime;
        // The first comparison keeps the unsigned subtraction from wrapping when the file's time
        // lies ahead of the clock. With a written value of 5000, a current value of 6000 keeps the
        // file and 6001 lets it go.
        if (!stale || written > now.dwHighDateTime ||
            now.dwHighDateTime - written <= kStaleHighUnits)
            continue;
        (void)DeleteFileW(name.c_str());
        (void)RegDeleteValueW(key.Get(), name.c_str());
    }
}

} // namespace Qvpf
