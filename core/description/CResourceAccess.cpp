// The process's resource DLLs.
#include "core/description/CResourceAccess.h"

#include <cstdlib>
#include <memory>

#include "core/description/internal/DefaultResourceDlls.h"
#include "core/util/LanguageHelpers.h"
#include "platform/WinModule.h"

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
}

void CResourceAccess::SetBaseDirectory(const std::u16string& directory)
{
    CCriticalSectionLock lock(ResourceLock());
    m_baseDirectory = directory;
}

HMODULE CResourceAccess::LoadFromBase(const std::u16string& name) const
{
    // The description's folder keeps its trailing '\'; a second one is not added.
    std::u16string path = m_baseDirectory;
    if (path.empty() || path.back() != u'\\')
        path += u'\\';
    path += name;
    // Only the resources are wanted: the DLL's code is not run.
    return LoadLibraryExW(path.c_str(), nullptr,
                          LOAD_WITH_ALTERED_SEARCH_PATH | DONT_RESOLVE_DLL_REFERENCES);
}

HMODULE CResourceAccess::LoadModule(const std::u16string& name, LANGID language)
{
    CCriticalSectionLock lock(ResourceLock());
    const std::u16string suffixed = AddLanguageSuffixToFileName(name, language);
    if (auto it = m_modules.find(suffixed); it != m_modules.end())
        return it->second.Get();
    if (suffixed != name) {
        if (HMODULE module = LoadFromBase(suffixed)) {
            m_modules.emplace(suffixed, CModuleOwner(module));
            return module;
        }
        // A missing language variant is looked for again next time.
        if (auto it = m_modules.find(name); it != m_modules.end())
            return it->second.Get();
    }
    HMODULE module = LoadFromBase(name);
    m_modules.emplace(name, CModuleOwner(module));
    return module;
}

} // namespace Qvpf
