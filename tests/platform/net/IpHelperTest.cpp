// IP Helper over scripted and host adapters, and the machine's missing modules and exports.
#include "platform/WinIpHlp.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/WinModule.h"
#include "platform/emu/EmuMachine.h"
#include "platform/emu/EmuNet.h"

namespace {

using QvEmu::CEmuAdapter;

// One Ethernet adapter with two IPv4 and one IPv6 address, loopback, and an IPv6-only tunnel.
void ScriptThreeAdapters()
{
    // The indexes 7, 1 and 9 differ from the list positions, so a test can tell a scripted index
    // from a counted one. Addresses with and without a prefix length are mixed so that the
    // defaults are exercised too.
    const CEmuAdapter adapters[] = {
        {"eth0", IF_TYPE_ETHERNET_CSMACD, 7, true, {"192.168.1.20/16", "10.0.0.5", "fe80::2"}},
        {"lo", IF_TYPE_SOFTWARE_LOOPBACK, 1, true, {"127.0.0.1", "::1/128"}},
        {"tun0", IF_TYPE_TUNNEL, 9, true, {"2001:db8::9"}},
    };
    // A failed ASSERT here leaves only this helper; the calling test goes on and fails at its own
    // checks.
    ASSERT_TRUE(QvEmu::SetAdapters(adapters));
}

// Asks for the size with no buffer, then fills a buffer of that size. A first result other than
// overflow is handed back with an empty vector. The list's pointers lead into the buffer itself,
// so the vector may be moved but a copy would still point into the original.
std::vector<BYTE> AdaptersInfo(DWORD* result)
{
    ULONG size = 0;
    *result = GetAdaptersInfo(nullptr, &size);
    if (*result != ERROR_BUFFER_OVERFLOW)
        return {};
    std::vector<BYTE> buffer(size);
    *result = GetAdaptersInfo(reinterpret_cast<PIP_ADAPTER_INFO>(buffer.data()), &size);
    return buffer;
}

// Works in the same two steps as AdaptersInfo, and the same family and flags must go into both
// calls, because they decide what is listed and so how much room is needed.
std::vector<BYTE> AdapterAddresses(ULONG family, ULONG flags, ULONG* result)
{
    ULONG size = 0;
    *result = GetAdaptersAddresses(family, flags, nullptr, nullptr, &size);
    if (*result != ERROR_BUFFER_OVERFLOW)
        return {};
    std::vector<BYTE> buffer(size);
    *result = GetAdaptersAddresses(family, flags, nullptr,
                                   reinterpret_cast<PIP_ADAPTER_ADDRESSES>(buffer.data()), &size);
    return buffer;
}

// Checks only where an object starts, not that it ends inside the buffer. Tests call it before
// following a pointer, which shows that the list needs no memory other than the caller's.
bool Inside(const std::vector<BYTE>& buffer, const void* p)
{
    const auto* at = static_cast<const BYTE*>(p);
    return at >= buffer.data() && at < buffer.data() + buffer.size();
}

// Null and empty text compare equal through this helper, so a test using it accepts either for a
// field without a value.
std::u16string Wide(const WCHAR* text)
{
    return text == nullptr ? std::u16string() : std::u16string(text);
}

} // namespace

TEST(IpHelperTest, AdaptersInfoListsIpv4AdaptersInOneBuffer)
{
    ScriptThreeAdapters();
    DWORD result = 0;
    // The structures read below live in this vector, so it has to stay in scope and unchanged
    // until the last check.
    const std::vector<BYTE> buffer = AdaptersInfo(&result);
    ASSERT_EQ(result, static_cast<DWORD>(ERROR_SUCCESS));

    const auto* first = reinterpret_cast<const IP_ADAPTER_INFO*>(buffer.data());
    EXPECT_STREQ(first->AdapterName, "eth0");
    EXPECT_EQ(first->Index, 7u);
    EXPECT_EQ(first->Type, static_cast<UINT>(MIB_IF_TYPE_ETHERNET));
    EXPECT_EQ(first->AddressLength, 6u);
    EXPECT_STREQ(first->IpAddressList.IpAddress.String, "192.168.1.20");
    EXPECT_STREQ(first->IpAddressList.IpMask.String, "255.255.0.0");
    const IP_ADDR_STRING* second = first->IpAddressList.Next;
    ASSERT_TRUE(Inside(buffer, second));
    EXPECT_STREQ(second->IpAddress.String, "10.0.0.5");
    EXPECT_STREQ(second->IpMask.String, "255.255.255.0");
    // The adapter's third address is IPv6 and is left out, so the chain ends after two.
    EXPECT_EQ(second->Next, nullptr);

    // The IPv6-only tunnel has no place in the IPv4 list.
    const IP_ADAPTER_INFO* loopback = first->Next;
    ASSERT_TRUE(Inside(buffer, loopback));
    EXPECT_EQ(loopback->Type, static_cast<UINT>(MIB_IF_TYPE_LOOPBACK));
    EXPECT_STREQ(loopback->IpAddressList.IpAddress.String, "127.0.0.1");
    EXPECT_STREQ(loopback->IpAddressList.IpMask.String, "255.0.0.0");
    // Loopback ends the list although the script has a third adapter.
    EXPECT_EQ(loopback->Next, nullptr);
}

