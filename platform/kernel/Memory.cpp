// Global, local and process-heap memory over the host allocator, with every live block recorded.
#include "platform/WinMemory.h"

#include "platform/base/NoDestructor.h"
#include "platform/kernel/internal/MemoryBlocks.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace {

// The kind decides which calls may reach a block: FindGlobal refuses Heap, so the global and local
// calls see only Fixed and Movable, while the heap calls accept only Heap.
enum class EBlockKind : uint8_t
{
    Fixed,
    Movable,
    Heap
};

struct CBlock
{
    std::byte* data = nullptr; // null only for a movable block of 0 bytes
    SIZE_T size = 0;           // as asked for
    SIZE_T capacity = 0;       // what data holds; a shrink keeps the memory
    UINT flags = 0;
    EBlockKind kind = EBlockKind::Fixed;
    // GlobalLock calls on a movable block that GlobalUnlock has not yet undone. While it is above
    // 0, GlobalReAlloc moves the memory only if GMEM_MOVEABLE is passed.
    DWORD locks = 0;
    HANDLE heap = nullptr; // the heap of a heap block
};

// A private heap (HeapCreate): its limit and what its blocks hold now.
struct CPrivateHeap
{
    SIZE_T maximum = 0; // 0: grows as needed
    // Sum of the sizes asked for, not of the capacities, so shrinking a block gives room back to
    // the limit even though the block keeps its memory.
    SIZE_T used = 0;
};

// All the bookkeeping sits behind one mutex. The helpers that take a CMemoryState& expect it to be
// held already, and std::mutex is not recursive, so they must not lock it again.
struct CMemoryState
{
    std::mutex lock;
    // Keyed by the value the caller holds: a fixed or heap block's pointer, a movable handle.
    std::unordered_map<ULONG_PTR, CBlock> blocks;
    // Movable handles are 4 mod 16, so they never equal a host allocation (16-aligned).
    ULONG_PTR nextHandle = 0x10004;
    // Private heaps, by handle (8 mod 16: never a block or a movable handle).
    std::unordered_map<ULONG_PTR, CPrivateHeap> heaps;
    // Steps by 16 like nextHandle: 0x10008, 0x10018 and so on. Numbers are not reused, so the
    // handle of a destroyed heap does not come to name a later one.
    ULONG_PTR nextHeap = 0x10008;
};

CMemoryState& State()
{
    static QvPlatform::NoDestructor<CMemoryState> state; // blocks may be freed from atexit handlers
    return *state;
}

// The one heap this layer has; its handle is this object's address.
struct CProcessHeap
{
    int unused = 0;
};
CProcessHeap g_processHeap;

constexpr UINT kValidGlobalFlags = GMEM_MOVEABLE | GMEM_NOCOMPACT | GMEM_NODISCARD | GMEM_ZEROINIT |
                                   GMEM_MODIFY | GMEM_DISCARDABLE | GMEM_NOT_BANKED | GMEM_SHARE |
                                   GMEM_NOTIFY | LMEM_DISCARDABLE;

bool TooLarge(SIZE_T bytes)
{
    return bytes > static_cast<SIZE_T>(std::numeric_limits<ptrdiff_t>::max() / 2);
}

// A request for 0 bytes still takes 1 byte from the host, because malloc(0) may return null, which
// callers read as failure, and because the pointer has to serve as a unique key.
std::byte* Allocate(SIZE_T bytes, bool zero)
{
    const SIZE_T n = bytes == 0 ? 1 : bytes;
    return static_cast<std::byte*>(zero ? std::calloc(1, n) : std::malloc(n));
}

// Resizes a block's memory, moving it when allowed; false leaves the block as it was.
bool Resize(CBlock& block, SIZE_T bytes, bool zero, bool mayMove)
{
    if (TooLarge(bytes))
        return false;
    // Stays within the memory already held, so it succeeds even when the block may not move. A
    // block of 100 bytes shrunk to 40 keeps capacity 100 and can grow back to 80 in place.
    if (block.data != nullptr && bytes <= block.capacity) {
        // Clearing starts at the old size, not at the capacity: in a regrowth from 40 to 80, bytes
        // 40 to 79 still hold data from before the shrink.
        if (zero && bytes > block.size)
            std::memset(block.data + block.size, 0, bytes - block.size);
        block.size = bytes;
        return true;
    }
    if (!mayMove)
        return false;
    // A size of 0 gets here only for a block without memory, since the branch above takes the
    // others. realloc of a null pointer acts as malloc, and asking for 1 byte keeps null meaning
    // failure.
    auto* data = static_cast<std::byte*>(std::realloc(block.data, bytes == 0 ? 1 : bytes));
    if (data == nullptr)
        return false;
    if (zero && bytes > block.size)
        std::memset(data + block.size, 0, bytes - block.size);
    block.data = data;
    block.size = bytes;
    block.capacity = bytes;
    return true;
}

