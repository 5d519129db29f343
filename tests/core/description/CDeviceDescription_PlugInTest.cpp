// Tests of the description queries over a compiled image.
#include "core/description/CDeviceDescription_PlugIn_bin.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/description/CDxdTree.h"
#include "tests/core/description/DescriptionTestSupport.h"

namespace {

using namespace Qvpf;

// Checks the queries of CDeviceDescription_PlugIn_bin against short descriptions that are written
// as text, parsed into a CDxdTree and compiled into an image. The fixture tests share one small
// description: SetUp finds its PaperSize feature, and the tests go down from there to the options
// and their blocks. The other tests build their own description, or start from an empty or null
// image. Much of what is pinned down is the status of a failed search, since a missing feature,
// another missing entry and an empty list are reported differently.
std::unique_ptr<CDeviceDescription_PlugIn_bin> MakeDescription(std::string_view text)
{
    // The tree is gone when this function returns, so the description has to answer from the
    // compiled image alone.
    const CDxdTree tree(QvTest::WriteDescriptionFile(u"main.dxd", text));
    return std::make_unique<CDeviceDescription_PlugIn_bin>(BuildDxdImage(tree));
}

// The empty block of Empty comes before A4's block in the node table.
const char kText[] = "*RegSubKey: \"Halden Morvik\\Test\"\r\n"
                     "*Feature: PaperSize\r\n"
                     "{\r\n"
                     "*DefaultOption: A4\r\n"
                     "*Option: Letter\r\n"
                     "*Option: Empty\r\n"
                     "{\r\n"
                     "}\r\n"
                     "*Option: A4\r\n"
                     "{\r\n"
                     "*Name: \"A4 paper\"\r\n"
                     "}\r\n"
                     "*MinMaxSb: (1,2)\r\n"
                     "*MinMaxDb: (3,4)\r\n"
                     "}\r\n"
                     "*Feature: Duplex\r\n"
                     "{\r\n"
                     "*Option: None\r\n"
                     "}\r\n";

class DescriptionQueryTest : public testing::Test
{
protected:
    // A fatal failure in here makes gtest skip the test body, so the tests can use m_d and m_paper
    // without checking them again.
    void SetUp() override
    {
        m_d = MakeDescription(kText);
        ASSERT_EQ(m_d->FindNode(nullptr, &m_paper, "*Feature:", "PaperSize"), S_OK);
    }

    // Finds an option of PaperSize by its value. It uses EXPECT because the ASSERT macros need a
    // function returning void; after a failed search the caller gets a default reference and the
    // test goes on.
    DxdNodeRef Option(const char* name) const
    {
        DxdNodeRef ref;
        EXPECT_EQ(m_d->FindNode(&m_paper, &ref, "*Option:", name), S_OK);
        return ref;
    }

