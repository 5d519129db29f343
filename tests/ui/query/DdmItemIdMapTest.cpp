// The request-id table: its blocks as listed, both lookups for every pair, the two pairs beyond
// their block's range and the ids no block serves.
#include "ui/query/DdmItemIdMap.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using namespace Qvpf;

TEST(DdmItemIdMapTest, BlocksHoldTheirRangesAndPairCounts)
{
    const struct
    {
        uint16_t first, last;
        size_t pairs;
    } expected[] = {
        {1, 25, 25},      {257, 303, 47},    {304, 351, 48},     {352, 399, 48},
        {400, 447, 48},   {4097, 4137, 40},  {449, 512, 64},     {961, 988, 24},
        {513, 578, 65},   {2305, 2560, 256}, {769, 835, 69},     {897, 928, 32},
        {1025, 1119, 95}, {1281, 1679, 280}, {36865, 36874, 10}, {8193, 9502, 128},
    };
    const auto blocks = DdmItemIdBlocks();
    ASSERT_EQ(blocks.size(), std::size(expected));
    size_t total = 0;
    for (size_t i = 0; i < blocks.size(); ++i) {
        SCOPED_TRACE(i + 1);
        EXPECT_EQ(blocks[i].first, expected[i].first);
        EXPECT_EQ(blocks[i].last, expected[i].last);
        EXPECT_EQ(blocks[i].pairs.size(), expected[i].pairs);
        total += blocks[i].pairs.size();
    }
    EXPECT_EQ(total, 1279u);
}

TEST(DdmItemIdMapTest, EveryPairIsFoundBothWaysButThoseBeyondTheirBlock)
{
    // The first request id naming each item, blocks in order.
    std::map<DdmItemId, uint16_t> firstId;
    for (const DdmItemIdBlock& block : DdmItemIdBlocks())
        for (const DdmItemIdPair& pair : block.pairs)
            firstId.try_emplace(pair.item, pair.requestId);

    for (const DdmItemIdBlock& block : DdmItemIdBlocks()) {
        for (const DdmItemIdPair& pair : block.pairs) {
            SCOPED_TRACE(pair.requestId);
            const bool inRange = pair.requestId >= block.first && pair.requestId <= block.last;
            EXPECT_EQ(MapRequestItemId(pair.requestId), inRange ? pair.item : 0);
            EXPECT_EQ(MapDdmItemToRequestId(pair.item), firstId.at(pair.item));
        }
    }
}

TEST(DdmItemIdMapTest, KnownPairsAndMisses)
{
    const struct
    {
        uint16_t requestId;
        DdmItemId forward; // request id -> item
        DdmItemId item;    // item -> request id
        uint16_t backward;
    } cases[] = {
        {8, 8, 8, 8},
        {270, 270, 270, 270},
        {289, 1832, 1832, 289},
        {803, 4355, 4355, 803},
        {1428, 8210, 8210, 1428},
        {8240, 29259, 29259, 8240},
        {9490, 29261, 29261, 9490},
        {836, 0, 4373, 836}, // listed in block 11 beyond its range
        {837, 0, 4374, 837},
        {974, 486, 486, 974},
        {0, 0, 0, 0},
        {26, 0, 26, 0},    // between blocks 1 and 2
        {570, 0, 1879, 0}, // a gap inside block 9
        {4130, 0, 483, 0}, // a gap inside block 6
        {981, 0, 1368, 0}, // a gap inside block 8
        {65535, 0, 65535, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.requestId);
        EXPECT_EQ(MapRequestItemId(c.requestId), c.forward);
        EXPECT_EQ(MapDdmItemToRequestId(c.item), c.backward);
    }
}

} // namespace