HGLOBAL GlobalAllocImpl(UINT flags, SIZE_T bytes)
{
    if ((flags & ~kValidGlobalFlags) != 0 || (flags & GMEM_MODIFY) != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const bool movable = (flags & GMEM_MOVEABLE) != 0;
    CBlock block;
    block.flags = flags;
    block.kind = movable ? EBlockKind::Movable : EBlockKind::Fixed;
    block.size = bytes;
    block.capacity = bytes;
    // A movable block of 0 bytes gets a handle but no memory; a fixed one must have some, because
    // its address is the handle.
    if (!TooLarge(bytes) && (!movable || bytes != 0))
        block.data = Allocate(bytes, (flags & GMEM_ZEROINIT) != 0);
    // The null test repeats the condition above, so that the intended null of an empty movable
    // block is not taken for a failed allocation.
    if (TooLarge(bytes) || (block.data == nullptr && (!movable || bytes != 0))) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    CMemoryState& s = State();
    std::lock_guard guard(s.lock);
    ULONG_PTR key = reinterpret_cast<ULONG_PTR>(block.data);
    if (movable) {
        key = s.nextHandle;
        s.nextHandle += 16;
    }
    s.blocks.emplace(key, block);
    return reinterpret_cast<HGLOBAL>(key);
}

// The block behind a global or local handle (fixed or movable); caller holds the lock.
// ERROR_INVALID_HANDLE when there is none.
CBlock* FindGlobal(CMemoryState& s, HGLOBAL memory)
{
    auto it = s.blocks.find(reinterpret_cast<ULONG_PTR>(memory));
    if (it == s.blocks.end() || it->second.kind == EBlockKind::Heap) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return &it->second;
}

HGLOBAL GlobalFreeImpl(HGLOBAL memory)
{
    if (memory == nullptr)
        return nullptr;
    CMemoryState& s = State();
    std::byte* data = nullptr;
    {
        std::lock_guard guard(s.lock);
        CBlock* block = FindGlobal(s, memory);
        if (block == nullptr)
            return memory;
        data = block->data;
        // The record goes before the memory does. Were free called first, another thread could get
        // the same address from malloc, and its emplace would do nothing because the old key was
        // still there.
        s.blocks.erase(reinterpret_cast<ULONG_PTR>(memory));
    }
    std::free(data);
    return nullptr;
}

SIZE_T GlobalSizeImpl(HGLOBAL memory)
{
    CMemoryState& s = State();
    std::lock_guard guard(s.lock);
    const CBlock* block = FindGlobal(s, memory);
    if (block == nullptr)
        return 0;
    return block->size;
}

bool IsProcessHeap(HANDLE heap)
{
    return heap == &g_processHeap;
}

// The process heap or a live private heap; caller holds the lock.
bool IsHeap(CMemoryState& s, HANDLE heap)
{
    return IsProcessHeap(heap) || s.heaps.count(reinterpret_cast<ULONG_PTR>(heap)) != 0;
}

// The heap's use changes by delta; false (nothing changed) when a private heap's limit refuses
// it. Caller holds the lock.
bool ChargeHeap(CMemoryState& s, HANDLE heap, SIZE_T oldSize, SIZE_T newSize)
{
    auto it = s.heaps.find(reinterpret_cast<ULONG_PTR>(heap));
    if (it == s.heaps.end())
        return true;
    CPrivateHeap& h = it->second;
    // With used at 100, a block going from 40 to 60 makes 120: a maximum of 110 refuses it and
    // leaves used at 100. Calling again with the two sizes swapped undoes a charge.
    const SIZE_T used = h.used - oldSize + newSize;
    if (h.maximum != 0 && used > h.maximum)
        return false;
    h.used = used;
    return true;
}

} // namespace

extern "C" HGLOBAL WINAPI GlobalAlloc(UINT flags, SIZE_T bytes)
{
    return GlobalAllocImpl(flags, bytes);
}

extern "C" HGLOBAL WINAPI GlobalFree(HGLOBAL memory)
{
    return GlobalFreeImpl(memory);
}

extern "C" LPVOID WINAPI GlobalLock(HGLOBAL memory)
{
    CMemoryState& s = State();
    std::lock_guard guard(s.lock);
    CBlock* block = FindGlobal(s, memory);
    if (block == nullptr)
        return nullptr;
    if (block->kind == EBlockKind::Movable) {
        if (block->data == nullptr) {
            SetLastError(ERROR_DISCARDED);
            return nullptr;
        }
        ++block->locks;
    }
    return block->data;
}