    std::unique_ptr<CDeviceDescription_PlugIn_bin> m_d;
    // Reference to the PaperSize entry, the parent for searches inside its block. It belongs to
    // m_d and means nothing for another description.
    DxdNodeRef m_paper;
};

TEST_F(DescriptionQueryTest, FindsEntriesByKeywordAndPosition)
{
    std::vector<DxdNodeRef> options;
    EXPECT_EQ(m_d->FindNodes(&m_paper, "*Option:", options), S_OK);
    // Fatal, because options[2] is read next. The order is that of the text: Letter, Empty, A4.
    ASSERT_EQ(options.size(), 3u);
    EXPECT_STREQ(m_d->GetNodeValue(&options[2]), "A4");

    DxdNodeRef second;
    ASSERT_EQ(m_d->FindNthNode(&m_paper, &second, "*Option:", 1), S_OK);
    EXPECT_STREQ(m_d->GetNodeValue(&second), "Empty");
    // Positions count from 0 among the entries with the keyword, so with three options position 3
    // is the first one past the end.
    EXPECT_EQ(m_d->FindNthNode(&m_paper, &second, "*Option:", 3), E_INVALIDARG);

    const char* value = nullptr;
    DWORD length = 0;
    ASSERT_EQ(m_d->GetValueOf(nullptr, &value, &length, "*RegSubKey:", 0), S_OK);
    EXPECT_STREQ(value, "Halden Morvik\\Test");
    // The length counts the terminating null: the text has 18 characters and the length is 19.
    EXPECT_EQ(length, std::strlen(value) + 1);
    const DxdNodeRef a4 = Option("A4");
    // The length is optional; a null pointer for it is accepted.
    ASSERT_EQ(m_d->GetValueOf(&a4, &value, nullptr, "*Name:", 0), S_OK);
    EXPECT_STREQ(value, "A4 paper");
}

TEST_F(DescriptionQueryTest, EmptyBlockFindsNothingThoughAListFollowsIt)
{
    const DxdNodeRef empty = Option("Empty");
    std::vector<DxdNodeRef> found;
    // A scan that ran on past the empty block would reach A4's *Name: entry and report it as
    // belonging to Empty.
    m_d->FindNodes(&empty, "*Name:", found);
    EXPECT_TRUE(found.empty());
    const char* const* values = nullptr;
    // Starts at 7 so that the check for 0 shows the query wrote the count and did not just leave
    // it alone.
    DWORD count = 7;
    // An empty list is a success for GetValues, while FindNthNode on the same block reports
    // E_INVALIDARG because there is no entry to return.
    EXPECT_EQ(m_d->GetValues(&empty, &values, &count, "*Name:", false), S_OK);
    EXPECT_EQ(count, 0u);
    DxdNodeRef ref;
    EXPECT_EQ(m_d->FindNthNode(&empty, &ref, "*Name:", 0), E_INVALIDARG);
    // Letter has no block at all.
    const DxdNodeRef letter = Option("Letter");
    // Index 0 stands for "no block", which is why a caller can test the result before walking the
    // list.
    EXPECT_EQ(m_d->GetFirstChildIndex(&letter), 0u);
    EXPECT_FALSE(m_d->GetFirstChild(&letter, &ref));
    // A block without entries still counts as a block, so GetFirstChild succeeds for Empty and
    // fails for Letter. Success therefore does not promise that a search below it finds something.
    EXPECT_TRUE(m_d->GetFirstChild(&empty, &ref));
}

TEST_F(DescriptionQueryTest, FeatureSearchIgnoresTheParent)
{
    DxdNodeRef ref;
    // Duplex is a sibling of PaperSize, not a child. The search succeeds because *Feature: is
    // looked up at the top level even when a parent is given.
    ASSERT_EQ(m_d->FindNode(&m_paper, &ref, "*Feature:", "Duplex"), S_OK);
    std::vector<DxdNodeRef> top;
    m_d->FindNodes(nullptr, "*Feature:", top);
    ASSERT_EQ(top.size(), 2u);
    EXPECT_EQ(ref, top[1]);
    // A feature that is not found gives E_FAIL, other keywords give E_INVALIDARG. Callers that
    // compare the status depend on this difference.
    EXPECT_EQ(m_d->FindNode(nullptr, &ref, "*Feature:", "Staple"), E_FAIL);
    EXPECT_EQ(m_d->FindNode(&m_paper, &ref, "*Option:", "Legal"), E_INVALIDARG);
    // A4 exists, but inside PaperSize; a null parent means the top level and the search does not
    // go down into blocks.
    EXPECT_EQ(m_d->FindNode(nullptr, &ref, "*Option:", "A4"), E_INVALIDARG);
}

// Top-level searches come from one index of the top level, by keyword and value together.
TEST(CDeviceDescription_PlugInTest, TopLevelSearchTakesKeywordAndValueTogether)
{
    // The value M stands under two keywords and *Return: A is inside a block, so matching by value
    // alone, or looking into blocks, would give wrong hits below.
    const auto d = MakeDescription("*Macro: M\r\n{\r\n*Return: A\r\n}\r\n*Name: M\r\n"
                                   "*Macro: N\r\n");
    std::vector<DxdNodeRef> macros;
    d->FindNodes(nullptr, "*Macro:", macros);
    ASSERT_EQ(macros.size(), 2u);
    DxdNodeRef ref;
    ASSERT_EQ(d->FindNode(nullptr, &ref, "*Macro:", "M"), S_OK);
    EXPECT_EQ(ref, macros[0]);
    ASSERT_EQ(d->FindNode(nullptr, &ref, "*Macro:", "N"), S_OK);
    EXPECT_EQ(ref, macros[1]);
    ASSERT_EQ(d->FindNode(nullptr, &ref, "*Name:", "M"), S_OK);
    // Entries of one level are neighbours in the node table. The block of macro M does not come
    // between it and the *Name: entry that follows, so the indexes differ by exactly 1.
    EXPECT_EQ(ref.index, macros[0].index + 1);
    EXPECT_EQ(d->FindNode(nullptr, &ref, "*Name:", "N"), E_INVALIDARG);
    EXPECT_EQ(d->FindNode(nullptr, &ref, "*Return:", "A"), E_INVALIDARG) << "not a top-level entry";
}

// Enough top-level entries that the index's probe runs cross and wrap, each value under two
// keywords: every search finds its own entry.
TEST(CDeviceDescription_PlugInTest, TopLevelSearchFindsEachOfManyEntries)
{
    std::string text;
    for (int i = 0; i < 600; ++i) {
        const std::string name = "F" + std::to_string(i);
        // Every pass adds two top-level entries with the same value, 1200 in total, each with a
        // block whose entry must stay out of top-level searches.
        text += "*Macro: " + name + "\r\n{\r\n*Return: A\r\n}\r\n*Feature: " + name +
                "\r\n{\r\n*Option: A\r\n}\r\n";
    }
    const auto d = MakeDescription(text);
    std::vector<DxdNodeRef> features;
    std::vector<DxdNodeRef> macros;
    d->FindNodes(nullptr, "*Feature:", features);
    d->FindNodes(nullptr, "*Macro:", macros);
    ASSERT_EQ(features.size(), 600u);
    ASSERT_EQ(macros.size(), 600u);
    for (size_t i = 0; i < 600; ++i) {
        const std::string name = "F" + std::to_string(i);
        DxdNodeRef ref;
        ASSERT_EQ(d->FindNode(nullptr, &ref, "*Feature:", name.c_str()), S_OK) << name;
        EXPECT_EQ(ref, features[i]) << name;
        // The keyword is given without its asterisk and colon here and still finds the *Macro:
        // entries.
        ASSERT_EQ(d->FindNode(nullptr, &ref, "Macro", name.c_str()), S_OK) << name;
        EXPECT_EQ(ref, macros[i]) << name;
    }
    DxdNodeRef ref;
    // The names end at F599, so F600 is just past the last one.
    EXPECT_EQ(d->FindNode(nullptr, &ref, "*Feature:", "F600"), E_FAIL);
    // F is the beginning of every value but equal to none: values are compared whole.
    EXPECT_EQ(d->FindNode(nullptr, &ref, "*Macro:", "F"), E_INVALIDARG);
    EXPECT_EQ(d->FindNode(nullptr, &ref, "*Return:", "A"), E_INVALIDARG);
}

// The searches of a block pass over blocks without the keyword; what they find is what a plain
// walk of the block's values finds, for keywords that are there and that are not, searched in
// any order, at the top level, in a feature's block and in an option's.
TEST_F(DescriptionQueryTest, SearchesFindWhatTheBlockHolds)
{
    const DxdNodeRef a4 = Option("A4");
    // *Name: is listed twice so that it is searched again after other keywords, and *Missing: and
    // *Nothing: occur nowhere in the text.
    const char* const keywords[] = {
        "*Name:",          "*Option:",  "*MinMaxSb:", "*Feature:", "*RegSubKey:",
        "*DefaultOption:", "*Missing:", "*MinMaxDb:", "*Name:",    "*Nothing:"};
    const DxdNodeRef* const parents[] = {nullptr, &m_paper, &a4};
    for (const DxdNodeRef* parent : parents) {
        for (const char* keyword : keywords) {
            SCOPED_TRACE(testing::Message()
                         << keyword << " under " << (parent ? parent->index : 0));
            std::vector<std::string> values;
            // The values are the expected result for the node searches below. A keyword without
            // entries gives S_OK and an empty list, not an error.
            ASSERT_EQ(m_d->GetChildValues(parent, values, keyword, false), S_OK);
            std::vector<DxdNodeRef> nodes;
            ASSERT_EQ(m_d->FindNodes(parent, keyword, nodes), S_OK);
            ASSERT_EQ(nodes.size(), values.size());
            for (size_t i = 0; i < nodes.size(); ++i)
                EXPECT_EQ(m_d->GetNodeValue(&nodes[i]), values[i]);
            DxdNodeRef ref;
            // Position 0 exists exactly when the list is not empty, and the position equal to the
            // count never does. For *Option: under PaperSize that means 0 succeeds and 3 fails.
            EXPECT_EQ(m_d->FindNthNode(parent, &ref, keyword, 0),
                      values.empty() ? E_INVALIDARG : S_OK);
            EXPECT_EQ(m_d->FindNthNode(parent, &ref, keyword, static_cast<uint32_t>(values.size())),
                      E_INVALIDARG);
        }
    }
}

TEST_F(DescriptionQueryTest, BadArgumentsGiveTheirStatus)
{
    DxdNodeRef ref;
    const char* value = nullptr;
    const char* const* values = nullptr;
    DWORD count = 0;
    // For FindNode a null output, keyword or value is E_FAIL, whereas an empty keyword is
    // E_INVALIDARG like an entry that is not there.
    EXPECT_EQ(m_d->FindNode(nullptr, nullptr, "*Option:", "A4"), E_FAIL);
    EXPECT_EQ(m_d->FindNode(nullptr, &ref, nullptr, "A4"), E_FAIL);
    EXPECT_EQ(m_d->FindNode(nullptr, &ref, "*Option:", nullptr), E_FAIL);
    EXPECT_EQ(m_d->FindNode(nullptr, &ref, "", "A4"), E_INVALIDARG);
    EXPECT_EQ(m_d->FindNthNode(nullptr, nullptr, "*Feature:", 0), E_FAIL);
    EXPECT_EQ(m_d->FindNthNode(nullptr, &ref, nullptr, 0), E_FAIL);
    EXPECT_EQ(m_d->FindNthNode(nullptr, &ref, "", 0), E_INVALIDARG);
    // GetValueOf uses E_INVALIDARG throughout: for a null output, a null or empty keyword, and a
    // keyword such as *ModelID: that the description lacks.
    EXPECT_EQ(m_d->GetValueOf(nullptr, nullptr, nullptr, "*RegSubKey:", 0), E_INVALIDARG);
    EXPECT_EQ(m_d->GetValueOf(nullptr, &value, nullptr, nullptr, 0), E_INVALIDARG);
    EXPECT_EQ(m_d->GetValueOf(nullptr, &value, nullptr, "", 0), E_INVALIDARG);
    EXPECT_EQ(m_d->GetValueOf(nullptr, &value, nullptr, "*ModelID:", 0), E_INVALIDARG);
    EXPECT_EQ(m_d->GetValues(nullptr, &values, &count, nullptr, false), E_FAIL);
}

TEST_F(DescriptionQueryTest, ValueListsComeFromTheCache)
{
    const char* const* first = nullptr;
    const char* const* again = nullptr;
    DWORD count = 0;
    // With true the keyword is a prefix, so *MinMax takes in both *MinMaxSb: and *MinMaxDb:.
    ASSERT_EQ(m_d->GetValues(&m_paper, &first, &count, "*MinMax", true), S_OK);
    ASSERT_EQ(count, 2u);
    EXPECT_STREQ(first[0], "(1,2)");
    EXPECT_STREQ(first[1], "(3,4)");
    // The array ends with a null pointer that the count leaves out: two values, null at position
    // 2.
    EXPECT_EQ(first[2], nullptr);
    ASSERT_EQ(m_d->GetValues(&m_paper, &again, &count, "*MinMax", true), S_OK);
    // Compares the pointers, not the texts: the repeated query has to hand out the same array.
    EXPECT_EQ(again, first);

    // The exact query of the same text is a query of its own.
    ASSERT_EQ(m_d->GetValues(&m_paper, &again, &count, "*MinMax", false), S_OK);
    EXPECT_EQ(count, 0u);
    // Even a list without values comes as an array holding just the end mark, so callers may walk
    // it without checking the pointer.
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again[0], nullptr);
    ASSERT_EQ(m_d->GetValues(&m_paper, &again, &count, "*MinMaxDb:", false), S_OK);
    ASSERT_EQ(count, 1u);
    EXPECT_STREQ(again[0], "(3,4)");

