// The per-printer user key: its path, its creation, typed values, favourites and the purge.
#include "core/storage/PerPrinterUserKey.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/util/PrinterData.h"
#include "platform/WinReg.h"
#include "platform/WinSpool.h"
#include "platform/emu/EmuSpooler.h"
#include "tests/core/util/PrinterFixture.h"

namespace {

using namespace Qvpf;

// Checks the registry key that each printer has for the current user, named by the driver key and
// the printer's PRNID. SetUp writes the description file whose RegSubKey line gives the driver
// key, and GetPerPrinterUserKey joins the two parts. The first write through a typed function
// creates the key, stores the printer's attributes as its default value and purges the keys of
// removed local printers; those attributes tell the purge which keys were local. MakeKey imitates
// keys of other printers, while KeyExists and DefaultAttributes look at the registry directly,
// past the functions under test.
constexpr char16_t kDriverKey[] = u"Software\\Halden Morvik\\QV Vantor Color 7";

// A key that cannot be opened for reading counts as absent, whatever the reason.
bool KeyExists(const std::u16string& path)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

// The key's default value as a REG_BINARY of 4 bytes; nothing for anything else.
std::optional<DWORD> DefaultAttributes(const std::u16string& path)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return std::nullopt;
    // Twice the expected size, so that a value of 5 to 8 bytes is read and then refused by its
    // size; a longer one already fails the query.
    BYTE bytes[8] = {};
    DWORD type = 0, size = sizeof(bytes);
    const LSTATUS status = RegQueryValueExW(key, nullptr, nullptr, &type, bytes, &size);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS || type != REG_BINARY || size != 4)
        return std::nullopt;
    // The lowest byte comes first: 40 00 00 00 gives 0x40, PRINTER_ATTRIBUTE_LOCAL. The top byte
    // is widened before its shift, because as an int it could run into the sign bit.
    return bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<DWORD>(bytes[3]) << 24);
}

// A key as another printer's would look: optionally with a default value, and a sub key.
void MakeKey(const std::u16string& name, std::optional<DWORD> attributes)
{
    const std::u16string path = std::u16string(kDriverKey) + u"\\" + name;
    HKEY key = nullptr;
    // Creating the sub key creates the printer's key above it as well, so a purge of this key has
    // a sub key to remove too.
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, (path + u"\\NonDev").c_str(), 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(key);
    // Without attributes the key stays without a default value, and nothing tells what kind of
    // printer it belonged to.
    if (!attributes)
        return;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_ALL_ACCESS, &key),
              ERROR_SUCCESS);
    // EXPECT and not ASSERT, so that a failure still reaches the closing of the key.
    EXPECT_EQ(
        RegSetValueExW(key, nullptr, 0, REG_BINARY, reinterpret_cast<const BYTE*>(&*attributes), 4),
        ERROR_SUCCESS);
    RegCloseKey(key);
}

class PerPrinterUserKeyTest : public QvTest::CPrinterTest
{
protected:
    void SetUp() override
    {
        CPrinterTest::SetUp();
        WriteDriverFile(u"QVOFFICE.DXD", "*RegSubKey: \"Halden Morvik\\QV Vantor Color 7\"\r\n");
    }

    // On failure the test is marked as failed but goes on with whatever key holds, which starts
    // out empty.
    std::u16string KeyOf(HANDLE printer)
    {
        std::u16string key;
        EXPECT_TRUE(GetPerPrinterUserKey(printer, key));
        return key;
    }

    std::u16string ChildKey(const std::u16string& name)
    {
        return std::u16string(kDriverKey) + u"\\" + name;
    }
};

TEST_F(PerPrinterUserKeyTest, KeyIsTheDriverKeyAndThePrinterIdentity)
{
    std::u16string key;
    ASSERT_TRUE(GetPerPrinterUserKey(Printer(), key));
    std::u16string id;
    // Asking for the path has already stored the PRNID in the printer's data, so this plain read
    // finds it.
    ASSERT_TRUE(GetPrinterDataString(Printer(), u"", u"PRNID", id)) << "created on first need";
    EXPECT_EQ(key, ChildKey(id));
    EXPECT_EQ(id.rfind(u"QV Office Driver:", 0), 0u);
    EXPECT_EQ(KeyOf(Printer()), key) << "the same on every call";
    EXPECT_FALSE(KeyExists(key)) << "building the path creates no key";
}

