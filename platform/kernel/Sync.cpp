// Critical sections, thread-local slots, and mutexes and events as kernel handles.
#include "platform/WinSync.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "platform/WinSystem.h"
#include "platform/base/NoDestructor.h"
#include "platform/kernel/internal/HandleTable.h"
#include "platform/kernel/internal/Machine.h"
#include "platform/kernel/internal/SyncObject.h"

namespace {

// Critical sections hold a std::recursive_mutex in their storage.
static_assert(sizeof(std::recursive_mutex) <= sizeof(CRITICAL_SECTION::Opaque));
static_assert(alignof(std::recursive_mutex) <= alignof(CRITICAL_SECTION));

std::recursive_mutex& LockOf(LPCRITICAL_SECTION section)
{
    return *std::launder(reinterpret_cast<std::recursive_mutex*>(section->Opaque));
}

// Thread-local slots. Each allocation of a slot gets a new generation; a thread's cell counts only
// while its generation matches, so a new slot reads null everywhere without visiting threads.
constexpr DWORD kTlsSlots = TLS_MINIMUM_AVAILABLE + 1024;

struct CTlsSlots
{
    std::mutex lock;
    std::atomic<uint64_t> generation[kTlsSlots] = {};
    bool used[kTlsSlots] = {};
    uint64_t nextGeneration = 1;
};

// Built while compiling, so its zeroed room is touched only as slots are used; nothing to destroy,
// so slots outlive every thread.
static_assert(std::is_trivially_destructible_v<CTlsSlots>);
constinit CTlsSlots g_tlsSlots;

CTlsSlots& Slots()
{
    return g_tlsSlots;
}

struct CTlsCell
{
    uint64_t generation = 0;
    LPVOID value = nullptr;
};
thread_local std::vector<CTlsCell> t_tlsCells;

using QvPlatform::CSyncObject;

class CMutexObject;

// The mutexes a thread owns, abandoned when the thread ends.
struct COwnedMutexes
{
    std::vector<std::weak_ptr<CMutexObject>> mutexes;
    ~COwnedMutexes();
};
thread_local COwnedMutexes t_ownedMutexes;

class CMutexObject : public CSyncObject, public std::enable_shared_from_this<CMutexObject>
{
public:
    DWORD owner = 0; // thread id; 0 when free
    DWORD recursion = 0;
    bool abandoned = false;
    // A named mutex is one for every process of the machine: its owner also holds an exclusive
    // lock on a file of the machine that stands for the name. -1 for an unnamed mutex.
    int nameLock = -1;

    ~CMutexObject() override
    {
        if (nameLock >= 0)
            ::close(nameLock); // drops the lock of an owner that never released
    }

    bool TryAcquire(DWORD thread, bool& wasAbandoned) override
    {
        if (owner != 0 && owner != thread)
            return false;
        if (owner == 0) {
            if (nameLock >= 0 && ::flock(nameLock, LOCK_EX | LOCK_NB) != 0)
                return false; // held by another process
            owner = thread;
            t_ownedMutexes.mutexes.push_back(weak_from_this());
        }
        ++recursion;
        wasAbandoned = abandoned;
        abandoned = false;
        return true;
    }

