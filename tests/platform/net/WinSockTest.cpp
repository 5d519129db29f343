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

// Checks a Winsock layer through its public calls: counted start-up, name lookup, address texts,
// datagram sockets on loopback, and the error codes of refused calls. The fixture starts Winsock
// 2.2 and names the machine qvhost with four addresses, then expects its own WSACleanup to
// succeed, so the process-wide start count returns to where it was. The WinSockStartTest cases run
// without the fixture, because some of them need Winsock not started; a start left open by one
// test would break those. Socket tests build addresses with Loopback, get bound sockets from
// BoundSocket, and read WSAGetLastError right after the failing call, before another call can
// replace it.
class WinSockTest : public testing::Test
{
protected:
    void SetUp() override
    {
        WSADATA data;
        ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &data), 0);
        EXPECT_EQ(data.wVersion, MAKEWORD(2, 2));
        // The two families alternate and the last address carries a scope id, so tests can tell
        // whether order is kept, families are filtered and %3 survives the way into a sockaddr and
        // back.
        const std::string_view addresses[] = {"169.254.1.2", "2001:db8::7", "10.0.0.1",
                                              "fe80::5%3"};
        ASSERT_TRUE(QvEmu::SetHostAddresses("qvhost", addresses));
    }
    void TearDown() override { EXPECT_EQ(WSACleanup(), 0); }

    // Looks a node up and turns the entries back into numeric texts, so a test can compare a whole
    // answer, order included. A failed lookup becomes a single text with the return code, such as
    // "error 11001", which fits the same comparison. The check inside is an EXPECT because the
    // fatal ASSERT macros need a function returning void.
    static std::vector<std::string> AddrInfoTexts(const char* node, int family, int flags)
    {
        ADDRINFOA hints = {};
        hints.ai_family = family;
        hints.ai_flags = flags;
        PADDRINFOA list = nullptr;
        std::vector<std::string> texts;
        const int rc = getaddrinfo(node, nullptr, &hints, &list);
        // getaddrinfo returns its error code directly, and a failed call leaves no list to free.
        if (rc != 0)
            return {"error " + std::to_string(rc)};
        for (const addrinfo* entry = list; entry != nullptr; entry = entry->ai_next) {
            char text[NI_MAXHOST];
            EXPECT_EQ(getnameinfo(entry->ai_addr, static_cast<int>(entry->ai_addrlen), text,
                                  sizeof text, nullptr, 0, NI_NUMERICHOST),
                      0);
            texts.emplace_back(text);
        }
        freeaddrinfo(list);
        return texts;
    }
};

TEST_F(WinSockTest, MachineHostNameAnswersItsAddressesInOrder)
{
    char name[16];
    ASSERT_EQ(gethostname(name, static_cast<int>(sizeof name)), 0);
    EXPECT_STREQ(name, "qvhost");
    // "qvhost" takes seven bytes with its terminator, so six are one too few and the call has to
    // fail.
    char small[6];
    EXPECT_EQ(gethostname(small, static_cast<int>(sizeof small)), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEFAULT);

    // The lookup ignores case. The hostent belongs to Winsock, so it is only read here, not freed.
    const hostent* host = gethostbyname("QVHOST");
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->h_addrtype, AF_INET);
    std::vector<std::string> v4;
    // The list ends with a null pointer. An entry points at four raw address bytes, which memcpy
    // moves into an in_addr without relying on their alignment.
    for (char** entry = host->h_addr_list; *entry != nullptr; ++entry) {
        in_addr address;
        std::memcpy(&address, *entry, 4);
        // inet_ntoa returns a buffer that a later call may overwrite, so the text is copied at
        // once.
        v4.emplace_back(inet_ntoa(address));
    }
    EXPECT_EQ(v4, (std::vector<std::string>{"169.254.1.2", "10.0.0.1"}));

    // AF_UNSPEC keeps both families in the order SetUp gave them, with one entry per address
    // although the hints name no socket type. AF_INET6 leaves the second and fourth.
    EXPECT_EQ(AddrInfoTexts("qvhost", AF_UNSPEC, AI_PASSIVE),
              (std::vector<std::string>{"169.254.1.2", "2001:db8::7", "10.0.0.1", "fe80::5%3"}));
    EXPECT_EQ(AddrInfoTexts("qvhost", AF_INET6, 0),
              (std::vector<std::string>{"2001:db8::7", "fe80::5%3"}));
}

