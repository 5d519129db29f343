// Critical sections, thread-local slots, interlocked operations, mutexes and events.
#include "platform/WinSync.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/emu/EmuMachine.h"
#include "tests/platform/kernel/HostProcess.h"

namespace {

// Exercises locks, thread-local slots, atomic operations and waits from the test's thread, from
// short-lived helper threads and from child processes. OnOtherThread runs a callable to its end on
// a new thread and returns the result, so a test sees ownership or slot contents as a different
// thread would, without racing it. Lock ownership, slot values and the last error belong to a
// thread, so error codes are read on the thread that made the failing call, before it makes
// another. Named objects belong to the emulated machine, and replacing that machine drops them.
template <class F>
auto OnOtherThread(F f)
{
    // The callable's result type must be default-constructible and assignable, because the value
    // is created here and filled in by the thread.
    decltype(f()) result{};
    // Joining before the return keeps the captured references valid and makes the thread's write
    // visible. It also means the thread has ended by then, which the abandoned mutex test depends
    // on.
    std::thread([&] { result = f(); }).join();
    return result;
}

} // namespace

TEST(SyncTest, CriticalSectionIsRecursiveAndExcludesOtherThreads)
{
    CRITICAL_SECTION section;
    ASSERT_TRUE(InitializeCriticalSectionAndSpinCount(&section, 4000));
    EnterCriticalSection(&section);
    // The owner's second entry succeeds and adds a level, so two leaves are needed: the other
    // thread is still shut out after the first one.
    EXPECT_TRUE(TryEnterCriticalSection(&section));
    EXPECT_FALSE(OnOtherThread([&] { return TryEnterCriticalSection(&section); }));
    LeaveCriticalSection(&section);
    EXPECT_FALSE(OnOtherThread([&] { return TryEnterCriticalSection(&section); }));
    LeaveCriticalSection(&section);
    EXPECT_TRUE(OnOtherThread([&] {
        const BOOL entered = TryEnterCriticalSection(&section);
        // Only the thread that entered may leave, so the helper must do it before it ends;
        // otherwise the counting threads below would block forever.
        if (entered)
            LeaveCriticalSection(&section);
        return entered;
    }));

    // Four threads counting under the lock lose no increment.
    long counter = 0;
    // The counter is a plain long, so only the lock keeps the increments apart: 4 threads times
    // 20000 rounds gives 80000.
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 20000; ++i) {
                EnterCriticalSection(&section);
                ++counter;
                LeaveCriticalSection(&section);
            }
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(counter, 80000);
    DeleteCriticalSection(&section);

    // The section was deleted just above, so the same memory may be initialised again.
    EXPECT_TRUE(InitializeCriticalSectionEx(&section, 0, CRITICAL_SECTION_NO_DEBUG_INFO));
    DeleteCriticalSection(&section);
    EXPECT_FALSE(InitializeCriticalSectionEx(&section, 0, 0x1));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST(SyncTest, TlsSlotsAreThreadLocalAndStartNull)
{
    int a = 0, b = 0;
    const DWORD slot = TlsAlloc();
    ASSERT_NE(slot, TLS_OUT_OF_INDEXES);
    ASSERT_TRUE(TlsSetValue(slot, &a));
    EXPECT_EQ(TlsGetValue(slot), &a);
    EXPECT_EQ(OnOtherThread([&] {
                  // Null is also a legitimate slot value, so a successful read must reset the last
                  // error. Planting 5 first proves that it does.
                  SetLastError(5);
                  void* value = TlsGetValue(slot);
                  return value == nullptr && GetLastError() == ERROR_SUCCESS;
              }),
              true);
    EXPECT_TRUE(OnOtherThread([&] { return TlsSetValue(slot, &b); }));
    EXPECT_EQ(TlsGetValue(slot), &a);

    // A slot freed and handed out again reads null, though this thread set the old one.
    ASSERT_TRUE(TlsFree(slot));
    EXPECT_FALSE(TlsFree(slot));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    const DWORD again = TlsAlloc();
    // The null check that follows means something only if the same index comes back, hence the
    // assertion.
    ASSERT_EQ(again, slot);
    EXPECT_EQ(TlsGetValue(again), nullptr);

    // Valid indexes stop one below this sum: with TLS_MINIMUM_AVAILABLE at 64, that is 0 to 1087,
    // and 1088 is the first one refused.
    EXPECT_EQ(TlsGetValue(TLS_MINIMUM_AVAILABLE + 1024), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_FALSE(TlsSetValue(TLS_MINIMUM_AVAILABLE + 1024, &a));

    // The slots run out after TLS_MINIMUM_AVAILABLE + 1024.
    std::vector<DWORD> taken{again};
    for (DWORD next; (next = TlsAlloc()) != TLS_OUT_OF_INDEXES;)
        taken.push_back(next);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_ITEMS));
    // A range is checked instead of an exact count, since other code in the process may hold slots
    // too.
    EXPECT_LE(taken.size(), static_cast<size_t>(TLS_MINIMUM_AVAILABLE + 1024));
    EXPECT_GE(taken.size(), static_cast<size_t>(1024));

    // A new thread's cells grow with the slots it sets, every other one upwards and then the
    // last: what the lower slots hold survives each growth, and the slots left out read null.
    std::vector<int> values(taken.size());
    EXPECT_TRUE(OnOtherThread([&] {
        bool kept = true;
        for (size_t i = 0; i < taken.size(); i += 2)
            kept = TlsSetValue(taken[i], &values[i]) && kept;
        kept = TlsSetValue(taken.back(), &values.back()) && kept;
        for (size_t i = 0; i < taken.size(); ++i) {
            // Mirrors the two setting steps: with six slots, 0, 2 and 4 come from the loop and 5
            // from the extra call, so 1 and 3 must read null.
            const bool set = i % 2 == 0 || i + 1 == taken.size();
            kept = TlsGetValue(taken[i]) == (set ? &values[i] : nullptr) && kept;
        }
        return kept;
    }));
    for (DWORD index : taken)
        EXPECT_TRUE(TlsFree(index));
}

