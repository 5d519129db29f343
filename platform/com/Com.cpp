// COM apartments per thread, the in-process class registry, GUID text and task memory.
#include "platform/WinCom.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "platform/WinRpc.h"
#include "platform/base/NoDestructor.h"
#include "platform/com/internal/SystemClasses.h"
#include "platform/emu/EmuCom.h"
#include "platform/kernel/internal/Machine.h"

namespace {

// Serves the COM calls from a process-wide list of class functions and a count of initialisations
// per thread. CoCreateInstance goes through CoGetClassObject, which wants the calling thread
// initialised, looks in the list under its lock and turns to SystemClassObject when the class is
// not there. A machine reset empties the list and bumps a number that each thread compares with
// its own on next use. The GUID calls build on the Uuid functions, and the task memory calls on
// the C heap.
struct CComClass
{
    CLSID clsid;
    QvEmu::ComClassObjectFunction getClassObject;
};

struct CComState
{
    std::mutex lock;
    std::vector<CComClass> classes;
    // Bumped at each machine switch: a thread's COM state of an older machine counts as none.
    std::atomic<uint64_t> machine{1};
};

CComState& State()
{
    static QvPlatform::NoDestructor<CComState> state(QvPlatform::kSetUp, [](CComState* s) {
        QvPlatform::OnMachineReset([s] {
            std::lock_guard guard(s->lock);
            s->classes.clear();
            ++s->machine;
        });
    });
    return *state;
}

struct CThreadCom
{
    // The machine counter starts at 1, so 0 marks a thread that has not used COM yet.
    uint64_t machine = 0;
    DWORD initCount = 0;
    bool apartmentThreaded = false;
};
thread_local CThreadCom t_com;

// The calling thread's COM state on the current machine.
CThreadCom& ThreadCom()
{
    // A reset cannot reach other threads' thread_local data, so each thread catches up here: a
    // count of 2 made on machine 1 becomes 0 on the first call after the number moves to 2.
    const uint64_t machine = State().machine.load();
    if (t_com.machine != machine)
        t_com = {machine, 0, false};
    return t_com;
}

} // namespace

namespace QvEmu {

// Replaces the function of a class already listed, so a CLSID has at most one entry.
void RegisterComClass(const CLSID& clsid, ComClassObjectFunction getClassObject)
{
    CComState& s = State();
    std::lock_guard guard(s.lock);
    for (auto& entry : s.classes) {
        if (entry.clsid == clsid) {
            entry.getClassObject = std::move(getClassObject);
            return;
        }
    }
    s.classes.push_back({clsid, std::move(getClassObject)});
}

void UnregisterComClass(const CLSID& clsid)
{
    CComState& s = State();
    std::lock_guard guard(s.lock);
    std::erase_if(s.classes, [&](const CComClass& entry) { return entry.clsid == clsid; });
}

} // namespace QvEmu

STDAPI CoInitializeEx(LPVOID reserved, DWORD coInit)
{
    constexpr DWORD kKnown =
        COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE | COINIT_SPEED_OVER_MEMORY;
    if (reserved != nullptr || (coInit & ~kKnown) != 0)
        return E_INVALIDARG;
    CThreadCom& com = ThreadCom();
    const bool apartment = (coInit & COINIT_APARTMENTTHREADED) != 0;
    // A repeat in the same mode counts and answers S_FALSE, so it needs its own CoUninitialize;
    // one in the other mode is refused and not counted.
    if (com.initCount > 0) {
        if (com.apartmentThreaded != apartment)
            return RPC_E_CHANGED_MODE;
        ++com.initCount;
        return S_FALSE;
    }
    com.initCount = 1;
    com.apartmentThreaded = apartment;
    return S_OK;
}

STDAPI CoInitialize(LPVOID reserved)
{
    return CoInitializeEx(reserved, COINIT_APARTMENTTHREADED);
}

extern "C" void WINAPI CoUninitialize()
{
    CThreadCom& com = ThreadCom();
    // The count is unsigned: without the test, a surplus call would wrap it and the thread would
    // pass for initialised.
    if (com.initCount > 0)
        --com.initCount;
}