    // The cache key starts with the index of the block's first entry rather than that of the
    // parent. A prefix query adds "%%true" and an exact one adds nothing, which keeps the two
    // apart.
    const uint32_t list = m_d->GetFirstChildIndex(&m_paper);
    EXPECT_EQ(CDeviceDescription_PlugIn_bin::MakeCacheKey(list, "*MinMax", true),
              std::to_string(list) + "%%*MinMax%%true");
    EXPECT_EQ(CDeviceDescription_PlugIn_bin::MakeCacheKey(1, "*Feature:", false), "1%%*Feature:");

    std::vector<std::string> strings;
    // GetChildValues appends to the vector, so the second call adds its three options behind the
    // two values of the first.
    m_d->GetChildValues(&m_paper, strings, "*MinMax", true);
    m_d->GetChildValues(&m_paper, strings, "*Option:", false);
    EXPECT_EQ(strings, (std::vector<std::string>{"(1,2)", "(3,4)", "Letter", "Empty", "A4"}));
}

TEST_F(DescriptionQueryTest, IndexesOutsideTheTableGiveNothing)
{
    // A null parent stands for the top level, whose first entry has index 1; index 0 is kept for
    // "none".
    EXPECT_EQ(m_d->GetFirstChildIndex(nullptr), 1u);
    const DxdNodeRef zero{0, 0}, outside{0, 100000};
    EXPECT_EQ(m_d->GetFirstChildIndex(&zero), 0u);
    EXPECT_EQ(m_d->GetFirstChildIndex(&outside), 0u);
    EXPECT_EQ(m_d->GetValueByIndex(100000), nullptr);
    EXPECT_EQ(m_d->GetValueByIndex(0), nullptr);
    EXPECT_EQ(m_d->GetNodeValue(&outside), nullptr);
    EXPECT_EQ(m_d->GetNodeValue(nullptr), nullptr);
    // Neither output is written for a reference outside the table although the status is S_OK, so
    // a caller has to set them beforehand to notice.
    const char* value = "untouched";
    DWORD length = 99;
    EXPECT_EQ(m_d->GetNodeValueLen(&outside, &value, &length), S_OK);
    EXPECT_STREQ(value, "untouched");
    EXPECT_EQ(length, 99u);
    std::vector<DxdNodeRef> found;
    m_d->FindNodes(&outside, "*Option:", found);
    EXPECT_TRUE(found.empty());
}

