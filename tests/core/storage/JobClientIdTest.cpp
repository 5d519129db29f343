// Tests of the job client identifier over the machine's scripted adapters, GUIDs and registry,
// and over a replacement environment whose adapter query never fits.
#include "core/storage/JobClientId.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/WinReg.h"
#include "platform/emu/EmuNet.h"
#include "platform/emu/EmuRpc.h"

namespace {

using namespace Qvpf;

// Checks the job client identifier and its result codes against scripted adapters, GUIDs and
// registry values. Identifier calls GetJobClientIdGated and hands back the text only on kJcidOk,
// so the tests can take an empty string for a refusal. The text is a host part, a dot, the digit 1
// and the 32 hexadecimal digits of a GUID. FixedGuid makes those digits predictable, and
// SetDisabled writes the value that switches the identifier off. The last test passes in an
// environment of its own in place of the machine's.
constexpr char16_t kDriverKey[] = u"Software\\Halden Morvik\\QV Vantor Color 7";

// RegCreateKeyExW opens the key if it is there already, so a test can call this again to change
// the value.
void SetDisabled(HKEY root, DWORD value)
{
    HKEY key = nullptr;
    const std::u16string path = std::u16string(kDriverKey) + u"\\JCID";
    ASSERT_EQ(
        RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
        ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(key, u"Disabled", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                             sizeof value),
              ERROR_SUCCESS);
    ASSERT_EQ(RegCloseKey(key), ERROR_SUCCESS);
}

QvEmu::CEmuAdapter Adapter(const char* name, uint32_t ifType, const char* address)
{
    return {name, ifType, 0, true, {address}};
}

void FixedGuid()
{
    QvEmu::SetGuidSource([] {
        return GUID{0x01234567, 0x89AB, 0xCDEF, {0xFE, 0xDC, 0xBA, 0x98, 0x76, 0x54, 0x32, 0x10}};
    });
}

std::u16string Identifier(int32_t& result, const WCHAR* driverKey = kDriverKey)
{
    WCHAR out[kJcidBufferUnits];
    // The filler shows up in the text if the call reports success without writing one.
    std::fill(std::begin(out), std::end(out), u'#');
    result = GetJobClientIdGated(out, driverKey);
    return result == kJcidOk ? std::u16string(out) : std::u16string();
}

TEST(JobClientIdTest, HostPartFromTheHardwareElseTheIpv4Address)
{
    FixedGuid();
    const std::u16string request = u".10123456789ABCDEFFEDCBA9876543210";
    const struct
    {
        std::vector<QvEmu::CEmuAdapter> adapters;
        int32_t result;
        std::u16string id;
    } cases[] = {
        // The scripted Ethernet adapters have the addresses 02-00-00-00-00-<position>.
        {{Adapter("lo", 24, "127.0.0.1"), Adapter("eth0", 6, "192.0.2.7"),
          Adapter("eth1", 6, "198.51.100.1")},
         kJcidOk,
         u"0020000000002" + request},
        {{Adapter("tun0", 131, "0.0.0.0"), Adapter("tun1", 131, "10.1.2.3")},
         kJcidOk,
         u"10A010203" + request},
        {{Adapter("tun0", 131, "0.0.0.0")}, kJcidNoSource, u""},
        {{Adapter("tun6", 131, "2001:db8::7")}, kJcidNoSource, u""},
        // No adapter at all: the address query fails.
        {{}, kJcidQueryFailed, u""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.result);
        ASSERT_TRUE(QvEmu::SetAdapters(c.adapters));
        int32_t result = 1;
        EXPECT_EQ(Identifier(result), c.id);
        EXPECT_EQ(result, c.result);
    }
    ASSERT_TRUE(QvEmu::SetAdapters({}));
    // There is no adapter at this point, which by itself would give kJcidQueryFailed; the null
    // buffer decides first.
    EXPECT_EQ(GetJobClientIdGated(nullptr, kDriverKey), kJcidTooLong);
}

TEST(JobClientIdTest, EachRequestGetsAFreshGuid)
{
    const QvEmu::CEmuAdapter adapters[] = {Adapter("eth0", 6, "192.0.2.7")};
    ASSERT_TRUE(QvEmu::SetAdapters(adapters));
    int32_t result = 1;
    const std::u16string first = Identifier(result);
    ASSERT_EQ(result, kJcidOk);
    const std::u16string second = Identifier(result);
    ASSERT_EQ(result, kJcidOk);
    // 13 units of host part, the dot, the 1 and the 32 digits of the GUID make 47.
    ASSERT_EQ(first.size(), 47u);
    EXPECT_EQ(first.substr(0, 14), u"0020000000001.");
    EXPECT_EQ(second.substr(0, 14), first.substr(0, 14));
    EXPECT_EQ(second[14], u'1');
    EXPECT_NE(second, first);
    EXPECT_EQ(first.find_first_not_of(u"0123456789ABCDEF.", 0), std::u16string::npos);
}

TEST(JobClientIdTest, DisabledUnderEitherHive)
{
    FixedGuid();
    const QvEmu::CEmuAdapter adapters[] = {Adapter("eth0", 6, "192.0.2.7")};
    ASSERT_TRUE(QvEmu::SetAdapters(adapters));
    int32_t result = 1;
    EXPECT_FALSE(Identifier(result).empty());
    SetDisabled(HKEY_LOCAL_MACHINE, 0);
    SetDisabled(HKEY_CURRENT_USER, 0);
    EXPECT_FALSE(Identifier(result).empty());
    SetDisabled(HKEY_LOCAL_MACHINE, 1);
    EXPECT_TRUE(Identifier(result).empty());
    EXPECT_EQ(result, kJcidDisabled);
    // With the machine's value back at 0, only the user's value can be what disables the next
    // request.
    SetDisabled(HKEY_LOCAL_MACHINE, 0);
    SetDisabled(HKEY_CURRENT_USER, 1);
    EXPECT_TRUE(Identifier(result).empty());
    EXPECT_EQ(result, kJcidDisabled);
    // Without the driver's key nothing switches it off.
    EXPECT_FALSE(Identifier(result, nullptr).empty());
    EXPECT_EQ(result, kJcidOk);
}

// An environment whose adapter query always asks for more room.
class CAlwaysOverflow final : public JCID::IEnvDependAPI
{
public:
    int queries = 0;
    std::vector<ULONG> sizesGiven;

