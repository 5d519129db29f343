// The rendering plug-in's module level.
#include "render/shell/RmModule.h"

#include <atomic>
#include <clocale>
#include <cstring>

#include "platform/base/ComObject.h"
#include "render/job/DdiTrace.h"
#include "core/marking/MarkingBridge.h"
#include "render/base/RmUtil.h"
#include "render/shell/COemUni3.h"
#include "render/base/RenderBridge.h"
#include "render/device/GlyphSets.h"
#include "platform/WinMemory.h"
#include "platform/WinModule.h"
#include "platform/WinOemUni.h"
#include "platform/WinString.h"

namespace Qvpf {

namespace {

// Holds the module's process-wide state and the OEM rendering class's factory. Attach makes the
// locks before anything can use them and takes the thread slot last; detach drops the shared state
// first and deletes the locks after it. Objects and server locks are counted apart, and both
// counts must be zero before the module may unload.
constexpr DWORD kSpinCount = 4000;

CRITICAL_SECTION g_spareLock{};
DWORD g_pdevTlsSlot = kNoTlsSlot;
std::atomic<uint32_t> g_objectCount{0};
std::atomic<int32_t> g_serverLockCount{0};

// What the class factory of the OEM rendering class counts for DllCanUnloadNow.
struct CRmServer
{
    // Empty, so the end of an object's life lowers no count here.
    struct CObjectToken
    {};
    static HRESULT CreateInstance(REFIID riid, void** object)
    {
        const HRESULT hr = CreateAndQuery<COemUni3>(riid, object);
        // Any result but E_OUTOFMEMORY counts, a failed interface query included.
        if (hr != E_OUTOFMEMORY)
            CountObjectMade();
        return hr;
    }
    static void LockServer(bool lock)
    {
        if (lock)
            ++g_serverLockCount;
        else
            --g_serverLockCount;
    }
};
using COemCF = CClassFactory<CRmServer>;

} // namespace

void RmProcessAttach(HINSTANCE instance)
{
    CreateRmLocks();
    (void)InitializeCriticalSectionAndSpinCount(&g_spareLock, kSpinCount);
    (void)InitializeCriticalSectionAndSpinCount(&GlyphSetLock(), kSpinCount);
    SetRmModuleHandle(instance);
    // The C runtime's character classes and conversions follow the user's default locale, as
    // the core's own modules have them.
    (void)_wsetlocale(LC_CTYPE, u"");
    // TlsAlloc reports failure as 0xFFFFFFFF, the value of kNoTlsSlot, so no separate check is
    // needed here.
    g_pdevTlsSlot = TlsAlloc();
}

void RmProcessDetach()
{
    ResetTraceState();
    ForgetMarkingLibrary();
    ForgetModuleFolder();
    // The glyph sets are freed under their lock, which must still exist, so it is deleted further
    // down.
    EnterCriticalSection(&GlyphSetLock());
    for (void** set : {&SharedGlyphSet(), &ShiftJisGlyphSet()}) {
        if (*set != nullptr) {
            GlobalFree(*set);
            *set = nullptr;
        }
    }
    LeaveCriticalSection(&GlyphSetLock());
    DeleteRmLocks();
    DeleteCriticalSection(&g_spareLock);
    DeleteCriticalSection(&GlyphSetLock());
    if (g_pdevTlsSlot != kNoTlsSlot) {
        TlsFree(g_pdevTlsSlot);
        g_pdevTlsSlot = kNoTlsSlot;
    }
}

DWORD GetPdevTlsSlot()
{
    return g_pdevTlsSlot;
}

HRESULT RmGetClassObject(REFCLSID clsid, REFIID iid, LPVOID* object)
{
    if (object == nullptr)
        return E_POINTER;
    *object = nullptr;
    if (!IsEqualCLSID(clsid, CLSID_OEMRENDER))
        return CLASS_E_CLASSNOTAVAILABLE;
    return COemCF::Serve(iid, object);
}

HRESULT RmCanUnloadNow()
{
    // As the object count never falls, S_OK ends with the first object counted, whatever the
    // server locks do later.
    return g_objectCount.load() != 0 || g_serverLockCount.load() != 0 ? S_FALSE : S_OK;
}

void CountObjectMade()
{
    ++g_objectCount;
}

} // namespace Qvpf