    // Caller holds the lock; the owner gives the mutex up.
    void Free()
    {
        owner = 0;
        recursion = 0;
        if (nameLock >= 0)
            (void)::flock(nameLock, LOCK_UN);
        changed.notify_all();
    }
};

// The lock file of a mutex name, open for flock; -1 when it cannot be made. Names map onto file
// names by a hash: two names that meet there only share waits, never ownership in one process.
int OpenNameLock(const std::u16string& key)
{
    std::error_code ec;
    const std::filesystem::path folder = QvPlatform::MachineRoot() / "kernel";
    std::filesystem::create_directories(folder, ec);
    char name[32];
    std::snprintf(name, sizeof(name), "mutex-%016llx",
                  static_cast<unsigned long long>(std::hash<std::u16string>{}(key)));
    return ::open((folder / name).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
}

COwnedMutexes::~COwnedMutexes()
{
    const DWORD thread = GetCurrentThreadId();
    for (const auto& weak : mutexes) {
        if (auto mutex = weak.lock()) {
            std::lock_guard guard(mutex->lock);
            if (mutex->owner == thread) {
                mutex->Free();
                mutex->abandoned = true;
            }
        }
    }
}

class CEventObject : public CSyncObject
{
public:
    bool manualReset = false;
    bool signalled = false;

    bool TryAcquire(DWORD, bool& abandoned) override
    {
        abandoned = false;
        if (!signalled)
            return false;
        if (!manualReset)
            signalled = false;
        return true;
    }
};

// Names of the machine's kernel objects; an entry lives while a handle keeps its object.
struct CNameTable
{
    std::mutex lock;
    std::unordered_map<std::u16string, std::weak_ptr<QvPlatform::CKernelObject>> objects;
};

CNameTable& Names()
{
    static QvPlatform::NoDestructor<CNameTable> names(QvPlatform::kSetUp, [](CNameTable* n) {
        QvPlatform::OnMachineReset([n] {
            std::lock_guard guard(n->lock);
            n->objects.clear();
        });
    });
    return *names;
}

// The key of a name in the one session the machine has: "Local\x" is "x".
std::u16string NameKey(std::u16string_view name)
{
    constexpr std::u16string_view kLocal = u"Local\\";
    if (name.size() >= kLocal.size() &&
        QvPlatform::EqualsNoCase(name.substr(0, kLocal.size()), kLocal))
        name.remove_prefix(kLocal.size());
    return std::u16string(name);
}

// Creates a named or unnamed object or opens the existing one of that name.
template <class T, class Init>
HANDLE CreateNamed(LPCWSTR name, Init init)
{
    const size_t length = QvPlatform::WideLength(name);
    if (length == 0) {
        auto object = std::make_shared<T>();
        init(*object);
        HANDLE handle = QvPlatform::NewHandle(object);
        SetLastError(ERROR_SUCCESS);
        return handle;
    }
    CNameTable& names = Names();
    std::lock_guard guard(names.lock);
    const std::u16string key = NameKey(std::u16string_view(name, length));
    if (auto it = names.objects.find(key); it != names.objects.end()) {
        if (auto existing = it->second.lock()) {
            if (!std::dynamic_pointer_cast<T>(existing)) {
                SetLastError(ERROR_INVALID_HANDLE);
                return nullptr;
            }
            HANDLE handle = QvPlatform::NewHandle(existing);
            SetLastError(ERROR_ALREADY_EXISTS);
            return handle;
        }
    }
    auto object = std::make_shared<T>();
    if constexpr (std::is_same_v<T, CMutexObject>)
        object->nameLock = OpenNameLock(key);
    init(*object);
    names.objects[key] = object;
    HANDLE handle = QvPlatform::NewHandle(object);
    SetLastError(ERROR_SUCCESS);
    return handle;
}

} // namespace

extern "C" void WINAPI InitializeCriticalSection(LPCRITICAL_SECTION section)
{
    new (section->Opaque) std::recursive_mutex;
}

extern "C" BOOL WINAPI InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION section, DWORD)
{
    InitializeCriticalSection(section);
    return TRUE;
}