STDAPI CoGetClassObject(REFCLSID clsid, DWORD clsContext, LPVOID, REFIID riid, LPVOID* object)
{
    if (object == nullptr)
        return E_INVALIDARG;
    *object = nullptr;
    if (ThreadCom().initCount == 0)
        return CO_E_NOTINITIALIZED;
    if ((clsContext & CLSCTX_INPROC_SERVER) == 0)
        return REGDB_E_CLASSNOTREG;
    // The function is copied out and called after the lock is released, so a server may register
    // or create other classes while it answers.
    QvEmu::ComClassObjectFunction getClassObject;
    {
        CComState& s = State();
        std::lock_guard guard(s.lock);
        for (const auto& entry : s.classes)
            if (entry.clsid == clsid)
                getClassObject = entry.getClassObject;
    }
    if (!getClassObject)
        return QvPlatform::SystemClassObject(clsid, riid, object);
    const HRESULT hr = getClassObject(riid, object);
    if (FAILED(hr))
        *object = nullptr;
    return hr;
}

STDAPI CoCreateInstance(REFCLSID clsid, LPUNKNOWN outer, DWORD clsContext, REFIID riid,
                        LPVOID* object)
{
    if (object == nullptr)
        return E_INVALIDARG;
    *object = nullptr;
    void* factoryObject = nullptr;
    HRESULT hr = CoGetClassObject(clsid, clsContext, nullptr, IID_IClassFactory, &factoryObject);
    if (FAILED(hr))
        return hr;
    auto* factory = static_cast<IClassFactory*>(factoryObject);
    hr = factory->CreateInstance(outer, riid, object);
    // The factory's reference ends here whether or not the making succeeded; a made object lives
    // by its own count.
    factory->Release();
    if (FAILED(hr))
        *object = nullptr;
    return hr;
}

STDAPI CoCreateGuid(GUID* guid)
{
    if (guid == nullptr)
        return E_INVALIDARG;
    return UuidCreate(guid) == RPC_S_OK ? S_OK : E_FAIL;
}

extern "C" LPVOID WINAPI CoTaskMemAlloc(SIZE_T bytes)
{
    return std::malloc(bytes == 0 ? 1 : bytes);
}

extern "C" LPVOID WINAPI CoTaskMemRealloc(LPVOID memory, SIZE_T bytes)
{
    // A size of 0 could make realloc free the block; asking for 1 byte keeps the answer a block
    // the caller still owns.
    return std::realloc(memory, bytes == 0 ? 1 : bytes);
}

extern "C" void WINAPI CoTaskMemFree(LPVOID memory)
{
    std::free(memory);
}

extern "C" int WINAPI StringFromGUID2(REFGUID guid, LPOLESTR text, int cchMax)
{
    // Two braces, 36 characters of GUID text and the terminator; the returned count includes the
    // terminator.
    constexpr int kLength = 39;
    if (text == nullptr || cchMax < kLength)
        return 0;
    RPC_WSTR lower = nullptr;
    if (UuidToStringW(&guid, &lower) != RPC_S_OK)
        return 0;
    text[0] = u'{';
    for (int i = 0; i < 36; ++i) {
        const char16_t c = lower[i];
        text[i + 1] = (c >= u'a' && c <= u'f') ? static_cast<char16_t>(c - u'a' + u'A') : c;
    }
    text[37] = u'}';
    text[38] = 0;
    RpcStringFreeW(&lower);
    return kLength;
}

STDAPI CLSIDFromString(LPCOLESTR text, LPCLSID clsid)
{
    if (clsid == nullptr)
        return E_INVALIDARG;
    if (text == nullptr) {
        *clsid = CLSID_NULL;
        return S_OK;
    }
    if (QvPlatform::WideLength(text) != 38 || text[0] != u'{' || text[37] != u'}')
        return CO_E_CLASSSTRING;
    WCHAR inner[37] = {};
    // Takes the 36 characters between the braces; the last of inner's 37 places stays zero and
    // ends the string.
    std::copy(text + 1, text + 37, inner);
    CLSID parsed{};
    if (UuidFromStringW(inner, &parsed) != RPC_S_OK)
        return CO_E_CLASSSTRING;
    *clsid = parsed;
    return S_OK;
}
