// Tests of the attribute cache: which keywords are cached, shared maps, and entries kept per
// description.
#include "core/storage/CAttributeCache_Singleton.h"

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/core/storage/StorageTestSupport.h"

namespace {

using namespace Qvpf;

// Counts the searches for a feature's attribute child.
class CCountingDescription : public CDeviceDescription_PlugIn_bin
{
public:
    using CDeviceDescription_PlugIn_bin::CDeviceDescription_PlugIn_bin;

    // Counts before forwarding, so a search that finds nothing is counted too. The tests compare
    // this number to tell a cached answer from a new search.
    HRESULT FindNthNode(const DxdNodeRef* parent, DxdNodeRef* node, const char* keyword,
                        uint32_t n) const override
    {
        ++lookups;
        return CDeviceDescription_PlugIn_bin::FindNthNode(parent, node, keyword, n);
    }

    // Mutable because the counted method is const.
    mutable int lookups = 0;
};

// Only the data type varies, and the tests pass "BYTE" or "WORD", which are equally long. Several
// tests rely on this by using the node number of one description with another.
std::string FeatureText(const char* dataType)
{
    return std::string("*Feature: Duplex\n{\n*InputType: PickOne\n*DataType: ") + dataType +
           "\n*GPDKeywordMap: DuplexMode\n*DefaultOption: Off\n*Option: Off\n}\n";
}

// Compiles a new description for each test and reads through the public lookup function, so the
// counter starts at 0.
class CAttributeCacheTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_description.emplace(QvTest::CompileDescriptionImage(FeatureText("BYTE")));
        m_node = QvTest::FeatureNodeOf(*m_description, "Duplex");
    }

    const char* Read(const char* keyword)
    {
        return GetCachedFeatureAttribute(*m_description, m_node, keyword);
    }

    // Optional, so that a test can destroy the description and build another in the same storage.
    std::optional<CCountingDescription> m_description;
    uint32_t m_node = 0;
};

// Four reads of two keywords cost two searches, one for each keyword's first read.
TEST_F(CAttributeCacheTest, CachedAttributesAreSearchedOnce)
{
    EXPECT_STREQ(Read("*DataType:"), "BYTE");
    EXPECT_STREQ(Read("*DataType:"), "BYTE");
    EXPECT_STREQ(Read("*InputType:"), "PickOne");
    EXPECT_STREQ(Read("*InputType:"), "PickOne");
    EXPECT_EQ(m_description->lookups, 2);
}

TEST_F(CAttributeCacheTest, KeywordMapsShareOneMap)
{
    EXPECT_STREQ(Read("*GPDKeywordMap:"), "DuplexMode");
    // The description has no *PPDKeywordMap, so this text can only come from the entry the line
    // above made.
    EXPECT_STREQ(Read("*PPDKeywordMap:"), "DuplexMode");
    EXPECT_EQ(m_description->lookups, 1);
}

// Two reads of an uncached keyword and two of a missing one make four searches: a null result is
// not remembered.
TEST_F(CAttributeCacheTest, OtherKeywordsAndMissingAttributesAreSearchedEveryTime)
{
    EXPECT_STREQ(Read("*DefaultOption:"), "Off");
    EXPECT_STREQ(Read("*DefaultOption:"), "Off");
    EXPECT_EQ(Read("*Security:"), nullptr);
    EXPECT_EQ(Read("*Security:"), nullptr);
    EXPECT_EQ(m_description->lookups, 4);
}

TEST_F(CAttributeCacheTest, FirstPutKeepsItsValue)
{
    CAttributeCache_Singleton& cache = CAttributeCache_Singleton::Use(&*m_description);
    // Used directly with made-up node numbers, so no description search is involved.
    cache.Put("*InputType:", 7, "First");
    cache.Put("*InputType:", 7, "Second");
    cache.Put("*DefaultOption:", 7, "Never");
    EXPECT_STREQ(cache.Get("*InputType:", 7), "First");
    EXPECT_EQ(cache.Get("*InputType:", 8), nullptr);
    EXPECT_EQ(cache.Get("*DefaultOption:", 7), nullptr);
    EXPECT_EQ(cache.Get("*InputType", 7), nullptr); // compared with the ':' and the NUL
}

TEST_F(CAttributeCacheTest, DescriptionAtAFreedOnesAddressGetsItsOwnTexts)
{
    ASSERT_STREQ(Read("*DataType:"), "BYTE");
    const CCountingDescription* address = &*m_description;
    m_description.reset();
    m_description.emplace(QvTest::CompileDescriptionImage(FeatureText("WORD")));
    // Both assertions set up the case: with the same address and the same node, a cache keyed by
    // these alone would still answer "BYTE".
    ASSERT_EQ(&*m_description, address);
    ASSERT_EQ(QvTest::FeatureNodeOf(*m_description, "Duplex"), m_node);
    EXPECT_STREQ(Read("*DataType:"), "WORD");
}

TEST_F(CAttributeCacheTest, RecentDescriptionsKeepTheirEntries)
{
    ASSERT_STREQ(Read("*DataType:"), "BYTE");
    // Keeps the other descriptions alive, so that none is built at the address of an earlier one.
    std::vector<std::unique_ptr<CCountingDescription>> others;
    auto useAnother = [&] {
        others.push_back(std::make_unique<CCountingDescription>(
            QvTest::CompileDescriptionImage(FeatureText("WORD"))));
        EXPECT_STREQ(GetCachedFeatureAttribute(*others.back(), m_node, "*DataType:"), "WORD");
    };
    // Starts at 1 because the fixture's description takes one place: together they fill the cache
    // exactly and nothing is dropped. The read that follows also makes the first one recently used
    // again.
    for (size_t i = 1; i < CAttributeCache_Singleton::kKeptDescriptions; ++i)
        useAnother();
    EXPECT_STREQ(Read("*DataType:"), "BYTE");
    EXPECT_EQ(m_description->lookups, 1);

    // Now the first is the least recently used of more than the cache keeps.
    for (size_t i = 0; i < CAttributeCache_Singleton::kKeptDescriptions; ++i)
        useAnother();
    // Dropped by now, so the text is searched again and the count goes from 1 to 2.
    EXPECT_STREQ(Read("*DataType:"), "BYTE");
    EXPECT_EQ(m_description->lookups, 2);
}

TEST_F(CAttributeCacheTest, ThreadsOfTwoDescriptionsEachGetTheirOwnTexts)
{
    CCountingDescription word(QvTest::CompileDescriptionImage(FeatureText("WORD")));
    // Atomic because all eight threads may add to it.
    std::atomic<int> wrong{0};
    auto run = [&](const CDeviceDescription_PlugIn& description, const char* expected) {
        for (int i = 0; i < 5000; ++i) {
            const char* value = GetCachedFeatureAttribute(description, m_node, "*DataType:");
            // The text is compared after the lookup has returned, so it must stay readable while
            // other threads use the cache.
            if (!value || std::string(value) != expected)
                ++wrong;
        }
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // A thread copies its arguments, so the description is wrapped to be passed by reference.
        threads.emplace_back(run, std::cref(*m_description), "BYTE");
        threads.emplace_back(run, std::cref(word), "WORD");
    }
    // Joined before the check, and before the locals the threads refer to go away.
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong, 0);
}

} // namespace
