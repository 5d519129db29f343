// Tests of Winsock start-up, the machine's host name and addresses, and the address texts.
#include "platform/WinSock.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/WinModule.h"
#include "platform/emu/EmuSock.h"

namespace {

// Gives each test a started Winsock and a machine with known addresses. Tests that need Winsock
// unstarted use plain TEST instead.
class WinSockTest : public testing::Test
{
protected:
    void SetUp() override
    {
        WSADATA data;
        ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &data), 0);
        EXPECT_EQ(data.wVersion, MAKEWORD(2, 2));
        // The families are interleaved on purpose: a filter for one family must keep the order, so
        // IPv4 alone gives the first and third entries.
        const std::string_view addresses[] = {"169.254.1.2", "2001:db8::7", "10.0.0.1",
                                              "fe80::5%3"};
        ASSERT_TRUE(QvEmu::SetHostAddresses("qvhost", addresses));
    }
    // Undoes the one start from SetUp, so a test body has to leave the start count as it found it.
    void TearDown() override { EXPECT_EQ(WSACleanup(), 0); }

    // Returns the addresses as text, or a single "error N" entry, so that success and failure
    // compare against the same kind of list.
    static std::vector<std::string> AddrInfoTexts(const char* node, int family, int flags)
    {
        // The hint fields that are not set must be zero for getaddrinfo.
        ADDRINFOA hints = {};
        hints.ai_family = family;
        hints.ai_flags = flags;
        PADDRINFOA list = nullptr;
        std::vector<std::string> texts;
        const int rc = getaddrinfo(node, nullptr, &hints, &list);
        if (rc != 0)
            return {"error " + std::to_string(rc)};
        for (const addrinfo* entry = list; entry != nullptr; entry = entry->ai_next) {
            char text[NI_MAXHOST];
            // NI_NUMERICHOST asks for the address itself, so no name lookup can change the text.
            EXPECT_EQ(getnameinfo(entry->ai_addr, static_cast<int>(entry->ai_addrlen), text,
                                  sizeof text, nullptr, 0, NI_NUMERICHOST),
                      0);
            texts.emplace_back(text);
        }
        // The caller owns the list; the texts are copies and outlive it.
        freeaddrinfo(list);
        return texts;
    }
};

TEST_F(WinSockTest, MachineHostNameAnswersItsAddressesInOrder)
{
    char name[16];
    ASSERT_EQ(gethostname(name, static_cast<int>(sizeof name)), 0);
    EXPECT_STREQ(name, "qvhost");
    // "qvhost" needs seven bytes with its terminator, so six is one too few.
    char small[6];
    EXPECT_EQ(gethostname(small, static_cast<int>(sizeof small)), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEFAULT);

    // The upper-case spelling checks that host names match without regard to case.
    const hostent* host = gethostbyname("QVHOST");
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->h_addrtype, AF_INET);
    std::vector<std::string> v4;
    for (char** entry = host->h_addr_list; *entry != nullptr; ++entry) {
        in_addr address;
        // Each entry points to four raw bytes of an IPv4 address, so they are copied into an
        // in_addr rather than read as text.
        std::memcpy(&address, *entry, 4);
        // inet_ntoa reuses its buffer, so the text is copied into a string before the next call.
        v4.emplace_back(inet_ntoa(address));
    }
    EXPECT_EQ(v4, (std::vector<std::string>{"169.254.1.2", "10.0.0.1"}));

    EXPECT_EQ(AddrInfoTexts("qvhost", AF_UNSPEC, AI_PASSIVE),
              (std::vector<std::string>{"169.254.1.2", "2001:db8::7", "10.0.0.1", "fe80::5%3"}));
    EXPECT_EQ(AddrInfoTexts("qvhost", AF_INET6, 0),
              (std::vector<std::string>{"2001:db8::7", "fe80::5%3"}));
}

