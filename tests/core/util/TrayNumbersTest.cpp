// Tests of the device tray numbering per tray composition.
#include "core/util/TrayNumbers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <string_view>

namespace {

using Qvpf::MapTrayNumber;

// Pins the mapping from a tray index to a device tray number, which depends on the composition
// text. Index 5 gives 6 for 4TrayHC, 9 for 5Tray and 6 for other texts. A near miss such as 5tray
// takes the general numbering, so its index 5 gives 6 and not 9.
TEST(TrayNumbersTest, IndexesMapByComposition)
{
    const struct
    {
        std::string_view composition;
        uint32_t index;
        uint32_t tray;
    } cases[] = {
        {"4TrayHC", 0, 1},
        {"4TrayHC", 2, 2},
        {"4TrayHC", 3, 5},
        {"4TrayHC", 4, 6},
        {"4TrayHC", 5, 6},
        {"4TrayHC", 6, 7},
        {"4TrayHC", 20, 21},
        {"5Tray", 0, 0},
        {"5Tray", 4, 4},
        {"5Tray", 5, 9},
        {"5Tray", 6, 6},
        {"5Tray", 20, 20},
        {"", 0, 1},
        {"", 3, 3},
        {"", 4, 4},
        {"", 5, 6},
        {"", 6, 7},
        // Compositions are compared exactly.
        {"5tray", 5, 6},
        {"4TrayHCX", 3, 3},
        {"Standard", 1, 1},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(MapTrayNumber(cases[i].composition, cases[i].index), cases[i].tray);
    }
}

TEST(TrayNumbersTest, LargestIndexWrapsWhereOneIsAdded)
{
    // The general numbering adds one to high indexes, so the largest wraps to 0; 5Tray returns it
    // unchanged.
    EXPECT_EQ(MapTrayNumber("", UINT32_MAX), 0u);
    EXPECT_EQ(MapTrayNumber("5Tray", UINT32_MAX), UINT32_MAX);
}

} // namespace