extern "C" BOOL WINAPI InitializeCriticalSectionEx(LPCRITICAL_SECTION section, DWORD, DWORD flags)
{
    if ((flags & ~0xFF000000u) != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    InitializeCriticalSection(section);
    return TRUE;
}

extern "C" void WINAPI EnterCriticalSection(LPCRITICAL_SECTION section)
{
    LockOf(section).lock();
}

extern "C" BOOL WINAPI TryEnterCriticalSection(LPCRITICAL_SECTION section)
{
    return LockOf(section).try_lock() ? TRUE : FALSE;
}

extern "C" void WINAPI LeaveCriticalSection(LPCRITICAL_SECTION section)
{
    LockOf(section).unlock();
}

extern "C" void WINAPI DeleteCriticalSection(LPCRITICAL_SECTION section)
{
    LockOf(section).~recursive_mutex();
}

extern "C" DWORD WINAPI TlsAlloc()
{
    CTlsSlots& slots = Slots();
    std::lock_guard guard(slots.lock);
    for (DWORD i = 0; i < kTlsSlots; ++i) {
        if (!slots.used[i]) {
            slots.used[i] = true;
            slots.generation[i] = slots.nextGeneration++;
            return i;
        }
    }
    SetLastError(ERROR_NO_MORE_ITEMS);
    return TLS_OUT_OF_INDEXES;
}

extern "C" LPVOID WINAPI TlsGetValue(DWORD index)
{
    if (index >= kTlsSlots) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    SetLastError(ERROR_SUCCESS);
    if (index >= t_tlsCells.size())
        return nullptr;
    const CTlsCell& cell = t_tlsCells[index];
    return cell.generation == Slots().generation[index].load() ? cell.value : nullptr;
}

extern "C" BOOL WINAPI TlsSetValue(DWORD index, LPVOID value)
{
    if (index >= kTlsSlots) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // A thread's cells grow as far as the slots it sets: most use a few of the first.
    if (index >= t_tlsCells.size())
        t_tlsCells.resize(
            std::min<size_t>(kTlsSlots, std::max<size_t>({index + 1, 2 * t_tlsCells.size(), 64})));
    t_tlsCells[index] = {Slots().generation[index].load(), value};
    return TRUE;
}

extern "C" BOOL WINAPI TlsFree(DWORD index)
{
    CTlsSlots& slots = Slots();
    std::lock_guard guard(slots.lock);
    if (index >= kTlsSlots || !slots.used[index]) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    slots.used[index] = false;
    slots.generation[index] = 0;
    return TRUE;
}

extern "C" HANDLE WINAPI CreateMutexW(LPSECURITY_ATTRIBUTES, BOOL initialOwner, LPCWSTR name)
{
    return CreateNamed<CMutexObject>(name, [initialOwner](CMutexObject& mutex) {
        if (initialOwner) {
            bool abandoned = false;
            std::lock_guard guard(mutex.lock);
            mutex.TryAcquire(GetCurrentThreadId(), abandoned);
        }
    });
}

extern "C" HANDLE WINAPI OpenMutexW(DWORD, BOOL, LPCWSTR name)
{
    const size_t length = QvPlatform::WideLength(name);
    if (length == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    CNameTable& names = Names();
    std::lock_guard guard(names.lock);
    auto it = names.objects.find(NameKey(std::u16string_view(name, length)));
    std::shared_ptr<QvPlatform::CKernelObject> object;
    if (it != names.objects.end())
        object = it->second.lock();
    if (!object) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    if (!std::dynamic_pointer_cast<CMutexObject>(object)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return QvPlatform::NewHandle(object);
}

extern "C" BOOL WINAPI ReleaseMutex(HANDLE handle)
{
    auto mutex = QvPlatform::FindHandleAs<CMutexObject>(handle);
    if (!mutex) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    std::lock_guard guard(mutex->lock);
    if (mutex->owner != GetCurrentThreadId()) {
        SetLastError(ERROR_NOT_OWNER);
        return FALSE;
    }
    if (--mutex->recursion == 0) {
        mutex->Free();
        std::erase_if(t_ownedMutexes.mutexes, [&](const std::weak_ptr<CMutexObject>& weak) {
            auto owned = weak.lock();
            return !owned || owned == mutex;
        });
    }
    return TRUE;
}

extern "C" HANDLE WINAPI CreateEventW(LPSECURITY_ATTRIBUTES, BOOL manualReset, BOOL initialState,
                                      LPCWSTR name)
{
    return CreateNamed<CEventObject>(name, [=](CEventObject& event) {
        event.manualReset = manualReset != FALSE;
        event.signalled = initialState != FALSE;
    });
}

extern "C" BOOL WINAPI SetEvent(HANDLE handle)
{
    auto event = QvPlatform::FindHandleAs<CEventObject>(handle);
    if (!event) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    std::lock_guard guard(event->lock);
    event->signalled = true;
    event->changed.notify_all();
    return TRUE;
}

extern "C" BOOL WINAPI ResetEvent(HANDLE handle)
{
    auto event = QvPlatform::FindHandleAs<CEventObject>(handle);
    if (!event) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    std::lock_guard guard(event->lock);
    event->signalled = false;
    return TRUE;
}

extern "C" DWORD WINAPI WaitForSingleObject(HANDLE handle, DWORD milliseconds)
{
    auto object = QvPlatform::FindHandleAs<CSyncObject>(handle);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return WAIT_FAILED;
    }
    const DWORD thread = GetCurrentThreadId();
    bool abandoned = false;
    auto acquired = [&] { return object->TryAcquire(thread, abandoned); };
    std::unique_lock guard(object->lock);
    const auto mutex = std::dynamic_pointer_cast<CMutexObject>(object);
    if (mutex == nullptr || mutex->nameLock < 0) {
        if (milliseconds == INFINITE)
            object->changed.wait(guard, acquired);
        else if (!object->changed.wait_for(guard, std::chrono::milliseconds(milliseconds),
                                           acquired))
            return WAIT_TIMEOUT;
        return abandoned ? WAIT_ABANDONED : WAIT_OBJECT_0;
    }
    // Another process frees a named mutex without a notification here: look again every few
    // milliseconds.
    constexpr auto kSlice = std::chrono::milliseconds(2);
    const auto start = std::chrono::steady_clock::now();
    while (!acquired()) {
        if (milliseconds != INFINITE &&
            std::chrono::steady_clock::now() - start >= std::chrono::milliseconds(milliseconds))
            return WAIT_TIMEOUT;
        object->changed.wait_for(guard, kSlice);
    }
    return abandoned ? WAIT_ABANDONED : WAIT_OBJECT_0;
}
