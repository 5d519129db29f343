// The module's folder and the shared resource DLL.
#include "render/base/RmResourceModule.h"

#include <cstring>

#include "render/base/RenderBridge.h"
#include "render/base/RmLocks.h"
#include "render/base/RmUtil.h"
#include "platform/WinModule.h"
#include "platform/WinString.h"

namespace Qvpf {

namespace {

HMODULE g_moduleHandle = nullptr;
HMODULE g_resourceModule = nullptr;
uint32_t g_resourceModuleRefs = 0;
WCHAR g_moduleFolder[kModuleFolderChars] = {};

} // namespace

void SetRmModuleHandle(HMODULE module)
{
    // Stored without the module lock: the loader holds its own lock across process attach and
    // hands the module to no other thread before it returns, while the module lock is held
    // around loader calls (the module's name, the resource DLL). Taking it here would order the
    // two locks both ways.
    g_moduleHandle = module;
}

void ForgetModuleFolder()
{
    g_moduleFolder[0] = 0;
}

int GetModuleFolder(LPWSTR buffer, DWORD count)
{
    const CRmLockScope hold(ERmLock::Module);
    if (g_moduleFolder[0] == 0) {
        WCHAR path[kModuleFolderChars + 1] = {};
        const DWORD length = GetModuleFileNameW(g_moduleHandle, path, kModuleFolderChars + 1);
        if (length == 0 || length > kModuleFolderChars)
            return 0;
        // The folder with its backslash; a name without one leaves the folder empty.
        LPWSTR slash = wcsrchr(path, u'\\');
        const size_t keep = slash != nullptr ? static_cast<size_t>(slash - path) + 1 : 0;
        if (keep >= kModuleFolderChars)
            return 0;
        std::memcpy(g_moduleFolder, path, keep * sizeof(WCHAR));
        g_moduleFolder[keep] = 0;
    }
    if (buffer == nullptr || count == 0)
        return 0;
    (void)wcsncpy_s(buffer, count, g_moduleFolder, _TRUNCATE);
    buffer[count - 1] = 0;
    return 1;
}

HMODULE GetResourceModule()
{
    if (g_resourceModule == nullptr)
        return nullptr;
    const CRmLockScope hold(ERmLock::Module);
    return g_resourceModule;
}

bool AcquireResourceModule(COemPDEVUni* oemPdev)
{
    const CRmLockScope hold(ERmLock::Module);
    if (g_resourceModuleRefs == 0 && g_resourceModule == nullptr) {
        WCHAR name[kModuleFolderChars] = {};
        WCHAR folder[kModuleFolderChars] = {};
        if (GetResourceStringDllName(oemPdev, name) &&
            GetModuleFolder(folder, kModuleFolderChars) &&
            wcslen(folder) + wcslen(name) < kModuleFolderChars) {
            LocalizeResourceDllName(name);
            WCHAR path[kModuleFolderChars] = {};
            if (wcscpy_s(path, folder) == 0 && wcscat_s(path, name) == 0)
                g_resourceModule = LoadLibraryExW(
                    path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH | DONT_RESOLVE_DLL_REFERENCES);
        }
    }
    if (g_resourceModule == nullptr)
        return false;
    ++g_resourceModuleRefs;
    return true;
}

void ReleaseResourceModule()
{
    const CRmLockScope hold(ERmLock::Module);
    if (g_resourceModuleRefs == 1 && g_resourceModule != nullptr) {
        FreeLibrary(g_resourceModule);
        g_resourceModule = nullptr;
    }
    if (g_resourceModuleRefs > 0)
        --g_resourceModuleRefs;
}

uint32_t ResourceModuleRefs()
{
    const CRmLockScope hold(ERmLock::Module);
    return g_resourceModuleRefs;
}

} // namespace Qvpf
