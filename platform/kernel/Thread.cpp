// Threads started through CreateThread, their end and exit codes, and the one-step module free
// and thread exit of a worker that unloads its own module.
#include "platform/WinSystem.h"

#include <csetjmp>
#include <future>
#include <memory>
#include <thread>

#include <pthread.h>

#include "platform/WinModule.h"
#include "platform/kernel/internal/Machine.h"
#include "platform/kernel/internal/SyncObject.h"

namespace {

class CThreadObject final : public QvPlatform::CSyncObject
{
public:
    bool ended = false;
    DWORD exitCode = STILL_ACTIVE;

    bool TryAcquire(DWORD, bool& abandoned) override
    {
        abandoned = false;
        return ended;
    }
};

// Where FreeLibraryAndExitThread leaves a thread of CreateThread: back in its start frame, with
// the module to free once the thread's own frames are gone.
struct CThreadExit
{
    std::jmp_buf frame;
    HMODULE module = nullptr;
    DWORD exitCode = 0;
};
thread_local CThreadExit* t_exit = nullptr;

// The thread's body; the exit record lives in this frame. Kept out of line so that setjmp's
// frame stays the one longjmp returns to.
[[gnu::noinline]] DWORD RunThread(LPTHREAD_START_ROUTINE start, LPVOID parameter)
{
    CThreadExit exit;
    t_exit = &exit;
    // volatile: read after longjmp.
    volatile DWORD code = 0;
    if (setjmp(exit.frame) == 0) {
        code = start(parameter);
    } else {
        code = exit.exitCode;
        if (exit.module != nullptr)
            (void)FreeLibrary(exit.module);
    }
    t_exit = nullptr;
    return code;
}

} // namespace

extern "C" HANDLE WINAPI CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T, LPTHREAD_START_ROUTINE start,
                                      LPVOID parameter, DWORD creationFlags, LPDWORD threadId)
{
    if (start == nullptr || (creationFlags & ~STACK_SIZE_PARAM_IS_A_RESERVATION) != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto object = std::make_shared<CThreadObject>();
    auto started = std::make_shared<std::promise<DWORD>>();
    std::future<DWORD> id = started->get_future();
    try {
        std::thread([object, start, parameter, started] {
            started->set_value(GetCurrentThreadId());
            const DWORD code = RunThread(start, parameter);
            std::lock_guard guard(object->lock);
            object->exitCode = code;
            object->ended = true;
            object->changed.notify_all();
        }).detach();
    } catch (const std::system_error&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // The id is the new thread's own, known once it runs.
    const DWORD newId = id.get();
    if (threadId != nullptr)
        *threadId = newId;
    return QvPlatform::NewHandle(std::move(object));
}

extern "C" BOOL WINAPI GetExitCodeThread(HANDLE thread, LPDWORD exitCode)
{
    const auto object = QvPlatform::FindHandleAs<CThreadObject>(thread);
    if (!object || exitCode == nullptr) {
        SetLastError(object ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return FALSE;
    }
    std::lock_guard guard(object->lock);
    *exitCode = object->exitCode;
    return TRUE;
}

extern "C" void WINAPI FreeLibraryAndExitThread(HMODULE module, DWORD exitCode)
{
    if (t_exit != nullptr) {
        t_exit->module = module;
        t_exit->exitCode = exitCode;
        std::longjmp(t_exit->frame, 1);
    }
    (void)FreeLibrary(module);
    pthread_exit(nullptr);
}
