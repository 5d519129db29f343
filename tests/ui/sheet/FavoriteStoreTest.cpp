// Named saved settings against the emulated per-user registry, key by key.
#include "ui/sheet/CUICmd_Favorite.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/storage/CCurrentUserRegAccess.h"
#include "core/util/HexText.h"
#include "core/util/TextConvert.h"
#include "tests/core/util/PrinterFixture.h"
#include "tests/ui/sheet/DisplayFixture.h"

namespace {

using namespace Qvpf;

// Three predefined entries; a passcode that is a secret.
const std::string kFavoriteDescription = std::string(QvTest::kDisplayDescription) + R"(
*Feature: FavoriteDefaultList
{
    *Option: Standard
    {
        *ID: 1
    }
    *Option: Previous
    {
        *ID: 2
    }
    *Option: Eco
    {
        *ID: 0x10
        *Comment: "Saves toner"
        *Duplex: LongEdge
    }
}
*Feature: Quality
{
    *OEMDataType: OEMDM
    *DefaultOption: Normal
    *Option: Normal
    {
    }
    *Option: Fine
    {
    }
}
*Feature: IsEnableChangeHF
{
    *DefaultOption: True
    *Option: True
    {
    }
    *Option: False
    {
    }
}
*Feature: HFUserNameToPrint
{
    *OEMDataType: OEMDM
    *DefaultOption: Off
    *Option: Off
    {
    }
    *Option: On
    {
    }
}
*Feature: HFUserNamePosition
{
    *OEMDataType: OEMDM
    *DefaultOption: Left
    *Option: Left
    {
    }
    *Option: Right
    {
    }
}
*Feature: SecurePrintPasscode
{
    *OEMDataType: OEMDM
    *Security: Encrypt
    *MaxLength: 8
}
)";

// Checks named saved settings by comparing what the store reports with what lies in the emulated
// registry. Each entry has its own subkey below root, and Key and Value reach it without the
// store, so a test can confirm a write or plant a value behind the store's back. Constructing a
// store already writes: it creates the predefined entries and brings them up to date after a
// version change. Tests therefore prepare the model and the registry first and construct the store
// afterwards.
class FavoriteStoreTest : public QvTest::CPrinterTest
{
protected:
    void SetUp() override
    {
        // The base supplies the printer and the driver directory that the next steps use, so it
        // runs first.
        CPrinterTest::SetUp();
        ASSERT_TRUE(f.ready);
        WriteDriverFile(u"QVOFFICE.DXD", "*RegSubKey: \"Halden Morvik\\QV Office\"\r\n");
        // Replaces the printer the display fixture put in the model, so that the store and
        // GetRootPath(Printer()) work on the same one.
        f.model->printer = Printer();
        // The display names equal the option names here, so entries can be addressed as
        // "Standard", "Previous" and "Eco" throughout the tests.
        f.model->names["FavoriteDefaultList.Standard"] = u"Standard";
        f.model->names["FavoriteDefaultList.Previous"] = u"Previous";
        f.model->names["FavoriteDefaultList.Eco"] = u"Eco";
        root = CUICmd_Favorite::GetRootPath(Printer());
        ASSERT_FALSE(root.empty());
    }
    CCurrentUserRegAccess Key(const std::u16string& name, const char16_t* suffix)
    {
        // The subkey name is the entry name plus its suffix, written as four hexadecimal digits
        // per UTF-16 unit; "A" becomes "0041". A backslash in an entry name thus cannot split the
        // path. The suffix keeps a user entry and a predefined one of the same name apart.
        return CCurrentUserRegAccess(root + u"\\" + WideToHex4(name + suffix));
    }
    std::u16string Value(const std::u16string& name, const char16_t* suffix,
                         const std::u16string& value)
    {
        std::u16string text;
        return Key(name, suffix).ReadString(value, text) ? text : u"<none>";
    }
    std::vector<std::u16string> Names(CUICmd_Favorite& store)
    {
        std::vector<std::u16string> names;
        (void)store.ReadEntryNames(names);
        return names;
    }

    QvTest::CDisplayFixture f{kFavoriteDescription};
    std::u16string root;
    // User entries carry the ID 0, as the first test confirms. The store takes IDs by address,
    // hence a member and not a literal.
    const int32_t user = 0;
};

