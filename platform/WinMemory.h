// Win32 memory: the global and local allocators and the process heap.
//
// Global and local memory are one allocator, as on Win32: a block from LocalAlloc may be freed
// with GlobalFree. Fixed blocks are their own pointers; a movable block is a handle that
// GlobalLock turns into a pointer. Blocks never move while locked, and a growing GlobalReAlloc of a
// fixed or locked block fails unless GMEM_MOVEABLE allows a new address. Every handle and heap
// block is checked against the live blocks, so a stray or doubly freed pointer fails with an error
// rather than corrupting memory.
#pragma once

#include "platform/WinTypes.h"

#ifndef ERROR_DISCARDED
#define ERROR_DISCARDED 157
#endif
#ifndef ERROR_NOT_LOCKED
#define ERROR_NOT_LOCKED 158
#endif

#define GMEM_FIXED 0x0000
#define GMEM_MOVEABLE 0x0002
#define GMEM_NOCOMPACT 0x0010
#define GMEM_NODISCARD 0x0020
#define GMEM_ZEROINIT 0x0040
#define GMEM_MODIFY 0x0080
#define GMEM_DISCARDABLE 0x0100
#define GMEM_NOT_BANKED 0x1000
#define GMEM_SHARE 0x2000
#define GMEM_DDESHARE 0x2000
#define GMEM_NOTIFY 0x4000
#define GHND (GMEM_MOVEABLE | GMEM_ZEROINIT)
#define GPTR (GMEM_FIXED | GMEM_ZEROINIT)

#define LMEM_FIXED 0x0000
#define LMEM_MOVEABLE 0x0002
#define LMEM_NOCOMPACT 0x0010
#define LMEM_NODISCARD 0x0020
#define LMEM_ZEROINIT 0x0040
#define LMEM_MODIFY 0x0080
#define LMEM_DISCARDABLE 0x0F00
#define LHND (LMEM_MOVEABLE | LMEM_ZEROINIT)
#define LPTR (LMEM_FIXED | LMEM_ZEROINIT)

// Null with ERROR_NOT_ENOUGH_MEMORY when the memory is not there, ERROR_INVALID_PARAMETER for
// unknown flags. A movable block of 0 bytes has a handle but no memory (GlobalLock gives null).
extern "C" HGLOBAL WINAPI GlobalAlloc(UINT flags, SIZE_T bytes);
// Null on success (also for null); the handle itself with ERROR_INVALID_HANDLE when it is not a
// live block.
extern "C" HGLOBAL WINAPI GlobalFree(HGLOBAL memory);
// A fixed block's pointer, or a movable block's memory with its lock count raised (null with
// ERROR_DISCARDED for a movable block without memory).
extern "C" LPVOID WINAPI GlobalLock(HGLOBAL memory);
// Lowers a movable block's lock count: TRUE while still locked, FALSE with NO_ERROR when it
// reaches 0, FALSE with ERROR_NOT_LOCKED when it was not locked. TRUE for fixed blocks.
extern "C" BOOL WINAPI GlobalUnlock(HGLOBAL memory);
// The size asked for at allocation; 0 with ERROR_INVALID_HANDLE for no block.
extern "C" SIZE_T WINAPI GlobalSize(HGLOBAL memory);
// New size (GMEM_ZEROINIT zero-fills the growth) or, with GMEM_MODIFY, new flags. Returns the
// block's handle, which is new only for a fixed block that had to move; null on failure with the
// old block intact.
extern "C" HGLOBAL WINAPI GlobalReAlloc(HGLOBAL memory, SIZE_T bytes, UINT flags);

extern "C" HLOCAL WINAPI LocalAlloc(UINT flags, SIZE_T bytes);
extern "C" HLOCAL WINAPI LocalFree(HLOCAL memory);
extern "C" SIZE_T WINAPI LocalSize(HLOCAL memory);

// The process heap and private heaps. HeapAlloc and HeapReAlloc set no last error on failure,
// as on Windows; HeapSize gives (SIZE_T)-1 for a pointer that is not a live block of the heap.
// A block belongs to the heap it came from: another heap's functions refuse it.
#define HEAP_NO_SERIALIZE 0x00000001
#define HEAP_GENERATE_EXCEPTIONS 0x00000004
#define HEAP_ZERO_MEMORY 0x00000008
#define HEAP_REALLOC_IN_PLACE_ONLY 0x00000010
#define HEAP_CREATE_ENABLE_EXECUTE 0x00040000

extern "C" HANDLE WINAPI GetProcessHeap();
extern "C" LPVOID WINAPI HeapAlloc(HANDLE heap, DWORD flags, SIZE_T bytes);
extern "C" BOOL WINAPI HeapFree(HANDLE heap, DWORD flags, LPVOID memory);
extern "C" LPVOID WINAPI HeapReAlloc(HANDLE heap, DWORD flags, LPVOID memory, SIZE_T bytes);
extern "C" SIZE_T WINAPI HeapSize(HANDLE heap, DWORD flags, LPCVOID memory);
// A private heap: maximumSize 0 grows as needed, else its blocks may hold at most that many
// bytes. HeapDestroy frees every block of the heap at once; FALSE with ERROR_INVALID_HANDLE for
// the process heap or a heap that is no more.
extern "C" HANDLE WINAPI HeapCreate(DWORD options, SIZE_T initialSize, SIZE_T maximumSize);
extern "C" BOOL WINAPI HeapDestroy(HANDLE heap);
