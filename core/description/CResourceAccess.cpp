// The process's resource DLLs.
#include "core/description/CResourceAccess.h"

#include <cstdlib>
#include <memory>

#include "core/description/internal/DefaultResourceDlls.h"
#include "core/util/LanguageHelpers.h"
#include "platform/WinFile.h"
#include "platform/WinModule.h"
#include "platform/WinTime.h"

namespace Qvpf {
namespace {

std::unique_ptr<CResourceAccess>& SharedSlot()
{
    static std::unique_ptr<CResourceAccess> slot;
    return slot;
}

void DestroyShared()
{
    CCriticalSectionLock lock(ResourceLock());
    SharedSlot().reset();
}

uint64_t TicksOf(const FILETIME& time)
{
    return (uint64_t{time.dwHighDateTime} << 32) | time.dwLowDateTime;
}

// The write time of the folder holding path, in 100 ns ticks; 0 when the folder is missing.
// Empty while the time is within two seconds of now: a file system keeps write times coarsely,
// so a file added just after a look might leave the time as it was.
std::optional<uint64_t> SettledFolderTime(const std::u16string& path)
{
    constexpr uint64_t kSettleTicks = 2 * 10'000'000ull;
    const size_t sep = path.find_last_of(u'\\');
    const std::u16string folder = sep == std::u16string::npos ? u"." : path.substr(0, sep);
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(folder.c_str(), GetFileExInfoStandard, &data))
        return 0;
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    const uint64_t written = TicksOf(data.ftLastWriteTime);
    if (written + kSettleTicks > TicksOf(now))
        return std::nullopt;
    return written;
}

} // namespace

CCriticalSection2& ResourceLock()
{
    static CCriticalSection2 lock;
    return lock;
}

CResourceAccess& CResourceAccess::Shared()
{
    CCriticalSectionLock lock(ResourceLock());
    auto& slot = SharedSlot();
    if (!slot) {
        static const bool registered = (std::atexit(DestroyShared), true);
        (void)registered;
        slot = std::make_unique<CResourceAccess>();
    }
    return *slot;
}

void CResourceAccess::ResetShared()
{
    CCriticalSectionLock lock(ResourceLock());
    SharedSlot().reset();
    DefaultResourceDlls() = {};
}

CResourceAccess::~CResourceAccess()
{
    CCriticalSectionLock lock(ResourceLock());
    m_modules.clear();
    m_missingVariants.clear();
}

void CResourceAccess::SetBaseDirectory(const std::u16string& directory)
{
    CCriticalSectionLock lock(ResourceLock());
    m_baseDirectory = directory;
}

std::u16string CResourceAccess::PathInBase(const std::u16string& name) const
{
    // The description's folder keeps its trailing '\'; a second one is not added.
    std::u16string path = m_baseDirectory;
    if (path.empty() || path.back() != u'\\')
        path += u'\\';
    return path + name;
}

HMODULE CResourceAccess::LoadFromBase(const std::u16string& name) const
{
    // Only the resources are wanted: the DLL's code is not run.
    return LoadLibraryExW(PathInBase(name).c_str(), nullptr,
                          LOAD_WITH_ALTERED_SEARCH_PATH | DONT_RESOLVE_DLL_REFERENCES);
}

HMODULE CResourceAccess::LoadModule(const std::u16string& name, LANGID language)
{
    CCriticalSectionLock lock(ResourceLock());
    const std::u16string suffixed = AddLanguageSuffixToFileName(name, language);
    if (auto it = m_modules.find(suffixed); it != m_modules.end())
        return it->second.Get();
    if (suffixed != name) {
        // A missing language variant is looked for again once its folder can have changed:
        // a variant installed later is still found, without a search on every string.
        const std::optional<uint64_t> folderTime = SettledFolderTime(PathInBase(suffixed));
        auto missing = m_missingVariants.find(suffixed);
        if (missing == m_missingVariants.end() || !folderTime || missing->second != *folderTime) {
            if (HMODULE module = LoadFromBase(suffixed)) {
                if (missing != m_missingVariants.end())
                    m_missingVariants.erase(missing);
                m_modules.emplace(suffixed, CModuleOwner(module));
                return module;
            }
            if (folderTime)
                m_missingVariants[suffixed] = *folderTime;
        } else {
            SetLastError(ERROR_MOD_NOT_FOUND); // as the search would have left it
        }
        if (auto it = m_modules.find(name); it != m_modules.end())
            return it->second.Get();
    }
    HMODULE module = LoadFromBase(name);
    m_modules.emplace(name, CModuleOwner(module));
    return module;
}

} // namespace Qvpf