TEST(CDeviceDescription_PlugInTest, EmptyDescriptionFindsNothing)
{
    // Runs the same checks on an image compiled from empty text and on a default-constructed one.
    // The loop takes references because unique_ptr cannot be copied out of the list.
    for (auto& d : {MakeDescription(""), std::make_unique<CDeviceDescription_PlugIn_bin>(
                                             std::make_unique<DxdImage>())}) {
        DxdNodeRef ref;
        const char* value = nullptr;
        const char* const* values = nullptr;
        DWORD count = 1;
        std::vector<DxdNodeRef> nodes;
        d->FindNodes(nullptr, "*Feature:", nodes);
        EXPECT_TRUE(nodes.empty());
        // The statuses are those of a failed search in a filled description: E_FAIL for a feature,
        // E_INVALIDARG for other keywords.
        EXPECT_EQ(d->FindNode(nullptr, &ref, "*Feature:", "PaperSize"), E_FAIL);
        EXPECT_EQ(d->FindNode(nullptr, &ref, "*Name:", "x"), E_INVALIDARG);
        EXPECT_EQ(d->FindNthNode(nullptr, &ref, "*Name:", 0), E_INVALIDARG);
        EXPECT_EQ(d->GetValueOf(nullptr, &value, nullptr, "*RegSubKey:", 0), E_INVALIDARG);
        EXPECT_EQ(d->GetValues(nullptr, &values, &count, "*Feature:", false), S_OK);
        EXPECT_EQ(count, 0u);
        EXPECT_EQ(d->GetValueByIndex(1), nullptr);
    }
}

