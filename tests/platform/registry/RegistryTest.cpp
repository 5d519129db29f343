// The registry: one contract for the machine and the user hive, then what differs between them.
#include "platform/WinReg.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "platform/emu/EmuEnv.h"
#include "platform/emu/EmuMachine.h"
#include "platform/emu/EmuSpooler.h"
#include "platform/registry/internal/Hive.h"
#include "platform/registry/internal/RegistryStore.h"
#include "tests/platform/kernel/HostProcess.h"

namespace fs = std::filesystem;

namespace {

// Owns an HKEY for a test.
class CKey
{
public:
    // An empty holder. Out() fills it later, and the destructor then has a key to close.
    CKey() = default;
    explicit CKey(HKEY key) : m_key(key) {}
    ~CKey() { Reset(); }
    CKey(const CKey&) = delete;
    CKey& operator=(const CKey&) = delete;

    HKEY Get() const { return m_key; }
    // Gives the address for an open or create call to write to. The key held so far is closed
    // first, so one CKey can serve a row of opens, and after a failed open Get() does not return
    // the previous key. A CKey must not be the parent and the output of one call, because its
    // parent key would be closed before the call runs.
    HKEY* Out()
    {
        Reset();
        return &m_key;
    }
    // Clears the member after closing, so the destructor does not close the same handle a second
    // time.
    void Reset()
    {
        if (m_key != nullptr)
            RegCloseKey(m_key);
        m_key = nullptr;
    }

private:
    HKEY m_key = nullptr;
};

// The defaults ask for full access and a key that is kept on disk. Tests that check rights or
// volatile keys pass their own sam and options.
LONG Create(HKEY parent, const char16_t* path, CKey& key, DWORD* disposition = nullptr,
            REGSAM sam = KEY_ALL_ACCESS, DWORD options = REG_OPTION_NON_VOLATILE)
{
    return RegCreateKeyExW(parent, path, 0, nullptr, options, sam, nullptr, key.Out(), disposition);
}

// The size counts bytes and includes the closing NUL: "hello" gives (5 + 1) * 2 = 12. The view
// must therefore be followed by a NUL in memory, as it is for the literals passed here.
LONG SetString(HKEY key, const char16_t* name, std::u16string_view text)
{
    return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.data()),
                          static_cast<DWORD>((text.size() + 1) * 2));
}

LONG SetDword(HKEY key, const char16_t* name, DWORD value)
{
    return RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4);
}

// Any failure comes back as "<missing>", including a value too long for the buffer, so the callers
// can compare texts without looking at a status.
std::u16string ReadString(HKEY key, const char16_t* name)
{
    char16_t buffer[256] = {};
    // Two of the 512 bytes are held back. The last unit of the zeroed buffer stays NUL, which ends
    // the text even when the stored value has no NUL of its own.
    DWORD size = sizeof(buffer) - 2;
    if (RegQueryValueExW(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size) !=
        ERROR_SUCCESS)
        return u"<missing>";
    return buffer;
}

// Collects the names by index until the first error. That error is normally the end of the list,
// but a refused or deleted key also gives an empty list here, so a test that expects no keys
// should know its handle works.
std::vector<std::u16string> SubKeys(HKEY key)
{
    std::vector<std::u16string> names;
    for (DWORD i = 0;; ++i) {
        char16_t name[256];
        // In and out differ: going in, the size is the buffer's room in characters with the NUL,
        // and coming back it is the length without the NUL. It has to be set again for each index.
        DWORD size = 256;
        if (RegEnumKeyExW(key, i, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        names.emplace_back(name, size);
    }
    return names;
}

// Works like SubKeys, but on values. The names are returned in the registry's own order, unsorted,
// since some tests check exactly that order.
std::vector<std::u16string> ValueNames(HKEY key)
{
    std::vector<std::u16string> names;
    for (DWORD i = 0;; ++i) {
        char16_t name[256];
        DWORD size = 256;
        if (RegEnumValueW(key, i, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        names.emplace_back(name, size);
    }
    return names;
}

// Runs fn in a child process on the same machine root, as another program would.
void InAnotherProcess(const std::function<bool()>& fn)
{
    // The child starts with a copy of this process's memory, so handles and cached registry state
    // opened before the fork exist there too.
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // _exit ends the child at once. With a normal return it would go on to run the rest of the
    // copied test and its cleanup, as a second process working on the same machine root.
    if (pid == 0)
        ::_exit(fn() ? 0 : 1);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // A child ended by a signal has no exit status, so this is checked before WEXITSTATUS is read.
    // The asserts only leave this helper; the calling test goes on after a failure.
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
}

// Switches to the same root again, which drops everything the process cached of it, and
// removes the root at the end (the switch makes it no longer the test's own).
class CSameRootAgain
{
public:
    // The root is read before the switch, as the member is initialised before the body runs.
    CSameRootAgain() : m_root(QvEmu::MachineRoot()) { QvEmu::UseMachine(m_root); }
    // Moves to a fresh machine first, so the root is no longer the current one when its files go.
    // The error_code form keeps a failed removal from throwing out of a destructor.
    ~CSameRootAgain()
    {
        QvEmu::UseFreshMachine();
        std::error_code ec;
        fs::remove_all(m_root, ec);
    }

private:
    fs::path m_root;
};

// A store tells the fixture which predefined key to work under and which hive file on disk stands
// behind it.
struct CMachineStore
{
    static HKEY Root() { return HKEY_LOCAL_MACHINE; }
    static fs::path File() { return QvEmu::MachineRoot() / "registry/HKLM"; }
};

struct CUserStore
{
    static HKEY Root() { return HKEY_CURRENT_USER; }
    // Also sets the current user, so it has to run before the first use of HKEY_CURRENT_USER. The
    // file name is the user name in lower case.
    static fs::path File()
    {
        QvEmu::SetUserName(u"Tester");
        return QvEmu::MachineRoot() / "registry/users/tester";
    }
};

// Each contract test starts with one open key, "Software\Qv Test", under the root of its store.
// The test bodies work relative to it and so need not know which hive they are in.
template <class Store>
class RegistryContractTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // This comes before the key is created, because for the user store File() also chooses the
        // user whose hive the key goes into.
        m_file = Store::File();
        ASSERT_EQ(Create(Store::Root(), u"Software\\Qv Test", m_key), ERROR_SUCCESS);
    }

    HKEY Key() const { return m_key.Get(); }

    fs::path m_file;
    CKey m_key;
};

using Stores = testing::Types<CMachineStore, CUserStore>;
// Each TYPED_TEST below runs once per store, and TypeParam names the store where a test needs the
// root itself.
TYPED_TEST_SUITE(RegistryContractTest, Stores);

TYPED_TEST(RegistryContractTest, CreateReportsDispositionAndOpenFindsOnlyExistingKeys)
{
    CKey key;
    DWORD disposition = 0;
    // One call makes A, B and C. The disposition speaks of the last key of the path.
    ASSERT_EQ(Create(this->Key(), u"A\\B\\C", key, &disposition), ERROR_SUCCESS);
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_CREATED_NEW_KEY));
    // The same path in lower case and with one backslash at its end still names the existing key.
    ASSERT_EQ(Create(this->Key(), u"a\\b\\c\\", key, &disposition), ERROR_SUCCESS);
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_OPENED_EXISTING_KEY));

    EXPECT_EQ(RegOpenKeyExW(this->Key(), u"A\\B", 0, KEY_READ, key.Out()), ERROR_SUCCESS);
    // Out() has closed A\B before this call, so the null seen below shows that a failed open hands
    // out no key.
    EXPECT_EQ(RegOpenKeyExW(this->Key(), u"A\\Missing", 0, KEY_READ, key.Out()),
              ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(key.Get(), nullptr);
    // A backslash in front or two in a row make the path malformed. That is reported apart from a
    // well-formed path whose key does not exist.
    EXPECT_EQ(RegOpenKeyExW(this->Key(), u"\\A", 0, KEY_READ, key.Out()), ERROR_BAD_PATHNAME);
    EXPECT_EQ(RegOpenKeyExW(this->Key(), u"A\\\\B", 0, KEY_READ, key.Out()), ERROR_BAD_PATHNAME);
    // An empty path opens the same key again.
    ASSERT_EQ(RegOpenKeyExW(this->Key(), u"", 0, KEY_READ, key.Out()), ERROR_SUCCESS);
    EXPECT_EQ(SubKeys(key.Get()), std::vector<std::u16string>{u"A"});
}