TEST(IpHelperTest, AdaptersInfoSizeAndErrors)
{
    ULONG size = 0;
    EXPECT_EQ(GetAdaptersInfo(nullptr, nullptr), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

    // With no adapter at all the size query reports no data, not an overflow with size 0, so
    // callers must be ready for this result on the first call.
    ASSERT_TRUE(QvEmu::SetAdapters({}));
    EXPECT_EQ(GetAdaptersInfo(nullptr, &size), static_cast<DWORD>(ERROR_NO_DATA));

    // An adapter without an IPv4 address still counts when it shows "0.0.0.0".
    const CEmuAdapter unset[] = {{"eth0", IF_TYPE_ETHERNET_CSMACD, 0, true, {"0.0.0.0"}}};
    ASSERT_TRUE(QvEmu::SetAdapters(unset));
    ASSERT_EQ(GetAdaptersInfo(nullptr, &size), static_cast<DWORD>(ERROR_BUFFER_OVERFLOW));
    // The first address is embedded in IP_ADAPTER_INFO, so an adapter with a single address needs
    // exactly one structure.
    EXPECT_EQ(size, sizeof(IP_ADAPTER_INFO));

    // One byte short: the size again, and nothing written.
    std::vector<BYTE> buffer(size, 0xAB);
    // The short size is kept in its own variable because the call overwrites it with the needed
    // size; the original stays available for the comparison and the successful call.
    ULONG shortSize = size - 1;
    EXPECT_EQ(GetAdaptersInfo(reinterpret_cast<PIP_ADAPTER_INFO>(buffer.data()), &shortSize),
              static_cast<DWORD>(ERROR_BUFFER_OVERFLOW));
    EXPECT_EQ(shortSize, size);
    EXPECT_EQ(buffer[0], 0xAB);

    ASSERT_EQ(GetAdaptersInfo(reinterpret_cast<PIP_ADAPTER_INFO>(buffer.data()), &size),
              static_cast<DWORD>(ERROR_SUCCESS));
    const auto* info = reinterpret_cast<const IP_ADAPTER_INFO*>(buffer.data());
    EXPECT_STREQ(info->IpAddressList.IpAddress.String, "0.0.0.0");
    EXPECT_EQ(info->Index, 1u); // numbered in order when not given
}

TEST(IpHelperTest, AdapterAddressesForIpv6WithPrefixes)
{
    ScriptThreeAdapters();
    ULONG result = 0;
    // With these flags the result includes the prefix list checked below. The IPv4 test passes
    // only GAA_FLAG_SKIP_DNS_SERVER and gets no prefixes.
    const std::vector<BYTE> buffer = AdapterAddresses(AF_INET6, 0x1E, &result);
    ASSERT_EQ(result, static_cast<ULONG>(ERROR_SUCCESS));

    std::vector<const IP_ADAPTER_ADDRESSES*> listed;
    // The position is checked before the entry's Next is read, so a stray pointer ends the test
    // instead of being followed.
    for (auto* a = reinterpret_cast<const IP_ADAPTER_ADDRESSES*>(buffer.data()); a != nullptr;
         a = a->Next) {
        ASSERT_TRUE(Inside(buffer, a));
        listed.push_back(a);
    }
    // All three adapters have an IPv6 address: fe80::2, ::1 and 2001:db8::9. They come in the
    // order of the script.
    ASSERT_EQ(listed.size(), 3u);
    const IP_ADAPTER_ADDRESSES& eth = *listed[0];
    EXPECT_EQ(eth.u.s.Length, sizeof(IP_ADAPTER_ADDRESSES));
    EXPECT_EQ(eth.u.s.IfIndex, 7u);
    EXPECT_EQ(eth.Ipv6IfIndex, 7u);
    EXPECT_EQ(eth.IfType, static_cast<DWORD>(IF_TYPE_ETHERNET_CSMACD));
    EXPECT_EQ(eth.OperStatus, IfOperStatusUp);
    EXPECT_STREQ(eth.AdapterName, "eth0");
    EXPECT_EQ(Wide(eth.FriendlyName), u"eth0");
    EXPECT_EQ(Wide(eth.DnsSuffix), u"");

    // Only the IPv6 address, in the Windows form of sockaddr_in6.
    const IP_ADAPTER_UNICAST_ADDRESS* unicast = eth.FirstUnicastAddress;
    ASSERT_TRUE(Inside(buffer, unicast));
    // The adapter's two IPv4 addresses are filtered out by the family, so this entry is the only
    // one.
    EXPECT_EQ(unicast->Next, nullptr);
    // 28 is the size of sockaddr_in6: 2 bytes family, 2 port, 4 flow information, 16 address and 4
    // scope.
    ASSERT_EQ(unicast->Address.iSockaddrLength, 28);
    const auto* in6 = reinterpret_cast<const sockaddr_in6*>(unicast->Address.lpSockaddr);
    ASSERT_TRUE(Inside(buffer, in6));
    EXPECT_EQ(in6->sin6_family, AF_INET6);
    const BYTE fe80_2[16] = {0xfe, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2};
    EXPECT_EQ(std::memcmp(&in6->sin6_addr, fe80_2, 16), 0);

    const IP_ADAPTER_PREFIX* prefix = eth.FirstPrefix;
    ASSERT_TRUE(Inside(buffer, prefix));
    // fe80::2 is scripted without a prefix length and gets 64. The prefix entry holds the network
    // address, so the low 64 bits are cleared and the final 2 disappears, leaving fe80::.
    EXPECT_EQ(prefix->PrefixLength, 64u);
    const auto* net = reinterpret_cast<const sockaddr_in6*>(prefix->Address.lpSockaddr);
    const BYTE fe80[16] = {0xfe, 0x80};
    EXPECT_EQ(std::memcmp(&net->sin6_addr, fe80, 16), 0);

    EXPECT_EQ(listed[1]->IfType, static_cast<DWORD>(IF_TYPE_SOFTWARE_LOOPBACK));
    EXPECT_EQ(listed[2]->IfType, static_cast<DWORD>(IF_TYPE_TUNNEL));
    EXPECT_EQ(listed[2]->PhysicalAddressLength, 0u);
}

TEST(IpHelperTest, AdapterAddressesForIpv4SkipTheUnsetAddress)
{
    // The first adapter has only the unset address, and the second is down. Both are still listed,
    // one without a unicast address and one with its state reported as down.
    const CEmuAdapter adapters[] = {
        {"eth0", IF_TYPE_ETHERNET_CSMACD, 0, true, {"0.0.0.0"}},
        {"eth1", IF_TYPE_ETHERNET_CSMACD, 0, false, {"10.1.2.3/8"}},
    };
    ASSERT_TRUE(QvEmu::SetAdapters(adapters));
    ULONG result = 0;
    const std::vector<BYTE> buffer = AdapterAddresses(AF_INET, GAA_FLAG_SKIP_DNS_SERVER, &result);
    ASSERT_EQ(result, static_cast<ULONG>(ERROR_SUCCESS));
    const auto* first = reinterpret_cast<const IP_ADAPTER_ADDRESSES*>(buffer.data());
    EXPECT_EQ(first->FirstUnicastAddress, nullptr);
    EXPECT_EQ(first->FirstPrefix, nullptr); // not asked for
    const IP_ADAPTER_ADDRESSES* second = first->Next;
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->OperStatus, IfOperStatusDown);
    ASSERT_NE(second->FirstUnicastAddress, nullptr);
    const auto* in =
        reinterpret_cast<const sockaddr_in*>(second->FirstUnicastAddress->Address.lpSockaddr);
    EXPECT_EQ(second->FirstUnicastAddress->Address.iSockaddrLength, 16);
    EXPECT_EQ(in->sin_family, AF_INET);
    EXPECT_EQ(in->sin_addr.S_un.S_un_b.s_b1, 10);
    EXPECT_EQ(in->sin_addr.S_un.S_un_b.s_b4, 3);
}

