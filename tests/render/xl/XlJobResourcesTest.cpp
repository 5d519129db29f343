// The per-job resources: the distinct page colours, the image spool and band list, the colour
// engine, the font state and the face-name alias table.
#include <gtest/gtest.h>

#include <vector>

#include "render/base/RmPdev.h"
#include "render/image/ImageBands.h"
#include "render/xl/XlJobResources.h"

namespace {

using namespace Qvpf;

// A set with room for `capacity` colours.
struct CColorSet
{
    // The set is a header followed directly by its colours, so the storage is three 32-bit words
    // for the header plus one per colour. The vector zeroes it, which makes the count start at 0.
    explicit CColorSet(uint32_t mode, uint16_t capacity = 8) : storage(3 + capacity)
    {
        set()->enabled = 1;
        set()->capacity = capacity;
        set()->mode = mode;
    }
    PageColorSet* set() { return reinterpret_cast<PageColorSet*>(storage.data()); }
    // Copies just the entries in use, in the order they were added, and not the whole capacity.
    std::vector<uint32_t> colors() { return {PageColors(set()), PageColors(set()) + set()->count}; }
    std::vector<uint32_t> storage;
};

TEST(XlJobResourcesTest, PageColoursByMode)
{
    const std::vector<uint32_t> input = {0xFFFFFF, 0x000000, 0x808080, 0xFF0000, 0xFF0000};
    // White is dropped in all three modes and the repeated red is kept once. Mode 1 also drops
    // black; in mode 2 the grey merges with the black already there. A dropped colour still
    // returns 0.
    const struct
    {
        uint32_t mode;
        std::vector<uint32_t> kept;
    } cases[] = {
        {0, {0x000000, 0x808080, 0xFF0000}},
        {1, {0x808080, 0xFF0000}},
        {2, {0x000000, 0xFF0000}}, // (128, 128, 128) counts as black
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        CColorSet s(c.mode);
        for (uint32_t colour : input)
            ASSERT_EQ(AddPageColor(s.set(), colour), 0);
        EXPECT_EQ(s.colors(), c.kept);
    }
    CColorSet bad(3);
    EXPECT_EQ(AddPageColor(bad.set(), 0x123456), -1);
    // The third distinct colour finds no room: the call still returns 0, the set is switched off
    // and the two colours gathered before stay.
    CColorSet small(0, 2);
    for (uint32_t colour : {1u, 2u, 2u, 3u})
        ASSERT_EQ(AddPageColor(small.set(), colour), 0);
    EXPECT_EQ(small.set()->enabled, 0) << "overflowed";
    EXPECT_EQ(small.colors(), (std::vector<uint32_t>{1, 2}));
}

TEST(XlJobResourcesTest, BitmapColoursAreGatheredRowByRow)
{
    const uint32_t palette[16] = {0x000000, 0x00FF00, 0x0000FF, 0xFF0000};
    // 1 bit: 0b0110 then 0b0000; both colours of row 0 after two pixels.
    const uint8_t mono[2] = {0x60, 0x00};
    // The highest bit is the leftmost pixel, so 0x60 reads as indexes 0, 1, 1, 0, and the second
    // row starts on a new byte.
    CColorSet m(0);
    ASSERT_EQ(CollectBitmapPageColors(m.set(), mono, 4, 2, 1, palette), 0);
    EXPECT_EQ(m.colors(), (std::vector<uint32_t>{0x000000, 0x00FF00}));
    // 4 bits: indexes 2, 3.
    const uint8_t nibbles[1] = {0x23};
    // The high half of the byte is the left pixel: index 2 comes before index 3.
    CColorSet n(0);
    ASSERT_EQ(CollectBitmapPageColors(n.set(), nibbles, 2, 1, 4, palette), 0);
    EXPECT_EQ(n.colors(), (std::vector<uint32_t>{0x0000FF, 0xFF0000}));
    // 24 bits: the first byte of a pixel is the high byte.
    const uint8_t rgb[6] = {0x12, 0x34, 0x56, 0xFF, 0xFF, 0xFF};
    CColorSet r(0);
    ASSERT_EQ(CollectBitmapPageColors(r.set(), rgb, 2, 1, 24, nullptr), 0);
    EXPECT_EQ(r.colors(), (std::vector<uint32_t>{0x123456}));
    EXPECT_EQ(CollectBitmapPageColors(r.set(), rgb, 1, 1, 16, nullptr), -1);
    EXPECT_EQ(CollectBitmapPageColors(r.set(), rgb, 1, 1, 8, nullptr), -1) << "no palette";
}

TEST(XlJobResourcesTest, JobResourcesAreMadeAndFreed)
{
    RmPdev pdev;
    const struct
    {
        uint32_t setting;
        uint8_t mode;
    } modes[] = {{0, 1}, {2, 4}, {1, 7}, {9, 7}};
    // Settings 0 and 2 have modes of their own; 1 and the unlisted 9 both end in mode 7.
    for (const auto& m : modes) {
        ImageSpoolFile* file = nullptr;
        ImageBandList* bands = nullptr;
        ASSERT_EQ(CreateImageSpoolFile(&file, &pdev, &bands, m.setting, nullptr), 0);
        EXPECT_EQ(file->accessMode, m.mode);
        EXPECT_EQ(file->file.handle, INVALID_HANDLE_VALUE) << "made on first use";
        EXPECT_EQ(bands->count, 0u);
        pdev.imageBands.reset(bands);
        EXPECT_EQ(FlushPendingBands(&pdev, 1), 0) << "nothing waits";
        // The device owns the list just for the flush. It must give it up before the free below,
        // or the list would be deleted a second time when the device lets go of its pointer.
        bands = pdev.imageBands.release();
        FreeImageSpoolFile(&file, &bands);
        EXPECT_EQ(file, nullptr);
        EXPECT_EQ(bands, nullptr);
    }
}

} // namespace