TEST_F(WinSockTest, NumericHostsParseAndOthersFailAsWindowsDoes)
{
    EXPECT_EQ(AddrInfoTexts("fe80::ffff:ffff:fffd", AF_INET6, AI_PASSIVE | AI_NUMERICHOST),
              (std::vector<std::string>{"fe80::ffff:ffff:fffd"}));
    // AI_NUMERICHOST rules out a name lookup, so even the machine's own name ends in 11001,
    // WSAHOST_NOT_FOUND.
    EXPECT_EQ(AddrInfoTexts("qvhost", AF_INET6, AI_NUMERICHOST),
              (std::vector<std::string>{"error 11001"}));
    // A valid IPv4 text asked for as IPv6 gives 11004, WSANO_DATA, which differs from the code for
    // an unknown name.
    EXPECT_EQ(AddrInfoTexts("10.0.0.1", AF_INET6, 0), (std::vector<std::string>{"error 11004"}));
    EXPECT_EQ(AddrInfoTexts("qvhost", 99, 0), (std::vector<std::string>{"error 10047"}));
    // The result is in network order: the bytes 0a 00 00 01 in memory read as 0x0100000a on a
    // little-endian machine.
    EXPECT_EQ(inet_addr("10.0.0.1"), 0x0100000aU);
    EXPECT_EQ(inet_addr("10.0.0"), INADDR_NONE);
    EXPECT_EQ(gethostbyname("no-such-host.invalid"), nullptr);
}

// Follows the start count from zero: version 0.9 is refused and must not count, 1.1 makes it one,
// 3.0 makes it two. The first cleanup leaves one, so names still work; the second leaves none, and
// the third fails, which also shows that the refused start was not counted.
TEST(WinSockStartTest, NamesNeedAStartedWinsockAndStartsAreCounted)
{
    char name[64];
    EXPECT_EQ(gethostname(name, static_cast<int>(sizeof name)), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);
    EXPECT_EQ(WSACleanup(), SOCKET_ERROR);

    WSADATA data;
    EXPECT_EQ(WSAStartup(MAKEWORD(0, 9), &data), WSAVERNOTSUPPORTED);
    ASSERT_EQ(WSAStartup(MAKEWORD(1, 1), &data), 0);
    EXPECT_EQ(data.wVersion, MAKEWORD(1, 1));
    // A request above the highest supported version succeeds and is answered with 2.2, while 1.1
    // was granted as asked.
    ASSERT_EQ(WSAStartup(MAKEWORD(3, 0), &data), 0);
    EXPECT_EQ(data.wVersion, MAKEWORD(2, 2));
    EXPECT_EQ(WSACleanup(), 0);
    EXPECT_EQ(gethostname(name, static_cast<int>(sizeof name)), 0) << "one start is left";
    EXPECT_GT(std::strlen(name), 0U) << "the host's own name by default";
    EXPECT_EQ(WSACleanup(), 0);
    EXPECT_EQ(WSACleanup(), SOCKET_ERROR);
}

// The library is found without its extension, and the addresses it exports must equal those of the
// directly linked functions, so both ways of calling share one implementation. The static_cast
// also pins the exact signature: a changed parameter type stops the test from compiling.
TEST(WinSockStartTest, LoadedByNameTheExportsAreTheLayersFunctions)
{
    HMODULE module = LoadLibraryW(u"Ws2_32");
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(reinterpret_cast<void*>(GetProcAddress(module, "gethostname")),
              reinterpret_cast<void*>(static_cast<int (*)(char*, int)>(&gethostname)));
    EXPECT_EQ(
        reinterpret_cast<void*>(GetProcAddress(module, "sendto")),
        reinterpret_cast<void*>(
            static_cast<int (*)(SOCKET, const char*, int, int, const sockaddr*, int)>(&sendto)));
    for (const char* name :
         {"WSAStartup",  "WSACleanup",  "gethostbyname", "inet_ntoa",   "inet_addr",
          "getaddrinfo", "getnameinfo", "freeaddrinfo",  "socket",      "bind",
          "sendto",      "recvfrom",    "select",        "closesocket", "getsockname",
          "ioctlsocket", "setsockopt",  "htons",         "ntohl",       "__WSAFDIsSet"})
        EXPECT_NE(GetProcAddress(module, name), nullptr) << name;
    EXPECT_TRUE(FreeLibrary(module));
}

// ---- Datagram sockets, on loopback only

