// Kernel handles of the emulated machine: files, mutexes, find handles and the like.
#pragma once

#include <memory>

#include "platform/WinTypes.h"

namespace QvPlatform {

// Base of every object a HANDLE stands for; CloseHandle drops the table's reference.
class CKernelObject
{
public:
    virtual ~CKernelObject() = default;
};

// Enters the object and returns its new handle (never null or INVALID_HANDLE_VALUE).
HANDLE NewHandle(std::shared_ptr<CKernelObject> object);

// The object behind a handle, or null when the handle is not open.
std::shared_ptr<CKernelObject> FindHandle(HANDLE handle);

template <class T>
std::shared_ptr<T> FindHandleAs(HANDLE handle)
{
    return std::dynamic_pointer_cast<T>(FindHandle(handle));
}

// Removes the handle; false when it was not open.
bool RemoveHandle(HANDLE handle);

} // namespace QvPlatform

// Closes any kernel handle; ERROR_INVALID_HANDLE for one that is not open.
extern "C" BOOL WINAPI CloseHandle(HANDLE handle);