    LSTATUS RegOpenKeyExW(HKEY, LPCWSTR, DWORD, REGSAM, PHKEY) override
    {
        // No key is found and so no Disabled value, which lets the request get as far as the
        // adapter query.
        return ERROR_FILE_NOT_FOUND;
    }
    LSTATUS RegQueryValueExW(HKEY, LPCWSTR, LPDWORD, LPDWORD, LPBYTE, LPDWORD) override
    {
        return ERROR_FILE_NOT_FOUND;
    }
    LSTATUS RegCloseKey(HKEY) override { return ERROR_SUCCESS; }
    ULONG GetAdaptersAddresses(ULONG, ULONG, PVOID, PIP_ADAPTER_ADDRESSES, ULONG* size) override
    {
        ++queries;
        // Keeps the size offered before it is raised: 11000 comes in, 12000 goes back, and the
        // next try is expected to offer 12000.
        sizesGiven.push_back(*size);
        *size += 1000;
        return ERROR_BUFFER_OVERFLOW;
    }
    DWORD GetAdaptersInfo(PIP_ADAPTER_INFO, ULONG*) override { return ERROR_BUFFER_OVERFLOW; }
};

TEST(JobClientIdTest, AnAdapterQueryThatNeverFitsFailsAfterThreeTries)
{
    CAlwaysOverflow env;
    WCHAR out[kJcidBufferUnits] = {};
    EXPECT_EQ(GetJobClientIdGated(out, kDriverKey, &env), kJcidQueryFailed);
    EXPECT_EQ(env.queries, 3);
    EXPECT_EQ(env.sizesGiven, (std::vector<ULONG>{11000, 12000, 13000}));
    // The buffer starts zeroed, so this shows that the failed request left no text at its start.
    EXPECT_EQ(out[0], 0);
}

} // namespace