TEST(SyncTest, InterlockedOperationsReturnWhatWindowsReturns)
{
    LONG volatile value = 5;
    // Increment and decrement return the new value, while the exchange family returns the old one:
    // adding 10 to 5 yields 5, and the next exchange then reports 15.
    EXPECT_EQ(InterlockedIncrement(&value), 6);
    EXPECT_EQ(InterlockedDecrement(&value), 5);
    EXPECT_EQ(InterlockedExchangeAdd(&value, 10), 5);
    EXPECT_EQ(InterlockedExchange(&value, 1), 15);
    // The new value comes before the comparand. Success is recognised by the result being equal to
    // the comparand, here 2 against a stored 1.
    EXPECT_EQ(InterlockedCompareExchange(&value, 7, 2), 1); // no match: unchanged
    EXPECT_EQ(value, 1);
    EXPECT_EQ(InterlockedCompareExchange(&value, 7, 1), 1);
    EXPECT_EQ(value, 7);

    int x = 0, y = 0;
    PVOID volatile pointer = &x;
    // The null comparand does not match &x, so the pointer stays put. The next call matches and
    // stores &y, which the final exchange hands back.
    EXPECT_EQ(InterlockedCompareExchangePointer(&pointer, &y, nullptr), &x);
    EXPECT_EQ(InterlockedCompareExchangePointer(&pointer, &y, &x), &x);
    EXPECT_EQ(InterlockedExchangePointer(&pointer, nullptr), &y);
    EXPECT_EQ(pointer, nullptr);
}

TEST(SyncTest, NamedMutexIsOpenedAgainWithAlreadyExists)
{
    HANDLE first = CreateMutexW(nullptr, FALSE, u"Local\\Mutex for DDM IF");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));

    // "Local\" names the bare name; the initial ownership of a second create is ignored.
    HANDLE second = CreateMutexW(nullptr, TRUE, u"Mutex for DDM IF");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    // The second create asked for ownership but did not get it, so there is nothing for this
    // thread to release.
    EXPECT_FALSE(ReleaseMutex(second));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_OWNER));

    // A success code here means a new object was made: the Global prefix names a separate space,
    // and names differing only in case are different.
    HANDLE global = CreateMutexW(nullptr, FALSE, u"Global\\Mutex for DDM IF");
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    HANDLE otherCase = CreateMutexW(nullptr, FALSE, u"mutex for ddm if");
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));

    HANDLE opened = OpenMutexW(MUTEX_ALL_ACCESS, FALSE, u"Mutex for DDM IF");
    EXPECT_NE(opened, nullptr);
    // Events and mutexes share one set of names, so a name held by the other type makes the create
    // fail instead of opening anything.
    EXPECT_EQ(CreateEventW(nullptr, TRUE, FALSE, u"Mutex for DDM IF"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(OpenMutexW(SYNCHRONIZE, FALSE, u"No such mutex"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

    // The name lives as long as a handle does.
    for (HANDLE h : {first, second, opened, global, otherCase})
        EXPECT_TRUE(CloseHandle(h));
    HANDLE fresh = CreateMutexW(nullptr, FALSE, u"Mutex for DDM IF");
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));

    // A new machine knows neither the handle nor the name.
    QvEmu::UseFreshMachine();
    EXPECT_FALSE(ReleaseMutex(fresh));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(OpenMutexW(SYNCHRONIZE, FALSE, u"Mutex for DDM IF"), nullptr);
}

TEST(SyncTest, MutexOwnershipRecursionTimeoutAndAbandonment)
{
    // Creation with ownership counts as one level and the wait below adds a second, so two
    // releases succeed and the third finds no owner.
    HANDLE mutex = CreateMutexW(nullptr, TRUE, nullptr);
    ASSERT_NE(mutex, nullptr);
    EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0); // recursive
    EXPECT_EQ(OnOtherThread([&] { return WaitForSingleObject(mutex, 20); }), WAIT_TIMEOUT);
    EXPECT_EQ(OnOtherThread([&] { return ReleaseMutex(mutex); }), FALSE);
    EXPECT_TRUE(ReleaseMutex(mutex));
    EXPECT_TRUE(ReleaseMutex(mutex));
    EXPECT_FALSE(ReleaseMutex(mutex));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_OWNER));

    // A thread that ends owning the mutex abandons it to the next waiter.
    EXPECT_EQ(OnOtherThread([&] { return WaitForSingleObject(mutex, INFINITE); }), WAIT_OBJECT_0);
    // An abandoned wait still grants ownership, which is why the release succeeds. Taking the
    // mutex also clears the mark, so the following wait reports WAIT_OBJECT_0.
    EXPECT_EQ(WaitForSingleObject(mutex, 1000), WAIT_ABANDONED);
    EXPECT_TRUE(ReleaseMutex(mutex));
    EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(ReleaseMutex(mutex));
    EXPECT_TRUE(CloseHandle(mutex));

    EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

