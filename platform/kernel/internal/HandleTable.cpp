// The process's handle table; a machine switch closes every handle of the old machine.
#include "platform/kernel/internal/HandleTable.h"

#include <mutex>
#include <unordered_map>

#include "platform/base/NoDestructor.h"
#include "platform/kernel/internal/Machine.h"

namespace QvPlatform {
namespace {

struct CHandleTable
{
    std::mutex lock;
    std::unordered_map<ULONG_PTR, std::shared_ptr<CKernelObject>> objects;
    ULONG_PTR next = 0x100;
};

CHandleTable& Table()
{
    // Lives to process exit; handles may close from atexit.
    static QvPlatform::NoDestructor<CHandleTable> table(QvPlatform::kSetUp, [](CHandleTable* t) {
        OnMachineReset([t] {
            std::lock_guard guard(t->lock);
            t->objects.clear();
        });
    });
    return *table;
}

} // namespace

HANDLE NewHandle(std::shared_ptr<CKernelObject> object)
{
    CHandleTable& t = Table();
    std::lock_guard guard(t.lock);
    const ULONG_PTR value = t.next;
    t.next += 4; // Windows handles are multiples of four
    t.objects.emplace(value, std::move(object));
    return reinterpret_cast<HANDLE>(value);
}

std::shared_ptr<CKernelObject> FindHandle(HANDLE handle)
{
    CHandleTable& t = Table();
    std::lock_guard guard(t.lock);
    auto it = t.objects.find(reinterpret_cast<ULONG_PTR>(handle));
    return it == t.objects.end() ? nullptr : it->second;
}

bool RemoveHandle(HANDLE handle)
{
    std::shared_ptr<CKernelObject> object; // destroyed outside the lock
    CHandleTable& t = Table();
    std::lock_guard guard(t.lock);
    auto it = t.objects.find(reinterpret_cast<ULONG_PTR>(handle));
    if (it == t.objects.end())
        return false;
    object = std::move(it->second);
    t.objects.erase(it);
    return true;
}

} // namespace QvPlatform

extern "C" BOOL WINAPI CloseHandle(HANDLE handle)
{
    if (!QvPlatform::RemoveHandle(handle)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}
