// Global, local and process-heap memory.
#include "platform/WinMemory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

namespace {

// Checks the results, sizes, contents and error codes of Windows memory calls on global and local
// blocks, the process heap and private heaps. Tests follow a block from allocation through locking
// or resizing to its release, then often use the stale handle again, which must be refused.
// AllZero scans byte by byte for the zero-fill flags and is true for a length of 0. The order of
// calls matters, because lock counts and earlier frees decide what the next call returns.
bool AllZero(const void* p, size_t n)
{
    const auto* bytes = static_cast<const unsigned char*>(p);
    for (size_t i = 0; i < n; ++i)
        if (bytes[i] != 0)
            return false;
    return true;
}

} // namespace

TEST(MemoryTest, FixedBlocksAreTheirPointersMovableOnesNeedLocking)
{
    HGLOBAL fixed = GlobalAlloc(GPTR, 100);
    ASSERT_NE(fixed, nullptr);
    EXPECT_TRUE(AllZero(fixed, 100));
    EXPECT_EQ(GlobalLock(fixed), fixed);
    EXPECT_TRUE(GlobalUnlock(fixed));
    EXPECT_EQ(GlobalSize(fixed), 100u);

    HGLOBAL movable = GlobalAlloc(GHND, 64);
    ASSERT_NE(movable, nullptr);
    // A movable handle is not an address; the data is reached only through the pointer that
    // GlobalLock returns.
    auto* data = static_cast<unsigned char*>(GlobalLock(movable));
    ASSERT_NE(data, nullptr);
    EXPECT_NE(static_cast<void*>(data), movable);
    EXPECT_TRUE(AllZero(data, 64));
    // A second lock gives the same address and raises the count to 2, so two unlocks are needed.
    EXPECT_EQ(GlobalLock(movable), data);
    EXPECT_TRUE(GlobalUnlock(movable)); // still locked once
    // A value other than NO_ERROR, to show that the unlock itself resets it.
    SetLastError(5);
    // FALSE has two meanings: with NO_ERROR the count has just reached zero, with ERROR_NOT_LOCKED
    // it was zero already.
    EXPECT_FALSE(GlobalUnlock(movable));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(NO_ERROR));
    EXPECT_FALSE(GlobalUnlock(movable));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_LOCKED));

    // One allocator: local memory frees as global memory and the other way round.
    HLOCAL local = LocalAlloc(LPTR, 8);
    EXPECT_EQ(LocalSize(local), 8u);
    EXPECT_EQ(GlobalFree(local), nullptr);
    EXPECT_EQ(LocalFree(movable), nullptr);
    EXPECT_EQ(GlobalFree(fixed), nullptr);
    EXPECT_EQ(GlobalFree(nullptr), nullptr);

    // A block freed twice is refused, not freed again.
    EXPECT_EQ(GlobalFree(fixed), fixed);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(GlobalSize(fixed), 0u);
    EXPECT_EQ(GlobalLock(movable), nullptr);
}