TYPED_TEST(RegistryContractTest, QueryValueFollowsTheSizeProtocol)
{
    ASSERT_EQ(SetString(this->Key(), u"Text", u"hello"), ERROR_SUCCESS);
    DWORD type = 0, size = 0;
    // Asking without a buffer succeeds and gives the type and the needed size: five letters and
    // the NUL, two bytes each, make 12.
    EXPECT_EQ(RegQueryValueExW(this->Key(), u"Text", nullptr, &type, nullptr, &size),
              ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(size, 12u);

    BYTE buffer[12];
    std::memset(buffer, 0xAB, sizeof(buffer));
    // One byte too few. The call must still report the type and the full size, so that a caller
    // can allocate and try again.
    size = 11;
    type = 0;
    EXPECT_EQ(RegQueryValueExW(this->Key(), u"Text", nullptr, &type, buffer, &size),
              ERROR_MORE_DATA);
    EXPECT_EQ(size, 12u);
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(buffer[0], 0xAB) << "a short buffer stays untouched";

    size = 12;
    ASSERT_EQ(RegQueryValueExW(this->Key(), u"Text", nullptr, nullptr, buffer, &size),
              ERROR_SUCCESS);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(buffer)), u"hello");

    EXPECT_EQ(RegQueryValueExW(this->Key(), u"Missing", nullptr, nullptr, nullptr, &size),
              ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegQueryValueExW(this->Key(), nullptr, nullptr, nullptr, nullptr, &size),
              ERROR_FILE_NOT_FOUND)
        << "the default value is not set";
    // A buffer without a size is refused, since the call could not know how much it may write.
    EXPECT_EQ(RegQueryValueExW(this->Key(), u"Text", nullptr, nullptr, buffer, nullptr),
              ERROR_INVALID_PARAMETER);
}

TYPED_TEST(RegistryContractTest, EveryTypeRoundTripsItsBytes)
{
    // The data is given as raw bytes, so the texts show their UTF-16 units low byte first. The
    // case with the empty name is the key's default value, and REG_NONE has no data at all.
    const struct
    {
        const char16_t* name;
        DWORD type;
        std::vector<BYTE> data;
    } cases[] = {
        {u"None", REG_NONE, {}},
        {u"Sz", REG_SZ, {'a', 0, 0, 0}},
        {u"Expand", REG_EXPAND_SZ, {'%', 0, 'X', 0, '%', 0, 0, 0}},
        {u"Binary", REG_BINARY, {0, 1, 2, 0xFF}},
        {u"Dword", REG_DWORD, {1, 2, 3, 4}},
        {u"BigEndian", REG_DWORD_BIG_ENDIAN, {4, 3, 2, 1}},
        {u"Multi", REG_MULTI_SZ, {'a', 0, 0, 0, 'b', 0, 0, 0, 0, 0}},
        {u"Qword", REG_QWORD, {1, 2, 3, 4, 5, 6, 7, 8}},
        {u"", REG_SZ, {'d', 0, 0, 0}},
    };
    // All values are written before the first is read, so a value that overwrote another would
    // show up in the second loop.
    for (const auto& c : cases)
        ASSERT_EQ(RegSetValueExW(this->Key(), c.name, 0, c.type, c.data.data(),
                                 static_cast<DWORD>(c.data.size())),
                  ERROR_SUCCESS);
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        BYTE buffer[32] = {};
        // The type starts at 99, which none of the cases uses. REG_NONE is 0, and a variable
        // starting at 0 would hide a call that never set it.
        DWORD type = 99, size = sizeof(buffer);
        ASSERT_EQ(RegQueryValueExW(this->Key(), c.name, nullptr, &type, buffer, &size),
                  ERROR_SUCCESS);
        EXPECT_EQ(type, c.type);
        EXPECT_EQ(std::vector<BYTE>(buffer, buffer + size), c.data);
    }
}

TYPED_TEST(RegistryContractTest, NamesIgnoreCaseAndKeepTheCaseFirstWritten)
{
    CKey key;
    ASSERT_EQ(Create(this->Key(), u"MixedCase", key), ERROR_SUCCESS);
    ASSERT_EQ(SetString(key.Get(), u"MyValue", u"one"), ERROR_SUCCESS);
    // The second write finds the first value in spite of its case. It replaces the data and leaves
    // the stored name as "MyValue".
    ASSERT_EQ(SetString(key.Get(), u"MYVALUE", u"two"), ERROR_SUCCESS);
    EXPECT_EQ(ReadString(key.Get(), u"myvalue"), u"two");
    EXPECT_EQ(ValueNames(key.Get()), std::vector<std::u16string>{u"MyValue"});

    CKey again;
    ASSERT_EQ(RegOpenKeyExW(this->Key(), u"MIXEDCASE", 0, KEY_READ, again.Out()), ERROR_SUCCESS);
    EXPECT_EQ(ReadString(again.Get(), u"MyValue"), u"two");
    EXPECT_EQ(SubKeys(this->Key()), std::vector<std::u16string>{u"MixedCase"});

    // Beyond ASCII too.
    CKey office;
    ASSERT_EQ(Create(this->Key(), u"B\u00fcro", office), ERROR_SUCCESS);
    ASSERT_EQ(SetString(office.Get(), u"Gr\u00f6\u00dfe", u"A4"), ERROR_SUCCESS);
    CKey upper;
    // Both the key name and the value name are looked up with other case for their non-ASCII
    // letters. The sharp s is the same in both spellings, as its usual upper case form would be
    // two letters.
    ASSERT_EQ(RegOpenKeyExW(this->Key(), u"B\u00dcRO", 0, KEY_READ, upper.Out()), ERROR_SUCCESS);
    EXPECT_EQ(ReadString(upper.Get(), u"GR\u00d6\u00dfE"), u"A4");
    EXPECT_EQ(SubKeys(this->Key()), (std::vector<std::u16string>{u"B\u00fcro", u"MixedCase"}));
}