TEST_F(FavoriteStoreTest, FirstConstructionWritesThePredefinedEntriesInOptionOrder)
{
    // The registry holds no entries yet, so everything checked next was written by this
    // constructor.
    CUICmd_Favorite store(&f.data);
    std::u16string version;
    ASSERT_TRUE(CCurrentUserRegAccess(root).ReadString(u"DriverVersion", version));
    EXPECT_EQ(version, u"6.13.0.8");
    EXPECT_EQ(Value(u"Standard", u"_PreDef", u"Order"), u"0");
    EXPECT_EQ(Value(u"Standard", u"_PreDef", u"ID"), u"1");
    EXPECT_EQ(Value(u"Previous", u"_PreDef", u"Order"), u"1");
    EXPECT_EQ(Value(u"Eco", u"_PreDef", u"Order"), u"2");
    EXPECT_EQ(Value(u"Eco", u"_PreDef", u"ID"), u"16") << "hexadecimal *ID: stored in decimal";
    // The count covers the three predefined entries only; the user entry is added below.
    EXPECT_EQ(store.GetEntryCount(), 3u);

    ASSERT_TRUE(store.AddUserEntry(u"ABC"));
    // The second call is refused, so an existing entry can be neither duplicated nor reset by
    // adding it again.
    EXPECT_FALSE(store.AddUserEntry(u"ABC"));
    std::vector<std::u16string> keys;
    ASSERT_TRUE(CCurrentUserRegAccess(root).EnumSubKeys(keys));
    // The key name spelled out, independently of the Key helper: 004100420043 is "ABC", 005f the
    // underscore, and the remaining digits are "UserDef".
    EXPECT_NE(std::find(keys.begin(), keys.end(), u"004100420043005f0055007300650072004400650066"),
              keys.end());
    // Orders 0 to 2 belong to the predefined entries, so the new one goes to the end with 3.
    EXPECT_EQ(Value(u"ABC", u"_UserDef", u"Order"), u"3");
    EXPECT_EQ(Value(u"ABC", u"_UserDef", u"ID"), u"0");
}

TEST_F(FavoriteStoreTest, DefaultsAreDeletedExceptDuplexWhichReadsNoneWhenMissing)
{
    // The default is moved away from None; otherwise a missing Duplex that reads None could not be
    // told from one that reads the default.
    f.model->At("Duplex").attributes["*DefaultOption:"] = {"LongEdge"};
    CUICmd_Favorite store(&f.data);
    ASSERT_TRUE(store.AddUserEntry(u"Draft"));
    std::u16string value;
    bool isDefault = true;
    // Nothing was stored for Duplex, yet the read succeeds. For a user entry a missing Duplex
    // counts as a real None, so it is not reported as the default.
    EXPECT_TRUE(store.ReadStoredValue(u"Draft", &user, "Duplex", value, isDefault));
    EXPECT_EQ(value, u"None") << "not the default";
    EXPECT_FALSE(isDefault);
    const int32_t previous = 2;
    // The exception covers user entries only: for Previous a missing Duplex reads as the default,
    // LongEdge.
    EXPECT_TRUE(store.ReadStoredValue(u"Previous", &previous, "Duplex", value, isDefault));
    EXPECT_EQ(value, u"LongEdge");
    EXPECT_TRUE(isDefault);

    ASSERT_TRUE(store.WriteStoredValue(u"Draft", &user, "Quality", u"Fine"));
    EXPECT_EQ(Value(u"Draft", u"_UserDef", u"Quality"), u"Fine");
    // Normal is the default of Quality, so writing it removes the value "Fine" instead of storing
    // "Normal".
    ASSERT_TRUE(store.WriteStoredValue(u"Draft", &user, "Quality", u"Normal"));
    EXPECT_EQ(Value(u"Draft", u"_UserDef", u"Quality"), u"<none>");
    // False means that nothing is stored; the default is still delivered in value, so the caller
    // has something to use.
    EXPECT_FALSE(store.ReadStoredValue(u"Draft", &user, "Quality", value, isDefault));
    EXPECT_EQ(value, u"Normal");
    EXPECT_TRUE(isDefault);

    // LongEdge is the default here but has to be stored all the same: if it were deleted, the next
    // read would give None and the setting would be lost.
    ASSERT_TRUE(store.WriteStoredValue(u"Draft", &user, "Duplex", u"LongEdge"));
    EXPECT_EQ(Value(u"Draft", u"_UserDef", u"Duplex"), u"LongEdge") << "kept though the default";

    // A value of another type reads as absent and stays.
    ASSERT_TRUE(Key(u"Draft", u"_UserDef").WriteDword(u"Quality", 7));
    EXPECT_FALSE(store.ReadStoredValue(u"Draft", &user, "Quality", value, isDefault));
    DWORD left = 0;
    // The number has to survive the failed read, so reading must not tidy away what it cannot use.
    EXPECT_TRUE(Key(u"Draft", u"_UserDef").ReadDword(u"Quality", left));
}