extern "C" BOOL WINAPI GlobalUnlock(HGLOBAL memory)
{
    CMemoryState& s = State();
    std::lock_guard guard(s.lock);
    CBlock* block = FindGlobal(s, memory);
    if (block == nullptr)
        return FALSE;
    if (block->kind == EBlockKind::Fixed)
        return TRUE;
    if (block->locks == 0) {
        SetLastError(ERROR_NOT_LOCKED);
        return FALSE;
    }
    // FALSE alone does not mean failure: taking off the last lock returns FALSE with NO_ERROR, an
    // unlocked block FALSE with ERROR_NOT_LOCKED. With two locks held, two calls give TRUE, then
    // FALSE.
    if (--block->locks > 0)
        return TRUE;
    SetLastError(NO_ERROR);
    return FALSE;
}

extern "C" SIZE_T WINAPI GlobalSize(HGLOBAL memory)
{
    return GlobalSizeImpl(memory);
}

extern "C" HGLOBAL WINAPI GlobalReAlloc(HGLOBAL memory, SIZE_T bytes, UINT flags)
{
    if ((flags & ~kValidGlobalFlags) != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    CMemoryState& s = State();
    std::lock_guard guard(s.lock);
    CBlock* block = FindGlobal(s, memory);
    if (block == nullptr)
        return nullptr;
    // With GMEM_MODIFY only the discardable bit is taken from flags; bytes is ignored and the
    // memory stays as it is.
    if ((flags & GMEM_MODIFY) != 0) {
        block->flags = (block->flags & ~GMEM_DISCARDABLE) | (flags & GMEM_DISCARDABLE);
        return memory;
    }
    // A movable block that nobody holds locked may move behind its handle; anything else moves
    // only when the caller allows a new address.
    const bool movable = block->kind == EBlockKind::Movable;
    const bool mayMove = (movable && block->locks == 0) || (flags & GMEM_MOVEABLE) != 0;
    if (!Resize(*block, bytes, (flags & GMEM_ZEROINIT) != 0, mayMove)) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    if (movable)
        return memory;
    const auto newKey = reinterpret_cast<ULONG_PTR>(block->data);
    if (newKey != reinterpret_cast<ULONG_PTR>(memory)) {
        // The record is copied first because block points into the map and erase destroys it. The
        // lock has been held since before realloc gave up the old address, so a thread that is
        // handed that address cannot record it until the old key is gone.
        CBlock moved = *block;
        s.blocks.erase(reinterpret_cast<ULONG_PTR>(memory));
        s.blocks.emplace(newKey, moved);
    }
    return reinterpret_cast<HGLOBAL>(newKey);
}

extern "C" HLOCAL WINAPI LocalAlloc(UINT flags, SIZE_T bytes)
{
    return GlobalAllocImpl(flags, bytes);
}

extern "C" HLOCAL WINAPI LocalFree(HLOCAL memory)
{
    return GlobalFreeImpl(memory);
}

extern "C" SIZE_T WINAPI LocalSize(HLOCAL memory)
{
    return GlobalSizeImpl(memory);
}

extern "C" HANDLE WINAPI GetProcessHeap()
{
    return &g_processHeap;
}

extern "C" LPVOID WINAPI HeapAlloc(HANDLE heap, DWORD flags, SIZE_T bytes)
{
    CMemoryState& s = State();
    {
        std::lock_guard guard(s.lock);
        // The size is charged before the memory is obtained, so two threads cannot both pass the
        // limit test for the same remaining room. The allocation itself runs without the lock.
        if (!IsHeap(s, heap) || TooLarge(bytes) || !ChargeHeap(s, heap, 0, bytes))
            return nullptr;
    }
    CBlock block;
    block.kind = EBlockKind::Heap;
    block.heap = heap;
    block.size = bytes;
    block.capacity = bytes;
    block.data = Allocate(bytes, (flags & HEAP_ZERO_MEMORY) != 0);
    std::lock_guard guard(s.lock);
    if (block.data == nullptr) {
        // Gives back the room reserved above; otherwise a failed allocation would use up part of
        // the limit for good.
        ChargeHeap(s, heap, bytes, 0);
        return nullptr;
    }
    s.blocks.emplace(reinterpret_cast<ULONG_PTR>(block.data), block);
    return block.data;
}

extern "C" BOOL WINAPI HeapFree(HANDLE heap, DWORD, LPVOID memory)
{
    CMemoryState& s = State();
    {
        std::lock_guard guard(s.lock);
        if (!IsHeap(s, heap)) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        if (memory == nullptr)
            return TRUE;
        auto it = s.blocks.find(reinterpret_cast<ULONG_PTR>(memory));
        if (it == s.blocks.end() || it->second.kind != EBlockKind::Heap ||
            it->second.heap != heap) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        ChargeHeap(s, heap, it->second.size, 0);
        s.blocks.erase(it);
    }
    std::free(memory);
    return TRUE;
}

extern "C" LPVOID WINAPI HeapReAlloc(HANDLE heap, DWORD flags, LPVOID memory, SIZE_T bytes)
{
    if (memory == nullptr)
        return nullptr;
    CMemoryState& s = State();
    std::lock_guard guard(s.lock);
    if (!IsHeap(s, heap))
        return nullptr;
    auto it = s.blocks.find(reinterpret_cast<ULONG_PTR>(memory));
    if (it == s.blocks.end() || it->second.kind != EBlockKind::Heap || it->second.heap != heap)
        return nullptr;
    // Works on a copy, so a refused resize leaves the recorded block unchanged and only the charge
    // has to be undone.
    CBlock block = it->second;
    if (!ChargeHeap(s, heap, block.size, bytes))
        return nullptr;
    const SIZE_T oldSize = block.size;
    if (!Resize(block, bytes, (flags & HEAP_ZERO_MEMORY) != 0,
                (flags & HEAP_REALLOC_IN_PLACE_ONLY) == 0)) {
        ChargeHeap(s, heap, bytes, oldSize);
        return nullptr;
    }
    s.blocks.erase(it);
    s.blocks.emplace(reinterpret_cast<ULONG_PTR>(block.data), block);
    return block.data;
}

extern "C" SIZE_T WINAPI HeapSize(HANDLE heap, DWORD, LPCVOID memory)
{
    // 0 is a valid size for a heap block, so failure needs a value no block can have; TooLarge
    // keeps sizes far below this one.
    constexpr auto kFailed = static_cast<SIZE_T>(-1);
    CMemoryState& s = State();
    std::lock_guard guard(s.lock);
    if (!IsHeap(s, heap))
        return kFailed;
    auto it = s.blocks.find(reinterpret_cast<ULONG_PTR>(memory));
    if (it == s.blocks.end() || it->second.kind != EBlockKind::Heap || it->second.heap != heap)
        return kFailed;
    return it->second.size;
}

extern "C" HANDLE WINAPI HeapCreate(DWORD options, SIZE_T initialSize, SIZE_T maximumSize)
{
    if ((options & ~(HEAP_NO_SERIALIZE | HEAP_GENERATE_EXCEPTIONS | HEAP_CREATE_ENABLE_EXECUTE)) !=
            0 ||
        (maximumSize != 0 && initialSize > maximumSize)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    CMemoryState& s = State();
    std::lock_guard guard(s.lock);
    const ULONG_PTR handle = s.nextHeap;
    s.nextHeap += 16;
    // Only the limit is recorded: initialSize is checked against it above but reserves nothing.
    s.heaps[handle].maximum = maximumSize;
    return reinterpret_cast<HANDLE>(handle);
}

extern "C" BOOL WINAPI HeapDestroy(HANDLE heap)
{
    CMemoryState& s = State();
    std::vector<std::byte*> freed;
    {
        std::lock_guard guard(s.lock);
        // The process heap has no entry in heaps, so an attempt to destroy it ends in
        // ERROR_INVALID_HANDLE.
        if (s.heaps.erase(reinterpret_cast<ULONG_PTR>(heap)) == 0) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        // Blocks still in the heap go with it. As in GlobalFreeImpl, the records are erased under
        // the lock and the memory is freed afterwards.
        for (auto it = s.blocks.begin(); it != s.blocks.end();) {
            if (it->second.kind == EBlockKind::Heap && it->second.heap == heap) {
                freed.push_back(it->second.data);
                it = s.blocks.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (std::byte* data : freed)
        std::free(data);
    return TRUE;
}

namespace QvPlatform {

// The address may lie inside a block: 30 bytes into a block of 100 gives a span of the remaining
// 70. The map can only look up starting addresses, hence the scan. The span is empty when no block
// matches, and it owns nothing, so it holds only until the block is freed or resized.
std::span<const std::byte> MemoryBlockFrom(const void* address)
{
    const auto* at = static_cast<const std::byte*>(address);
    CMemoryState& s = State();
    std::lock_guard guard(s.lock);
    for (const auto& [key, block] : s.blocks)
        if (block.data != nullptr && at >= block.data && at < block.data + block.size)
            return {at, static_cast<size_t>(block.data + block.size - at)};
    return {};
}

} // namespace QvPlatform
