// Tests of the string-object accessor and the data cache.
#include "core/description/CDXDAccess.h"

#include <gtest/gtest.h>

#include <cstring>

#include "core/description/CDataCache.h"
#include "core/description/CDeviceDescription_PlugIn_bin.h"
#include "core/description/CDxdTree.h"
#include "tests/core/description/DescriptionTestSupport.h"

namespace {

using namespace Qvpf;

// Checks the string-based queries on a description and the cache that owns byte blocks. The first
// test writes a small text file, parses it into a tree, builds the binary image from that and
// queries the image through the accessor, where a node found by one query is the parent for the
// next. The second test follows one key of the cache from missing to stored to replaced.
TEST(CDXDAccessTest, WrapsTheQueriesWithStrings)
{
    const CDxdTree tree(QvTest::WriteDescriptionFile(
        u"main.dxd", "*Feature: Staple\r\n{\r\n*Option: None\r\n*Option: TopLeft\r\n"
                     "{\r\n*Name: \"Top left\"\r\n}\r\n}\r\n*Feature: Punch\r\n"));
    const CDeviceDescription_PlugIn_bin d(BuildDxdImage(tree));
    // The accessor is given the address of d, which therefore has to outlive it.
    const CDXDAccess access(&d);

    std::vector<DxdNodeRef> features;
    // A null parent searches the top level; the count is returned besides the filled list.
    EXPECT_EQ(access.FindNodes(nullptr, "*Feature:", features), 2u);
    ASSERT_EQ(features.size(), 2u);
    EXPECT_STREQ(d.GetNodeValue(&features[1]), "Punch");

    std::list<std::string> options;
    EXPECT_TRUE(access.GetValueList(&features[0], "*Option:", options, false));
    EXPECT_EQ(options, (std::list<std::string>{"None", "TopLeft"}));

    DxdNodeRef topLeft;
    ASSERT_TRUE(access.FindNode(&features[0], "*Option:", "TopLeft", topLeft));
    std::string text;
    EXPECT_TRUE(access.GetValueOf(&topLeft, "*Name:", 0, text));
    EXPECT_EQ(text, "Top left");
    // Indexes start at 0, so 1 asks for a second *Name: that the option lacks.
    EXPECT_FALSE(access.GetValueOf(&topLeft, "*Name:", 1, text));
    EXPECT_FALSE(access.FindNode(&features[0], "*Option:", "Center", topLeft));

    DxdNodeRef second;
    ASSERT_TRUE(access.FindNthNode(&features[0], "*Option:", 1, second));
    EXPECT_TRUE(access.GetNodeValue(second, text));
    EXPECT_EQ(text, "TopLeft");
}

TEST(CDataCacheTest, OwnsAndReplacesBlocks)
{
    CDataCache cache;
    int32_t first = 0, second = 0;
    const BYTE* block = nullptr;
    EXPECT_FALSE(cache.Find("k", first, block, second));

    // Inserting a null block leaves the key unfound.
    cache.Insert("k", 1, nullptr, 2);
    EXPECT_FALSE(cache.Find("k", first, block, second));

    // Three bytes hold "ab" and its NUL, which the string comparison below needs.
    auto data = std::make_unique<BYTE[]>(3);
    std::memcpy(data.get(), "ab", 3);
    cache.Insert("k", 1, std::move(data), 2);
    ASSERT_TRUE(cache.Find("k", first, block, second));
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 2);
    EXPECT_STREQ(reinterpret_cast<const char*>(block), "ab");

    auto other = std::make_unique<BYTE[]>(3);
    std::memcpy(other.get(), "cd", 3);
    cache.Insert("k", 5, std::move(other), 6);
    // The block is looked up again, because the pointer from the earlier Find belongs to the
    // replaced entry.
    ASSERT_TRUE(cache.Find("k", first, block, second));
    EXPECT_EQ(first, 5);
    EXPECT_STREQ(reinterpret_cast<const char*>(block), "cd");
}

} // namespace
