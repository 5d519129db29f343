// The model family of a description and the two family lists.
#include "core/description/ModelFamily.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/core/storage/StorageTestSupport.h"

namespace {

using namespace Qvpf;

TEST(ModelFamilyTest, FamilyIsTheNumericModelIdWithoutItsLowFourBits)
{
    const struct
    {
        const char* description;
        uint16_t family;
    } cases[] = {
        {"*ModelID: 0x7C5\n", 0x7C0},
        {"*ModelID: 0X80f\n", 0x800},
        {"*ModelID: 2000\n", 0x7D0}, // decimal 2000 is 0x7D0
        {"*ModelID: 0x1234F\n", 0x2340},
        {"*ModelID: 7C5\n", 0},   // neither decimal nor prefixed hexadecimal
        {"*ModelID: 12abc\n", 0}, // no prefix of a number counts
        {"*Product: QV\n", 0},    // no model id
        {"*Feature: F\n{\n*ModelID: 0x7C0\n*Option: A\n}\n", 0}, // only the top level counts
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].description);
        const auto description = QvTest::MakeTextDescription(cases[i].description);
        EXPECT_EQ(GetModelIdFamily(*description), cases[i].family);
    }
}

TEST(ModelFamilyTest, StorageListLeavesOut840And850)
{
    const struct
    {
        uint16_t family;
        bool listed;
        bool storage;
    } cases[] = {
        {0x7B0, true, true},   {0x7C0, true, true},   {0x7D0, true, true},   {0x800, true, true},
        {0x810, true, true},   {0x820, true, true},   {0x830, true, true},   {0x840, true, false},
        {0x850, true, false},  {0x860, true, true},   {0x000, false, false}, {0x7A0, false, false},
        {0x7C5, false, false}, {0x7E0, false, false}, {0x870, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.family);
        EXPECT_EQ(IsModelFamilyInList(c.family), c.listed);
        EXPECT_EQ(IsStorageModelFamily(c.family), c.storage);
    }
}

} // namespace