sockaddr_in Loopback(USHORT port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // Port and address go in as network order; callers pass the port in host order, with 0 to let
    // bind choose.
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// The result points into the argument, so it may be used only while that object lives.
const sockaddr* AsAddress(const sockaddr_in& address)
{
    return reinterpret_cast<const sockaddr*>(&address);
}

// A UDP socket bound to 127.0.0.1 on an ephemeral port.
SOCKET BoundSocket(USHORT& port)
{
    const SOCKET s = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    EXPECT_NE(s, INVALID_SOCKET);
    // Port 0 makes the system choose a free port, so parallel runs do not collide. getsockname
    // then tells which one it was, and the caller gets it in host order. The caller must close the
    // returned socket.
    const sockaddr_in address = Loopback(0);
    EXPECT_EQ(bind(s, AsAddress(address), sizeof address), 0);
    sockaddr_in bound{};
    int length = sizeof bound;
    EXPECT_EQ(getsockname(s, reinterpret_cast<sockaddr*>(&bound), &length), 0);
    EXPECT_EQ(length, static_cast<int>(sizeof bound));
    port = ntohs(bound.sin_port);
    EXPECT_NE(port, 0);
    return s;
}

TEST_F(WinSockTest, DatagramsTravelOverLoopback)
{
    USHORT port = 0;
    const SOCKET receiver = BoundSocket(port);
    const SOCKET sender = socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_NE(sender, INVALID_SOCKET);
    const BOOL on = TRUE;
    EXPECT_EQ(
        setsockopt(sender, SOL_SOCKET, SO_BROADCAST, reinterpret_cast<const char*>(&on), sizeof on),
        0);
    const int bytes = 1 << 16;
    EXPECT_EQ(setsockopt(receiver, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&bytes),
                         sizeof bytes),
              0);

    const sockaddr_in to = Loopback(port);
    ASSERT_EQ(sendto(sender, "hello", 5, 0, AsAddress(to), sizeof to), 5);
    // Sending bound the sender implicitly.
    sockaddr_in own{};
    // The port chosen for the sender is kept to compare with the source address the receiver sees.
    // Both stay in network order, so they compare directly.
    int ownLength = sizeof own;
    ASSERT_EQ(getsockname(sender, reinterpret_cast<sockaddr*>(&own), &ownLength), 0);

    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(receiver, &readable);
    FD_SET(receiver, &readable); // once only
    EXPECT_EQ(readable.fd_count, 1U);
    // Five seconds is an upper limit, not a delay: select returns as soon as the datagram is
    // there. The ASSERT matters because recvfrom on this blocking socket would hang if nothing had
    // arrived.
    timeval wait{5, 0};
    ASSERT_EQ(select(0, &readable, nullptr, nullptr, &wait), 1);
    EXPECT_TRUE(FD_ISSET(receiver, &readable));

    char buffer[16] = {};
    sockaddr_in from{};
    int fromLength = sizeof from;
    ASSERT_EQ(recvfrom(receiver, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from),
                       &fromLength),
              5);
    EXPECT_EQ(std::string(buffer, 5), "hello");
    EXPECT_EQ(from.sin_family, AF_INET);
    EXPECT_EQ(from.sin_addr.s_addr, htonl(INADDR_LOOPBACK));
    EXPECT_EQ(from.sin_port, own.sin_port);

    // A longer datagram than the buffer: its start, and WSAEMSGSIZE.
    ASSERT_EQ(sendto(sender, "0123456789", 10, 0, AsAddress(to), sizeof to), 10);
    // Four bytes receive "0123" although the call reports failure, so a caller may still use the
    // start of the datagram.
    char small[4] = {};
    EXPECT_EQ(recvfrom(receiver, small, sizeof small, 0, nullptr, nullptr), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEMSGSIZE);
    EXPECT_EQ(std::string(small, 4), "0123");

    EXPECT_EQ(closesocket(sender), 0);
    EXPECT_EQ(closesocket(receiver), 0);
    // No socket is opened between the two calls, so the handle cannot have been given out again
    // and must be refused.
    EXPECT_EQ(closesocket(receiver), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
}

TEST_F(WinSockTest, NonBlockingSocketsAndTimeOutsReturnAtOnce)
{
    USHORT port = 0;
    const SOCKET s = BoundSocket(port);
    ULONG nonBlocking = 1;
    ASSERT_EQ(ioctlsocket(s, FIONBIO, &nonBlocking), 0);
    char buffer[8];
    EXPECT_EQ(recvfrom(s, buffer, sizeof buffer, 0, nullptr, nullptr), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);

    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(s, &readable);
    // The second field is in microseconds, so this waits one millisecond. Nothing was sent to the
    // socket, so select returns 0 and also empties the set.
    timeval none{0, 1000};
    EXPECT_EQ(select(0, &readable, nullptr, nullptr, &none), 0);
    EXPECT_EQ(readable.fd_count, 0U);
    fd_set writable;
    FD_ZERO(&writable);
    FD_SET(s, &writable);
    // A bound datagram socket with nothing queued is ready for writing, so the count is 1 and the
    // socket stays in the set until FD_CLR.
    EXPECT_EQ(select(0, nullptr, &writable, nullptr, &none), 1);
    FD_CLR(s, &writable);
    EXPECT_EQ(writable.fd_count, 0U);
    EXPECT_EQ(closesocket(s), 0);
}