TEST_F(PerPrinterUserKeyTest, ScopeKeepsTheKeyItResolvedFirstForItsPrinterOnly)
{
    const std::u16string before = KeyOf(Printer());
    const HANDLE other = AddPrinter(u"Other", PRINTER_ATTRIBUTE_LOCAL, PRINTER_ALL_ACCESS);
    ASSERT_NE(other, nullptr);
    // Both paths are resolved under the first description, to be compared with those after the
    // change.
    const std::u16string otherKey = KeyOf(other);
    ASSERT_NE(otherKey, before);
    {
        const CPerPrinterUserKeyScope scope(Printer());
        EXPECT_EQ(KeyOf(Printer()), before);
        // A new description would move the key; within the scope it stays where it was.
        WriteDriverFile(u"QVOFFICE.DXD", "*RegSubKey: Moved\r\n");
        EXPECT_EQ(KeyOf(Printer()), before);
        // The scope holds one printer only, so the other one follows the new description at once.
        // The substr keeps the last backslash and the PRNID after it, the part that does not
        // depend on the driver key.
        EXPECT_EQ(KeyOf(other), u"Software\\Moved" + otherKey.substr(otherKey.rfind(u'\\')));
    }
    // With the scope gone the path is worked out anew, and the same PRNID now stands below the new
    // driver key.
    EXPECT_EQ(KeyOf(Printer()), u"Software\\Moved" + before.substr(before.rfind(u'\\')));
}

TEST_F(PerPrinterUserKeyTest, WithoutAPrnIdEveryOperationFailsAndCreatesNothing)
{
    // A use-only handle cannot store the PRNID it would need.
    const HANDLE plain = AddPrinter(u"Plain", PRINTER_ATTRIBUTE_LOCAL, PRINTER_ACCESS_USE);
    ASSERT_NE(plain, nullptr);
    std::u16string key = u"keep";
    EXPECT_FALSE(GetPerPrinterUserKey(plain, key));
    EXPECT_EQ(key, u"keep");
    // A null handle has to fail in the same way as a printer that cannot get a PRNID.
    for (HANDLE printer : {plain, static_cast<HANDLE>(nullptr)}) {
        EXPECT_FALSE(WritePerPrinterUserString(printer, u"NonDev", u"v", u"x"));
        EXPECT_FALSE(WritePerPrinterUserDword(printer, u"", u"v", 1));
        DWORD number = 5;
        EXPECT_FALSE(ReadPerPrinterUserDword(printer, u"", u"v", number));
        EXPECT_EQ(number, 5u);
        EXPECT_FALSE(DeletePerPrinterUserValue(printer, u"", u"v"));
    }
    // Looks at the driver key itself, so a key left behind under any name below it would show.
    EXPECT_FALSE(KeyExists(kDriverKey));
}

TEST_F(PerPrinterUserKeyTest, FirstWriteCreatesTheKeyWithTheAttributesAfterPurgingOrphans)
{
    // The orphan has to exist before the first write, since creating the printer's key is what
    // sets off the purge.
    MakeKey(u"QV Office Driver:removed", PRINTER_ATTRIBUTE_LOCAL);
    const std::u16string key = KeyOf(Printer());

    ASSERT_TRUE(WritePerPrinterUserString(Printer(), u"NonDev", u"Quality", u"High"));
    EXPECT_EQ(DefaultAttributes(key), std::optional<DWORD>(PRINTER_ATTRIBUTE_LOCAL));
    std::u16string text;
    EXPECT_TRUE(ReadPerPrinterUserString(Printer(), u"NonDev", u"Quality", text));
    EXPECT_EQ(text, u"High");
    EXPECT_FALSE(KeyExists(ChildKey(u"QV Office Driver:removed")));

    // Once the key exists, writes purge nothing.
    MakeKey(u"QV Office Driver:removed later", PRINTER_ATTRIBUTE_LOCAL);
    // This key is as much an orphan as the first one, but the write finds the printer's key in
    // place and leaves the orphan alone.
    ASSERT_TRUE(WritePerPrinterUserDword(Printer(), u"", u"Units", 2));
    EXPECT_TRUE(KeyExists(ChildKey(u"QV Office Driver:removed later")));
}