TEST(MemoryTest, ReAllocMovesOnlyWhenAllowed)
{
    auto* fixed = static_cast<char*>(GlobalAlloc(GMEM_FIXED, 16));
    ASSERT_NE(fixed, nullptr);
    std::memcpy(fixed, "0123456789abcdef", 16);
    EXPECT_EQ(GlobalReAlloc(fixed, 8, 0), fixed); // shrinks in place
    EXPECT_EQ(GlobalSize(fixed), 8u);
    // Without GMEM_MOVEABLE a fixed block may not change its address, so growing it to 1 MiB fails
    // and leaves the old 8 bytes in place.
    EXPECT_EQ(GlobalReAlloc(fixed, 1 << 20, 0), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
    EXPECT_EQ(GlobalSize(fixed), 8u);

    // The flag lets the block move, so from here on only the returned pointer counts.
    auto* grown = static_cast<char*>(GlobalReAlloc(fixed, 4096, GMEM_MOVEABLE | GMEM_ZEROINIT));
    ASSERT_NE(grown, nullptr);
    EXPECT_EQ(std::memcmp(grown, "01234567", 8), 0);
    // The block had shrunk to 8 bytes, so all behind them counts as new: the old "89abcdef" must
    // not show through.
    EXPECT_TRUE(AllZero(grown + 8, 4096 - 8));
    EXPECT_EQ(GlobalSize(grown), 4096u);
    EXPECT_EQ(GlobalFree(grown), nullptr);

    HGLOBAL movable = GlobalAlloc(GMEM_MOVEABLE, 4);
    std::memcpy(GlobalLock(movable), "wxyz", 4);
    EXPECT_EQ(GlobalReAlloc(movable, 1 << 20, 0), nullptr); // locked: stays where it is
    // FALSE here means the last lock is gone, not that the call failed.
    EXPECT_FALSE(GlobalUnlock(movable));
    // The handle stays the same while its data may move, so the contents are locked again before
    // they are read.
    EXPECT_EQ(GlobalReAlloc(movable, 1 << 20, GMEM_ZEROINIT), movable);
    EXPECT_EQ(std::memcmp(GlobalLock(movable), "wxyz", 4), 0);
    EXPECT_FALSE(GlobalUnlock(movable));
    EXPECT_EQ(GlobalFree(movable), nullptr);
}

TEST(MemoryTest, BadFlagsAndSizesFail)
{
    EXPECT_EQ(GlobalAlloc(0x8000, 4), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(GlobalAlloc(GMEM_FIXED, std::numeric_limits<SIZE_T>::max()), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));

    HGLOBAL empty = GlobalAlloc(GMEM_MOVEABLE, 0);
    ASSERT_NE(empty, nullptr);
    // A movable block of no bytes has a valid handle but nothing to lock; the handle must still be
    // freed.
    EXPECT_EQ(GlobalLock(empty), nullptr);
    EXPECT_EQ(GlobalFree(empty), nullptr);
}

TEST(MemoryTest, ProcessHeapBlocks)
{
    HANDLE heap = GetProcessHeap();
    ASSERT_NE(heap, nullptr);
    auto* block = static_cast<char*>(HeapAlloc(heap, HEAP_ZERO_MEMORY, 32));
    ASSERT_NE(block, nullptr);
    EXPECT_TRUE(AllZero(block, 32));
    EXPECT_EQ(HeapSize(heap, 0, block), 32u);
    // The refused growth leaves the block valid, so it can be written and resized next.
    EXPECT_EQ(HeapReAlloc(heap, HEAP_REALLOC_IN_PLACE_ONLY, block, 1 << 20), nullptr);
    block[0] = 'q';
    auto* grown = static_cast<char*>(HeapReAlloc(heap, HEAP_ZERO_MEMORY, block, 64));
    ASSERT_NE(grown, nullptr);
    EXPECT_EQ(grown[0], 'q');
    // Zeroing covers only the added bytes 32 to 63.
    EXPECT_TRUE(AllZero(grown + 32, 32));

    int local = 0;
    // The address of a stack variable is no heap block, so it must be refused.
    EXPECT_FALSE(HeapFree(heap, 0, &local));
    // HeapSize reports failure as the largest SIZE_T, as 0 is a possible size.
    EXPECT_EQ(HeapSize(heap, 0, &local), static_cast<SIZE_T>(-1));
    EXPECT_TRUE(HeapFree(heap, 0, nullptr));
    EXPECT_TRUE(HeapFree(heap, 0, grown));
    EXPECT_FALSE(HeapFree(heap, 0, grown));
    EXPECT_EQ(HeapAlloc(reinterpret_cast<HANDLE>(0x40), 0, 8), nullptr);

    // Heap blocks are not global memory.
    void* other = HeapAlloc(heap, 0, 8);
    // The refusal leaves the block alive, so its own heap can still free it.
    EXPECT_EQ(GlobalFree(other), other);
    EXPECT_TRUE(HeapFree(heap, 0, other));
}

TEST(MemoryTest, PrivateHeapsKeepTheirBlocksUntilDestroyedWithThem)
{
    // A maximum of 0 lets the heap grow past its initial 8192 bytes.
    HANDLE heap = HeapCreate(0, 8192, 0);
    ASSERT_NE(heap, nullptr);
    auto* a = static_cast<char*>(HeapAlloc(heap, HEAP_ZERO_MEMORY, 100));
    void* b = HeapAlloc(heap, 0, 5000);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(AllZero(a, 100));
    EXPECT_EQ(HeapSize(heap, 0, a), 100u);
    // A block belongs to its heap: the process heap refuses it, and the other way round.
    EXPECT_FALSE(HeapFree(GetProcessHeap(), 0, a));
    EXPECT_EQ(HeapSize(GetProcessHeap(), 0, a), static_cast<SIZE_T>(-1));
    void* processBlock = HeapAlloc(GetProcessHeap(), 0, 8);
    EXPECT_FALSE(HeapFree(heap, 0, processBlock));
    EXPECT_TRUE(HeapFree(GetProcessHeap(), 0, processBlock));
    EXPECT_TRUE(HeapFree(heap, 0, b));
    // Destroying the heap frees what is left in it; the heap is then gone.
    EXPECT_TRUE(HeapDestroy(heap));
    EXPECT_EQ(HeapSize(heap, 0, a), static_cast<SIZE_T>(-1));
    EXPECT_EQ(HeapAlloc(heap, 0, 8), nullptr);
    EXPECT_FALSE(HeapDestroy(heap));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_FALSE(HeapDestroy(GetProcessHeap()));

    // A heap of a fixed size refuses what would pass it.
    HANDLE fixed = HeapCreate(0, 0, 1000);
    ASSERT_NE(fixed, nullptr);
    // With 900 of 1000 bytes taken, 200 more would make 1100, and resizing to 1200 passes the
    // limit as well.
    void* most = HeapAlloc(fixed, 0, 900);
    ASSERT_NE(most, nullptr);
    EXPECT_EQ(HeapAlloc(fixed, 0, 200), nullptr);
    EXPECT_EQ(HeapReAlloc(fixed, 0, most, 1200), nullptr);
    EXPECT_TRUE(HeapFree(fixed, 0, most));
    // Freed space is given back to the limit, and a single block may fill all 1000 bytes.
    EXPECT_NE(HeapAlloc(fixed, 0, 1000), nullptr);
    EXPECT_TRUE(HeapDestroy(fixed));
    EXPECT_EQ(HeapCreate(0x80, 0, 0), nullptr);
    // The initial size may not exceed a maximum that is set.
    EXPECT_EQ(HeapCreate(0, 2000, 1000), nullptr);
}
