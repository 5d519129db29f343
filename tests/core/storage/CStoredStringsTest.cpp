// One enumeration of a printer-data key answers each name as GetPrinterDataString would.
#include "core/storage/internal/CStoredStrings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/storage/CCurrentUserRegAccess.h"
#include "core/util/CHandleOwner.h"
#include "core/util/PrinterData.h"
#include "platform/WinReg.h"
#include "platform/WinSpool.h"
#include "tests/core/util/PrinterFixture.h"

namespace {

using namespace Qvpf;

class CStoredStringsTest : public QvTest::CPrinterTest
{
protected:
    void Store(const char16_t* name, DWORD type, std::vector<BYTE> bytes)
    {
        ASSERT_EQ(SetPrinterDataExW(Printer(), u"PrinterDriverData\\Sub", name, type, bytes.data(),
                                    static_cast<DWORD>(bytes.size())),
                  ERROR_SUCCESS);
    }
};

TEST_F(CStoredStringsTest, EveryNameReadsAsItsOwnRead)
{
    Store(u"Plain", REG_SZ, {'a', 0, 'b', 0, 0, 0});
    Store(u"NoNul", REG_SZ, {'x', 0, 'y', 0});
    Store(u"OddSize", REG_SZ, {'x', 0, 'y'});
    Store(u"Cut", REG_SZ, {'p', 0, 0, 0, 'q', 0});
    Store(u"OneNul", REG_SZ, {0, 0});
    Store(u"Empty", REG_SZ, {});
    Store(u"Number", REG_DWORD, {1, 0, 0, 0});
    Store(u"Wide", REG_SZ, {0xAC, 0x20, 0, 0}); // U+20AC
    const auto read = Internal::CStoredStrings::Read(Printer(), u"Sub");
    ASSERT_TRUE(read.has_value());
    for (const std::u16string name : {u"Plain", u"PLAIN", u"nonul", u"OddSize", u"Cut", u"OneNul",
                                      u"Empty", u"Number", u"Wide", u"Missing"}) {
        SCOPED_TRACE(std::string(name.begin(), name.end()));
        std::u16string expected;
        const bool found = GetPrinterDataString(Printer(), u"Sub", name, expected);
        std::u16string value = u"untouched";
        EXPECT_EQ(read->Find(name, value), found);
        EXPECT_EQ(value, found ? expected : u"untouched");
    }
}

// The user's key keeps empty and odd-sized strings as its own read does.
TEST_F(CStoredStringsTest, EveryUserValueReadsAsItsOwnRead)
{
    const std::u16string path = u"Software\\QV Stored Strings Test";
    {
        CRegKeyOwner key;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                  nullptr, key.Out(), nullptr),
                  ERROR_SUCCESS);
        const struct
        {
            const char16_t* name;
            DWORD type;
            std::vector<BYTE> bytes;
        } values[] = {
            {u"Plain", REG_SZ, {'a', 0, 'b', 0, 0, 0}}, {u"OddSize", REG_SZ, {'x', 0, 'y'}},
            {u"Cut", REG_SZ, {'p', 0, 0, 0, 'q', 0}},   {u"Empty", REG_SZ, {}},
            {u"Number", REG_DWORD, {1, 0, 0, 0}},
        };
        for (const auto& v : values)
            ASSERT_EQ(RegSetValueExW(key.Get(), v.name, 0, v.type, v.bytes.data(),
                                     static_cast<DWORD>(v.bytes.size())),
                      ERROR_SUCCESS);
    }
    const auto read = Internal::CStoredStrings::ReadUserKey(path);
    ASSERT_TRUE(read.has_value());
    for (const std::u16string name :
         {u"Plain", u"plain", u"OddSize", u"Cut", u"Empty", u"Number", u"Missing"}) {
        SCOPED_TRACE(std::string(name.begin(), name.end()));
        std::u16string expected;
        const bool found = CCurrentUserRegAccess(path).ReadString(name, expected);
        std::u16string value = u"untouched";
        EXPECT_EQ(read->Find(name, value), found);
        EXPECT_EQ(value, found ? expected : u"untouched");
    }
    EXPECT_TRUE(Internal::CStoredStrings::ReadUserKey(path + u"\\Nowhere").has_value());
}

TEST_F(CStoredStringsTest, MissingKeyHasNoValuesAndAnUnreadableOneIsNoAnswer)
{
    const auto missing = Internal::CStoredStrings::Read(Printer(), u"Nowhere");
    ASSERT_TRUE(missing.has_value());
    std::u16string value;
    EXPECT_FALSE(missing->Find(u"Anything", value));
    EXPECT_FALSE(Internal::CStoredStrings::Read(nullptr, u"Sub").has_value());
}

} // namespace
