// The keyword indexes' open addressing, with the probes that collide and wrap around.
#include "core/storage/internal/KeywordText.h"

#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace Qvpf::Internal {
namespace {

// Names by hash: a hash shared by several names makes them probe past each other, and one that
// starts at the last place wraps to the first.
TEST(COpenIndexTest, CollidingNamesAreFoundAndTheFirstOfANameWins)
{
    const struct
    {
        std::string_view name;
        size_t hash;
    } entries[] = {
        {"A", 7}, {"B", 7}, {"C", 7}, {"A", 7}, {"D", 3}, {"E", 15}, {"G", 15}, {"B", 7},
    };
    const size_t firstOf[] = {0, 1, 2, 0, 4, 5, 6, 1};
    COpenIndex index(std::size(entries));
    for (size_t i = 0; i < std::size(entries); ++i) {
        SCOPED_TRACE(i);
        const auto same = [&](uint32_t held) { return entries[held].name == entries[i].name; };
        EXPECT_EQ(index.Claim(entries[i].hash, static_cast<uint32_t>(i), same), firstOf[i]);
        EXPECT_EQ(index.Find(entries[i].hash, same), static_cast<int32_t>(firstOf[i]));
    }
    EXPECT_EQ(index.Find(7, [&](uint32_t held) { return entries[held].name == "F"; }), -1);
    EXPECT_EQ(index.Find(15, [&](uint32_t held) { return entries[held].name == "D"; }), -1);
    EXPECT_EQ(COpenIndex().Find(7, [](uint32_t) { return true; }), -1);
    EXPECT_EQ(COpenIndex(0).Find(0, [](uint32_t) { return true; }), -1);
}

} // namespace
} // namespace Qvpf::Internal