TEST_F(FavoriteStoreTest, PredefinedEntriesOtherThanPreviousRefuseWritesAndReadTheirOption)
{
    CUICmd_Favorite store(&f.data);
    // The IDs match the description: 0x10 for Eco and 2 for Previous. Previous is the one
    // predefined entry that accepts writes.
    const int32_t eco = 16;
    const int32_t previous = 2;
    EXPECT_FALSE(store.WriteStoredValue(u"Eco", &eco, "Quality", u"Fine"));
    EXPECT_FALSE(store.WriteComment(u"Eco", &eco, u"mine"));
    EXPECT_FALSE(store.DeleteUserEntry(u"Eco", &eco));
    // The registry is checked as well, so a refusal that had already written something would be
    // noticed.
    EXPECT_EQ(Value(u"Eco", u"_PreDef", u"Quality"), u"<none>");

    std::u16string value;
    bool isDefault = true;
    // This value comes from the option's own *Duplex line in the description, not from the
    // registry. LongEdge differs from the default None, so isDefault is false.
    EXPECT_TRUE(store.ReadStoredValue(u"Eco", &eco, "Duplex", value, isDefault));
    EXPECT_EQ(value, u"LongEdge");
    EXPECT_FALSE(isDefault);
    EXPECT_TRUE(store.ReadComment(u"Eco", &eco, value));
    EXPECT_EQ(value, u"Saves toner");

    EXPECT_TRUE(store.WriteStoredValue(u"Previous", &previous, "Quality", u"Fine"));
    // Although it can be written, Previous keeps its values under the "_PreDef" key.
    EXPECT_EQ(Value(u"Previous", u"_PreDef", u"Quality"), u"Fine");
    std::vector<std::string> features;
    ASSERT_TRUE(store.GetStoredFeatures(u"Previous", &previous, features));
    // Duplex is listed without ever having been written, because its absence has a meaning of its
    // own; the stored Quality comes before it.
    EXPECT_EQ(features, (std::vector<std::string>{"Quality", "Duplex"}));
}

TEST_F(FavoriteStoreTest, DeletingPositionTwoOfFiveLeavesZeroToThree)
{
    CUICmd_Favorite store(&f.data);
    ASSERT_TRUE(store.AddUserEntry(u"A"));
    ASSERT_TRUE(store.AddUserEntry(u"B"));
    // Names and IDs are parallel lists, and the index becomes the order. A is moved between
    // predefined entries so that its removal has to renumber entries of both kinds.
    const std::vector<std::u16string> names = {u"Standard", u"Previous", u"A", u"Eco", u"B"};
    const std::vector<int32_t> ids = {1, 2, 0, 16, 0};
    ASSERT_TRUE(store.SetOrder(names, ids));
    ASSERT_TRUE(store.DeleteUserEntry(u"A", &user));
    EXPECT_EQ(Names(store), (std::vector<std::u16string>{u"Standard", u"Previous", u"Eco", u"B"}));
    // Eco moves from 3 to 2 and B from 4 to 3, which closes the gap that A left at 2.
    EXPECT_EQ(Value(u"Eco", u"_PreDef", u"Order"), u"2");
    EXPECT_EQ(Value(u"B", u"_UserDef", u"Order"), u"3");
    EXPECT_EQ(Value(u"A", u"_UserDef", u"Order"), u"<none>");
}

