// Typed values of a key below HKEY_CURRENT_USER: stored forms, type checks, bounds, listings.
#include "core/storage/CCurrentUserRegAccess.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/WinReg.h"

namespace {

using namespace Qvpf;

// Checks the registry wrapper from both sides: values written through it are read back with the
// plain registry calls, and values planted with those calls are read through it. Raw and SetRaw do
// the plain part and bypass the wrapper, so an error made alike in its reading and writing would
// still show. The tests share this one path, and two of them begin by expecting the key not to
// exist, so nothing may carry over from one test to the next.
constexpr char16_t kPath[] = u"Software\\Halden Morvik\\Test";

struct CRawValue
{
    DWORD type = REG_NONE;
    std::vector<BYTE> bytes;
    // Compares type and bytes together, so one expectation checks the whole stored form.
    bool operator==(const CRawValue&) const = default;
};

// The value as the registry holds it; type REG_NONE with no bytes when missing.
CRawValue Raw(const std::u16string& path, const std::u16string& name)
{
    CRawValue raw;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return raw;
    DWORD size = 0;
    // The first query, without a buffer, gives the type and size; the second fetches the bytes. An
    // empty value is still told from a missing one by its type.
    if (RegQueryValueExW(key, name.c_str(), nullptr, &raw.type, nullptr, &size) == ERROR_SUCCESS) {
        raw.bytes.resize(size);
        EXPECT_EQ(RegQueryValueExW(key, name.c_str(), nullptr, &raw.type, raw.bytes.data(), &size),
                  ERROR_SUCCESS);
    }
    RegCloseKey(key);
    return raw;
}

// Stores the bytes exactly as given, which allows unterminated and empty strings. Missing parent
// keys are created on the way.
void SetRaw(const std::u16string& path, const std::u16string& name, DWORD type,
            const std::vector<BYTE>& bytes)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // Does not end the function on failure, so the key is still closed.
    EXPECT_EQ(
        RegSetValueExW(key, name.c_str(), 0, type, bytes.data(), static_cast<DWORD>(bytes.size())),
        ERROR_SUCCESS);
    RegCloseKey(key);
}

// Low byte first and no terminator added: "Ab" gives 0x41, 0, 0x62, 0. A test that wants a NUL
// puts it into the text.
std::vector<BYTE> Utf16Bytes(std::u16string_view text)
{
    std::vector<BYTE> bytes;
    for (char16_t c : text) {
        bytes.push_back(static_cast<BYTE>(c));
        bytes.push_back(static_cast<BYTE>(c >> 8));
    }
    return bytes;
}

TEST(CCurrentUserRegAccessTest, WritesCreateTheKeyAndStoreEachTypeInItsWindowsForm)
{
    CCurrentUserRegAccess access(kPath);
    EXPECT_FALSE(access.KeyExists());
    ASSERT_TRUE(access.WriteString(u"Name", u"Ab"));
    EXPECT_TRUE(access.KeyExists());
    ASSERT_TRUE(access.WriteDword(u"Count", 0x01020304));
    const BYTE blob[] = {9, 0, 7};
    ASSERT_TRUE(access.WriteBinary(u"Blob", blob, sizeof(blob)));
    ASSERT_TRUE(access.WriteMultiString(u"List", {u"a", u"bc"}));
    ASSERT_TRUE(access.WriteMultiString(u"None", {}));

    // The explicit length of 3 keeps the NUL in the text, so 6 bytes are expected.
    EXPECT_EQ(Raw(kPath, u"Name"), (CRawValue{REG_SZ, Utf16Bytes(std::u16string(u"Ab\0", 3))}));
    // The number is stored with its lowest byte first.
    EXPECT_EQ(Raw(kPath, u"Count"), (CRawValue{REG_DWORD, {4, 3, 2, 1}}));
    EXPECT_EQ(Raw(kPath, u"Blob"), (CRawValue{REG_BINARY, {9, 0, 7}}));
    EXPECT_EQ(Raw(kPath, u"List"),
              (CRawValue{REG_MULTI_SZ, Utf16Bytes(std::u16string(u"a\0bc\0\0", 6))}));
    EXPECT_EQ(Raw(kPath, u"None"), (CRawValue{REG_MULTI_SZ, {0, 0}})) << "a single NUL";

    std::u16string text;
    // Written as "Name" and found as "name", as registry value names ignore case.
    EXPECT_TRUE(access.ReadString(u"name", text));
    EXPECT_EQ(text, u"Ab");
    DWORD number = 0;
    EXPECT_TRUE(access.ReadDword(u"Count", number));
    EXPECT_EQ(number, 0x01020304u);
    // Filled beforehand to show that a read replaces the list and does not append.
    std::vector<std::u16string> list = {u"old"};
    EXPECT_TRUE(access.ReadMultiString(u"List", list));
    EXPECT_EQ(list, (std::vector<std::u16string>{u"a", u"bc"}));
    list = {u"old"};
    EXPECT_TRUE(access.ReadMultiString(u"None", list));
    EXPECT_TRUE(list.empty());

    // The free functions take the path themselves and need no access object.
    EXPECT_TRUE(WriteUserRegDword(u"Software\\Other", u"Units", 2));
    number = 0;
    EXPECT_TRUE(ReadUserRegDword(u"Software\\Other", u"Units", number));
    EXPECT_EQ(number, 2u);
}