// Each refused call is paired with its own error code. The socket s stays unbound through the
// failing calls, which the later bind checks depend on.
TEST_F(WinSockTest, SocketCallsFailAsWindowsDoes)
{
    EXPECT_EQ(socket(AF_INET, SOCK_STREAM, 0), INVALID_SOCKET);
    EXPECT_EQ(WSAGetLastError(), WSAESOCKTNOSUPPORT);
    EXPECT_EQ(socket(99, SOCK_DGRAM, 0), INVALID_SOCKET);
    EXPECT_EQ(WSAGetLastError(), WSAEAFNOSUPPORT);
    EXPECT_EQ(socket(AF_INET, SOCK_DGRAM, 6), INVALID_SOCKET);
    EXPECT_EQ(WSAGetLastError(), WSAEPROTONOSUPPORT);

    const SOCKET s = socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_NE(s, INVALID_SOCKET);
    sockaddr_in name{};
    int length = sizeof name;
    // An unbound socket has no name yet, which is WSAEINVAL and not a zero address.
    EXPECT_EQ(getsockname(s, reinterpret_cast<sockaddr*>(&name), &length), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEINVAL);
    int value = 1;
    EXPECT_EQ(
        setsockopt(s, SOL_SOCKET, 0x0004, reinterpret_cast<const char*>(&value), sizeof value),
        SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAENOPROTOOPT);
    ULONG argument = 0;
    EXPECT_EQ(ioctlsocket(s, 0x4004667F, &argument), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEINVAL);
    fd_set empty;
    FD_ZERO(&empty);
    // With no socket to watch and a null timeout the call could never end, so it is refused
    // instead of waiting.
    EXPECT_EQ(select(0, &empty, nullptr, nullptr, nullptr), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEINVAL);

    // A second bind, and a port in use.
    USHORT port = 0;
    const SOCKET first = BoundSocket(port);
    const sockaddr_in taken = Loopback(port);
    // The address is in use as well, yet the answer is WSAEINVAL: a socket that is already bound
    // is refused before its address is looked at. The unbound s then gets WSAEADDRINUSE for the
    // same address.
    EXPECT_EQ(bind(first, AsAddress(taken), sizeof taken), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEINVAL);
    EXPECT_EQ(bind(s, AsAddress(taken), sizeof taken), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEADDRINUSE);
    // An IPv6 address on an IPv4 socket, and a short address.
    sockaddr_in6 v6{};
    v6.sin6_family = AF_INET6;
    EXPECT_EQ(bind(s, reinterpret_cast<const sockaddr*>(&v6), sizeof v6), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEAFNOSUPPORT);
    // A length of 8 is less than the 16 bytes of a sockaddr_in, so the address is refused before
    // anything is sent.
    EXPECT_EQ(sendto(s, "x", 1, 0, AsAddress(taken), 8), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEFAULT);

    EXPECT_EQ(closesocket(first), 0);
    EXPECT_EQ(closesocket(s), 0);
    EXPECT_EQ(sendto(s, "x", 1, 0, AsAddress(taken), sizeof taken), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
}

TEST_F(WinSockTest, Ipv6DatagramsTravelOverLoopback)
{
    // Only WSAEAFNOSUPPORT counts as a host without IPv6 and skips the test; another error fails
    // at the ASSERT below.
    const SOCKET s = socket(AF_INET6, SOCK_DGRAM, 0);
    if (s == INVALID_SOCKET && WSAGetLastError() == WSAEAFNOSUPPORT)
        GTEST_SKIP() << "the host has no IPv6";
    ASSERT_NE(s, INVALID_SOCKET);
    sockaddr_in6 address{};
    address.sin6_family = AF_INET6;
    address.sin6_addr.u.Byte[15] = 1; // ::1
    if (bind(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        EXPECT_EQ(closesocket(s), 0);
        GTEST_SKIP() << "no IPv6 loopback: " << WSAGetLastError();
    }
    int length = sizeof address;
    // Overwrites address with the bound one, including the chosen port. The socket then sends to
    // itself, so the source port received must equal this port.
    ASSERT_EQ(getsockname(s, reinterpret_cast<sockaddr*>(&address), &length), 0);
    EXPECT_EQ(length, static_cast<int>(sizeof(sockaddr_in6)));
    ASSERT_EQ(sendto(s, "six", 3, 0, reinterpret_cast<const sockaddr*>(&address), length), 3);
    char buffer[8] = {};
    sockaddr_in6 from{};
    int fromLength = sizeof from;
    ASSERT_EQ(
        recvfrom(s, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &fromLength), 3);
    EXPECT_EQ(from.sin6_family, AF_INET6);
    EXPECT_EQ(from.sin6_port, address.sin6_port);
    // The Windows layout of sockaddr_in6 does not fit a sockaddr_in.
    sockaddr_in tooSmall{};
    // Offers 16 bytes where the IPv6 name needs 28, so the call must fail and not write a cut
    // address.
    int smallLength = sizeof tooSmall;
    EXPECT_EQ(getsockname(s, reinterpret_cast<sockaddr*>(&tooSmall), &smallLength), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEFAULT);
    EXPECT_EQ(closesocket(s), 0);
}

TEST(WinSockStartTest, SocketsNeedAStartedWinsock)
{
    EXPECT_EQ(socket(AF_INET, SOCK_DGRAM, 0), INVALID_SOCKET);
    EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);
    // The missing start is reported ahead of the handle check, otherwise this would be
    // WSAENOTSOCK.
    EXPECT_EQ(closesocket(0x100), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);
    EXPECT_EQ(htons(0x1234), ntohs(htons(0x1234)) == 0x1234 ? htons(0x1234) : 0);
    // Looking at the first byte in memory proves network order on any host: the high byte 01 must
    // come first. The conversions work without a started Winsock.
    const USHORT network = htons(0x0102);
    EXPECT_EQ(reinterpret_cast<const BYTE*>(&network)[0], 1);
    const ULONG wide = htonl(0x01020304);
    EXPECT_EQ(reinterpret_cast<const BYTE*>(&wide)[0], 1);
    EXPECT_EQ(ntohl(wide), 0x01020304U);
}

TEST(WinSockStartTest, BadAddressTextsAreRefused)
{
    // One valid address does not rescue the list: a host name among the texts makes the whole call
    // fail.
    const std::string_view bad[] = {"10.0.0.1", "qvhost.example"};
    EXPECT_FALSE(QvEmu::SetHostAddresses("qvhost", bad));
}

} // namespace