// The ownership of a named mutex reaches every process on the machine root, as on Windows. Each
// child takes the machine again, so that it opens the name as a process of its own would.
TEST(SyncTest, NamedMutexOwnershipExcludesOtherProcesses)
{
    static constexpr char16_t kName[] = u"Global\\QV Office settings";
    // Yields true when the child's wait gives the expected code. With release false, a child that
    // got the mutex ends while owning it.
    const auto inChild = [](DWORD expected, bool release) {
        return QvTest::RunInChildren(1, [=](int) {
            QvEmu::UseMachine(QvEmu::MachineRoot());
            HANDLE mutex = CreateMutexW(nullptr, FALSE, kName);
            // The 50 ms limit keeps a child from hanging on a mutex held here. The release is
            // reached only if the wait matched.
            return mutex != nullptr && WaitForSingleObject(mutex, 50) == expected &&
                   (!release || ReleaseMutex(mutex));
        });
    };
    HANDLE mutex = CreateMutexW(nullptr, FALSE, kName);
    ASSERT_NE(mutex, nullptr);
    ASSERT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(inChild(WAIT_TIMEOUT, false)) << "owned here";
    EXPECT_TRUE(ReleaseMutex(mutex));
    EXPECT_TRUE(inChild(WAIT_OBJECT_0, true));
    // A process that ends owning it leaves it free.
    EXPECT_TRUE(inChild(WAIT_OBJECT_0, false));
    // After a child process ends owning the mutex, the wait reports a plain WAIT_OBJECT_0, not the
    // WAIT_ABANDONED seen for a thread of this process.
    EXPECT_EQ(WaitForSingleObject(mutex, 1000), WAIT_OBJECT_0);
    EXPECT_TRUE(ReleaseMutex(mutex));
    EXPECT_TRUE(CloseHandle(mutex));
}

TEST(SyncTest, EventsReleaseOneOrAllWaits)
{
    // Created signalled with automatic reset: the first wait consumes the signal, so the second
    // one times out.
    HANDLE autoReset = CreateEventW(nullptr, FALSE, TRUE, nullptr);
    EXPECT_EQ(WaitForSingleObject(autoReset, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(autoReset, 0), WAIT_TIMEOUT);

    HANDLE manual = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_TIMEOUT);
    // It does not matter whether this thread waits before or after SetEvent, because a
    // manual-reset event stays signalled until ResetEvent.
    std::thread waiter([&] { EXPECT_EQ(WaitForSingleObject(manual, INFINITE), WAIT_OBJECT_0); });
    EXPECT_TRUE(SetEvent(manual));
    waiter.join();
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(ResetEvent(manual));
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_TIMEOUT);

    HANDLE mutex = CreateMutexW(nullptr, FALSE, nullptr);
    // The handle is open but names a mutex, so the object's type is checked as well as the handle.
    EXPECT_FALSE(SetEvent(mutex));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    for (HANDLE h : {autoReset, manual, mutex})
        EXPECT_TRUE(CloseHandle(h));
}