TEST(CCurrentUserRegAccessTest, ReadsCheckTheTypeAndKeepTheirOutputOnFailure)
{
    // The read stops at the first NUL, so "z" is left out.
    SetRaw(kPath, u"Sz", REG_SZ, Utf16Bytes(std::u16string(u"xy\0z\0", 5)));
    SetRaw(kPath, u"EmptySz", REG_SZ, {});
    SetRaw(kPath, u"Dword", REG_DWORD, {1, 0, 0, 0});
    SetRaw(kPath, u"Short", REG_BINARY, {0x34, 0x12});
    SetRaw(kPath, u"Long", REG_BINARY, {1, 2, 3, 4, 5});
    SetRaw(kPath, u"EmptyMulti", REG_MULTI_SZ, {});
    // The empty string after "a" ends the list, so "b" is never reached.
    SetRaw(kPath, u"Gap", REG_MULTI_SZ, Utf16Bytes(std::u16string(u"a\0\0b\0\0", 6)));
    // Has no NUL at all, yet its text must come back whole.
    SetRaw(kPath, u"Unended", REG_MULTI_SZ, Utf16Bytes(u"ab"));
    CCurrentUserRegAccess access(kPath);

    // Only REG_SZ is accepted here. A value without bytes is an empty string and a success, while
    // a failure must leave "keep" in place.
    const struct
    {
        const char16_t* name;
        bool ok;
        const char16_t* text; // result, or the untouched "keep"
    } strings[] = {
        {u"Sz", true, u"xy"},       {u"EmptySz", true, u""},  {u"Dword", false, u"keep"},
        {u"Short", false, u"keep"}, {u"Gap", false, u"keep"}, {u"Missing", false, u"keep"},
    };
    for (const auto& c : strings) {
        SCOPED_TRACE(std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name)));
        std::u16string text = u"keep";
        EXPECT_EQ(access.ReadString(c.name, text), c.ok);
        EXPECT_EQ(text, c.text);
    }

    // The size decides, not the type. The two bytes 0x34, 0x12 widen to 0x1234 and no bytes give
    // 0, but the 5 bytes of "Long" and the 10 of "Sz" are refused and leave 99.
    const struct
    {
        const char16_t* name;
        bool ok;
        DWORD value;
    } numbers[] = {
        {u"Dword", true, 1},  {u"Short", true, 0x1234}, {u"Sz", false, 99},
        {u"Long", false, 99}, {u"EmptySz", true, 0},    {u"Missing", false, 99},
    };
    for (const auto& c : numbers) {
        SCOPED_TRACE(std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name)));
        DWORD value = 99;
        EXPECT_EQ(access.ReadDword(c.name, value), c.ok) << "any type of at most 4 bytes";
        EXPECT_EQ(value, c.value);
    }

    // Unlike the string and number reads, a failed list read does not keep the old content. A list
    // value without bytes counts as a failure.
    const struct
    {
        const char16_t* name;
        bool ok;
        std::vector<std::u16string> list;
    } lists[] = {
        {u"Gap", true, {u"a"}}, {u"Unended", true, {u"ab"}}, {u"EmptyMulti", false, {}},
        {u"Sz", false, {}},     {u"Missing", false, {}},
    };
    for (const auto& c : lists) {
        SCOPED_TRACE(std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name)));
        std::vector<std::u16string> list = {u"old"};
        EXPECT_EQ(access.ReadMultiString(c.name, list), c.ok);
        EXPECT_EQ(list, c.list) << "cleared first";
    }

    DWORD size = 77;
    // Fails on the type but still sets the size to 4. The missing value after it leaves that 4
    // alone.
    EXPECT_FALSE(access.ReadBinary(u"Dword", nullptr, 0, size));
    EXPECT_FALSE(access.ReadBinary(u"Missing", nullptr, 0, size));
    EXPECT_EQ(size, 4u) << "the size of the value found, whatever its type";
}