TEST_F(WinSockTest, NumericHostsParseAndOthersFailAsWindowsDoes)
{
    EXPECT_EQ(AddrInfoTexts("fe80::ffff:ffff:fffd", AF_INET6, AI_PASSIVE | AI_NUMERICHOST),
              (std::vector<std::string>{"fe80::ffff:ffff:fffd"}));
    // With AI_NUMERICHOST even the machine's own name is not looked up, which gives
    // WSAHOST_NOT_FOUND.
    EXPECT_EQ(AddrInfoTexts("qvhost", AF_INET6, AI_NUMERICHOST),
              (std::vector<std::string>{"error 11001"}));
    // A valid IPv4 text asked for as IPv6 gives WSANO_DATA, while the unknown family below gives
    // WSAEAFNOSUPPORT.
    EXPECT_EQ(AddrInfoTexts("10.0.0.1", AF_INET6, 0), (std::vector<std::string>{"error 11004"}));
    EXPECT_EQ(AddrInfoTexts("qvhost", 99, 0), (std::vector<std::string>{"error 10047"}));
    // The result is in network order: bytes 0A 00 00 01 read as a little-endian number give
    // 0x0100000A.
    EXPECT_EQ(inet_addr("10.0.0.1"), 0x0100000aU);
    EXPECT_EQ(inet_addr("10.0.0"), INADDR_NONE);
    // The .invalid domain is reserved and never resolves.
    EXPECT_EQ(gethostbyname("no-such-host.invalid"), nullptr);
}

TEST(WinSockStartTest, NamesNeedAStartedWinsockAndStartsAreCounted)
{
    char name[64];
    EXPECT_EQ(gethostname(name, static_cast<int>(sizeof name)), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);
    EXPECT_EQ(WSACleanup(), SOCKET_ERROR);

    WSADATA data;
    // MAKEWORD takes the major version first, so this asks for 0.9. The refused start does not
    // count.
    EXPECT_EQ(WSAStartup(MAKEWORD(0, 9), &data), WSAVERNOTSUPPORTED);
    ASSERT_EQ(WSAStartup(MAKEWORD(1, 1), &data), 0);
    EXPECT_EQ(data.wVersion, MAKEWORD(1, 1));
    // A request above the supported range succeeds and is answered with 2.2. Two starts are now
    // open, so the third cleanup below fails.
    ASSERT_EQ(WSAStartup(MAKEWORD(3, 0), &data), 0);
    EXPECT_EQ(data.wVersion, MAKEWORD(2, 2));
    EXPECT_EQ(WSACleanup(), 0);
    EXPECT_EQ(gethostname(name, static_cast<int>(sizeof name)), 0) << "one start is left";
    EXPECT_GT(std::strlen(name), 0U) << "the host's own name by default";
    EXPECT_EQ(WSACleanup(), 0);
    EXPECT_EQ(WSACleanup(), SOCKET_ERROR);
}

TEST(WinSockStartTest, LoadedByNameTheExportsAreTheLayersFunctions)
{
    HMODULE module = LoadLibraryW(u"Ws2_32");
    ASSERT_NE(module, nullptr);
    // The cast fixes the function's type before its address is taken. Equal pointers mean that
    // lookup by name and direct calls reach the same function.
    EXPECT_EQ(reinterpret_cast<void*>(GetProcAddress(module, "gethostname")),
              reinterpret_cast<void*>(static_cast<int (*)(char*, int)>(&gethostname)));
    for (const char* name : {"WSAStartup", "WSACleanup", "gethostbyname", "inet_ntoa", "inet_addr",
                             "getaddrinfo", "getnameinfo", "freeaddrinfo"})
        EXPECT_NE(GetProcAddress(module, name), nullptr) << name;
    EXPECT_TRUE(FreeLibrary(module));
}

TEST(WinSockStartTest, BadAddressTextsAreRefused)
{
    // The first entry is valid, so one bad text is enough to refuse the whole list.
    const std::string_view bad[] = {"10.0.0.1", "qvhost.example"};
    EXPECT_FALSE(QvEmu::SetHostAddresses("qvhost", bad));
}

} // namespace
