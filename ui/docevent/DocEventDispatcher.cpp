// The document-event dispatcher and its map of objects by printer handle.
#include "ui/docevent/DocEventDispatcher.h"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <new>

#include "ui/docevent/CDocEvent.h"
#include "ui/docevent/CDocEventPCLRDK.h"
#include "ui/docevent/CDocEventPS.h"
#include "platform/base/NoDestructor.h"
#include "platform/WinDocEvent.h"
#include "platform/WinModule.h"
#include "platform/WinSync.h"

namespace Qvpf {

namespace {

struct MapEntry
{
    std::unique_ptr<CDocEvent> object;
    HMODULE reference = nullptr; // the load reference this entry took, if any
};

struct DocEventMap
{
    std::mutex lock;
    std::map<HANDLE, MapEntry> entries;
    HMODULE module = nullptr;
};

DocEventMap& Map()
{
    // Lives as long as the module: objects may still be deleted from atexit.
    static QvPlatform::NoDestructor<DocEventMap> map;
    return *map.get();
}

// Index = event number - 1: PostScript, Unidrv. Rows 1, 10 and 11 are decided elsewhere.
constexpr bool DocEventFilterTable[14][2] = {
    {true, true},   // CREATEDCPRE
    {false, false}, // CREATEDCPOST
    {false, false}, // RESETDCPRE
    {true, true},   // RESETDCPOST
    {true, true},   // STARTDOC
    {true, false},  // STARTPAGE
    {false, true},  // ENDPAGE
    {false, true},  // ENDDOC
    {false, false}, // ABORTDOC
    {true, true},   // DELETEDC
    {false, false}, // ESCAPE: only while the settings interface's mutex exists
    {false, false}, // ENDDOCPOST
    {true, true},   // STARTDOCPOST
    {true, true},   // QUERYFILTER
};

// An outside component holds this mutex while it uses the escape query service.
bool IsDdmMutexHeld(int32_t driverKind)
{
    const char* name = driverKind == kDocEventKindPostScript ? "Local\\Mutex for DDM IF"
                                                             : "Local\\Mutex for UniDrv DDM IF";
    HANDLE mutex = CreateMutexA(nullptr, TRUE, name);
    const bool exists = mutex != nullptr && GetLastError() == ERROR_ALREADY_EXISTS;
    if (mutex != nullptr)
        CloseHandle(mutex);
    return exists;
}

int32_t AnswerQueryFilter(ULONG outSize, PVOID out, int32_t driverKind)
{
    auto* filter = static_cast<DOCEVENT_FILTER*>(out);
    if (filter == nullptr || outSize < offsetof(DOCEVENT_FILTER, aDocEventCall))
        return -1;
    // The array holds what both the count and the buffer allow.
    const size_t room =
        std::min<size_t>(filter->cElementsAllocated,
                         (outSize - offsetof(DOCEVENT_FILTER, aDocEventCall)) / sizeof(DWORD));
    const bool known = driverKind == kDocEventKindPostScript || driverKind == kDocEventKindUnidrv;
    const size_t column = driverKind == kDocEventKindPostScript ? 0 : 1;
    UINT wanted = 0;
    UINT returned = 0;
    for (DWORD event = DOCUMENTEVENT_FIRST; event <= DOCUMENTEVENT_LAST; ++event) {
        bool take = false;
        if (event == DOCUMENTEVENT_CREATEDCPRE || event == DOCUMENTEVENT_DELETEDC)
            take = true;
        else if (!known)
            take = false;
        else if (event == DOCUMENTEVENT_ESCAPE)
            take = IsDdmMutexHeld(driverKind);
        else
            take = DocEventFilterTable[event - 1][column];
        if (!take)
            continue;
        ++wanted;
        if (returned < room)
            filter->aDocEventCall[returned++] = event;
    }
    filter->cElementsReturned = returned;
    filter->cElementsNeeded = wanted;
    return 1;
}

// Caller holds the lock; it frees `reference` after leaving it, as the last FreeLibrary of the
// module comes back here through its unload.
bool ReleaseEntry(DocEventMap& map, HANDLE printer, HMODULE& reference)
{
    auto found = map.entries.find(printer);
    if (found == map.entries.end())
        return false;
    reference = found->second.reference;
    map.entries.erase(found);
    return true;
}

void FreeReference(HMODULE reference)
{
    if (reference != nullptr)
        (void)FreeLibrary(reference);
}

// The module loaded once more by its own path; null when the path cannot be had.
HMODULE TakeModuleReference(HMODULE module)
{
    if (module == nullptr)
        return nullptr;
    WCHAR path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameW(module, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return nullptr;
    return LoadLibraryW(path);
}

CDocEvent* CreateDocEventObject(HANDLE printer, int32_t driverKind)
{
    std::unique_ptr<CDocEvent> object;
    try {
        if (driverKind == kDocEventKindPostScript)
            object = std::make_unique<CDocEventPS>(printer);
        else if (driverKind == kDocEventKindUnidrv)
            object = std::make_unique<CDocEventPCLRDK>(printer, driverKind);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    if (!object)
        return nullptr;
    DocEventMap& map = Map();
    CDocEvent* made = object.get();
    HMODULE module = nullptr;
    HMODULE old = nullptr;
    {
        std::lock_guard guard(map.lock);
        (void)ReleaseEntry(map, printer, old);
        module = map.module;
    }
    FreeReference(old);
    MapEntry entry{std::move(object), TakeModuleReference(module)};
    {
        std::lock_guard guard(map.lock);
        map.entries[printer] = std::move(entry);
    }
    return made;
}

} // namespace

void SetDocEventModule(HMODULE module)
{
    DocEventMap& map = Map();
    std::lock_guard guard(map.lock);
    map.module = module;
}

void ReleaseDocEventMap()
{
    DocEventMap& map = Map();
    std::lock_guard guard(map.lock);
    for (auto& [printer, entry] : map.entries)
        (void)entry.object.release();
    map.entries.clear();
}

CDocEvent* FindDocEventObject(HANDLE printer)
{
    DocEventMap& map = Map();
    std::lock_guard guard(map.lock);
    auto found = map.entries.find(printer);
    return found != map.entries.end() ? found->second.object.get() : nullptr;
}

size_t DocEventObjectCount()
{
    DocEventMap& map = Map();
    std::lock_guard guard(map.lock);
    return map.entries.size();
}

int32_t DispatchDocumentEvent(HANDLE printer, HDC dc, int event, ULONG inSize, PVOID in,
                              ULONG outSize, PVOID out, IPrintCoreHelper* coreHelper,
                              int32_t driverKind)
{
    if (event == DOCUMENTEVENT_QUERYFILTER)
        return AnswerQueryFilter(outSize, out, driverKind);
    CDocEvent* object = nullptr;
    if (event == DOCUMENTEVENT_CREATEDCPRE) {
        const auto* pre = static_cast<const DOCEVENT_CREATEDCPRE*>(in);
        if (pre != nullptr && inSize >= sizeof(DOCEVENT_CREATEDCPRE) && pre->bIC != FALSE)
            return 1;
        object = CreateDocEventObject(printer, driverKind);
    } else {
        object = FindDocEventObject(printer);
    }
    if (object == nullptr)
        return 0;
    const int32_t result = object->Dispatch(event, dc, inSize, in, outSize, out, coreHelper);
    if (event != DOCUMENTEVENT_DELETEDC)
        return result;
    HMODULE reference = nullptr;
    {
        DocEventMap& map = Map();
        std::lock_guard guard(map.lock);
        (void)ReleaseEntry(map, printer, reference);
    }
    FreeReference(reference);
    return result == 0 ? 1 : result;
}

} // namespace Qvpf
