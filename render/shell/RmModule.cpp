// The rendering plug-in's module level.
#include "render/shell/RmModule.h"

#include <atomic>
#include <clocale>
#include <cstring>
#include <new>

#include "render/job/DdiTrace.h"
#include "render/job/RmMarkingBridge.h"
#include "render/base/RmUtil.h"
#include "render/shell/COemUni3.h"
#include "render/base/RenderBridge.h"
#include "platform/WinMemory.h"
#include "platform/WinModule.h"
#include "platform/WinOemUni.h"
#include "platform/WinString.h"

namespace Qvpf {

namespace {

constexpr DWORD kSpinCount = 4000;

struct CRmLock
{
    CRITICAL_SECTION section{};
    bool created = false;
};

CRmLock g_lockTable[kRmLockCount];
CRITICAL_SECTION g_spareLock{};
CRITICAL_SECTION g_glyphSetLock{};
void* g_sharedGlyphSet = nullptr;
HMODULE g_moduleHandle = nullptr;
DWORD g_pdevTlsSlot = kNoTlsSlot;
std::atomic<uint32_t> g_objectCount{0};
std::atomic<int32_t> g_serverLockCount{0};
HMODULE g_resourceModule = nullptr;
uint32_t g_resourceModuleRefs = 0;
WCHAR g_moduleFolder[kModuleFolderChars] = {};

constexpr int kModuleLock = 1;

class CRmLockScope
{
public:
    explicit CRmLockScope(int index) : m_index(index) { EnterRmLock(m_index); }
    CRmLockScope(const CRmLockScope&) = delete;
    CRmLockScope& operator=(const CRmLockScope&) = delete;
    ~CRmLockScope() { LeaveRmLock(m_index); }

private:
    int m_index;
};

// The class factory of the OEM rendering class.
class COemCF final : public IClassFactory
{
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        if (object == nullptr)
            return E_POINTER;
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IClassFactory)) {
            *object = static_cast<IClassFactory*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_references; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        const ULONG left = --m_references;
        if (left == 0)
            delete this;
        return left;
    }
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** object) override
    {
        if (object == nullptr)
            return E_POINTER;
        *object = nullptr;
        if (outer != nullptr)
            return CLASS_E_NOAGGREGATION;
        auto* oem = new (std::nothrow) COemUni3;
        if (oem == nullptr)
            return E_OUTOFMEMORY;
        CountObjectMade();
        const HRESULT hr = oem->QueryInterface(iid, object);
        oem->Release();
        return hr;
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override
    {
        if (lock)
            ++g_serverLockCount;
        else
            --g_serverLockCount;
        return S_OK;
    }

private:
    ~COemCF() = default;
    std::atomic<ULONG> m_references{1};
};

} // namespace

void RmProcessAttach(HINSTANCE instance)
{
    for (CRmLock& lock : g_lockTable)
        if (!lock.created)
            lock.created =
                InitializeCriticalSectionAndSpinCount(&lock.section, kSpinCount) != FALSE;
    (void)InitializeCriticalSectionAndSpinCount(&g_spareLock, kSpinCount);
    (void)InitializeCriticalSectionAndSpinCount(&g_glyphSetLock, kSpinCount);
    {
        const CRmLockScope hold(kModuleLock);
        g_moduleHandle = instance;
    }
    // The C runtime's character classes and conversions follow the user's default locale, as
    // the core's own modules have them.
    (void)_wsetlocale(LC_CTYPE, u"");
    g_pdevTlsSlot = TlsAlloc();
}

void RmProcessDetach()
{
    ResetTraceState();
    ForgetMarkingLibrary();
    g_moduleFolder[0] = 0;
    EnterCriticalSection(&g_glyphSetLock);
    if (g_sharedGlyphSet != nullptr) {
        GlobalFree(g_sharedGlyphSet);
        g_sharedGlyphSet = nullptr;
    }
    LeaveCriticalSection(&g_glyphSetLock);
    for (CRmLock& lock : g_lockTable) {
        if (lock.created) {
            DeleteCriticalSection(&lock.section);
            lock.created = false;
        }
    }
    DeleteCriticalSection(&g_spareLock);
    DeleteCriticalSection(&g_glyphSetLock);
    if (g_pdevTlsSlot != kNoTlsSlot) {
        TlsFree(g_pdevTlsSlot);
        g_pdevTlsSlot = kNoTlsSlot;
    }
}

void EnterRmLock(int index)
{
    if (g_lockTable[index].created)
        EnterCriticalSection(&g_lockTable[index].section);
}

void LeaveRmLock(int index)
{
    if (g_lockTable[index].created)
        LeaveCriticalSection(&g_lockTable[index].section);
}

DWORD GetPdevTlsSlot()
{
    return g_pdevTlsSlot;
}

CRITICAL_SECTION& GlyphSetLock()
{
    return g_glyphSetLock;
}

void*& SharedGlyphSet()
{
    return g_sharedGlyphSet;
}

int GetModuleFolder(LPWSTR buffer, DWORD count)
{
    const CRmLockScope hold(kModuleLock);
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
    const CRmLockScope hold(kModuleLock);
    return g_resourceModule;
}

bool AcquireResourceModule(COemPDEVUni* oemPdev)
{
    const CRmLockScope hold(kModuleLock);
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
    const CRmLockScope hold(kModuleLock);
    if (g_resourceModuleRefs == 1 && g_resourceModule != nullptr) {
        FreeLibrary(g_resourceModule);
        g_resourceModule = nullptr;
    }
    if (g_resourceModuleRefs > 0)
        --g_resourceModuleRefs;
}

uint32_t ResourceModuleRefs()
{
    const CRmLockScope hold(kModuleLock);
    return g_resourceModuleRefs;
}

HRESULT RmGetClassObject(REFCLSID clsid, REFIID iid, LPVOID* object)
{
    if (object == nullptr)
        return E_POINTER;
    *object = nullptr;
    if (!IsEqualCLSID(clsid, CLSID_OEMRENDER))
        return CLASS_E_CLASSNOTAVAILABLE;
    auto* factory = new (std::nothrow) COemCF;
    if (factory == nullptr)
        return E_OUTOFMEMORY;
    const HRESULT hr = factory->QueryInterface(iid, object);
    factory->Release();
    return hr;
}

HRESULT RmCanUnloadNow()
{
    return g_objectCount.load() != 0 || g_serverLockCount.load() != 0 ? S_FALSE : S_OK;
}

void CountObjectMade()
{
    ++g_objectCount;
}

} // namespace Qvpf