TEST(CCurrentUserRegAccessTest, ReadBinaryNeverCopiesPastTheCallersCapacity)
{
    SetRaw(kPath, u"Blob", REG_BINARY, {1, 2, 3, 4, 5, 6});
    SetRaw(kPath, u"Empty", REG_BINARY, {});
    CCurrentUserRegAccess access(kPath);

    DWORD size = 0;
    // A null buffer with capacity 0 asks for the size and succeeds.
    EXPECT_TRUE(access.ReadBinary(u"Blob", nullptr, 0, size));
    EXPECT_EQ(size, 6u);

    // The filler differs from the stored bytes, so any byte written shows.
    BYTE buffer[8] = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
    size = 0;
    // One byte short: the read must fail as a whole and not deliver the first five.
    EXPECT_FALSE(access.ReadBinary(u"Blob", buffer, 5, size));
    EXPECT_EQ(size, 6u) << "the size needed";
    for (BYTE b : buffer)
        EXPECT_EQ(b, 0xEE) << "nothing copied";

    EXPECT_TRUE(access.ReadBinary(u"Blob", buffer, sizeof(buffer), size));
    EXPECT_EQ(size, 6u);
    // The last two bytes keep the filler, as only the value's 6 bytes are copied.
    EXPECT_EQ(std::vector<BYTE>(buffer, buffer + 8),
              (std::vector<BYTE>{1, 2, 3, 4, 5, 6, 0xEE, 0xEE}));

    // Set to 9 so that the 0 below must come from the call.
    size = 9;
    EXPECT_TRUE(access.ReadBinary(u"Empty", buffer, sizeof(buffer), size));
    EXPECT_EQ(size, 0u);
}

TEST(CCurrentUserRegAccessTest, DeletionsNeedWhatTheyDeleteAndCreateNothing)
{
    CCurrentUserRegAccess access(kPath);
    EXPECT_FALSE(access.DeleteValue(u"v"));
    EXPECT_FALSE(access.DeleteKey(u"child"));
    EXPECT_FALSE(access.KeyExists()) << "a failed deletion creates no key";
    // Filled to show that the list is cleared even when the key is missing.
    std::vector<std::u16string> names = {u"old"};
    EXPECT_FALSE(access.EnumSubKeys(names));
    EXPECT_TRUE(names.empty());

    SetRaw(kPath, u"v", REG_DWORD, {1, 0, 0, 0});
    SetRaw(std::u16string(kPath) + u"\\leaf", u"x", REG_DWORD, {1, 0, 0, 0});
    // Creates "tree" as well as "branch", which gives "tree" the child that blocks its deletion.
    SetRaw(std::u16string(kPath) + u"\\tree\\branch", u"x", REG_DWORD, {1, 0, 0, 0});
    EXPECT_TRUE(access.DeleteValue(u"v"));
    // REG_NONE is what Raw gives for a missing value.
    EXPECT_EQ(Raw(kPath, u"v").type, static_cast<DWORD>(REG_NONE));
    EXPECT_TRUE(access.DeleteKey(u"leaf"));
    EXPECT_FALSE(access.DeleteKey(u"tree")) << "a key with children stays";
    EXPECT_TRUE(access.EnumSubKeys(names));
    EXPECT_EQ(names, std::vector<std::u16string>{u"tree"});
}