TEST_F(PerPrinterUserKeyTest, ReadsAndDeletionsNeverCreateTheKey)
{
    const std::u16string key = KeyOf(Printer());
    std::u16string text = u"keep";
    EXPECT_FALSE(ReadPerPrinterUserString(Printer(), u"NonDev", u"v", text));
    EXPECT_EQ(text, u"keep");
    std::vector<BYTE> bytes = {1};
    EXPECT_FALSE(ReadPerPrinterUserBinary(Printer(), u"", u"v", bytes));
    EXPECT_EQ(bytes, std::vector<BYTE>{1});
    // Unlike the string and binary reads, which leave the caller's value as it was, a failed
    // multi-string read empties the list.
    std::vector<std::u16string> list = {u"old"};
    EXPECT_FALSE(ReadPerPrinterUserMultiString(Printer(), u"", u"v", list));
    EXPECT_TRUE(list.empty());
    EXPECT_FALSE(DeletePerPrinterUserValue(Printer(), u"NonDev", u"v"));
    EXPECT_FALSE(KeyExists(key));
}

TEST_F(PerPrinterUserKeyTest, TypedValuesRoundTripInSubKeys)
{
    ASSERT_TRUE(WritePerPrinterUserDword(Printer(), u"UserInfo", u"Count", 7));
    ASSERT_TRUE(WritePerPrinterUserBinary(Printer(), u"DriverSettings", u"Blob", {1, 2, 3}));
    const BYTE raw[] = {4, 5};
    ASSERT_TRUE(WritePerPrinterUserBinaryData(Printer(), u"", u"Raw", raw, sizeof(raw)));
    // Writing no bytes succeeds; only the reads further down treat such a value as absent.
    ASSERT_TRUE(WritePerPrinterUserBinary(Printer(), u"", u"Empty", {}));
    ASSERT_TRUE(WritePerPrinterUserMultiString(Printer(), u"", u"List", {u"a", u"b"}));
    EXPECT_TRUE(KeyExists(KeyOf(Printer()) + u"\\DriverSettings"));

    DWORD number = 0;
    EXPECT_TRUE(ReadPerPrinterUserDword(Printer(), u"UserInfo", u"Count", number));
    EXPECT_EQ(number, 7u);
    std::vector<BYTE> bytes;
    EXPECT_TRUE(ReadPerPrinterUserBinary(Printer(), u"DriverSettings", u"Blob", bytes));
    EXPECT_EQ(bytes, (std::vector<BYTE>{1, 2, 3}));
    DWORD size = 0;
    const auto copy = ReadPerPrinterUserBinaryAlloc(Printer(), u"", u"Raw", size);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(std::vector<BYTE>(copy.get(), copy.get() + size), (std::vector<BYTE>{4, 5}));
    std::vector<std::u16string> list;
    EXPECT_TRUE(ReadPerPrinterUserMultiString(Printer(), u"", u"List", list));
    EXPECT_EQ(list, (std::vector<std::u16string>{u"a", u"b"}));

    // A value of no bytes reads as nothing.
    bytes = {9};
    EXPECT_FALSE(ReadPerPrinterUserBinary(Printer(), u"", u"Empty", bytes));
    EXPECT_EQ(bytes, std::vector<BYTE>{9});
    // The size has to stay 11, so a caller must look at the pointer first: after a null result the
    // size tells nothing.
    size = 11;
    EXPECT_EQ(ReadPerPrinterUserBinaryAlloc(Printer(), u"", u"Empty", size), nullptr);
    EXPECT_EQ(size, 11u);

    EXPECT_TRUE(DeletePerPrinterUserValue(Printer(), u"UserInfo", u"Count"));
    EXPECT_FALSE(ReadPerPrinterUserDword(Printer(), u"UserInfo", u"Count", number));
}