TEST(WinSockStartTest, OlderLibraryLacksOnlyTheWinsock2NameFunctions)
{
    HMODULE module = LoadLibraryW(u"wsock32.dll");
    ASSERT_NE(module, nullptr);
    for (const char* name : {"WSAStartup", "socket", "recvfrom", "getsockopt", "gethostbyaddr",
                             "getservbyname", "connect", "listen", "accept", "recv", "send"})
        EXPECT_NE(GetProcAddress(module, name), nullptr) << name;
    // The last error is checked per name, since a null result alone would not show why the lookup
    // failed.
    for (const char* name : {"getaddrinfo", "getnameinfo", "freeaddrinfo"}) {
        EXPECT_EQ(GetProcAddress(module, name), nullptr) << name;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
    }
    EXPECT_TRUE(FreeLibrary(module));
}

TEST_F(WinSockTest, DatagramsToAddressesOutsideLoopbackNeverLeave)
{
    const SOCKET s = socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_NE(s, INVALID_SOCKET);
    // The values are in host order and converted below. They stand for a unicast, a broadcast and
    // a multicast destination (0xE0 is 224), and the same WSAENETUNREACH is expected for the
    // three, even for broadcast on a socket without SO_BROADCAST.
    for (const ULONG host : {0xC0000201UL /* 192.0.2.1 */, INADDR_BROADCAST, 0xE0000001UL}) {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(161);
        to.sin_addr.s_addr = htonl(host);
        EXPECT_EQ(sendto(s, "x", 1, 0, AsAddress(to), sizeof to), SOCKET_ERROR);
        EXPECT_EQ(WSAGetLastError(), WSAENETUNREACH);
    }
    // Unsupported stream calls answer as a machine without them.
    EXPECT_EQ(connect(s, nullptr, 0), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEOPNOTSUPP);
    char buffer[4];
    EXPECT_EQ(recv(s, buffer, 4, 0), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAENOTCONN);
    EXPECT_EQ(closesocket(s), 0);
}