TEST_F(FavoriteStoreTest, RenamingOntoAnExistingNameChangesNothing)
{
    CUICmd_Favorite store(&f.data);
    ASSERT_TRUE(store.AddUserEntry(u"Draft"));
    ASSERT_TRUE(store.AddUserEntry(u"Final"));
    // A value that only Draft holds shows whether a refused rename copied or moved anything.
    ASSERT_TRUE(store.WriteStoredValue(u"Draft", &user, "Quality", u"Fine"));
    EXPECT_FALSE(store.RenameUserEntry(u"Draft", u"Final", &user));
    EXPECT_FALSE(store.RenameUserEntry(u"Draft", u"Eco", &user)) << "a predefined name";
    EXPECT_EQ(Value(u"Draft", u"_UserDef", u"Quality"), u"Fine");
    EXPECT_EQ(Value(u"Final", u"_UserDef", u"Quality"), u"<none>");

    ASSERT_TRUE(store.RenameUserEntry(u"Draft", u"Proof", &user));
    EXPECT_EQ(Value(u"Proof", u"_UserDef", u"Quality"), u"Fine");
    // Draft held order 3 and Final 4. Proof keeps 3, so renaming does not send an entry to the end
    // of the list.
    EXPECT_EQ(Value(u"Proof", u"_UserDef", u"Order"), u"3");
    EXPECT_FALSE(store.Exists(u"Draft"));
}

TEST_F(FavoriteStoreTest, AVersionChangeOnACustomisedDriverKeepsOnlyItsPredefinedEntries)
{
    {
        // This store exists only to fill the registry and is gone before the version is changed;
        // the next construction has to do the update.
        CUICmd_Favorite store(&f.data);
        ASSERT_TRUE(store.AddUserEntry(u"Mine"));
    }
    ASSERT_TRUE(CCurrentUserRegAccess(root).WriteString(u"DriverVersion", u"6.12.0.1"));
    // Has to be set before the store is constructed, because the constructor chooses which
    // predefined entries stay.
    f.model->customized = true;
    CUICmd_Favorite store(&f.data);
    // Eco is dropped, while the user's own entry survives and moves from order 3 to 2.
    EXPECT_EQ(Names(store), (std::vector<std::u16string>{u"Standard", u"Previous", u"Mine"}));
    EXPECT_EQ(Value(u"Eco", u"_PreDef", u"Order"), u"<none>");
    EXPECT_EQ(Value(u"Mine", u"_UserDef", u"Order"), u"2");
    std::u16string version;
    ASSERT_TRUE(CCurrentUserRegAccess(root).ReadString(u"DriverVersion", version));
    // The current version is written back, so the same update does not look due again at the next
    // construction.
    EXPECT_EQ(version, u"6.13.0.8");

    // Back to the full edition: Eco comes back at the end.
    ASSERT_TRUE(CCurrentUserRegAccess(root).WriteString(u"DriverVersion", u"6.12.0.1"));
    f.model->customized = false;
    CUICmd_Favorite full(&f.data);
    // Eco returns with the next free order, 3, and not at its option position 2, so the order of
    // the entries already there stays as it was.
    EXPECT_EQ(Names(full),
              (std::vector<std::u16string>{u"Standard", u"Previous", u"Mine", u"Eco"}));
}

TEST_F(FavoriteStoreTest, OrdersOutOfRangeOrRepeatedRenumberWithoutLosingEntries)
{
    CUICmd_Favorite store(&f.data);
    ASSERT_TRUE(store.AddUserEntry(u"Mine"));
    ASSERT_TRUE(Key(u"Mine", u"_UserDef").WriteString(u"Order", u"9"));
    // Four entries should have the orders 0 to 3, and Mine now claims 9. Reading has to bring it
    // back into range rather than skip it.
    std::vector<std::u16string> names = Names(store);
    ASSERT_EQ(names.size(), 4u);
    EXPECT_NE(std::find(names.begin(), names.end(), u"Mine"), names.end());
    EXPECT_EQ(Value(u"Mine", u"_UserDef", u"ID"), u"0");

    // Now Mine claims the same order as Standard. Both have to remain, and the test leaves open
    // which of them comes first.
    ASSERT_TRUE(Key(u"Mine", u"_UserDef").WriteString(u"Order", u"0"));
    names = Names(store);
    EXPECT_EQ(names.size(), 4u);
    EXPECT_NE(std::find(names.begin(), names.end(), u"Mine"), names.end());
    // An empty name would mean that a position was left unfilled when two entries claimed the same
    // one.
    EXPECT_EQ(std::count(names.begin(), names.end(), u""), 0);
}

