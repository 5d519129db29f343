// The favourites' names of a printer as the per-user registry holds them.
#include "ui/printer/CFavoriteRegInfo.h"

#include <gtest/gtest.h>

#include <string>

#include "core/storage/CCurrentUserRegAccess.h"
#include "core/util/HexText.h"
#include "platform/WinReg.h"
#include "tests/core/util/PrinterFixture.h"

namespace {

using namespace Qvpf;

// Writes the driver file before asking for the key path, because the path contains the subkey
// named in that file. Tests then store favourites directly in the registry and read them back
// through the class.
class CFavoriteRegInfoTest : public QvTest::CPrinterTest
{
protected:
    void SetUp() override
    {
        CPrinterTest::SetUp();
        WriteDriverFile(u"QVOFFICE.DXD", "*RegSubKey: \"Halden Morvik\\QV Office\"\r\n");
        path = CFavoriteRegInfo::GetKeyPath(Printer());
    }
    // Writing a value creates the key along with it. With "below" the value goes into a child key,
    // so the favourite's own key gains a subkey.
    void Store(const std::u16string& keyName, const std::u16string& below = u"")
    {
        ASSERT_TRUE(
            CCurrentUserRegAccess(path + u"\\" + keyName + below).WriteDword(u"Settings", 1));
    }
    std::u16string path;
};

TEST_F(CFavoriteRegInfoTest, KeyPathIsBelowThePrintersIdentity)
{
    EXPECT_TRUE(path.starts_with(u"Software\\Halden Morvik\\QV Office\\QV Office Driver:"));
    EXPECT_TRUE(path.ends_with(u"\\Favorite"));
    EXPECT_EQ(CFavoriteRegInfo(Printer()).Count(), 0u) << "no key: no names";
}

TEST_F(CFavoriteRegInfoTest, NamesDecodeTheirKeysAndDeleteLeavesKeysWithChildren)
{
    // Key names are the favourite's name with four hex digits for each character, so "Draft"
    // begins with 0044.
    Store(WideToHex4(u"Draft"));
    Store(WideToHex4(u"Booklet"), u"\\Extra");
    Store(u"0041004"); // not a multiple of four: an empty name
    CFavoriteRegInfo favourites(Printer());
    ASSERT_EQ(favourites.Count(), 3u);
    size_t index = 99;
    ASSERT_TRUE(favourites.FindIndex(u"Draft", index));
    EXPECT_EQ(favourites.NameAt(index), u"Draft");
    // The seven-digit key cannot be decoded but still counts as an entry, found under the empty
    // name.
    EXPECT_TRUE(favourites.FindIndex(u"", index));
    EXPECT_FALSE(favourites.FindIndex(u"draft", index)) << "case counts";
    // Index 3 is one past the last entry and gives an empty name.
    EXPECT_EQ(favourites.NameAt(3), u"");

    EXPECT_TRUE(favourites.Delete(u"Draft"));
    EXPECT_EQ(favourites.Count(), 2u);
    EXPECT_FALSE(favourites.FindIndex(u"Draft", index));
    EXPECT_TRUE(favourites.Delete(u"Booklet")) << "answers true, yet the key has a child";
    EXPECT_TRUE(favourites.FindIndex(u"Booklet", index));
    EXPECT_TRUE(favourites.Delete(u"Never stored"));
    // Booklet and the undecodable key are left; deleting a name that was not stored changed
    // nothing.
    EXPECT_EQ(favourites.Count(), 2u);
}

TEST_F(CFavoriteRegInfoTest, DeleteWithoutTheFavouritesKeyFails)
{
    CFavoriteRegInfo favourites(Printer());
    // A missing name answers true as long as the favourites' key exists; without that key the
    // answer is false.
    EXPECT_FALSE(favourites.Delete(u"Draft"));
}

} // namespace
