// One enumeration of a printer-data key answers each name as GetPrinterDataString would.
#include "core/storage/internal/CStoredStrings.h"

#include <gtest/gtest.h>

#include <memory>
#include <span>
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

// Checks that a key read in one go answers each name just as a separate read of that value does.
// Store puts raw bytes with a chosen type below PrinterDriverData, the test then takes the
// snapshot, and ExpectAnsweredAsRead compares its Find with GetPrinterDataString. The expected
// text is thus found at run time and not written into the tests. The tests of the user's key and
// of the whole driver data key do the same against CCurrentUserRegAccess and GetPrinterDataAlloc.
class CStoredStringsTest : public QvTest::CPrinterTest
{
protected:
    // The bytes go in unchanged, so terminators and odd sizes are up to the caller. The key is
    // spelt from PrinterDriverData here, while the reads name it just Sub. A failed ASSERT leaves
    // only this helper; the calling test runs on.
    void Store(const char16_t* name, DWORD type, std::vector<BYTE> bytes)
    {
        ASSERT_EQ(SetPrinterDataExW(Printer(), u"PrinterDriverData\\Sub", name, type, bytes.data(),
                                    static_cast<DWORD>(bytes.size())),
                  ERROR_SUCCESS);
    }
    // Each name is answered as the printer's own read answers it, and a miss leaves the value.
    void ExpectAnsweredAsRead(const Internal::CStoredStrings& read, const std::u16string& name)
    {
        SCOPED_TRACE(std::string(name.begin(), name.end()));
        std::u16string expected;
        const bool found = GetPrinterDataString(Printer(), u"Sub", name, expected);
        // The marker makes a write on a miss visible, since whatever Find put there would differ
        // from it in the last comparison.
        std::u16string value = u"untouched";
        EXPECT_EQ(read.Find(name, value), found);
        EXPECT_EQ(value, found ? expected : u"untouched");
    }
};

TEST_F(CStoredStringsTest, EveryNameReadsAsItsOwnRead)
{
    Store(u"Plain", REG_SZ, {'a', 0, 'b', 0, 0, 0});
    // From here the data is irregular: no terminator, a size of one and a half units, a NUL with
    // text after it, a lone NUL, no bytes at all, and a type that is no string.
    Store(u"NoNul", REG_SZ, {'x', 0, 'y', 0});
    Store(u"OddSize", REG_SZ, {'x', 0, 'y'});
    Store(u"Cut", REG_SZ, {'p', 0, 0, 0, 'q', 0});
    Store(u"OneNul", REG_SZ, {0, 0});
    Store(u"Empty", REG_SZ, {});
    Store(u"Number", REG_DWORD, {1, 0, 0, 0});
    Store(u"Wide", REG_SZ, {0xAC, 0x20, 0, 0}); // U+20AC
    const auto read = Internal::CStoredStrings::Read(Printer(), u"Sub");
    ASSERT_TRUE(read.has_value());
    // PLAIN and nonul ask in another case than was stored, and Missing was never stored.
    for (const std::u16string name : {u"Plain", u"PLAIN", u"nonul", u"OddSize", u"Cut", u"OneNul",
                                      u"Empty", u"Number", u"Wide", u"Missing"})
        ExpectAnsweredAsRead(*read, name);
}

// A key of hundreds of values, with long and non-ASCII names, answers each of them in any case.
TEST_F(CStoredStringsTest, ManyValuesAreFoundByTheirNamesInAnyCase)
{
    // Also the characters next to the letters, and a non-ASCII unit after ASCII ones.
    std::vector<std::u16string> names = {std::u16string(100, u'n') + u"Long", u"Gr\u00F6\u00DFe",
                                         u"\u00E9t\u00E9", u"`az{@AZ[_~", u"abcdefg\u00E9hij"};
    for (int i = 0; i < 300; ++i) {
        // 7919 and 1000 share no factor, so the 300 numbers differ and come in scattered order: 0,
        // 919, 838, 757. They stay below 1000, which leaves Setting1000 as a name that is not
        // there.
        const std::string name = "Setting" + std::to_string(i * 7919 % 1000);
        names.emplace_back(name.begin(), name.end());
    }
    for (size_t i = 0; i < names.size(); ++i) {
        // Ties the text to the name and its place, so that a mix-up of neighbours shows: place 0
        // gives vnnna, and place 5, which is Setting0, gives vSetf.
        const std::u16string text = u"v" + names[i].substr(0, 3) + char16_t(u'a' + i % 26);
        std::vector<BYTE> bytes;
        // Low byte first, as the registry holds UTF-16 text: U+00F6 becomes F6 00.
        for (const char16_t unit : text)
            bytes.insert(bytes.end(), {static_cast<BYTE>(unit), static_cast<BYTE>(unit >> 8)});
        bytes.insert(bytes.end(), {0, 0});
        Store(names[i].c_str(), REG_SZ, bytes);
    }
    const auto read = Internal::CStoredStrings::Read(Printer(), u"Sub");
    ASSERT_TRUE(read.has_value());
    std::vector<std::u16string> asked = names;
    for (const std::u16string& name : names) {
        std::u16string other = name;
        // Swaps the case of ASCII letters only. The signs beside the letters stay as they are,
        // though @ (0x40) and the grave accent (0x60) lie 32 apart just as A and a do; a lookup
        // that folds too wide a range would take them for one.
        for (char16_t& unit : other)
            unit = unit >= u'a' && unit <= u'z'   ? static_cast<char16_t>(unit - 32)
                   : unit >= u'A' && unit <= u'Z' ? static_cast<char16_t>(unit + 32)
                                                  : unit;
        asked.push_back(other);
    }
    asked.insert(asked.end(), {u"Setting1000", u"GR\u00D6\u00DFE", u"\u00C9T\u00C9", u""});
    for (const std::u16string& name : asked)
        ExpectAnsweredAsRead(*read, name);
}