TEST_F(FavoriteStoreTest, APasscodeIsNeverSavable)
{
    CUICmd_Favorite store(&f.data);
    const std::vector<std::string>& savable = store.GetSavableFeatures();
    // Quality serves as the counter-check: without it, an empty list would also pass the passcode
    // test below.
    EXPECT_NE(std::find(savable.begin(), savable.end(), "Quality"), savable.end());
    EXPECT_EQ(std::find(savable.begin(), savable.end(), "SecurePrintPasscode"), savable.end());

    ASSERT_TRUE(store.AddUserEntry(u"Draft"));
    // The write is refused too, so a caller that does not consult the savable list cannot store
    // the passcode either.
    EXPECT_FALSE(store.WriteStoredValue(u"Draft", &user, "SecurePrintPasscode", u"1234"));
    EXPECT_EQ(Value(u"Draft", u"_UserDef", u"SecurePrintPasscode"), u"<none>");
    // One written by another hand is still not listed.
    ASSERT_TRUE(Key(u"Draft", u"_UserDef").WriteString(u"SecurePrintPasscode", u"1234"));
    std::vector<std::string> features;
    ASSERT_TRUE(store.GetStoredFeatures(u"Draft", &user, features));
    // Duplex is listed although it was never written, as for any entry without it; the planted
    // passcode must not appear.
    EXPECT_EQ(features, (std::vector<std::string>{"Duplex"}));
}

TEST_F(FavoriteStoreTest, HeaderAndFooterItemsFollowTheCurrentSettingsWhenLoaded)
{
    CUICmd_Favorite store(&f.data);
    struct Case
    {
        const char* held;     // "feature=value;..." the saved setting holds
        const char* position; // current position
        const char* enabled;  // IsEnableChangeHF
        const char* written;  // "feature=value;..." written back
        std::vector<std::string> changed;
    };
    // A current Left is written as empty text when the saved setting holds On, but as "Left" when
    // it holds only a position. In the second row the saved Right gives way to the current Left,
    // so the position is reported as changed too. The last row has On and a different position,
    // yet nothing is written because IsEnableChangeHF is False.
    const Case cases[] = {
        {"HFUserNameToPrint=On;", "Left", "True", "HFUserNamePosition=;", {"HFUserNameToPrint"}},
        {"HFUserNameToPrint=On;HFUserNamePosition=Right;",
         "Left",
         "True",
         "HFUserNamePosition=;",
         {"HFUserNameToPrint", "HFUserNamePosition"}},
        {"HFUserNameToPrint=Off;", "Left", "True", "", {}},
        {"HFUserNamePosition=Right;",
         "Left",
         "True",
         "HFUserNamePosition=Left;",
         {"HFUserNameToPrint", "HFUserNamePosition"}},
        {"", "Right", "True", "HFUserNamePosition=Right;", {"HFUserNameToPrint"}},
        {"", "Left", "True", "", {}},
        {"HFUserNameToPrint=On;", "Right", "False", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.held) + " at " + c.position + " " + c.enabled);
        // Both options are set again for each row, so no row depends on what the one before it
        // left behind.
        ASSERT_EQ(f.data.SetCurrentOptionString("HFUserNamePosition", c.position), S_OK);
        ASSERT_EQ(f.data.SetCurrentOptionString("IsEnableChangeHF", c.enabled), S_OK);
        const std::string held = c.held;
        std::string written;
        std::vector<std::string> changed;
        bool any = false;
        // The saved setting is reached only through these two callbacks, so plain text can stand
        // in for a registry entry.
        store.SyncHeaderFooter(
            [&held](const std::string& feature, std::u16string& value) {
                // The search includes "=", so a feature is not found through a longer name that
                // starts with it. In the second row HFUserNamePosition is found at 21, its value
                // starts at 21 + 18 + 1 = 40 and ends before the semicolon at 45, which gives
                // "Right".
                const size_t at = held.find(feature + "=");
                if (at == std::string::npos)
                    return false;
                const size_t start = at + feature.size() + 1;
                value = Utf8ToWide(held.substr(start, held.find(';', start) - start));
                return true;
            },
            [&written](const std::string& feature, const std::u16string& value) {
                // Writes are collected as one text, so a repeated or additional write fails the
                // comparison as well. An empty value appears as "HFUserNamePosition=;".
                written += feature + "=" + WideToUtf8(value) + ";";
            },
            changed, any);
        EXPECT_EQ(written, c.written);
        EXPECT_EQ(changed, c.changed);
        // The flag has to agree with the list in both directions, so a caller may rely on either.
        EXPECT_EQ(any, !c.changed.empty());
    }
}

} // namespace
