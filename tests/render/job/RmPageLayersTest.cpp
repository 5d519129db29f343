// The stamp and header/footer layer switches and the turned logical page.
#include <gtest/gtest.h>

#include "render/job/RmPageLayers.h"
#include "render/base/RmPdev.h"

namespace {

using namespace Qvpf;

TEST(RmPageLayersTest, StampLayerNeedsAnOpenPageAndAStamp)
{
    RmPdev pdev;
    EXPECT_EQ(SetStampDrawing(&pdev, true, false), -1); // no page open
    pdev.pageFlags = kPageDocumentStarted | kPageJobOpen | kPagePhysicalOpen;

    // A job with neither stamp nor header and footer refuses the stamp, but the switch is on.
    EXPECT_EQ(SetStampDrawing(&pdev, true, true), -1);
    EXPECT_EQ(pdev.stampSwitch, 1u);
    EXPECT_EQ(pdev.headerFooterSwitch, 0u);
    EXPECT_EQ(IsStampOrHeaderMode(&pdev), 0);

    pdev.jobOptions.StampPerPage = 1;
    pdev.jobOptions.stampValue = 7;
    EXPECT_EQ(SetStampDrawing(&pdev, true, false), 0);
    EXPECT_EQ(IsStampOrHeaderMode(&pdev), 1);
    EXPECT_EQ(GetStampModeValue(&pdev), 7);

    EXPECT_EQ(SetStampDrawing(&pdev, false, true), 0);
    EXPECT_EQ(IsStampOrHeaderMode(&pdev), 1); // the header/footer layer
    EXPECT_EQ(GetStampModeValue(&pdev), 0);
    EXPECT_EQ(SetStampDrawing(&pdev, false, false), 0);
    EXPECT_EQ(IsStampOrHeaderMode(&pdev), 0);
}

TEST(RmPageLayersTest, LogicalPageTurnFollowsCellsAndBooklet)
{
    struct CCase
    {
        int32_t booklet;
        uint32_t orientation, landscape, cellsTurned, twoUp, replay;
        uint16_t cells;
        int rotated;
    };
    const CCase cases[] = {
        {0, 1, 0, 0, 0, 0, 1, 1}, // landscape page, one cell
        {0, 0, 1, 0, 0, 0, 1, 0},
        {0, 0, 1, 0, 0, 0, 4, 1}, // four cells follow the landscape setting
        {0, 1, 0, 1, 0, 0, 2, 1}, // turned cells on a portrait sheet
        {0, 1, 1, 1, 0, 0, 2, 0},
        {1, 0, 1, 0, 0, 0, 1, 0}, // booklet: the opposite
        {1, 0, 0, 0, 0, 0, 1, 1},
        {1, 0, 0, 0, 1, 1, 1, 0}, // two-up booklet being replayed: as it is
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        RmPdev pdev;
        pdev.jobOptions.booklet = cases[i].booklet;
        pdev.layout.orientation = cases[i].orientation;
        pdev.layout.landscapeSetting = cases[i].landscape;
        pdev.layout.cellsTurned = cases[i].cellsTurned;
        pdev.layout.bookletTwoUp = cases[i].twoUp;
        pdev.bookletReplay[1] = cases[i].replay;
        pdev.layout.nupCells = cases[i].cells;
        EXPECT_EQ(IsLogicalPageRotated(&pdev), cases[i].rotated);
    }
}

} // namespace
