// Attribute queries of the core take a description keyword in either form, for every caller.
#include "core/description/DescriptionKeyword.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/core/jobcontrol/SampleJobFixture.h"

namespace {

using namespace Qvpf;
using Strings = std::vector<std::string>;

TEST(DescriptionKeywordTest, EveryFormBecomesTheDescriptionsOwn)
{
    const struct
    {
        const char* name;
        const char* form;
    } cases[] = {
        {"Security", "*Security:"},
        {"*Security:", "*Security:"},
        {"*Security", "*Security:"},
        {"Security:", "*Security:"},
        {"", ""},
        {"*", "*"},
        {":", ":"},
        {"*:", "*:"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string made;
        EXPECT_STREQ(DescriptionKeyword(c.name, made), c.form);
        EXPECT_EQ(DescriptionKeyword(std::string(c.name)), c.form);
    }
}

class AttributeKeywordFormTest : public QvTest::CSampleJobFixture
{};

// The sample's description writes its limits straight into the option (no "*CodeRange:" block):
// the option query reads them, in either form, as the feature query reads its attributes.
TEST_F(AttributeKeywordFormTest, FeatureAndOptionQueriesAnswerEitherForm)
{
    CDeviceModelMgr& manager = m_job.Manager();
    const struct
    {
        const char* feature;
        const char* option; // null: the feature's attribute
        const char* keyword;
        Strings values;
    } cases[] = {
        {"SecurePrintPasscode", nullptr, "*Security:", {"Encrypt"}},
        {"PJLInfo", "ACNA", "*MinMaxSb:", {"20,7E,A1,FF"}},
        {"PJLInfo", "ACNA", "*InhibitCharsSb:", {"22"}},
        {"PJLInfo", "ACNA", "*MaxLength:", {"64"}},
        {"PJLInfo", "CNAM", "*MinMaxDb:", {}},
    };
    for (const auto& c : cases) {
        const std::string keyword = c.keyword;
        const std::string bare = keyword.substr(1, keyword.size() - 2);
        for (const std::string& form : {keyword, bare, "*" + bare, bare + ":"}) {
            SCOPED_TRACE(c.feature + std::string(" ") + form);
            Strings values;
            const HRESULT status =
                c.option == nullptr ? manager.GetFeatureAttribute(c.feature, form, values)
                                    : manager.GetOptionAttribute(c.feature, c.option, form, values);
            EXPECT_EQ(status, c.values.empty() ? E_FAIL : S_OK);
            EXPECT_EQ(values, c.values);
        }
    }
}

// The paper sizes' dimensions and printable areas are numbers the core answers: every keyword
// form gets them, as the trim line's paper-edge look-up needs.
TEST_F(AttributeKeywordFormTest, PaperSizeNumbersAnswerEveryForm)
{
    CDeviceModelMgr& manager = m_job.Manager();
    for (const char* bare : {"PaperDimension", "ImageableArea"}) {
        Strings expected;
        ASSERT_EQ(manager.GetOptionAttribute("PaperSize", "Letter", bare, expected), S_OK) << bare;
        ASSERT_EQ(expected.size(), bare == std::string("PaperDimension") ? 2u : 4u);
        for (const std::string& form :
             {"*" + std::string(bare) + ":", std::string(bare) + ":", "*" + std::string(bare)}) {
            SCOPED_TRACE(form);
            Strings values;
            EXPECT_EQ(manager.GetOptionAttribute("PaperSize", "Letter", form, values), S_OK);
            EXPECT_EQ(values, expected);
        }
    }
}

} // namespace
