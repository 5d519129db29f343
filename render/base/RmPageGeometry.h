// The geometry of one page as the layout and the page writers see it: paper and printable sizes
// and margins in 0.1 mm. The record is also stored whole in spool records, so its layout is fixed.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Qvpf {

struct PageGeometry
{
    int16_t paperSizeId = 0; // setting 262's value (267: the same as the document)
    int16_t paperWidth = 0;
    int16_t paperHeight = 0;
    int16_t printableWidth = 0;
    int16_t printableHeight = 0;
    int16_t centredLeft = 0; // (paper - printable + 1) / 2, truncating
    int16_t centredTop = 0;
    uint8_t zero14[4] = {};
    int16_t marginLeft = 0;
    int16_t marginRight = 0;
    int16_t marginTop = 0;
    int16_t marginBottom = 0;
    int16_t zero26 = 0;
    uint32_t fitFlag = 0;
};
static_assert(sizeof(PageGeometry) == 32);
static_assert(offsetof(PageGeometry, marginLeft) == 18);
static_assert(offsetof(PageGeometry, fitFlag) == 28);

} // namespace Qvpf
