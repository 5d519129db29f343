// The owners of what the render device record holds outside itself: each frees its block
// through the free function of the room that makes it, so the record's teardown is its
// destructor.
#pragma once

#include <memory>
#include <utility>

#include "core/util/CHandleOwner.h"
#include "platform/WinEng.h"
#include "platform/WinMemory.h"
#include "platform/WinTypes.h"

namespace Qvpf {

struct ImageBandList;
struct ImageSpoolFile;
struct FontSubstitutes;
struct RmColorEngine;
struct RotationBuffer;
struct XlOutputSink;

// Each calls the room's own free (defined beside it in xl/), so the record needs nothing above it.
struct XlOutputSinkFree
{
    void operator()(XlOutputSink* sink) const;
};
struct ImageSpoolFileFree
{
    void operator()(ImageSpoolFile* file) const;
};
struct ImageBandListFree
{
    void operator()(ImageBandList* bands) const;
};
struct RmColorEngineFree
{
    void operator()(RmColorEngine* engine) const;
};
struct RotationBufferFree
{
    void operator()(RotationBuffer* buffer) const;
};
struct FontSubstitutesFree
{
    void operator()(FontSubstitutes* substitutes) const;
};

using CXlOutputSinkOwner = std::unique_ptr<XlOutputSink, XlOutputSinkFree>;
using CImageSpoolOwner = std::unique_ptr<ImageSpoolFile, ImageSpoolFileFree>;
using CImageBandsOwner = std::unique_ptr<ImageBandList, ImageBandListFree>;
using CColorEngineOwner = std::unique_ptr<RmColorEngine, RmColorEngineFree>;
using CRotationBufferOwner = std::unique_ptr<RotationBuffer, RotationBufferFree>;
using CFontSubstitutesOwner = std::unique_ptr<FontSubstitutes, FontSubstitutesFree>;

namespace HandleTraits {

struct EngPalette
{
    using Handle = HPALETTE;
    static Handle Empty() { return nullptr; }
    static bool IsOpen(Handle h) { return h != nullptr; }
    static void Close(Handle h) { (void)EngDeletePalette(h); }
};

} // namespace HandleTraits

using CEngPaletteOwner = CHandleOwner<HandleTraits::EngPalette>;

// A block of the record's private heap, given back to that heap; the blocks it points to in
// the same heap go with the heap itself. Freeing leaves the last error as it was.
template <class T>
class CHeapBlock
{
public:
    CHeapBlock() = default;
    CHeapBlock(HANDLE heap, T* block) : m_heap(heap), m_block(block) {}
    ~CHeapBlock() { Reset(); }
    CHeapBlock(const CHeapBlock&) = delete;
    CHeapBlock& operator=(const CHeapBlock&) = delete;
    CHeapBlock(CHeapBlock&& other) noexcept
        : m_heap(other.m_heap), m_block(std::exchange(other.m_block, nullptr))
    {
    }
    CHeapBlock& operator=(CHeapBlock&& other) noexcept
    {
        if (this != &other) {
            Reset();
            m_heap = other.m_heap;
            m_block = std::exchange(other.m_block, nullptr);
        }
        return *this;
    }

    explicit operator bool() const { return m_block != nullptr; }
    [[nodiscard]] T* Get() const { return m_block; }
    T& operator[](size_t i) const { return m_block[i]; }
    // Gives the block up without freeing it.
    [[nodiscard]] T* Release() { return std::exchange(m_block, nullptr); }
    void Reset()
    {
        T* old = std::exchange(m_block, nullptr);
        if (old != nullptr && m_heap != nullptr) {
            const DWORD error = GetLastError();
            (void)HeapFree(m_heap, 0, old);
            SetLastError(error);
        }
    }

private:
    HANDLE m_heap = nullptr;
    T* m_block = nullptr;
};

} // namespace Qvpf
