// Threads of CreateThread: their ids, ends and exit codes, sleeps on the machine's fixed clock,
// and a worker that frees its own module as it ends.
#include "platform/WinSystem.h"

#include <gtest/gtest.h>

#include <atomic>

#include "platform/WinModule.h"
#include "platform/WinSync.h"
#include "platform/WinTime.h"
#include "platform/emu/EmuMachine.h"

namespace {

template <class F>
F ProcOf(HMODULE module, const char* name)
{
    return reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

DWORD WINAPI ReportId(LPVOID parameter)
{
    static_cast<std::atomic<DWORD>*>(parameter)->store(GetCurrentThreadId());
    return 5;
}

TEST(ThreadTest, AThreadSignalsItsHandleAndKeepsItsExitCode)
{
    std::atomic<DWORD> seen{0};
    DWORD id = 0;
    const HANDLE thread = CreateThread(nullptr, 0, ReportId, &seen, 0, &id);
    ASSERT_NE(thread, nullptr);
    ASSERT_EQ(WaitForSingleObject(thread, 10000), WAIT_OBJECT_0);
    EXPECT_EQ(seen.load(), id);
    EXPECT_NE(id, GetCurrentThreadId());
    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeThread(thread, &code));
    EXPECT_EQ(code, 5u);
    EXPECT_TRUE(CloseHandle(thread));
    EXPECT_EQ(CreateThread(nullptr, 0, ReportId, &seen, 0x4 /* CREATE_SUSPENDED */, nullptr),
              nullptr);
    EXPECT_EQ(GetLastError(), DWORD{ERROR_INVALID_PARAMETER});
}

// The module's worker sleeps two seconds of the fixed clock, then frees the module's last
// reference and ends: the module goes, its detach runs, the exit code is the worker's.
TEST(ThreadTest, AWorkerFreesItsOwnModuleAfterItsSleepOnTheClock)
{
    HMODULE module = LoadLibraryW(u"QvTestModule");
    if (module == nullptr)
        GTEST_SKIP() << "the fixture module was not built";
    using UseKernel = void (*)(void (*)(DWORD), void (*)(HMODULE, DWORD));
    ProcOf<UseKernel>(module, "QvTestUseKernel")(&Sleep, &FreeLibraryAndExitThread);
    const auto worker = ProcOf<LPTHREAD_START_ROUTINE>(module, "QvTestUnloadThread");
    ASSERT_NE(worker, nullptr);
    static int detached = 0; // outlives the module
    detached = 0;
    ProcOf<void (*)(int*)>(module, "QvTestWatchDetach")(&detached);

    constexpr uint64_t kStart = 133000000000000000ull;
    QvEmu::SetClock(kStart);
    const HANDLE thread =
        CreateThread(nullptr, 0, worker, reinterpret_cast<LPVOID>(uintptr_t{2000}), 0, nullptr);
    ASSERT_NE(thread, nullptr);
    EXPECT_EQ(WaitForSingleObject(thread, 50), WAIT_TIMEOUT);
    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeThread(thread, &code));
    EXPECT_EQ(code, DWORD{STILL_ACTIVE});
    QvEmu::SetClock(kStart + 10000000ull); // one second: not yet
    EXPECT_EQ(WaitForSingleObject(thread, 50), WAIT_TIMEOUT);

    QvEmu::SetClock(kStart + 20000000ull);
    ASSERT_EQ(WaitForSingleObject(thread, 1000), WAIT_OBJECT_0);
    ASSERT_TRUE(GetExitCodeThread(thread, &code));
    EXPECT_EQ(code, 7u);
    EXPECT_EQ(detached, 1);
    EXPECT_EQ(GetModuleHandleW(u"QvTestModule"), nullptr);
    EXPECT_TRUE(CloseHandle(thread));
}

} // namespace