TEST(IpHelperTest, AdapterAddressesErrors)
{
    ScriptThreeAdapters();
    ULONG size = 0;
    int reserved = 0;
    // 6 is not one of the accepted families, which are given as AF_INET, AF_INET6 or AF_UNSPEC.
    // The next two calls break one rule each: the reserved pointer must be null, and the size
    // pointer must not be.
    EXPECT_EQ(GetAdaptersAddresses(6, 0, nullptr, nullptr, &size),
              static_cast<ULONG>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(GetAdaptersAddresses(AF_INET, 0, &reserved, nullptr, &size),
              static_cast<ULONG>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(GetAdaptersAddresses(AF_INET, 0, nullptr, nullptr, nullptr),
              static_cast<ULONG>(ERROR_INVALID_PARAMETER));

    // A loopback-only machine still lists its loopback; none at all gives no data.
    const CEmuAdapter loopback[] = {{"lo", IF_TYPE_SOFTWARE_LOOPBACK, 0, true, {"127.0.0.1"}}};
    ASSERT_TRUE(QvEmu::SetAdapters(loopback));
    // The only adapter has no IPv6 address, so that family has nothing to list. The same adapter
    // asked for IPv4 gives an overflow, which means there is data and a buffer is needed.
    EXPECT_EQ(GetAdaptersAddresses(AF_INET6, 0x1E, nullptr, nullptr, &size),
              static_cast<ULONG>(ERROR_NO_DATA));
    EXPECT_EQ(GetAdaptersAddresses(AF_INET, 0x1E, nullptr, nullptr, &size),
              static_cast<ULONG>(ERROR_BUFFER_OVERFLOW));
    ASSERT_TRUE(QvEmu::SetAdapters({}));
    EXPECT_EQ(GetAdaptersAddresses(AF_UNSPEC, 0, nullptr, nullptr, &size),
              static_cast<ULONG>(ERROR_NO_DATA));
}

TEST(IpHelperTest, BestInterfaceFollowsTheAdapters)
{
    ScriptThreeAdapters();
    // Takes the address as raw bytes in network order, 4 for IPv4 and 16 for IPv6. The flag fixes
    // the count, so zero bytes inside the text do no harm, but the text must hold that many.
    auto best = [](const char* text, bool v6, DWORD* index) {
        sockaddr_in6 address{}; // large enough for both forms
        if (v6) {
            address.sin6_family = AF_INET6;
            for (int i = 0; i < 16; ++i)
                address.sin6_addr.u.Byte[i] = static_cast<BYTE>(text[i]);
        } else {
            auto* in = reinterpret_cast<sockaddr_in*>(&address);
            in->sin_family = AF_INET;
            std::memcpy(&in->sin_addr, text, 4);
        }
        return GetBestInterfaceEx(reinterpret_cast<sockaddr*>(&address), index);
    };
    const struct
    {
        const char* bytes;
        bool v6;
        DWORD index;
    } cases[] = {
        {"\x7f\x00\x00\x01", false, 1},                          // loopback
        {"\x0a\x00\x00\x05", false, 7},                          // an own address
        {"\x08\x08\x08\x08", false, 7},                          // elsewhere: first non-loopback
        {"\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\x01", true, 1},         // ::1
        {"\x20\x01\x0d\xb8\0\0\0\0\0\0\0\0\0\0\0\x09", true, 9}, // the tunnel's own
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        DWORD index = 0;
        EXPECT_EQ(best(cases[i].bytes, cases[i].v6, &index), static_cast<DWORD>(ERROR_SUCCESS));
        EXPECT_EQ(index, cases[i].index);
    }

    DWORD index = 0;
    EXPECT_EQ(GetBestInterfaceEx(nullptr, &index), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    const CEmuAdapter loopback[] = {{"lo", IF_TYPE_SOFTWARE_LOOPBACK, 0, true, {"127.0.0.1"}}};
    ASSERT_TRUE(QvEmu::SetAdapters(loopback));
    EXPECT_EQ(best("\x0a\x00\x00\x05", false, &index),
              static_cast<DWORD>(ERROR_NETWORK_UNREACHABLE));
}

TEST(IpHelperTest, ScriptRejectsBadAddressesAndResetsWithTheMachine)
{
    // The rows are no address at all, a prefix one above the IPv4 limit of 32, one above the IPv6
    // limit of 128, an empty prefix and one that is not a number.
    const std::vector<std::string> bad[] = {
        {"printer"}, {"10.0.0.1/33"}, {"::1/129"}, {"10.0.0.1/"}, {"10.0.0.1/x"}};
    for (size_t i = 0; i < std::size(bad); ++i) {
        SCOPED_TRACE(i);
        const CEmuAdapter adapters[] = {{"eth0", IF_TYPE_ETHERNET_CSMACD, 0, true, bad[i]}};
        EXPECT_FALSE(QvEmu::SetAdapters(adapters));
    }
    // The empty script is confirmed first, so that adapters seen after the reset must come from
    // the fresh machine.
    ASSERT_TRUE(QvEmu::SetAdapters({}));
    ULONG size = 0;
    ASSERT_EQ(GetAdaptersAddresses(AF_UNSPEC, 0, nullptr, nullptr, &size),
              static_cast<ULONG>(ERROR_NO_DATA));

    // A fresh machine serves the host's interfaces again, among them its loopback.
    QvEmu::UseFreshMachine();
    ULONG result = 0;
    const std::vector<BYTE> buffer = AdapterAddresses(AF_UNSPEC, 0, &result);
    ASSERT_EQ(result, static_cast<ULONG>(ERROR_SUCCESS));
    // The host's interfaces vary, so the test looks only for a loopback entry and does not rely on
    // its name, index or position.
    bool loopback = false;
    for (auto* a = reinterpret_cast<const IP_ADAPTER_ADDRESSES*>(buffer.data()); a != nullptr;
         a = a->Next)
        loopback = loopback || a->IfType == IF_TYPE_SOFTWARE_LOOPBACK;
    EXPECT_TRUE(loopback);
}

TEST(IpHelperTest, MachineCanLackTheModuleOrOneExport)
{
    HMODULE module = LoadLibraryW(u"iphlpapi.dll");
    ASSERT_NE(module, nullptr);
    EXPECT_NE(GetProcAddress(module, "GetAdaptersInfo"), nullptr);

    // The module is already loaded at this point, so the setting has to take effect on the next
    // GetProcAddress, and only for the named export.
    QvEmu::SetSystemExportMissing("iphlpapi.dll", "GetBestInterfaceEx");
    // Clearing the error first shows that the code read afterwards was set by this lookup and is
    // not left from an earlier call.
    SetLastError(0);
    EXPECT_EQ(GetProcAddress(module, "GetBestInterfaceEx"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
    EXPECT_NE(GetProcAddress(module, "GetAdaptersAddresses"), nullptr);
    // The last argument false takes the setting back, and the export can be found again through
    // the same module handle.
    QvEmu::SetSystemExportMissing("iphlpapi.dll", "GetBestInterfaceEx", false);
    EXPECT_NE(GetProcAddress(module, "GetBestInterfaceEx"), nullptr);

    // The name is given in capitals and must still match the lower-case loads below. Those loads
    // fail even though the module was loaded earlier in this test, and the full path offers no way
    // round.
    QvEmu::SetSystemModuleMissing(u"IPHLPAPI.DLL");
    SetLastError(0);
    EXPECT_EQ(LoadLibraryW(u"iphlpapi.dll"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
    EXPECT_EQ(LoadLibraryExW(u"C:\\Windows\\System32\\iphlpapi.dll", nullptr, 0), nullptr);
    EXPECT_NE(LoadLibraryW(u"ws2_32.dll"), nullptr);

    QvEmu::UseFreshMachine();
    // The fresh machine has dropped the missing-module setting. The name has no extension, so the
    // loader must add ".dll" itself.
    EXPECT_NE(LoadLibraryW(u"iphlpapi"), nullptr);
}