TYPED_TEST(RegistryContractTest, KeysListSortedAndValuesInCreationOrder)
{
    CKey key;
    // Created out of order on purpose. Each round closes the key of the round before, which leaves
    // the key itself in place.
    for (const char16_t* name : {u"b", u"_x", u"A", u"c", u"B2"})
        ASSERT_EQ(Create(this->Key(), name, key), ERROR_SUCCESS);
    // Letters fold to upper case before comparing, so '_' (0x5F) sorts after them.
    EXPECT_EQ(SubKeys(this->Key()), (std::vector<std::u16string>{u"A", u"b", u"B2", u"c", u"_x"}));

    // The steps lead from z, a, M to a, M, z: writing "A" updates "a" where it stands, deleting
    // "z" leaves a, M, and the new "z" goes to the end.
    for (const char16_t* name : {u"z", u"a", u"M"})
        ASSERT_EQ(SetDword(this->Key(), name, 1), ERROR_SUCCESS);
    ASSERT_EQ(SetDword(this->Key(), u"A", 2), ERROR_SUCCESS); // a rewrite keeps the place
    ASSERT_EQ(RegDeleteValueW(this->Key(), u"z"), ERROR_SUCCESS);
    ASSERT_EQ(SetDword(this->Key(), u"z", 3), ERROR_SUCCESS); // a new value comes last
    EXPECT_EQ(ValueNames(this->Key()), (std::vector<std::u16string>{u"a", u"M", u"z"}));

    char16_t name[8];
    DWORD size = 8;
    // Five keys have the indexes 0 to 4, so 5 is the first one past the end.
    EXPECT_EQ(RegEnumKeyExW(this->Key(), 5, name, &size, nullptr, nullptr, nullptr, nullptr),
              ERROR_NO_MORE_ITEMS);
    size = 2; // "B2" needs three characters with its NUL
    EXPECT_EQ(RegEnumKeyExW(this->Key(), 2, name, &size, nullptr, nullptr, nullptr, nullptr),
              ERROR_MORE_DATA);
    // Index 0 is "a", which needs two characters with its NUL.
    size = 1;
    EXPECT_EQ(RegEnumValueW(this->Key(), 0, name, &size, nullptr, nullptr, nullptr, nullptr),
              ERROR_MORE_DATA);
    size = 8;
    // Here the name fits and the data does not. The four bytes of the DWORD do not go into two,
    // yet the needed size and the type are still reported.
    BYTE data[2];
    DWORD dataSize = sizeof(data), type = 0;
    EXPECT_EQ(RegEnumValueW(this->Key(), 0, name, &size, nullptr, &type, data, &dataSize),
              ERROR_MORE_DATA);
    EXPECT_EQ(dataSize, 4u);
    EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
    EXPECT_EQ(RegEnumValueW(this->Key(), 3, name, &size, nullptr, nullptr, nullptr, nullptr),
              ERROR_NO_MORE_ITEMS);
}

