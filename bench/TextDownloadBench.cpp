// A full A4 page of 10-point DejaVu Sans at 600 dpi (66 lines of about 100 letters) through the
// text writer into a spooler job: once as downloaded TrueType outlines and once as downloaded
// bitmaps, the page's fonts removed at its end. Counters: the page's bytes, bytes a glyph, font
// operators skipped (of the six each run may send: bold, shear, scale, sub mode, writing mode,
// font) and, for outlines, the font header's bytes beside the font file's.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "render/base/RmPdev.h"
#include "render/color/ColorEngine.h"
#include "render/settings/RmSettings.h"
#include "render/text/FontDownload.h"
#include "render/text/TextRun.h"
#include "render/xl/XlFontWriters.h"
#include "render/xl/XlOperators.h"
#include "tests/render/CoreAnswers.h"
#include "tools/testkit/XlReader.h"
#include "platform/WinFile.h"
#include "platform/WinGdi.h"
#include "platform/WinMemory.h"
#include "platform/emu/EmuText.h"

#include "bench/support/SinkBenchJob.h"

namespace {

using namespace Qvpf;
using QvBench::Die;

constexpr int kLines = 66;
constexpr int kLineHeight = 100;     // device pixels at 600 dpi
constexpr double kTenPointPpem = 83; // 10 pt at 600 dpi
constexpr MIX kCopyPen = R2_COPYPEN | (R2_COPYPEN << 8);
constexpr uint16_t kNoTrueTypeDownload = 1335;
const std::u16string kJobFile = u"C:\\Jobs\\text-bench.prn";

const std::u16string kProse =
    u"The quick brown fox jumps over the lazy dog, and then it runs back across the field again. ";

struct CPage
{
    std::vector<QvEmu::CTextCall> lines;
    size_t glyphs = 0;
    ULONG fontFileBytes = 0;
};

const CPage& Page()
{
    static const CPage page = [] {
        CPage p;
        for (int i = 0; i < kLines; ++i) {
            QvEmu::CTrueTypeText call;
            call.ppem = kTenPointPpem;
            call.origin = {240, 300 + i * kLineHeight};
            // Each line starts a little further into the prose, so the lines differ.
            call.text = kProse.substr(static_cast<size_t>(i) % 20) + kProse.substr(0, 12);
            p.glyphs += call.text.size();
            QvEmu::CTextCall made = QvEmu::MakeTrueTypeText(call);
            if (!made.font)
                Die("DejaVu Sans is not installed");
            p.lines.push_back(std::move(made));
        }
        (void)FONTOBJ_pvTrueTypeFontFile(p.lines.front().font.get(), &p.fontFileBytes);
        return p;
    }();
    return page;
}

// The render record's state a text call needs, around the job's record.
void SetUpTextDevice(RmPdev* p, QvTest::CCoreAnswers& core)
{
    p->deviceModel = &core;
    CacheRmSettings(p, false);
    p->colorEngine.reset(new RmColorEngine);
    p->pageFlags =
        kPageDocumentStarted | kPageJobOpen | kPagePhysicalOpen | kPageLogicalOpen;
    p->pageState.pdev = p;
    p->pageState.ctm.m = RmMatrix{};
    if (p->heap == nullptr)
        p->heap = HeapCreate(0, 0, 0);
}

bool PrintPage(RmPdev* p, QvTest::CCoreAnswers& core)
{
    SetUpTextDevice(p, core);
    BRUSHOBJ black{0x000000, nullptr, 0};
    for (const QvEmu::CTextCall& line : Page().lines)
        if (!WriteTextOut(p, line.text.get(), line.font.get(), nullptr, nullptr, nullptr, &black,
                          nullptr, nullptr, kCopyPen, nullptr))
            return false;
    return RemoveDownloadedFonts(p) == 0;
}

std::string ReadJob()
{
    std::string bytes;
    HANDLE file = CreateFileW(kJobFile.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return bytes;
    char chunk[65536];
    DWORD read = 0;
    while (ReadFile(file, chunk, sizeof(chunk), &read, nullptr) && read > 0)
        bytes.append(chunk, read);
    CloseHandle(file);
    return bytes;
}

// Of the six font operators a run may skip, how many the page's runs skipped; and the bytes of
// the first font header.
struct CSkips
{
    double skipped = 0;
    double possible = 0;
    double headerBytes = 0;
};

CSkips CountSkips(const std::string& job)
{
    constexpr uint8_t kSkippable[] = {0x7D, 0x66, 0x65, 0x81, 0x56, 0x6F};
    const QvTest::XlStream stream = QvTest::ReadXlStream(job);
    CSkips out;
    int written = 0;
    bool inHeader = true;
    for (const QvTest::XlOperator& op : stream.operators) {
        if (op.op == XlOp::ReadFontHeader && inHeader)
            out.headerBytes += static_cast<double>(op.data.size());
        if (op.op == XlOp::EndFontHeader)
            inHeader = false;
        for (uint8_t s : kSkippable)
            written += op.op == s ? 1 : 0;
        if (op.op == 0xA8) {
            out.possible += 6;
            out.skipped += 6 - written;
            written = 0;
        }
    }
    return out;
}

void BM_FullPageOfTenPointText(benchmark::State& state)
{
    const bool bitmaps = state.range(0) != 0;
    const CPage& page = Page();
    QvTest::CCoreAnswers core;
    core.ints = {{20, 600}, {21, 600}, {270, 0}, {348, 300}, {386, 0}, {454, 0}, {455, 0},
                 {kNoTrueTypeDownload, bitmaps ? 1 : 0}};
    uint64_t bytes = 0;
    size_t calls = 0;
    for (auto _ : state)
        QvBench::RunSinkJob(
            state, kJobFile, [&](RmPdev* p) { return PrintPage(p, core); }, bytes, calls);
    const CSkips skips = CountSkips(ReadJob());
    state.counters["bytes"] = static_cast<double>(bytes);
    state.counters["glyphs"] = static_cast<double>(page.glyphs);
    state.counters["bytes_per_glyph"] = static_cast<double>(bytes) / static_cast<double>(page.glyphs);
    state.counters["font_ops_skipped"] = skips.skipped;
    state.counters["font_ops_skipped_share"] =
        skips.possible > 0 ? skips.skipped / skips.possible : 0;
    state.counters["header_bytes"] = skips.headerBytes;
    if (!bitmaps) {
        state.counters["font_file_bytes"] = static_cast<double>(page.fontFileBytes);
        state.counters["header_per_file"] =
            page.fontFileBytes > 0 ? skips.headerBytes / page.fontFileBytes : 0;
    }
}
BENCHMARK(BM_FullPageOfTenPointText)->ArgName("bitmaps")->Arg(0)->Arg(1)->Unit(
    benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
