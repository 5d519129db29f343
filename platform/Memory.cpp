// Global, local and process-heap memory over the host allocator, with every live block recorded.
#include "platform/WinMemory.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <unordered_map>

namespace {

// Hands out memory from the C allocator and keeps a record of each live block in one map, guarded
// by one mutex. Global and local calls share the same implementations, so a block from one family
// can be freed or measured by the other. Heap blocks sit in the same map under their own kind, and
// each side refuses the other's blocks. Fixed and heap blocks are known by their address, movable
// ones by a made-up handle that survives a move. A resize that changes an address must therefore
// also change the map key.
enum class EBlockKind : uint8_t
{
    Fixed,
    Movable,
    Heap
};

// A plain record that does not own its memory: copying it shares data, and erasing it from the map
// frees nothing.
struct CBlock
{
    std::byte* data = nullptr; // null only for a movable block of 0 bytes
    SIZE_T size = 0;           // as asked for
    SIZE_T capacity = 0;       // what data holds; a shrink keeps the memory
    UINT flags = 0;
    EBlockKind kind = EBlockKind::Fixed;
    // Counted for movable blocks only; while above 0, a resize may not move the block unless the
    // caller passes GMEM_MOVEABLE.
    DWORD locks = 0;
};

struct CMemoryState
{
    // Guards both the map and nextHandle; a CBlock pointer into the map is valid only while this
    // is held.
    std::mutex lock;
    // Keyed by the value the caller holds: a fixed or heap block's pointer, a movable handle.
    std::unordered_map<ULONG_PTR, CBlock> blocks;
    // Movable handles are 4 mod 16, so they never equal a host allocation (16-aligned).
    ULONG_PTR nextHandle = 0x10004;
};

CMemoryState& State()
{
    static auto* state = new CMemoryState; // blocks may be freed from atexit handlers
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
    // With a 64-bit ptrdiff_t the largest size accepted is 2^62 - 1 bytes.
    return bytes > static_cast<SIZE_T>(std::numeric_limits<ptrdiff_t>::max() / 2);
}

std::byte* Allocate(SIZE_T bytes, bool zero)
{
    // malloc(0) may return null, which callers would take for failure, so an empty block gets one
    // byte and a distinct address.
    const SIZE_T n = bytes == 0 ? 1 : bytes;
    return static_cast<std::byte*>(zero ? std::calloc(1, n) : std::malloc(n));
}

// Resizes a block's memory, moving it when allowed; false leaves the block as it was.
bool Resize(CBlock& block, SIZE_T bytes, bool zero, bool mayMove)
{
    if (TooLarge(bytes))
        return false;
    // Fits in the memory already held, so the address stays. A block of 100 bytes cut to 40 and
    // regrown to 80 with zeroing has bytes 40 to 79 cleared, since they may still hold old
    // contents.
    if (block.data != nullptr && bytes <= block.capacity) {
        if (zero && bytes > block.size)
            std::memset(block.data + block.size, 0, bytes - block.size);
        block.size = bytes;
        return true;
    }
    if (!mayMove)
        return false;
    // A null data pointer makes realloc act as malloc, which is how an empty movable block first
    // gets memory.
    auto* data = static_cast<std::byte*>(std::realloc(block.data, bytes == 0 ? 1 : bytes));
    // A failed realloc leaves the old memory valid, so the record must not change before this
    // check.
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
    // GMEM_MODIFY is in the shared mask for GlobalReAlloc's sake; it makes no sense for a new
    // block.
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
    // A movable block of 0 bytes gets no memory and cannot be locked until it is resized. A fixed
    // one still needs an address, because that address is its handle.
    if (!TooLarge(bytes) && (!movable || bytes != 0))
        block.data = Allocate(bytes, (flags & GMEM_ZEROINIT) != 0);
    if (TooLarge(bytes) || (block.data == nullptr && (!movable || bytes != 0))) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    CMemoryState& s = State();
    std::lock_guard guard(s.lock);
    ULONG_PTR key = reinterpret_cast<ULONG_PTR>(block.data);
    if (movable) {
        // Handles run 0x10004, 0x10014, 0x10024; the step of 16 keeps them at 4 mod 16.
        key = s.nextHandle;
        s.nextHandle += 16;
    }
    s.blocks.emplace(key, block);
    return reinterpret_cast<HGLOBAL>(key);
}

// The block behind a global or local handle (fixed or movable); caller holds the lock.
CBlock* FindGlobal(CMemoryState& s, HGLOBAL memory)
{
    auto it = s.blocks.find(reinterpret_cast<ULONG_PTR>(memory));
    if (it == s.blocks.end() || it->second.kind == EBlockKind::Heap)
        return nullptr;
    return &it->second;
}

HGLOBAL GlobalFreeImpl(HGLOBAL memory)
{
    // Freeing null succeeds and leaves the last error alone.
    if (memory == nullptr)
        return nullptr;
    CMemoryState& s = State();
    std::byte* data = nullptr;
    {
        std::lock_guard guard(s.lock);
        CBlock* block = FindGlobal(s, memory);
        if (block == nullptr) {
            SetLastError(ERROR_INVALID_HANDLE);
            return memory;
        }
        data = block->data;
        // The record goes before the memory does. Were the memory freed first, another thread
        // could be given the same address and its emplace would be ignored, as the old key would
        // still be there.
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
    if (block == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    // An empty block also gives 0; only the failure path sets the last error.
    return block->size;
}

bool IsProcessHeap(HANDLE heap)
{
    return heap == &g_processHeap;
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
    if (block == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // Fixed blocks skip the count, as their pointer is already the handle.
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
    if (block == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (block->kind == EBlockKind::Fixed)
        return TRUE;
    if (block->locks == 0) {
        SetLastError(ERROR_NOT_LOCKED);
        return FALSE;
    }
    // TRUE means still locked. After two locks, the first unlock returns TRUE and the second
    // returns FALSE with NO_ERROR, which tells it apart from a failure.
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
    if (block == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // Changes only the discardable bit; the size argument is ignored and the memory untouched.
    if ((flags & GMEM_MODIFY) != 0) {
        block->flags = (block->flags & ~GMEM_DISCARDABLE) | (flags & GMEM_DISCARDABLE);
        return memory;
    }
    // A movable block that nobody holds locked may move behind its handle; anything else moves
    // only when the caller allows a new address.
    const bool movable = block->kind == EBlockKind::Movable;
    // GMEM_MOVEABLE only permits a new address here; a fixed block stays fixed.
    const bool mayMove = (movable && block->locks == 0) || (flags & GMEM_MOVEABLE) != 0;
    if (!Resize(*block, bytes, (flags & GMEM_ZEROINIT) != 0, mayMove)) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    if (movable)
        return memory;
    const auto newKey = reinterpret_cast<ULONG_PTR>(block->data);
    if (newKey != reinterpret_cast<ULONG_PTR>(memory)) {
        // Copied first because block points into the map entry that the erase destroys. The lock
        // is held from the resize to here, so no other thread can register the old address in
        // between.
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
    // Heap allocation failures are reported by null alone, without setting the last error.
    if (!IsProcessHeap(heap) || TooLarge(bytes))
        return nullptr;
    CBlock block;
    block.kind = EBlockKind::Heap;
    block.size = bytes;
    block.capacity = bytes;
    block.data = Allocate(bytes, (flags & HEAP_ZERO_MEMORY) != 0);
    if (block.data == nullptr)
        return nullptr;
    CMemoryState& s = State();
    std::lock_guard guard(s.lock);
    s.blocks.emplace(reinterpret_cast<ULONG_PTR>(block.data), block);
    return block.data;
}

extern "C" BOOL WINAPI HeapFree(HANDLE heap, DWORD, LPVOID memory)
{
    if (!IsProcessHeap(heap)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (memory == nullptr)
        return TRUE;
    CMemoryState& s = State();
    {
        std::lock_guard guard(s.lock);
        auto it = s.blocks.find(reinterpret_cast<ULONG_PTR>(memory));
        // Only the exact start address of a heap block matches; a pointer inside one, or a fixed
        // global block, is refused.
        if (it == s.blocks.end() || it->second.kind != EBlockKind::Heap) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        s.blocks.erase(it);
    }
    std::free(memory);
    return TRUE;
}

extern "C" LPVOID WINAPI HeapReAlloc(HANDLE heap, DWORD flags, LPVOID memory, SIZE_T bytes)
{
    if (!IsProcessHeap(heap) || memory == nullptr)
        return nullptr;
    CMemoryState& s = State();
    std::lock_guard guard(s.lock);
    auto it = s.blocks.find(reinterpret_cast<ULONG_PTR>(memory));
    if (it == s.blocks.end() || it->second.kind != EBlockKind::Heap)
        return nullptr;
    // Resize works on a copy, so a failure leaves the recorded block as it was.
    CBlock block = it->second;
    // In-place growth stops at the capacity: a 64-byte block cut to 32 can return to 64, but not
    // reach 65.
    if (!Resize(block, bytes, (flags & HEAP_ZERO_MEMORY) != 0,
                (flags & HEAP_REALLOC_IN_PLACE_ONLY) == 0))
        return nullptr;
    // Erased even when the address is unchanged, since emplace would keep the old entry and its
    // old size.
    s.blocks.erase(it);
    s.blocks.emplace(reinterpret_cast<ULONG_PTR>(block.data), block);
    return block.data;
}

extern "C" SIZE_T WINAPI HeapSize(HANDLE heap, DWORD, LPCVOID memory)
{
    // 0 is a valid size for a heap block, so failure needs another value.
    constexpr auto kFailed = static_cast<SIZE_T>(-1);
    if (!IsProcessHeap(heap))
        return kFailed;
    CMemoryState& s = State();
    std::lock_guard guard(s.lock);
    auto it = s.blocks.find(reinterpret_cast<ULONG_PTR>(memory));
    if (it == s.blocks.end() || it->second.kind != EBlockKind::Heap)
        return kFailed;
    return it->second.size;
}
