// Tests of the host's IPv4 and IPv6 address choice over the machine's injected addresses.
#include "core/util/HostAddress.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/WinSock.h"
#include "platform/emu/EmuSock.h"

namespace {

using namespace Qvpf;

// These tests check which of the machine's addresses is reported as the host's own, and in what
// form. A CAddressCase gives the addresses to inject, in order, and the return value, code and
// text expected from one call. The buffer and the code start with stale values, so a failing call
// must overwrite both. The tests after the tables cover buffers that just fit or are one short,
// and the balance of Winsock starts and cleanups.
struct CAddressCase
{
    std::vector<std::string_view> addresses;
    int32_t result;
    uint16_t code;
    std::string_view text;
};

TEST(HostAddressTest, IPv4PrefersRoutableThenLinkLocalOverLoopback)
{
    const CAddressCase cases[] = {
        {{"169.254.1.2", "127.0.0.1"}, 1, kHostAddressOk, "169.254.1.2"},
        {{"127.0.0.1"}, 0, kHostAddressLoopback, ""},
        {{"169.254.1.2", "169.254.3.4", "10.0.0.1"}, 1, kHostAddressOk, "169.254.3.4"},
        {{"127.0.0.1", "192.168.7.20", "10.0.0.1"}, 1, kHostAddressOk, "192.168.7.20"},
        {{"169.254.9.9"}, 1, kHostAddressOk, "169.254.9.9"},
        {{"2001:db8::7"}, 0, kHostAddressLookup, ""}, // no IPv4 address: the lookup fails
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(QvEmu::SetHostAddresses("qvhost", cases[i].addresses));
        char buffer[41] = "stale";
        uint16_t code = 99;
        EXPECT_EQ(GetHostIPv4Address(buffer, code), cases[i].result);
        EXPECT_EQ(code, cases[i].code);
        EXPECT_EQ(std::string_view(buffer), cases[i].text);
    }
}

// The text is 32 lower-case hex digits without colons, and a zone such as %7 is dropped. The first
// usable address wins, so fe80::5 comes before fe80::6. fe80::1 and fe80::ffff:ffff:fffd are
// passed over, and if nothing else is left the code is the loopback one. A host with only IPv4
// addresses gives kHostAddressNone here, not a failed lookup.
TEST(HostAddressTest, IPv6SkipsLoopbackAndExcludedLinkLocal)
{
    const CAddressCase cases[] = {
        {{"::1", "fe80::1"}, 0, kHostAddressLoopback, ""},
        {{"fe80::5", "::1"}, 1, kHostAddressOk, "fe800000000000000000000000000005"},
        {{"2001:db8::7", "fe80::5"}, 1, kHostAddressOk, "20010db8000000000000000000000007"},
        {{"fe80::ffff:ffff:fffd"}, 0, kHostAddressLoopback, ""},
        {{"fe80::1", "fe80::9"}, 1, kHostAddressOk, "fe800000000000000000000000000009"},
        {{"fe80::5%7", "fe80::6", "::1"}, 1, kHostAddressOk, "fe800000000000000000000000000005"},
        {{"10.0.0.1"}, 0, kHostAddressNone, ""},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(QvEmu::SetHostAddresses("qvhost", cases[i].addresses));
        char buffer[41] = "stale";
        uint16_t code = 99;
        EXPECT_EQ(GetHostIPv6Address(buffer, code), cases[i].result);
        EXPECT_EQ(code, cases[i].code);
        EXPECT_EQ(std::string_view(buffer), cases[i].text);
    }
}

TEST(HostAddressTest, ShortBufferGetsTheEmptyTextNotAnOverrun)
{
    const std::string_view addresses[] = {"192.168.100.200", "2001:db8::7"};
    ASSERT_TRUE(QvEmu::SetHostAddresses("qvhost", addresses));
    // The address has 15 characters and needs 16 with its terminator, so a span of 15 is one short
    // and the full buffer just fits.
    char buffer[16] = "stale";
    uint16_t code = 0;
    EXPECT_EQ(GetHostIPv4Address(std::span(buffer, 15), code), 0);
    EXPECT_EQ(code, kHostAddressNone);
    EXPECT_EQ(buffer[0], '\0');
    EXPECT_EQ(GetHostIPv4Address(buffer, code), 1);
    EXPECT_STREQ(buffer, "192.168.100.200");
    // 32 digits and the terminator: 33 is the smallest size that works.
    char six[33];
    EXPECT_EQ(GetHostIPv6Address(std::span(six, 32), code), 0);
    EXPECT_EQ(GetHostIPv6Address(six, code), 1);
}

TEST(HostAddressTest, WinsockIsCleanedUpAfterEachCall)
{
    const std::string_view addresses[] = {"10.0.0.1"};
    ASSERT_TRUE(QvEmu::SetHostAddresses("qvhost", addresses));
    char buffer[41];
    uint16_t code = 0;
    ASSERT_EQ(GetHostIPv4Address(buffer, code), 1);
    // The IPv6 call fails because the host has only an IPv4 address, so the check below covers the
    // failing path as well as the successful one.
    ASSERT_EQ(GetHostIPv6Address(buffer, code), 0);
    // No start is left over: a cleanup now has nothing to undo.
    EXPECT_EQ(WSACleanup(), SOCKET_ERROR);
}

} // namespace
