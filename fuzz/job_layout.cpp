// Fuzz target: arbitrary setting values through the job options, the layout state and the cell
// placement: loading fails cleanly or every cell of both sides gets a finite matrix and a proper
// rectangle; the job-information lines of the job come out whole through any buffer size.
//
// Input: pairs of bytes (little-endian int16), one per setting of kSettings in order, then the
// logical and physical paper and printable sizes, then the trailer buffer size.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "render/job/RmJobInfo.h"
#include "render/layout/RmJobLayout.h"
#include "render/base/RmPdev.h"
#include "render/layout/RmPlacement.h"
#include "render/settings/RmSettings.h"
#include "tests/render/RmJobFixture.h"

namespace {

using namespace Qvpf;

constexpr uint16_t kSettings[] = {7,    12,   16,   18,   20,   262,  263,  264,  267, 268,
                                  269,  270,  294,  295,  296,  321,  322,  323,  324, 332,
                                  382,  437,  446,  459,  460,  461,  480,  481,  482, 1281,
                                  1283, 1289, 1291, 1292, 1312, 1363, 4364, 4370, 4371};

class CInput
{
public:
    CInput(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    int16_t Next()
    {
        if (m_at + 2 > m_size)
            return 0;
        const auto v = static_cast<int16_t>(m_data[m_at] | (m_data[m_at + 1] << 8));
        m_at += 2;
        return v;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};

void Geometry(PageGeometry& g, CInput& in)
{
    g.paperSizeId = in.Next();
    g.paperWidth = in.Next();
    g.paperHeight = in.Next();
    g.printableWidth = in.Next();
    g.printableHeight = in.Next();
    g.centredLeft = static_cast<int16_t>((g.paperWidth - g.printableWidth + 1) / 2);
    g.centredTop = static_cast<int16_t>((g.paperHeight - g.printableHeight + 1) / 2);
    g.marginLeft = g.marginRight = g.centredLeft;
    g.marginTop = g.marginBottom = g.centredTop;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QvTest::CJobCore core;
    CInput in(data, size);
    core.ints.clear();
    for (uint16_t id : kSettings)
        core.ints[id] = in.Next();

    RmPdev pdev;
    pdev.magic = pdev.closingMagic = kRmPdevMagic;
    pdev.colorDeviceKind = 2;
    pdev.deviceModel = &core;
    CacheRmSettings(&pdev, false);

    RmJobOptions options;
    RmLayoutState layout;
    RmJobData jobData;
    if (LoadJobOptions(options, &pdev, kXlVersionLast, &core, jobData) != 0 ||
        LoadLayoutState(layout, &pdev, options, &core) != 0)
        return 0;
    Geometry(layout.logicalPage, in);
    Geometry(layout.physicalPage, in);
    layout.orientation = static_cast<uint32_t>(in.Next() & 1);

    for (int side = 0; side < 2; ++side)
        for (int cell = 0; cell < layout.nupCells; ++cell) {
            RmMatrix m;
            RmCellRect r;
            if (GetNupCellMatrix(0, &m, &layout, cell, side) != 0 ||
                GetNupCellRect(&r, 0, &layout, cell, side) != 0)
                std::abort();
            for (float v : {m.a, m.b, m.c, m.d, m.e, m.f})
                if (!std::isfinite(v))
                    std::abort();
        }

    RmJobInfo record;
    CreateJobInfoRecord(record);
    RmJobInfoPageFacts page;
    page.paperWidth = layout.physicalPage.paperWidth;
    page.paperHeight = layout.physicalPage.paperHeight;
    page.pageModeWord = 2;
    page.colorMode = options.colorMode;
    page.duplexMode = layout.duplexMode;
    if (AddPageJobInfo(record, page) != 0)
        return 0;
    FillJobInfoRecord(record, options, layout, {});
    std::vector<char> buffer(static_cast<size_t>(static_cast<uint16_t>(in.Next()) % 600 + 1));
    int more = 1;
    uint32_t warnings = 0;
    for (int calls = 0; more; ++calls) {
        const int n = FormatJobInfoLines(record, buffer.data(), buffer.size(), more, warnings);
        if (n < 0)
            break;
        // Whole lines only; a buffer that takes a line is never left asking for ever.
        if ((n > 0 && buffer[static_cast<size_t>(n) - 1] != '\n') || calls > 100)
            std::abort();
    }
    return 0;
}