TEST(CDeviceDescription_PlugInTest, SplitValueCases)
{
    const struct
    {
        const char* value;
        // Expected pieces: the name before the parenthesis, then the arguments without surrounding
        // blanks. With no name the whole text takes its place, so (A,B) gives (A,B), A, B. A comma
        // right after the parenthesis becomes a piece itself.
        std::vector<std::string> tokens;
    } cases[] = {
        {"LIST(A, B)", {"LIST", "A", "B"}},
        {"LIST(,B)", {"LIST", ",", "B"}},
        {"(A,B)", {"(A,B)", "A", "B"}},
        {"  plain value \n", {"plain value"}},
        {"LIST(A) \n ", {"LIST", "A"}},
        {"STR(32)", {"STR", "32"}},
        {"", {}},
        {"  \n ", {}},
    };
    const CDeviceDescription_PlugIn_bin d(std::make_unique<DxdImage>());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        std::vector<std::string> tokens;
        // Empty and blank texts succeed with no pieces; the null pointer below is what makes
        // SplitValue return false.
        EXPECT_TRUE(d.SplitValue(c.value, tokens));
        EXPECT_EQ(tokens, c.tokens);
    }
    std::vector<std::string> tokens;
    EXPECT_FALSE(d.SplitValue(nullptr, tokens));
}

TEST(CDeviceDescription_PlugInTest, KeepsStampAndBaseDirectory)
{
    // Stamp and base directory do not depend on an image, so a null one will do.
    CDeviceDescription_PlugIn_bin d(nullptr);
    EXPECT_EQ(d.GetStamp(), 0);
    d.SetStamp(-5);
    EXPECT_EQ(d.GetStamp(), -5);
    // The directory is kept up to and including the last backslash, ready for a file name to be
    // appended.
    d.SetBaseDirectory(u"C:\\drivers\\x64\\model.dxd");
    EXPECT_EQ(d.GetBaseDirectory(), u"C:\\drivers\\x64\\");
    // A path without a directory leaves the earlier base directory in place.
    d.SetBaseDirectory(u"model.dxd");
    EXPECT_EQ(d.GetBaseDirectory(), u"C:\\drivers\\x64\\");
}

} // namespace
