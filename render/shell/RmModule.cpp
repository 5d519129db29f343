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

CRITICAL_SECTION g_spareLock{};
CRITICAL_SECTION g_glyphSetLock{};
void* g_sharedGlyphSet = nullptr;
DWORD g_pdevTlsSlot = kNoTlsSlot;
std::atomic<uint32_t> g_objectCount{0};
std::atomic<int32_t> g_serverLockCount{0};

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
    CreateRmLocks();
    (void)InitializeCriticalSectionAndSpinCount(&g_spareLock, kSpinCount);
    (void)InitializeCriticalSectionAndSpinCount(&g_glyphSetLock, kSpinCount);
    SetRmModuleHandle(instance);
    // The C runtime's character classes and conversions follow the user's default locale, as
    // the core's own modules have them.
    (void)_wsetlocale(LC_CTYPE, u"");
    g_pdevTlsSlot = TlsAlloc();
}

void RmProcessDetach()
{
    ResetTraceState();
    ForgetMarkingLibrary();
    ForgetModuleFolder();
    EnterCriticalSection(&g_glyphSetLock);
    if (g_sharedGlyphSet != nullptr) {
        GlobalFree(g_sharedGlyphSet);
        g_sharedGlyphSet = nullptr;
    }
    LeaveCriticalSection(&g_glyphSetLock);
    DeleteRmLocks();
    DeleteCriticalSection(&g_spareLock);
    DeleteCriticalSection(&g_glyphSetLock);
    if (g_pdevTlsSlot != kNoTlsSlot) {
        TlsFree(g_pdevTlsSlot);
        g_pdevTlsSlot = kNoTlsSlot;
    }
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
