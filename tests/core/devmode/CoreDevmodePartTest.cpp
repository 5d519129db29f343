// The core driver's part size is read from its own word, and only where the bytes hold it.
#include "core/devmode/CoreDevmodePart.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace Qvpf;

TEST(CoreDevmodePartTest, TheSizeWordOfEachCoreWhenTheBytesHoldIt)
{
    const struct
    {
        size_t extra;
        bool postScript;
        uint32_t size;
    } cases[] = {
        {10, false, 0},      {11, false, 0x0908},  {116, true, 0}, {117, true, 0x7372},
        {200, true, 0x7372}, {200, false, 0x0908}, {0, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.extra << (c.postScript ? " PostScript" : " Unidrv"));
        // Each byte holds its own offset: the word read tells where it was read.
        std::vector<BYTE> extra(c.extra);
        for (size_t i = 0; i < extra.size(); ++i)
            extra[i] = static_cast<BYTE>(i);
        EXPECT_EQ(CoreDriverPartSize(extra, c.postScript), c.size);
    }
}

} // namespace