// Each UTF-16 unit becomes four lower-case digits, so ab gives 0061 and 0062, and a character
// beyond U+FFFF gives eight, as U+1F600 gives d83d and de00. A backslash turns into 005c and so
// cannot start another key level. An empty name leaves just the prefix.
TEST_F(PerPrinterUserKeyTest, FavoriteSubKeysAreHexadecimalDigitsOnly)
{
    const struct
    {
        std::u16string name, subKey;
    } cases[] = {
        {u"ab", u"Favorite\\00610062"},
        {u"", u"Favorite\\"},
        {u"A\\B", u"Favorite\\0041005c0042"},
        {u"\u00c4\u65e5\U0001F600", u"Favorite\\00c465e5d83dde00"},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(BuildFavoriteSubKey(c.name), c.subKey);
    }
    const std::u16string sub = BuildFavoriteSubKey(u"Bureau \u00e9t\u00e9");
    ASSERT_TRUE(WritePerPrinterUserString(Printer(), sub, u"Name", u"x"));
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, (KeyOf(Printer()) + u"\\Favorite").c_str(), 0,
                            KEY_READ, &key),
              ERROR_SUCCESS);
    // A registry key name has at most 255 characters, so 300 units hold it with its terminator.
    WCHAR name[300];
    DWORD length = 300;
    ASSERT_EQ(RegEnumKeyExW(key, 0, name, &length, nullptr, nullptr, nullptr, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(key);
    // sizeof counts the terminating NUL, so it gives 9, which is also the length of Favorite with
    // its backslash; what remains is the digits alone.
    EXPECT_EQ(std::u16string(name, length), sub.substr(sizeof("Favorite")));
}

TEST_F(PerPrinterUserKeyTest, PurgeRemovesOnlyKeysOfRemovedLocalPrinters)
{
    // The three printers that write do so before the imitated keys are made, because a first write
    // purges by itself and would take the orphan away too early.
    ASSERT_TRUE(WritePerPrinterUserDword(Printer(), u"", u"v", 1));
    const HANDLE second = AddPrinter(u"Second", PRINTER_ATTRIBUTE_LOCAL, PRINTER_ALL_ACCESS);
    const HANDLE shared = AddPrinter(u"Shared", PRINTER_ATTRIBUTE_NETWORK, PRINTER_ALL_ACCESS);
    const HANDLE cased = AddPrinter(u"Cased", PRINTER_ATTRIBUTE_LOCAL, PRINTER_ALL_ACCESS);
    ASSERT_TRUE(WritePerPrinterUserDword(second, u"NonDev", u"v", 1));
    ASSERT_TRUE(WritePerPrinterUserDword(shared, u"NonDev", u"v", 1));
    const std::u16string secondKey = KeyOf(second), sharedKey = KeyOf(shared);
    // Key names ignore case: a key spelt otherwise than its PRNID still is that printer's key.
    ASSERT_TRUE(SetPrnId(cased, u"QV Office Driver:CASED"));
    MakeKey(u"qv office driver:cased", PRINTER_ATTRIBUTE_LOCAL);
    MakeKey(u"no default value", std::nullopt);
    // The shared bit beside the local one must not keep the key: the local bit is what counts.
    MakeKey(u"QV Office Driver:gone", PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_SHARED);
    ASSERT_EQ(QvEmu::RemovePrinter(u"Second"), ERROR_SUCCESS);
    ASSERT_EQ(QvEmu::RemovePrinter(u"Shared"), ERROR_SUCCESS);

    PurgeOrphanPrinterKeys(Printer());
    EXPECT_FALSE(KeyExists(secondKey)) << "with its sub keys";
    EXPECT_FALSE(KeyExists(ChildKey(u"QV Office Driver:gone")));
    // The Shared printer is gone as well, but its key holds the network attribute, so the purge
    // passes over it.
    EXPECT_TRUE(KeyExists(sharedKey)) << "a connection's key is no local printer's";
    EXPECT_TRUE(KeyExists(ChildKey(u"no default value")));
    EXPECT_TRUE(KeyExists(ChildKey(u"QV Office Driver:CASED")));
    EXPECT_TRUE(KeyExists(KeyOf(Printer())));
    // Left are the keys of the fixture's printer, of Shared and of Cased, and the one without a
    // default value.
    EXPECT_EQ(ListPrinterUserKeys(Printer()).size(), 4u);
}

TEST_F(PerPrinterUserKeyTest, PurgeDeletesNothingWhenAPrinterCannotBeOpened)
{
    const HANDLE locked = AddPrinter(u"Locked", PRINTER_ATTRIBUTE_LOCAL, PRINTER_ALL_ACCESS);
    ASSERT_TRUE(WritePerPrinterUserDword(locked, u"", u"v", 1));
    const std::u16string lockedKey = KeyOf(locked);
    // An ordinary purge would delete this key. That it survives shows that one printer that cannot
    // be opened stops the whole purge, not just the part about its own key.
    MakeKey(u"QV Office Driver:gone", PRINTER_ATTRIBUTE_LOCAL);

    // The printer whose security denies us might own any of the keys.
    ASSERT_EQ(QvEmu::DenyPrinterAccess(u"Locked"), ERROR_SUCCESS);
    PurgeOrphanPrinterKeys(Printer());
    EXPECT_TRUE(KeyExists(lockedKey));
    EXPECT_TRUE(KeyExists(ChildKey(u"QV Office Driver:gone")));
}

TEST_F(PerPrinterUserKeyTest, PurgeDeletesNothingWhenThePrintersCannotBeListed)
{
    MakeKey(u"QV Office Driver:gone", PRINTER_ATTRIBUTE_LOCAL);
    const std::u16string orphan = ChildKey(u"QV Office Driver:gone");
    // The listing is off before the first write, so the purge which that write sets off has no
    // list to go by.
    QvEmu::SetPrinterListingAllowed(false);
    ASSERT_TRUE(WritePerPrinterUserString(Printer(), u"NonDev", u"v", u"x"))
        << "the key is created all the same";
    EXPECT_EQ(DefaultAttributes(KeyOf(Printer())), std::optional<DWORD>(PRINTER_ATTRIBUTE_LOCAL));
    EXPECT_TRUE(KeyExists(orphan)) << "failing to list is not listing none";

    QvEmu::SetPrinterListingAllowed(true);
    // The printer's key exists by now and a write would purge nothing more, hence the direct call.
    PurgeOrphanPrinterKeys(Printer());
    EXPECT_FALSE(KeyExists(orphan)) << "once the list is complete";
}

TEST_F(PerPrinterUserKeyTest, WithNoLocalPrinterEveryLocalPrintersKeyIsPurged)
{
    ASSERT_TRUE(WritePerPrinterUserDword(Printer(), u"", u"v", 1));
    const std::u16string localKey = KeyOf(Printer());
    const HANDLE remote = AddPrinter(u"Remote", PRINTER_ATTRIBUTE_NETWORK, PRINTER_ALL_ACCESS);
    ASSERT_TRUE(WritePerPrinterUserDword(remote, u"", u"v", 1));
    const std::u16string remoteKey = KeyOf(remote);
    EXPECT_EQ(DefaultAttributes(remoteKey), std::optional<DWORD>(PRINTER_ATTRIBUTE_NETWORK));
    // This leaves only a connection: the list of local printers is complete but empty, so each key
    // marked as local is an orphan.
    ASSERT_EQ(QvEmu::RemovePrinter(kPrinterName), ERROR_SUCCESS);

    // The remaining printer's handle is passed in, as the fixture's own printer has just been
    // removed.
    PurgeOrphanPrinterKeys(remote);
    EXPECT_FALSE(KeyExists(localKey));
    EXPECT_TRUE(KeyExists(remoteKey));
}

} // namespace

