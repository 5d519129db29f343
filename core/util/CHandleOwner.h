// One move-only owner for every kind of handle the core opens: files and kernel handles, find
// handles, registry keys, printers, modules and local and global memory.
#pragma once

#include <utility>

#include "platform/WinFile.h"
#include "platform/WinMemory.h"
#include "platform/WinModule.h"
#include "platform/WinReg.h"
#include "platform/WinSpool.h"

namespace Qvpf {

// Holds one handle described by `Traits`: its type (`Handle`), the value of an empty owner
// (`Empty()`), which values hold something (`IsOpen`) and how to close one (`Close`). Closing
// leaves the last error as it was, so that the caller's error stays that of the call that failed.
template <class Traits>
class CHandleOwner
{
public:
    using Handle = typename Traits::Handle;

    CHandleOwner() = default;
    // Takes over an open handle; a value that holds nothing (null, INVALID_HANDLE_VALUE for
    // files) leaves the owner empty.
    explicit CHandleOwner(Handle handle) : m_handle(handle) {}
    ~CHandleOwner() { Reset(); }
    CHandleOwner(const CHandleOwner&) = delete;
    CHandleOwner& operator=(const CHandleOwner&) = delete;
    CHandleOwner(CHandleOwner&& other) noexcept : m_handle(other.Release()) {}
    CHandleOwner& operator=(CHandleOwner&& other) noexcept
    {
        if (this != &other)
            Reset(other.Release());
        return *this;
    }

    explicit operator bool() const { return Traits::IsOpen(m_handle); }
    [[nodiscard]] Handle Get() const { return m_handle; }
    // Closes the handle held and gives the place for a new one (the out-parameter of an open).
    [[nodiscard]] Handle* Out()
    {
        Reset();
        return &m_handle;
    }
    // Gives the handle up without closing it; the owner is empty afterwards.
    [[nodiscard]] Handle Release() { return std::exchange(m_handle, Traits::Empty()); }
    // Closes the handle held, if any, and takes over the new one.
    void Reset(Handle handle = Traits::Empty())
    {
        const Handle old = std::exchange(m_handle, handle);
        if (Traits::IsOpen(old)) {
            const DWORD error = GetLastError();
            Traits::Close(old);
            SetLastError(error);
        }
    }

private:
    Handle m_handle = Traits::Empty();
};

namespace HandleTraits {

// CreateFileW fails with INVALID_HANDLE_VALUE, most other kernel calls with null.
struct Kernel
{
    using Handle = HANDLE;
    static Handle Empty() { return nullptr; }
    static bool IsOpen(Handle h) { return h != nullptr && h != INVALID_HANDLE_VALUE; }
    static void Close(Handle h) { (void)CloseHandle(h); }
};

struct Find
{
    using Handle = HANDLE;
    static Handle Empty() { return nullptr; }
    static bool IsOpen(Handle h) { return h != nullptr && h != INVALID_HANDLE_VALUE; }
    static void Close(Handle h) { (void)FindClose(h); }
};

// Only keys the owner's user opened: the predefined roots are never given to an owner.
struct RegKey
{
    using Handle = HKEY;
    static Handle Empty() { return nullptr; }
    static bool IsOpen(Handle h) { return h != nullptr; }
    static void Close(Handle h) { (void)RegCloseKey(h); }
};

struct Printer
{
    using Handle = HANDLE;
    static Handle Empty() { return nullptr; }
    static bool IsOpen(Handle h) { return h != nullptr; }
    static void Close(Handle h) { (void)ClosePrinter(h); }
};

struct Module
{
    using Handle = HMODULE;
    static Handle Empty() { return nullptr; }
    static bool IsOpen(Handle h) { return h != nullptr; }
    static void Close(Handle h) { (void)FreeLibrary(h); }
};

// A LocalAlloc block seen as the `T*` that the call handing it out returns.
template <class T>
struct LocalMemory
{
    using Handle = T*;
    static Handle Empty() { return nullptr; }
    static bool IsOpen(Handle h) { return h != nullptr; }
    static void Close(Handle h) { (void)LocalFree(const_cast<void*>(static_cast<const void*>(h))); }
};

// The same for a GlobalAlloc block.
template <class T>
struct GlobalMemory
{
    using Handle = T*;
    static Handle Empty() { return nullptr; }
    static bool IsOpen(Handle h) { return h != nullptr; }
    static void Close(Handle h)
    {
        (void)GlobalFree(const_cast<void*>(static_cast<const void*>(h)));
    }
};

} // namespace HandleTraits

using CFileHandle = CHandleOwner<HandleTraits::Kernel>; // files and other kernel handles
using CFindHandle = CHandleOwner<HandleTraits::Find>;
using CRegKeyOwner = CHandleOwner<HandleTraits::RegKey>;
using CPrinterHandle = CHandleOwner<HandleTraits::Printer>;
using CModuleOwner = CHandleOwner<HandleTraits::Module>;
template <class T = void>
using CLocalMemory = CHandleOwner<HandleTraits::LocalMemory<T>>;
template <class T = void>
using CGlobalMemory = CHandleOwner<HandleTraits::GlobalMemory<T>>;

} // namespace Qvpf