TYPED_TEST(RegistryContractTest, QueryInfoCountsAndMeasures)
{
    CKey key;
    ASSERT_EQ(Create(this->Key(), u"Short", key), ERROR_SUCCESS);
    ASSERT_EQ(Create(this->Key(), u"LongerName", key), ERROR_SUCCESS);
    ASSERT_EQ(SetString(this->Key(), u"ValueName", u"abc"), ERROR_SUCCESS);
    ASSERT_EQ(SetDword(this->Key(), u"N", 1), ERROR_SUCCESS);
    // Name lengths are counted in characters without the NUL, here 10 for "LongerName" and 9 for
    // "ValueName". The largest data is counted in bytes: "abc" with its NUL takes (3 + 1) * 2 = 8,
    // more than the 4 of the DWORD.
    DWORD subKeys = 0, maxSubKey = 0, values = 0, maxValueName = 0, maxValue = 0;
    ASSERT_EQ(RegQueryInfoKeyW(this->Key(), nullptr, nullptr, nullptr, &subKeys, &maxSubKey,
                               nullptr, &values, &maxValueName, &maxValue, nullptr, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(subKeys, 2u);
    EXPECT_EQ(maxSubKey, 10u);
    EXPECT_EQ(values, 2u);
    EXPECT_EQ(maxValueName, 9u);
    EXPECT_EQ(maxValue, 8u);
}

TYPED_TEST(RegistryContractTest, DeletionRulesAndDeletedHandles)
{
    CKey parent, child;
    // This makes Parent on the way to Child, and so Parent can be opened next.
    ASSERT_EQ(Create(this->Key(), u"Parent\\Child", child), ERROR_SUCCESS);
    ASSERT_EQ(RegOpenKeyExW(this->Key(), u"Parent", 0, KEY_ALL_ACCESS, parent.Out()),
              ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKeyW(this->Key(), u"Parent"), ERROR_ACCESS_DENIED) << "it has a sub key";
    EXPECT_EQ(RegDeleteKeyW(this->Key(), u"Parent\\Missing"), ERROR_FILE_NOT_FOUND);
    // Deleting a key does not close the handles to it. They stay valid as handles, but reads and
    // writes through them report that the key is gone.
    ASSERT_EQ(RegDeleteKeyW(this->Key(), u"parent\\child"), ERROR_SUCCESS);
    DWORD size = 0;
    EXPECT_EQ(RegQueryValueExW(child.Get(), u"x", nullptr, nullptr, nullptr, &size),
              ERROR_KEY_DELETED);
    EXPECT_EQ(SetDword(child.Get(), u"x", 1), ERROR_KEY_DELETED);

    // A key made again at the same path is another key for the old handle.
    CKey again;
    ASSERT_EQ(Create(this->Key(), u"Parent\\Child", again), ERROR_SUCCESS);
    EXPECT_EQ(SetDword(child.Get(), u"x", 1), ERROR_KEY_DELETED);
    EXPECT_EQ(SetDword(again.Get(), u"x", 1), ERROR_SUCCESS);

    // The holder "child" now refers to Grandchild, two levels below Parent, so the next deletion
    // has a deeper handle to check.
    ASSERT_EQ(Create(this->Key(), u"Parent\\Child\\Grandchild", child), ERROR_SUCCESS);
    ASSERT_EQ(SetDword(parent.Get(), u"v", 1), ERROR_SUCCESS);
    // Without a sub key name the tree deletion empties the key itself of sub keys and values but
    // keeps it, so the parent handle can still be listed afterwards.
    ASSERT_EQ(RegDeleteTreeW(parent.Get(), nullptr), ERROR_SUCCESS);
    EXPECT_TRUE(SubKeys(parent.Get()).empty());
    EXPECT_TRUE(ValueNames(parent.Get()).empty());
    EXPECT_EQ(SetDword(child.Get(), u"x", 1), ERROR_KEY_DELETED);

    ASSERT_EQ(Create(this->Key(), u"Parent\\A\\B", child), ERROR_SUCCESS);
    // With a name, Parent goes together with everything below it, unlike RegDeleteKeyW above,
    // which refuses a key that has sub keys.
    EXPECT_EQ(SHDeleteKeyW(this->Key(), u"Parent"), ERROR_SUCCESS);
    EXPECT_EQ(SetDword(parent.Get(), u"x", 1), ERROR_KEY_DELETED);
    EXPECT_EQ(RegDeleteTreeW(this->Key(), u"Parent"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteValueW(this->Key(), u"Missing"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteKeyW(this->Key(), nullptr), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegDeleteKeyW(TypeParam::Root(), u""), ERROR_ACCESS_DENIED) << "roots stay";
}

TYPED_TEST(RegistryContractTest, HandlesHoldOnlyTheRightsAskedFor)
{
    CKey reader, writer, existing;
    ASSERT_EQ(Create(this->Key(), u"Existing", existing), ERROR_SUCCESS);
    // An empty path opens the same key again with fewer rights, so the handles below differ from
    // Key() only in what they may do.
    ASSERT_EQ(RegOpenKeyExW(this->Key(), u"", 0, KEY_READ, reader.Out()), ERROR_SUCCESS);
    ASSERT_EQ(RegOpenKeyExW(this->Key(), u"", 0, KEY_SET_VALUE, writer.Out()), ERROR_SUCCESS);
    EXPECT_EQ(SetDword(reader.Get(), u"v", 1), ERROR_ACCESS_DENIED);
    EXPECT_EQ(SetDword(writer.Get(), u"v", 1), ERROR_SUCCESS);
    DWORD size = 0;
    // KEY_SET_VALUE does not include the right to read, so the value this handle has just written
    // cannot be queried through it.
    EXPECT_EQ(RegQueryValueExW(writer.Get(), u"v", nullptr, nullptr, nullptr, &size),
              ERROR_ACCESS_DENIED);
    char16_t name[16];
    DWORD length = 16;
    EXPECT_EQ(RegEnumKeyExW(writer.Get(), 0, name, &length, nullptr, nullptr, nullptr, nullptr),
              ERROR_ACCESS_DENIED);
    // Creating under a read handle opens what exists and refuses what does not.
    CKey key;
    // Create asks for full access here and gets it. The rights of the new handle come from the
    // request and not from the read-only parent handle.
    EXPECT_EQ(Create(reader.Get(), u"Existing", key), ERROR_SUCCESS);
    EXPECT_EQ(Create(reader.Get(), u"New", key), ERROR_ACCESS_DENIED);
}

TYPED_TEST(RegistryContractTest, VolatileKeysHaveVolatileChildren)
{
    CKey key, child;
    ASSERT_EQ(Create(this->Key(), u"Volatile", key, nullptr, KEY_ALL_ACCESS, REG_OPTION_VOLATILE),
              ERROR_SUCCESS);
    // The default options ask for a key kept on disk, which cannot live under a parent that is not
    // kept.
    EXPECT_EQ(Create(key.Get(), u"Stable", child), ERROR_CHILD_MUST_BE_VOLATILE);
    EXPECT_EQ(
        Create(key.Get(), u"AlsoVolatile", child, nullptr, KEY_ALL_ACCESS, REG_OPTION_VOLATILE),
        ERROR_SUCCESS);
}

TYPED_TEST(RegistryContractTest, StatePersistsAcrossAReopenOfTheMachine)
{
    ASSERT_EQ(SetString(this->Key(), u"Kept", u"yes"), ERROR_SUCCESS);
    CKey key;
    ASSERT_EQ(Create(this->Key(), u"Sub", key), ERROR_SUCCESS);
    // The path was worked out in SetUp, before the switch, and still names the file of this root.
    const fs::path file = this->m_file;
    const std::u16string user = u"Tester";
    // Declared after "key" and before "reopened", so "reopened" closes its key before the
    // destructor moves to another machine and removes the files. The older holders then close
    // handles that are already invalid, and Reset() ignores that status.
    CSameRootAgain reopen;
    // Set again so that HKEY_CURRENT_USER means the same user's hive after the switch. For the
    // machine hive it makes no difference.
    QvEmu::SetUserName(user);
    EXPECT_EQ(RegQueryValueExW(this->Key(), u"Kept", nullptr, nullptr, nullptr, nullptr),
              ERROR_INVALID_HANDLE)
        << "handles of the machine before the switch are closed";
    CKey reopened;
    ASSERT_EQ(RegOpenKeyExW(TypeParam::Root(), u"Software\\Qv Test", 0, KEY_READ, reopened.Out()),
              ERROR_SUCCESS);
    EXPECT_EQ(ReadString(reopened.Get(), u"Kept"), u"yes");
    EXPECT_EQ(SubKeys(reopened.Get()), std::vector<std::u16string>{u"Sub"});
    EXPECT_TRUE(fs::exists(file));
}

TYPED_TEST(RegistryContractTest, ChangesOfAnotherProcessAreSeen)
{
    ASSERT_EQ(SetString(this->Key(), u"Before", u"1"), ERROR_SUCCESS);
    CKey doomed;
    ASSERT_EQ(Create(this->Key(), u"Doomed", doomed), ERROR_SUCCESS);
    // The child uses this same handle value, which it inherits through the fork, so the test also
    // covers handles opened before the other process wrote.
    const HKEY key = this->Key();
    InAnotherProcess([key] {
        return SetString(key, u"FromChild", u"2") == ERROR_SUCCESS &&
               RegDeleteKeyW(key, u"Doomed") == ERROR_SUCCESS;
    });
    // Read through the old handle without opening anything again: the change in the file has to be
    // noticed by the call itself.
    EXPECT_EQ(ReadString(key, u"FromChild"), u"2");
    EXPECT_EQ(ReadString(key, u"Before"), u"1");
    EXPECT_EQ(SetDword(doomed.Get(), u"x", 1), ERROR_KEY_DELETED);
    // And the other way round: a write here does not lose the child's.
    ASSERT_EQ(SetString(key, u"AfterChild", u"3"), ERROR_SUCCESS);
    // The child's value sits between the two written here, so the last write was added to the
    // child's state and not to an older copy in this process.
    EXPECT_EQ(ValueNames(key),
              (std::vector<std::u16string>{u"Before", u"FromChild", u"AfterChild"}));
}

TYPED_TEST(RegistryContractTest, WritesOfConcurrentProcessesAreAllKept)
{
    constexpr int kProcesses = 4, kValues = 50;
    const HKEY key = this->Key();
    // Names such as "p3v49" are unique per process and value, so no write replaces another and 4 *
    // 50 = 200 values must remain.
    auto nameOf = [](int process, int value) {
        const std::string name = "p" + std::to_string(process) + "v" + std::to_string(value);
        return std::u16string(name.begin(), name.end());
    };
    ASSERT_TRUE(QvTest::RunInChildren(kProcesses, [&](int process) {
        for (int v = 0; v < kValues; ++v)
            if (SetDword(key, nameOf(process, v).c_str(), 1) != ERROR_SUCCESS)
                return false;
        return true;
    }));
    std::vector<std::u16string> expected;
    for (int process = 0; process < kProcesses; ++process)
        for (int v = 0; v < kValues; ++v)
            expected.push_back(nameOf(process, v));
    std::vector<std::u16string> kept = ValueNames(key);
    // The order in the key depends on how the processes took turns, so both lists are sorted.
    // Comparing them whole finds lost names as well as doubled ones.
    std::sort(kept.begin(), kept.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(kept, expected);
}

TYPED_TEST(RegistryContractTest, ACorruptFileIsReportedAndLeftAlone)
{
    // A good write first makes sure the file exists, and that this process already knows its
    // contents when they are replaced.
    ASSERT_EQ(SetDword(this->Key(), u"v", 1), ERROR_SUCCESS);
    {
        // The inner block closes the stream, which brings the text to the file before the registry
        // looks at it.
        std::ofstream out(this->m_file, std::ios::binary | std::ios::trunc);
        out << "QVPFHIVE garbage";
    }
    CKey key;
    EXPECT_EQ(RegOpenKeyExW(TypeParam::Root(), u"Software", 0, KEY_READ, key.Out()),
              ERROR_REGISTRY_CORRUPT);
    // A create would have to write the hive. It must stop at the corrupt file and not start an
    // empty hive in its place.
    EXPECT_EQ(Create(TypeParam::Root(), u"Other", key), ERROR_REGISTRY_CORRUPT);
    // The file is compared whole, as neither of the two failed calls may have changed a byte of
    // it.
    std::ifstream in(this->m_file, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "QVPFHIVE garbage");
}

TEST(RegistryTest, HiveFilesRoundTripAndRefuseEveryTruncation)
{
    QvPlatform::CHiveKey root;
    // The root takes id 1, so the counter for further keys starts at 2.
    root.id = 1;
    uint64_t nextId = 2;
    QvPlatform::CHiveEdit edit(root, nextId);
    QvPlatform::CHiveKey& a = edit.AddSubKey(root, u"A\u00e9", false);
    edit.AddSubKey(a, u"Child", true);
    const BYTE bytes[] = {1, 2, 3};
    edit.SetValue(a, u"Bin", REG_BINARY, bytes);
    edit.SetValue(root, u"", REG_SZ, {});
    const std::string file = QvPlatform::CHive::Serialize(root, nextId);

    QvPlatform::CHiveKey parsed;
    uint64_t parsedNextId = 0;
    ASSERT_TRUE(QvPlatform::CHive::Parse(file, parsed, parsedNextId));
    // Comparing the bytes of a second serialization covers whatever the format stores, without
    // walking both trees field by field.
    EXPECT_EQ(QvPlatform::CHive::Serialize(parsed, parsedNextId), file);
    // Tries each proper prefix, from the empty file up to one byte short of the whole. None may
    // pass for a smaller but complete hive.
    for (size_t length = 0; length < file.size(); ++length) {
        SCOPED_TRACE(length);
        EXPECT_FALSE(QvPlatform::CHive::Parse(file.substr(0, length), parsed, parsedNextId));
    }
    // One byte after the end is refused as well, so a file has to be used up exactly.
    EXPECT_FALSE(QvPlatform::CHive::Parse(file + "x", parsed, parsedNextId));
}

// Inside one call scope a hive checks its file once: reads keep what the first one found, but a
// write checks the file again and keeps another process's change, and the next call sees it.
TEST(RegistryTest, ACallScopeReadsOnceButItsWritesKeepAnotherProcessesChange)
{
    const fs::path file = QvEmu::MachineRoot() / "scoped-hive";
    using QvPlatform::CHiveEdit, QvPlatform::CHiveKey;
    // The value goes straight into the root key of the hive, and the status returned by the edit
    // function comes back through Write.
    auto setValue = [](QvPlatform::CHive& hive, std::u16string_view name) {
        return hive.Write([&](CHiveEdit& edit) -> LONG {
            const BYTE one[] = {1};
            edit.SetValue(edit.Root(), name, REG_BINARY, one);
            return ERROR_SUCCESS;
        });
    };
    auto names = [](QvPlatform::CHive& hive) {
        std::vector<std::u16string> found;
        // An EXPECT and not an ASSERT, because an ASSERT can only be used in a function that
        // returns nothing.
        EXPECT_EQ(hive.Read([&](const CHiveKey& root) -> LONG {
            for (const auto& value : root.values)
                found.push_back(value.name);
            return ERROR_SUCCESS;
        }),
                  ERROR_SUCCESS);
        return found;
    };
    auto inAnotherProcess = [&](std::u16string_view name) {
        InAnotherProcess([&] {
            // The child opens a hive object of its own on the file, so it does not work on the
            // copy of "hive" that came with the fork.
            QvPlatform::CHive other(file);
            return setValue(other, name) == ERROR_SUCCESS;
        });
    };
    QvPlatform::CHive hive(file);
    ASSERT_EQ(setValue(hive, u"Own"), ERROR_SUCCESS);
    {
        const QvPlatform::CHiveCallScope call;
        EXPECT_EQ(names(hive), std::vector<std::u16string>{u"Own"});
        inAnotherProcess(u"Child");
        // The child's value is already in the file, but this scope has done its check, so the list
        // is the one of the first read.
        EXPECT_EQ(names(hive), std::vector<std::u16string>{u"Own"}) << "checked once per call";
        // The write takes in the child's value before adding its own, hence Child stands before
        // Later. From here on reads in the same scope see both.
        ASSERT_EQ(setValue(hive, u"Later"), ERROR_SUCCESS);
        EXPECT_EQ(names(hive), (std::vector<std::u16string>{u"Own", u"Child", u"Later"}));
    }
    inAnotherProcess(u"Next");
    {
        const QvPlatform::CHiveCallScope call;
        EXPECT_EQ(names(hive), (std::vector<std::u16string>{u"Own", u"Child", u"Later", u"Next"}));
    }
    // Own, Child, Later, Next and Unscoped make the five names expected without a scope.
    inAnotherProcess(u"Unscoped");
    EXPECT_EQ(names(hive).size(), 5u) << "without a scope every read checks";
}

TEST(RegistryTest, KeyPathsWalkedInPlaceFindWhatTheirSplitNamesFind)
{
    QvPlatform::CHiveKey root;
    root.id = 1;
    uint64_t nextId = 2;
    QvPlatform::CHiveEdit edit(root, nextId);
    QvPlatform::CHiveKey& a = edit.AddSubKey(root, u"Alpha", false);
    // The inner call returns the new Beta, and the outer one adds the third level below it.
    edit.AddSubKey(edit.AddSubKey(a, u"Beta", false), u"G\u00e4mma", false);
    // A second Beta directly under the root. A walk that lost track of its level would return the
    // wrong one of the two, or find "Beta\Alpha", which does not exist.
    edit.AddSubKey(root, u"Beta", false);

    // A mix of paths that exist, paths that are well formed but lead nowhere, and paths with a
    // backslash in front or doubled. "Gamma" must not match the key spelled with an umlaut.
    const std::u16string_view paths[] = {
        u"",
        u"\\",
        u"alpha",
        u"ALPHA\\",
        u"Alpha\\beta",
        u"alpha\\BETA\\g\u00c4MMA",
        u"Alpha\\Beta\\Gamma",
        u"Beta",
        u"Beta\\Alpha",
        u"Missing",
        u"\\Alpha",
        u"Alpha\\\\",
        u"Alpha\\\\Beta",
        u"\\\\",
        u"Alpha\\Beta\\\\",
    };
    for (const std::u16string_view path : paths) {
        // The narrowing to char only labels a failure; the lookups use the path as it is.
        SCOPED_TRACE(std::string(path.begin(), path.end()));
        std::vector<std::u16string> names;
        const bool split = QvPlatform::SplitKeyPath(path, names);
        EXPECT_EQ(QvPlatform::IsKeyPath(path), split);
        if (split) {
            // Both results are compared as they are, so the two ways must reach the same key
            // object and not just one of the same name. For malformed paths only the validity
            // check is compared.
            EXPECT_EQ(QvPlatform::FindKeyAtPath(root, path),
                      QvPlatform::FindKeyAt(std::as_const(root), names));
        }
    }
}

TEST(RegistryTest, MultiStringValuesSplitAtEachNulAndEndAtAnEmptyText)
{
    // In the first case the units a, NUL, b, c, NUL, NUL give "a" and "bc", and the empty text
    // after them ends the list. In the second the empty text comes right after "a", so "b" is not
    // reached. A last text without a NUL still counts.
    const struct
    {
        // The cases with NULs inside give their length explicitly, since a view made from a plain
        // literal would end at the first NUL.
        std::u16string_view units;
        bool oddByte; // a last half unit, ignored
        std::vector<std::u16string> texts;
    } cases[] = {
        {std::u16string_view(u"a\0bc\0\0", 6), false, {u"a", u"bc"}},
        {std::u16string_view(u"a\0\0b\0\0", 6), false, {u"a"}},
        {u"ab", false, {u"ab"}},
        {std::u16string_view(u"\0a\0", 3), false, {}},
        {u"x\u00e9", true, {u"x\u00e9"}},
        {u"", false, {}},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        QvPlatform::CHiveValue value;
        value.type = REG_MULTI_SZ;
        // Each unit is stored low byte first, so U+00E9 becomes E9 00.
        for (const char16_t c : cases[i].units) {
            value.data.push_back(static_cast<BYTE>(c & 0xFF));
            value.data.push_back(static_cast<BYTE>(c >> 8));
        }
        // Makes the byte count odd: two units and this byte are 5 bytes, of which the first 4 are
        // read.
        if (cases[i].oddByte)
            value.data.push_back(0x41);
        EXPECT_EQ(QvPlatform::RegTexts(value), cases[i].texts);
    }
}

TEST(RegistryTest, HiveFilesWithTwoSubKeysOfOneNameAreRefused)
{
    const struct
    {
        std::u16string_view first, second;
        bool refused;
    } cases[] = {
        {u"Same", u"Same", true},   {u"Same", u"SAME", true}, {u"B\u00fcro", u"B\u00dcRO", true},
        {u"Same", u"Same ", false}, {u"A", u"B", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::u16string(c.second)));
        QvPlatform::CHiveKey root;
        root.id = 1;
        // The keys are put into the list by hand, which sets two of one name side by side.
        // Serialize writes them as they are, and the refusal is left to Parse.
        for (const auto name : {c.first, c.second}) {
            root.subKeys.push_back(std::make_unique<QvPlatform::CHiveKey>());
            root.subKeys.back()->name = name;
            // The size already counts the key just added, so the ids are 2 and 3, and the 4 given
            // to Serialize is the next free one.
            root.subKeys.back()->id = root.subKeys.size() + 1;
        }
        QvPlatform::CHiveKey parsed;
        uint64_t nextId = 0;
        // Names clash when they differ only in case, also beyond ASCII. A space at the end makes a
        // different name.
        EXPECT_EQ(QvPlatform::CHive::Parse(QvPlatform::CHive::Serialize(root, 4), parsed, nextId),
                  !c.refused);
    }
}

TEST(RegistryTest, NormalUsersOnlyReadTheMachineHive)
{
    CKey key;
    ASSERT_EQ(Create(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Qv", key), ERROR_SUCCESS);
    ASSERT_EQ(SetDword(key.Get(), u"v", 1), ERROR_SUCCESS);
    // The key and its value have to exist before the rights are dropped, as they could not be made
    // afterwards.
    QvEmu::SetAdministrator(false);
    EXPECT_EQ(SetDword(key.Get(), u"v", 2), ERROR_ACCESS_DENIED)
        << "not even through a handle opened before";
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Qv", 0, KEY_WRITE, key.Out()),
              ERROR_ACCESS_DENIED);
    // Only KEY_READ is asked for, so the refusal is due to making a new key and not to the rights
    // on its handle.
    EXPECT_EQ(Create(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Qv\\New", key, nullptr, KEY_READ),
              ERROR_ACCESS_DENIED);
    EXPECT_EQ(SetDword(HKEY_LOCAL_MACHINE, u"v", 1), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Qv"), ERROR_ACCESS_DENIED);
    // MAXIMUM_ALLOWED asks for whatever the user may have, so it succeeds where KEY_WRITE was
    // refused.
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Qv", 0, MAXIMUM_ALLOWED, key.Out()),
              ERROR_SUCCESS);
    DWORD value = 0, size = 4;
    EXPECT_EQ(
        RegQueryValueExW(key.Get(), u"v", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size),
        ERROR_SUCCESS);
    // Still 1, so the refused write of 2 left no trace.
    EXPECT_EQ(value, 1u);
    // The user's own hive stays writable without administrator rights.
    EXPECT_EQ(Create(HKEY_CURRENT_USER, u"Software\\Qv", key), ERROR_SUCCESS);
}

TEST(RegistryTest, EachUserHasAHiveOfTheirOwn)
{
    QvEmu::SetUserName(u"Alice");
    CKey key;
    ASSERT_EQ(Create(HKEY_CURRENT_USER, u"Software\\Qv", key), ERROR_SUCCESS);
    ASSERT_EQ(SetString(key.Get(), u"Owner", u"alice"), ERROR_SUCCESS);

    // From here HKEY_CURRENT_USER means another hive, in which the key just made does not exist.
    QvEmu::SetUserName(u"Bob");
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Qv", 0, KEY_READ, key.Out()),
              ERROR_FILE_NOT_FOUND);
    // The first user's hive is still reachable through HKEY_USERS, where its key has the
    // lower-case form of the user name.
    ASSERT_EQ(RegOpenKeyExW(HKEY_USERS, u"alice\\Software\\Qv", 0, KEY_READ, key.Out()),
              ERROR_SUCCESS);
    EXPECT_EQ(ReadString(key.Get(), u"Owner"), u"alice");
    EXPECT_EQ(SubKeys(HKEY_USERS), (std::vector<std::u16string>{u"alice", u"bob"}));
    // Opening an unknown user fails and does not bring a hive into being.
    EXPECT_EQ(RegOpenKeyExW(HKEY_USERS, u"nobody", 0, KEY_READ, key.Out()), ERROR_FILE_NOT_FOUND);

    QvEmu::SetUserName(u"ALICE"); // user names do not differ by case
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Qv", 0, KEY_READ, key.Out()),
              ERROR_SUCCESS);
}

TEST(RegistryTest, ClassesRootIsTheMachinesClassesKey)
{
    CKey key;
    ASSERT_EQ(Create(HKEY_CLASSES_ROOT, u".qvx", key), ERROR_SUCCESS);
    // A null name stands for the default value. It is read back below with an empty name, which
    // means the same value.
    ASSERT_EQ(SetString(key.Get(), nullptr, u"Qv.File"), ERROR_SUCCESS);
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Classes\\.qvx", 0, KEY_READ, key.Out()),
              ERROR_SUCCESS);
    EXPECT_EQ(ReadString(key.Get(), u""), u"Qv.File");
}

TEST(RegistryTest, RegistryFunctionsLeaveTheLastErrorAlone)
{
    // The functions return their status directly. Two failing calls follow, and neither may
    // replace this number.
    SetLastError(4321);
    CKey key;
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Missing", 0, KEY_READ, key.Out()),
              ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegCloseKey(reinterpret_cast<HKEY>(0x1234)), ERROR_INVALID_HANDLE);
    EXPECT_EQ(GetLastError(), 4321u);
}

TEST(RegistryTest, GetValueFiltersTypesAndTerminatesStrings)
{
    CKey key;
    ASSERT_EQ(Create(HKEY_CURRENT_USER, u"Software\\Qv", key), ERROR_SUCCESS);
    const char16_t unterminated[] = {u'a', u'b'};
    // Four bytes for two letters, with no closing NUL. Reading this value as a string must supply
    // one, which makes the size 4 + 2 = 6.
    ASSERT_EQ(RegSetValueExW(key.Get(), u"Raw", 0, REG_SZ,
                             reinterpret_cast<const BYTE*>(unterminated), 4),
              ERROR_SUCCESS);
    ASSERT_EQ(SetDword(key.Get(), u"Number", 7), ERROR_SUCCESS);
    const BYTE three[] = {1, 2, 3};
    ASSERT_EQ(RegSetValueExW(key.Get(), u"Three", 0, REG_BINARY, three, 3), ERROR_SUCCESS);
    const std::u16string expand = u"%SystemRoot%\\x";
    ASSERT_EQ(RegSetValueExW(key.Get(), u"Path", 0, REG_EXPAND_SZ,
                             reinterpret_cast<const BYTE*>(expand.c_str()),
                             static_cast<DWORD>((expand.size() + 1) * 2)),
              ERROR_SUCCESS);

    char16_t text[32] = {};
    DWORD size = 0, type = 0;
    EXPECT_EQ(RegGetValueW(HKEY_CURRENT_USER, u"Software\\Qv", u"Raw", RRF_RT_REG_SZ, &type,
                           nullptr, &size),
              ERROR_SUCCESS);
    EXPECT_EQ(size, 6u) << "the NUL it lacks is added";
    size = sizeof(text);
    ASSERT_EQ(RegGetValueW(key.Get(), nullptr, u"Raw", RRF_RT_REG_SZ, &type, text, &size),
              ERROR_SUCCESS);
    EXPECT_EQ(std::u16string(text), u"ab");
    DWORD number = 0;
    size = 4;
    // A type outside the filter is refused, and the same value is then read with the filter that
    // fits.
    EXPECT_EQ(RegGetValueW(key.Get(), nullptr, u"Number", RRF_RT_REG_SZ, nullptr, &number, &size),
              ERROR_UNSUPPORTED_TYPE);
    EXPECT_EQ(RegGetValueW(key.Get(), nullptr, u"Number", RRF_RT_DWORD, nullptr, &number, &size),
              ERROR_SUCCESS);
    EXPECT_EQ(number, 7u);
    // RRF_RT_DWORD lets REG_BINARY through as well, but only with four bytes. Three bytes
    // therefore fail on the size and not on the type.
    EXPECT_EQ(RegGetValueW(key.Get(), nullptr, u"Three", RRF_RT_DWORD, nullptr, &number, &size),
              ERROR_DATATYPE_MISMATCH);
    EXPECT_EQ(RegGetValueW(key.Get(), nullptr, u"Path", RRF_RT_REG_EXPAND_SZ, nullptr, text, &size),
              ERROR_INVALID_PARAMETER)
        << "REG_EXPAND_SZ is asked for only with RRF_NOEXPAND";

    // The variable is set before the next read, which expands the stored text. The type then
    // reported is REG_SZ, because the text given back holds no more references.
    QvEmu::SetEnvironment(u"SystemRoot", u"C:\\Windows");
    size = sizeof(text);
    ASSERT_EQ(RegGetValueW(key.Get(), nullptr, u"Path", RRF_RT_REG_SZ, &type, text, &size),
              ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(std::u16string(text), u"C:\\Windows\\x");
    size = sizeof(text);
    // With RRF_NOEXPAND the stored text comes back unchanged, percent signs included.
    ASSERT_EQ(RegGetValueW(key.Get(), nullptr, u"Path", RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND, &type,
                           text, &size),
              ERROR_SUCCESS);
    EXPECT_EQ(std::u16string(text), expand);
}

TEST(RegistryTest, AnsiFormsTakeAndGiveTextsInTheAnsiCodePage)
{
    CKey key;
    // The key is made with the wide functions and read with the ANSI ones, so each text below has
    // to be converted on its way.
    ASSERT_EQ(Create(HKEY_CURRENT_USER, u"Software\\Caf\u00e9\\DocMon", key), ERROR_SUCCESS);
    ASSERT_EQ(SetString(key.Get(), nullptr, u"C:\\Hdm\\caf\u00e9.exe"), ERROR_SUCCESS);
    ASSERT_EQ(SetString(key.Get(), u"HdmApi", u"QvDocMon.dll"), ERROR_SUCCESS);
    ASSERT_EQ(SetDword(key.Get(), u"Number", 7), ERROR_SUCCESS);
    CKey ansi;
    // The name in the ANSI code page (1252 here), the 32-bit view asked for as the monitor does.
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Caf\xe9\\DocMon", 0,
                            KEY_READ | KEY_WOW64_32KEY, ansi.Out()),
              ERROR_SUCCESS);
    EXPECT_EQ(KEY_READ | KEY_WOW64_32KEY, 0x20219);

    char text[64] = {};
    DWORD size = sizeof(text), type = 0;
    ASSERT_EQ(RegQueryValueExA(ansi.Get(), "HdmApi", nullptr, &type, reinterpret_cast<BYTE*>(text),
                               &size),
              ERROR_SUCCESS);
    EXPECT_EQ(std::string(text), "QvDocMon.dll");
    // Twelve letters and the NUL, one byte each. The size is that of the converted text, not the
    // 26 bytes of its UTF-16 form.
    EXPECT_EQ(size, 13u);
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    // A short buffer gets the size and nothing else.
    char shortBuffer[4] = {'x', 'x', 'x', 'x'};
    size = sizeof(shortBuffer);
    EXPECT_EQ(RegQueryValueExA(ansi.Get(), "HdmApi", nullptr, nullptr,
                               reinterpret_cast<BYTE*>(shortBuffer), &size),
              ERROR_MORE_DATA);
    EXPECT_EQ(size, 13u);
    EXPECT_EQ(shortBuffer[0], 'x');
    DWORD number = 0;
    size = sizeof(number);
    // A number is no text, so its four bytes come through without conversion.
    ASSERT_EQ(RegQueryValueExA(ansi.Get(), "Number", nullptr, &type,
                               reinterpret_cast<BYTE*>(&number), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(number, 7u);

    // The default value through the key or a sub key path.
    const struct
    {
        HKEY key;
        const char* sub;
        LONG status;
        const char* text;
    } defaults[] = {
        {ansi.Get(), nullptr, ERROR_SUCCESS, "C:\\Hdm\\caf\xe9.exe"},
        {HKEY_CURRENT_USER, "Software\\Caf\xe9\\DocMon", ERROR_SUCCESS, "C:\\Hdm\\caf\xe9.exe"},
        {HKEY_CURRENT_USER, "Software\\Missing", ERROR_FILE_NOT_FOUND, ""},
        {HKEY_CURRENT_USER, "Software\\Caf\xe9", ERROR_FILE_NOT_FOUND, ""},
    };
    // "Software\Café" exists, made on the way to DocMon, but has no default value. It gives the
    // same status as a key that does not exist.
    for (const auto& d : defaults) {
        SCOPED_TRACE(d.sub != nullptr ? d.sub : "(the key)");
        // Zeroed so that the failing cases compare equal to the empty text.
        char value[260] = {};
        LONG length = sizeof(value);
        EXPECT_EQ(RegQueryValueA(d.key, d.sub, value, &length), d.status);
        EXPECT_EQ(std::string(value), d.text);
        if (d.status == ERROR_SUCCESS) {
            // The length includes the NUL, and the accented letter counts as one byte: 15
            // characters give 16.
            EXPECT_EQ(length, static_cast<LONG>(std::strlen(d.text) + 1));
        }
    }
    // A default value that is no text.
    ASSERT_EQ(SetDword(key.Get(), nullptr, 1), ERROR_SUCCESS);
    LONG length = 0;
    // The write above went through another handle to the same key. Asking for just the length
    // already fails, as the value is now a number.
    EXPECT_EQ(RegQueryValueA(ansi.Get(), nullptr, nullptr, &length), ERROR_INVALID_DATA);
}

TEST(RegistryTest, ShellHelpersWorkThroughSubKeyPaths)
{
    const DWORD seven = 7;
    // None of the keys on this path exist yet; the call makes them before it writes the value.
    ASSERT_EQ(SHSetValueW(HKEY_CURRENT_USER, u"Software\\Qv\\Deep", u"N", REG_DWORD, &seven, 4),
              ERROR_SUCCESS);
    DWORD value = 0, size = 4, type = 0;
    ASSERT_EQ(SHGetValueW(HKEY_CURRENT_USER, u"Software\\Qv\\Deep", u"N", &type, &value, &size),
              ERROR_SUCCESS);
    EXPECT_EQ(value, 7u);
    // Removes the value and leaves its key, which the deletion of the whole tree below then takes
    // away.
    EXPECT_EQ(SHDeleteValueW(HKEY_CURRENT_USER, u"Software\\Qv\\Deep", u"N"), ERROR_SUCCESS);
    EXPECT_EQ(SHGetValueW(HKEY_CURRENT_USER, u"Software\\Qv\\Deep", u"N", &type, &value, &size),
              ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(SHDeleteKeyW(HKEY_CURRENT_USER, u"Software\\Qv"), ERROR_SUCCESS);
    CKey key;
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Qv", 0, KEY_READ, key.Out()),
              ERROR_FILE_NOT_FOUND);
}

} // namespace
