// The request-id table, written as runs and laid out into its pair lists at compile time.
#include "ui/query/DdmItemIdMap.h"

#include <array>
#include <cstddef>

namespace Qvpf {

namespace {

// Request ids first..last pair with items item, item + 1, ...
struct CRun
{
    uint16_t first;
    uint16_t last;
    uint16_t item;
};

// The range is written by hand and not derived from the runs, so both must be kept in step. Ids
// inside the range may lack a pair: 4130 lies within 4097..4137, but no run of that block covers
// it.
struct CBlockRuns
{
    uint16_t first;
    uint16_t last;
    std::span<const CRun> runs;
};

constexpr CRun kBlock1[] = {{1, 25, 1}};
// Ids 257 to 288 map to themselves, 289 and 290 go to items 1832 and 1833, and from 291 on id and
// item are equal again.
constexpr CRun kBlock2[] = {{257, 288, 257}, {289, 290, 1832}, {291, 303, 291}};
constexpr CRun kBlock3[] = {
    {304, 336, 304}, {337, 337, 1829}, {338, 346, 338}, {347, 347, 1831}, {348, 351, 348},
};
constexpr CRun kBlock4[] = {{352, 377, 352}, {378, 378, 1830}, {379, 399, 379}};
constexpr CRun kBlock5[] = {{400, 414, 400}, {415, 434, 1834}, {435, 447, 435}};
constexpr CRun kBlock6[] = {
    {4097, 4104, 448},
    {4105, 4129, 458},
    {4131, 4132, 484},
    {4133, 4137, 487},
};
constexpr CRun kBlock7[] = {
    {449, 462, 1281},
    {463, 463, 4129},
    {464, 499, 1296},
    {500, 512, 1335},
};
constexpr CRun kBlock8[] = {
    {961, 973, 1348}, {974, 974, 486}, {975, 980, 1362}, {984, 985, 1371}, {987, 988, 1374},
};
constexpr CRun kBlock9[] = {
    {513, 548, 1793}, {549, 552, 1855}, {553, 568, 1861}, {569, 569, 1878}, {571, 578, 1880},
};
constexpr CRun kBlock10[] = {{2305, 2560, 2305}};
// The last run lies beyond the block's range: only the backward lookup reaches it.
constexpr CRun kBlock11[] = {
    {769, 800, 4097}, {801, 810, 4353}, {811, 812, 4366}, {813, 822, 4130}, {823, 823, 4368},
    {824, 825, 4140}, {826, 826, 4369}, {827, 829, 4142}, {830, 831, 4370}, {832, 833, 4145},
    {834, 834, 4372}, {835, 835, 4147}, {836, 837, 4373},
};
constexpr CRun kBlock12[] = {{897, 928, 4609}};
constexpr CRun kBlock13[] = {
    {1025, 1025, 5121}, {1026, 1026, 1333}, {1027, 1027, 5123}, {1028, 1028, 1332},
    {1029, 1029, 4365}, {1030, 1031, 5126}, {1032, 1032, 1334}, {1033, 1036, 5129},
    {1037, 1037, 456},  {1038, 1042, 5134}, {1043, 1044, 1859}, {1045, 1054, 5141},
    {1055, 1055, 457},  {1056, 1057, 5152}, {1058, 1058, 4363}, {1059, 1061, 5155},
    {1062, 1062, 4364}, {1063, 1119, 5159},
};
constexpr CRun kBlock14[] = {
    {1281, 1281, 8201}, {1297, 1298, 8202}, {1307, 1310, 8204}, {1311, 1320, 5889},
    {1321, 1330, 5909}, {1331, 1340, 5929}, {1341, 1415, 6145}, {1416, 1425, 6401},
    {1426, 1429, 8208}, {1430, 1439, 5899}, {1536, 1545, 5919}, {1546, 1555, 5939},
    {1556, 1556, 8212}, {1557, 1661, 6220}, {1662, 1671, 6411}, {1672, 1679, 8213},
};
constexpr CRun kBlock15[] = {{36865, 36868, 29186}, {36869, 36869, 29185}, {36870, 36874, 29190}};
constexpr CRun kBlock16[] = {
    {8193, 8198, 29195}, {8199, 8215, 29202}, {8216, 8216, 29221}, {8217, 8231, 29231},
    {8232, 8233, 29247}, {8234, 8239, 29252}, {8240, 8241, 29259}, {8242, 8242, 29262},
    {8243, 8244, 29264}, {8245, 8272, 29275}, {8273, 8274, 29304}, {8275, 8282, 29307},
    {8283, 8289, 492},   {8290, 8290, 29315}, {9473, 9473, 29201}, {9474, 9475, 29219},
    {9476, 9484, 29222}, {9485, 9485, 29246}, {9486, 9488, 29249}, {9489, 9489, 29258},
    {9490, 9490, 29261}, {9491, 9491, 29263}, {9492, 9500, 29266}, {9501, 9501, 29303},
    {9502, 9502, 29306},
};

constexpr CBlockRuns kBlockRuns[] = {
    {1, 25, kBlock1},       {257, 303, kBlock2},    {304, 351, kBlock3},
    {352, 399, kBlock4},    {400, 447, kBlock5},    {4097, 4137, kBlock6},
    {449, 512, kBlock7},    {961, 988, kBlock8},    {513, 578, kBlock9},
    {2305, 2560, kBlock10}, {769, 835, kBlock11},   {897, 928, kBlock12},
    {1025, 1119, kBlock13}, {1281, 1679, kBlock14}, {36865, 36874, kBlock15},
    {8193, 9502, kBlock16},
};

// Counted in a pass of its own because the array type in LayOutPairs needs its length as a
// constant before a pair is written.
constexpr size_t CountPairs()
{
    size_t count = 0;
    for (const CBlockRuns& block : kBlockRuns)
        for (const CRun& run : block.runs)
            count += size_t{run.last} - run.first + 1u;
    return count;
}

constexpr size_t kPairCount = CountPairs();
// An edit that changes the number of pairs stops the build until this total is changed too. A
// wrong item number or a shifted run of equal length passes unnoticed.
static_assert(kPairCount == 1279);

constexpr std::array<DdmItemIdPair, kPairCount> LayOutPairs()
{
    std::array<DdmItemIdPair, kPairCount> pairs{};
    size_t at = 0;
    for (const CBlockRuns& block : kBlockRuns)
        for (const CRun& run : block.runs)
            for (uint32_t id = run.first; id <= run.last; ++id)
                pairs[at++] = {static_cast<uint16_t>(id),
                               static_cast<DdmItemId>(run.item + (id - run.first))};
    return pairs;
}

// The spans in kBlocks point into this array, so it needs static storage and must stay a namespace
// constant.
constexpr std::array<DdmItemIdPair, kPairCount> kPairs = LayOutPairs();

// Cuts the flat pair array into one slice per block. This works only while it walks blocks and
// runs in the same order as LayOutPairs.
constexpr std::array<DdmItemIdBlock, std::size(kBlockRuns)> LayOutBlocks()
{
    std::array<DdmItemIdBlock, std::size(kBlockRuns)> blocks{};
    size_t at = 0;
    for (size_t i = 0; i < std::size(kBlockRuns); ++i) {
        size_t count = 0;
        for (const CRun& run : kBlockRuns[i].runs)
            count += size_t{run.last} - run.first + 1u;
        blocks[i] = {kBlockRuns[i].first, kBlockRuns[i].last,
                     std::span<const DdmItemIdPair>(kPairs.data() + at, count)};
        // The running offset is where the next block's slice starts: the first block takes 25
        // pairs from 0, the second 47 (32 + 2 + 13) from 25, and the third starts at 72.
        at += count;
    }
    return blocks;
}

constexpr std::array<DdmItemIdBlock, std::size(kBlockRuns)> kBlocks = LayOutBlocks();

} // namespace

std::span<const DdmItemIdBlock> DdmItemIdBlocks()
{
    return kBlocks;
}

DdmItemId MapRequestItemId(uint16_t requestId)
{
    for (const DdmItemIdBlock& block : kBlocks) {
        if (requestId < block.first || requestId > block.last)
            continue;
        for (const DdmItemIdPair& pair : block.pairs)
            if (pair.requestId == requestId)
                return pair.item;
        // The block ranges don't overlap, so no later block could serve the id. Id 986 ends here,
        // in the gap between 985 and 987, while 448 lies in no range and reaches the last return.
        return 0;
    }
    return 0;
}

// Ranges are not tested here, so the two lookups are not full inverses: item 4373 gives id 836,
// but MapRequestItemId(836) gives 0. No pair has id 0, so 0 can only mean that the item was not
// found.
uint16_t MapDdmItemToRequestId(DdmItemId item)
{
    for (const DdmItemIdBlock& block : kBlocks)
        for (const DdmItemIdPair& pair : block.pairs)
            if (pair.item == item)
                return pair.requestId;
    return 0;
}

} // namespace Qvpf
