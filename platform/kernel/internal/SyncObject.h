// The base of every kernel object WaitForSingleObject waits on.
#pragma once

#include <condition_variable>
#include <mutex>

#include "platform/kernel/internal/HandleTable.h"

namespace QvPlatform {

// Its state is guarded by its own lock; whoever changes it notifies `changed`.
class CSyncObject : public CKernelObject
{
public:
    std::mutex lock;
    std::condition_variable changed;

    // Takes the object for the thread when it is signalled; caller holds the lock. abandoned
    // tells a mutex taken over from a thread that ended while owning it.
    virtual bool TryAcquire(DWORD thread, bool& abandoned) = 0;
};

} // namespace QvPlatform