TEST(CCurrentUserRegAccessTest, ListingsStopAtTheFirstNameOrDataTooLong)
{
    // Sub keys come sorted by name, values in creation order.
    const std::u16string key254(254, u'b'), key255(255, u'c');
    // Lengths on both sides of the limit: 254 characters are listed and 255 end the listing. The
    // short "d" sorts after them and shows that the rest is not reached.
    for (const std::u16string& name : {std::u16string(u"a"), key254, key255, std::u16string(u"d")})
        SetRaw(std::u16string(kPath) + u"\\" + name, u"x", REG_DWORD, {1, 0, 0, 0});
    CCurrentUserRegAccess access(kPath);
    std::vector<std::u16string> names;
    // Stopping early still counts as success, so the result does not tell that names were left
    // out.
    EXPECT_TRUE(access.EnumSubKeys(names));
    EXPECT_EQ(names, (std::vector<std::u16string>{u"a", key254}));

    // The same pair for value names, where 259 characters fit and 260 do not.
    const std::u16string value259(259, u'v'), value260(260, u'w');
    // The empty name is the key's default value, which EnumValues lists and ReadAllStrings leaves
    // out.
    SetRaw(kPath, u"", REG_SZ, Utf16Bytes(u"default"));
    SetRaw(kPath, u"Text", REG_SZ, Utf16Bytes(std::u16string(u"hi\0", 3)));
    SetRaw(kPath, u"Empty", REG_SZ, {});
    // Read as text whatever its type: 0x41, 0, 0x42, 0 becomes "AB".
    SetRaw(kPath, u"Number", REG_DWORD, {0x41, 0, 0x42, 0});
    SetRaw(kPath, value259, REG_SZ, Utf16Bytes(u"long name"));
    // One byte over the data limit of ReadAllStrings. EnumValues reads names alone and still lists
    // it.
    SetRaw(kPath, u"Big", REG_BINARY, std::vector<BYTE>(33161, 0x41));
    SetRaw(kPath, value260, REG_SZ, Utf16Bytes(u"too long"));
    EXPECT_TRUE(access.EnumValues(names));
    EXPECT_EQ(names,
              (std::vector<std::u16string>{u"", u"Text", u"Empty", u"Number", value259, u"Big"}));

    // The old entry must be gone afterwards, so the map is replaced and not merged.
    std::map<std::u16string, std::u16string> strings = {{u"old", u"x"}};
    EXPECT_TRUE(access.ReadAllStrings(strings));
    EXPECT_EQ(strings,
              (std::map<std::u16string, std::u16string>{
                  {u"Text", u"hi"}, {u"Empty", u""}, {u"Number", u"AB"}, {value259, u"long name"}}))
        << "no default value; stops at data over 33,160 bytes";

    // Replaces the value in its old place, before the 260-character name, so it is reached and
    // makes the fifth entry.
    SetRaw(kPath, u"Big", REG_BINARY, std::vector<BYTE>(33160, 0x41));
    EXPECT_TRUE(access.ReadAllStrings(strings));
    EXPECT_EQ(strings.size(), 5u) << "33,160 bytes still fit; the 260-character name ends it";
    // 33,160 bytes are 16,580 units, each made of two 0x41 bytes.
    EXPECT_EQ(strings[u"Big"], std::u16string(16580, u'\x4141'));
}

} // namespace
