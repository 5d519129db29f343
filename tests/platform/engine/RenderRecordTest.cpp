// The render record keeps the last calls within its bound, so that a long job holds no more
// than a short one.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#if defined(__SANITIZE_ADDRESS__)
#define QVPF_HEAP_BY_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QVPF_HEAP_BY_SANITIZER 1
#endif
#endif
#ifdef QVPF_HEAP_BY_SANITIZER
#include <sanitizer/allocator_interface.h>
#else
#include <malloc.h>
#endif

#include "platform/emu/EmuMachine.h"
#include "platform/emu/EmuRender.h"
#include "platform/engine/internal/RenderRecord.h"

namespace {

using QvPlatform::CPluginCallScope;

size_t HeapInUse()
{
#ifdef QVPF_HEAP_BY_SANITIZER
    return __sanitizer_get_current_allocated_bytes();
#else
    return mallinfo2().uordblks;
#endif
}

// The calls a blank page brings to the record, as the Unidrv stand-in makes them for a plug-in
// that hooks the page calls and erases its band.
void RecordBlankPage(uint32_t device, int page)
{
    {
        CPluginCallScope start(device, "DrvStartPage", "");
        start.SetResult("TRUE");
    }
    CPluginCallScope send(device, "DrvSendPage", "");
    QvPlatform::RecordEngineCall("EngEraseSurface", "(0,0,4960,7016) color=0xFFFFFF", "TRUE");
    QvPlatform::RecordEngineCall("EngWritePrinter", "bytes=" + std::to_string(512 + page % 7),
                                 "TRUE");
    send.SetResult("TRUE");
}

TEST(RenderRecordTest, KeepsTheLastCallsWithinTheMachinesBound)
{
    EXPECT_EQ(QvEmu::RenderRecordBound(), QvEmu::kDefaultRenderRecordBound);
    QvEmu::SetRenderRecordBound(3);
    {
        // A call that calls pushes out of the record while it runs still ends cleanly.
        CPluginCallScope outer(1, "DrvEndDoc", "");
        for (int i = 0; i < 4; ++i) {
            CPluginCallScope inner(1, "DrvEscape", "escape=" + std::to_string(i));
            inner.SetResult(std::to_string(i));
            QvPlatform::RecordEngineCall("EngWritePrinter", "bytes=" + std::to_string(i), "TRUE");
        }
        outer.SetResult("TRUE");
    }
    const auto calls = QvEmu::PluginCalls();
    ASSERT_EQ(calls.size(), 3u);
    for (size_t i = 0; i < calls.size(); ++i) {
        EXPECT_EQ(calls[i].arguments, "escape=" + std::to_string(i + 1));
        EXPECT_EQ(calls[i].result, std::to_string(i + 1)); // results reach the calls kept
        EXPECT_EQ(calls[i].depth, 2);
        if (i > 0)
            EXPECT_LT(calls[i - 1].sequence, calls[i].sequence);
    }
    const auto engine = QvEmu::EngineCalls();
    ASSERT_EQ(engine.size(), 3u);
    EXPECT_EQ(engine.front().arguments, "bytes=1");
    EXPECT_TRUE(engine.front().byPlugin);

    // A smaller bound drops the oldest at once; a cleared record starts again.
    QvEmu::SetRenderRecordBound(1);
    EXPECT_EQ(QvEmu::PluginCalls().at(0).arguments, "escape=3");
    QvEmu::ClearRenderRecord();
    {
        CPluginCallScope next(1, "DrvStartDoc", "job=2");
        next.SetResult("TRUE");
    }
    ASSERT_EQ(QvEmu::PluginCalls().size(), 1u);
    EXPECT_EQ(QvEmu::PluginCalls()[0].result, "TRUE");

    // The bound is the machine's: a new machine has the default again.
    QvEmu::UseFreshMachine();
    EXPECT_EQ(QvEmu::RenderRecordBound(), QvEmu::kDefaultRenderRecordBound);
    EXPECT_TRUE(QvEmu::PluginCalls().empty());
}

// The record is driven as a blank job drives it, with the machine's defaults; the heap the
// process has in use is sampled as the pages go, its peak taken for each job.
TEST(RenderRecordTest, HundredThousandBlankPagesPeakWithinTwoMegabytesOfAThousand)
{
    auto job = [](int pages) {
        QvEmu::ClearRenderRecord();
        const size_t before = HeapInUse();
        size_t peak = 0;
        {
            CPluginCallScope start(1, "DrvStartDoc", "doc=\"Blank\" job=1");
            for (int page = 0; page < pages; ++page) {
                RecordBlankPage(1, page);
                if (page % 250 == 0)
                    peak = std::max(peak, HeapInUse());
            }
        }
        peak = std::max(peak, HeapInUse());
        return peak > before ? peak - before : 0;
    };
    const size_t thousand = job(1000);
    const size_t hundredThousand = job(100000);
    EXPECT_LE(hundredThousand, thousand + 2 * 1024 * 1024)
        << "1,000 pages: " << thousand << " bytes, 100,000 pages: " << hundredThousand;
    // The record holds its bound, not the job.
    EXPECT_EQ(QvEmu::PluginCalls().size(), QvEmu::kDefaultRenderRecordBound);
}

} // namespace
