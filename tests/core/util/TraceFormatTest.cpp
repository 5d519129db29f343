// The command traces' formatting: what fits the buffer, inserts of each kind.
#include "core/util/TraceFormat.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Qvpf::TraceFormat;

TEST(TraceFormatTest, AnswersWhetherTheTextStaysUnderTheLimit)
{
    const std::u16string name(250, u'n');
    const struct
    {
        std::u16string format;
        bool fits;
    } cases[] = {
        {u"", true},
        {std::u16string(259, u'x'), true},
        {std::u16string(260, u'x'), false},
        {std::u16string(1000, u'x'), false},
        // 250 + " returned " (10) = 260.
        {u"%s returned ", false},
        {u"%s ret", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format.size());
        EXPECT_EQ(TraceFormat(c.format, {std::u16string_view(name)}), c.fits);
    }
    // Numbers count by their digits, a missing insert adds nothing, "%%" one unit.
    const std::u16string pad(253, u'p');
    EXPECT_TRUE(TraceFormat(pad + u"%d", {int64_t{-12345}}));     // 253 + 6
    EXPECT_FALSE(TraceFormat(pad + u"%d", {int64_t{-123456}}));   // 253 + 7
    EXPECT_TRUE(TraceFormat(pad + u"%X%s%%", {int64_t{0xABCD}})); // 253 + 4 + 0 + 1
    EXPECT_FALSE(TraceFormat(pad + u"%u", {int64_t{-1}}));        // 4294967295: 253 + 10
}

} // namespace
