// The numbered locks of the render side: process-wide critical sections, made at process attach
// and deleted at detach, each named by what it guards.
#pragma once

namespace Qvpf {

inline constexpr int kRmLockCount = 9;

// The locks in use, by index of the table. Lock 1 may be taken while lock 0 is held (the
// device-data load looks for files beside the module); every other lock is taken alone.
enum class ERmLock : int
{
    DeviceData = 0,  // the device-data load and the process's format version
    Module = 1,      // the module handle, its folder and the resource DLL
    TempFileBase = 2, // the base path of the temp-file records
    FontAlias = 3,   // the font alias table
    MarkingTime = 6, // the time stamp told to the marking library
};

// Creates each lock of the table not yet made (spin count 4000); a failed one stays skipped.
void CreateRmLocks();
void DeleteRmLocks();

// Locks 0 to 8 of the table; a lock whose creation failed is skipped. The index is not tested.
void EnterRmLock(int index);
void LeaveRmLock(int index);

// Holds one lock of the table for its scope.
class CRmLockScope
{
public:
    explicit CRmLockScope(ERmLock lock) : m_index(static_cast<int>(lock)) { EnterRmLock(m_index); }
    CRmLockScope(const CRmLockScope&) = delete;
    CRmLockScope& operator=(const CRmLockScope&) = delete;
    ~CRmLockScope() { LeaveRmLock(m_index); }

private:
    int m_index;
};

} // namespace Qvpf