// The user's key keeps empty and odd-sized strings as its own read does.
TEST_F(CStoredStringsTest, EveryUserValueReadsAsItsOwnRead)
{
    const std::u16string path = u"Software\\QV Stored Strings Test";
    {
        // The block ends the key's owner before the key is read back by its path.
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
    // A user key that does not exist is an answer with no values, not a failed read.
    EXPECT_TRUE(Internal::CStoredStrings::ReadUserKey(path + u"\\Nowhere").has_value());
}

// An absent key gives an optional holding a set without values, while a null printer gives an
// empty optional, so a caller can tell nothing stored from nothing known.
TEST_F(CStoredStringsTest, MissingKeyHasNoValuesAndAnUnreadableOneIsNoAnswer)
{
    const auto missing = Internal::CStoredStrings::Read(Printer(), u"Nowhere");
    ASSERT_TRUE(missing.has_value());
    std::u16string value;
    EXPECT_FALSE(missing->Find(u"Anything", value));
    EXPECT_FALSE(Internal::CStoredStrings::Read(nullptr, u"Sub").has_value());
}

// Printer data's own key, read whole, gives each value's bytes as GetPrinterDataAlloc reads them,
// of any type and in any case, in a key that fits the first read and in one that does not.
TEST_F(CStoredStringsTest, TheDriverDataKeyGivesEveryValueAsItsOwnRead)
{
    const struct
    {
        const char16_t* name;
        DWORD type;
        std::vector<BYTE> bytes;
    } values[] = {
        {u"Layout", REG_BINARY, {0, 0, 0, 0, 1, 0, 8, 0}},
        {u"Text", REG_SZ, {'a', 0, 0, 0}},
        {u"Number", REG_DWORD, {1, 2, 3, 4}},
        {u"Empty", REG_BINARY, {}},
        {u"Gr\u00F6\u00DFe", REG_BINARY, {9}},
    };
    for (const bool large : {false, true}) {
        SCOPED_TRACE(large ? "large key" : "small key");
        for (const auto& v : values) {
            std::vector<BYTE> bytes = v.bytes;
            // Layout and the umlaut name each grow to 40960 bytes: their first bytes stay and 0x5A
            // fills the rest. The empty value is left out, since resizing would give it bytes.
            if (large && v.type == REG_BINARY && !bytes.empty())
                bytes.resize(40 * 1024, 0x5A);
            ASSERT_EQ(SetPrinterDataExW(Printer(), u"PrinterDriverData", v.name, v.type,
                                        bytes.data(), static_cast<DWORD>(bytes.size())),
                      ERROR_SUCCESS);
        }
        const auto read = Internal::CStoredValues::Read(Printer());
        ASSERT_TRUE(read.has_value());
        // Layou is a stored name cut short, which must not match by its beginning.
        for (const std::u16string name : {u"Layout", u"LAYOUT", u"text", u"Number", u"Empty",
                                          u"GR\u00D6\u00DFE", u"Missing", u"Layou"}) {
            SCOPED_TRACE(std::string(name.begin(), name.end()));
            DWORD size = 0;
            const std::unique_ptr<BYTE[]> own = GetPrinterDataAlloc(Printer(), name, size);
            // A null result counts as no bytes, so a name that is not stored and a value of no
            // bytes are both compared as empty.
            const std::vector<BYTE> expected =
                own ? std::vector<BYTE>(own.get(), own.get() + size) : std::vector<BYTE>();
            const std::span<const BYTE> found = read->Find(name);
            EXPECT_EQ(std::vector<BYTE>(found.begin(), found.end()), expected);
        }
    }
    EXPECT_FALSE(Internal::CStoredValues::Read(nullptr).has_value());
}

} // namespace