namespace {

// The ids name the keys to delete, without a look at which printers exist. A key goes only if its
// default value marks it as local, and the result is false as soon as the list holds one that was
// not.
TEST_F(PerPrinterUserKeyTest, StaleLocalKeysByIdTellWhetherEveryOneWasLocal)
{
    EXPECT_TRUE(DeleteStaleLocalPrinterKeys(Printer(), {u"any"})) << "no driver key yet";
    MakeKey(u"local", PRINTER_ATTRIBUTE_LOCAL);
    MakeKey(u"network", PRINTER_ATTRIBUTE_NETWORK);
    MakeKey(u"bare", std::nullopt);
    EXPECT_TRUE(DeleteStaleLocalPrinterKeys(Printer(), {u"local"}));
    EXPECT_FALSE(KeyExists(ChildKey(u"local")));
    // One false answer covers all three names, and the two keys that exist must both be kept.
    EXPECT_FALSE(DeleteStaleLocalPrinterKeys(Printer(), {u"network", u"bare", u"missing"}));
    EXPECT_TRUE(KeyExists(ChildKey(u"network")));
    EXPECT_TRUE(KeyExists(ChildKey(u"bare")));
    // The earlier call deleted this key, so it is made again for a list that mixes both kinds.
    MakeKey(u"local", PRINTER_ATTRIBUTE_LOCAL);
    EXPECT_FALSE(DeleteStaleLocalPrinterKeys(Printer(), {u"local", u"network"}));
    EXPECT_FALSE(KeyExists(ChildKey(u"local"))) << "each listed local key goes";
}

} // namespace
