// The run-time binding of Windows Sockets: both flavours, a missing library, a missing entry.
#include "devmgmt/net/NPmcSocketAPI.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "devmgmt/net/CPmcSocketService.h"
#include "devmgmt/net/CPmsOctetBuffer.h"
#include "devmgmt/net/DataGramSocket.h"
#include "devmgmt/net/PmcNetStatus.h"
#include "platform/emu/EmuNet.h"
#include "tests/devmgmt/net/NetTestSupport.h"

namespace {

using EProtocol = IPmcNetworkAddress::EProtocol;
using NPmcSocketAPITest = QvTest::CSocketLayerTest;

} // namespace

TEST_F(NPmcSocketAPITest, Ws2BindsEverythingAndChoosesTheWs2Service)
{
    ASSERT_EQ(NPmcSocketAPI::load_api(), kPmcOk);
    EXPECT_TRUE(NPmcSocketAPI::has_winsock2());
    EXPECT_NE(NPmcSocketAPI::functions().getaddrinfo, nullptr);
    EXPECT_NE(NPmcSocketAPI::functions().wsa_fd_is_set, nullptr);
    EXPECT_EQ(LinesWith("fail GetProcAddress"), 0u);
    // The cast shows which concrete service was chosen. The fixture released the previous
    // instance, so the choice is made on this test's binding.
    EXPECT_NE(dynamic_cast<const CPmcSocketServiceWs2*>(CPmcSocketService::instance()), nullptr);
    bool same = false;
    // The texts differ in case and in zero compression but name one address, so a plain string
    // comparison would fail here.
    EXPECT_EQ(is_same_host("FE80:0:0:0:0:0:0:1", "fe80::1", &same), kPmcOk);
    EXPECT_TRUE(same);
}

TEST_F(NPmcSocketAPITest, OnlyWsock32GivesTheWsockService)
{
    // Hidden before the first load, so that load_api falls back to wsock32.dll.
    QvEmu::SetSystemModuleMissing(u"ws2_32.dll");
    ASSERT_EQ(NPmcSocketAPI::load_api(), kPmcOk);
    EXPECT_FALSE(NPmcSocketAPI::has_winsock2());
    // The name functions are optional: a null pointer here goes with a successful load, and
    // callers have to ask has_winsock2() first.
    EXPECT_EQ(NPmcSocketAPI::functions().getaddrinfo, nullptr);
    const CPmcSocketService* service = CPmcSocketService::instance();
    ASSERT_NE(dynamic_cast<const CPmcSocketServiceWsock*>(service), nullptr);
    CPmsOctetBuffer* text = nullptr;
    // Leading zeros are dropped part by part, so 001 becomes 1.
    ASSERT_EQ(normalize_address("10.001.2.3", &text), kPmcOk);
    EXPECT_STREQ(text->text(), "10.1.2.3");
    // The buffer was handed out to the caller, who gives it back with release() and not delete.
    text->release();
    // IPv4 sockets still open over the old library.
    DataGramSocket* socket = nullptr;
    ASSERT_EQ(pmc_create_datagram_socket(EProtocol::IPv4, 0, &socket), kPmcOk);
    socket->destroy();
}

TEST_F(NPmcSocketAPITest, MissingWinsock2NameFunctionOnlyClearsTheFlag)
{
    QvEmu::SetSystemExportMissing("ws2_32.dll", "getnameinfo");
    ASSERT_EQ(NPmcSocketAPI::load_api(), kPmcOk);
    EXPECT_FALSE(NPmcSocketAPI::has_winsock2());
    // Only getnameinfo was hidden, yet getaddrinfo is null too: the name functions are kept
    // together or not at all, so the one flag speaks for both.
    EXPECT_EQ(NPmcSocketAPI::functions().getaddrinfo, nullptr);
    EXPECT_EQ(LinesWith("fail GetProcAddress"), 0u);
}

TEST_F(NPmcSocketAPITest, MissingRequiredEntryFailsWithOneLineAndTriesAgainLater)
{
    QvEmu::SetSystemExportMissing("ws2_32.dll", "recvfrom");
    EXPECT_EQ(NPmcSocketAPI::load_api(), kPmcSocketFailed);
    // This count checks the wording, the next one that no other entry point failed. The exit line
    // is written on failure as well.
    EXPECT_EQ(LinesWith("[NPmcSocketAPI::set_api] fail GetProcAddress \"recvfrom\": "
                        "GetLastError()=127"),
              1u);
    EXPECT_EQ(LinesWith("fail GetProcAddress"), 1u);
    EXPECT_EQ(LinesWith("[NPmcSocketAPI::set_api] exit."), 1u);
    // Comes after the line counts, since another attempt at binding could add lines of its own.
    EXPECT_EQ(NPmcSocketAPI::startup_2_2(), kPmcSocketFailed);

    QvEmu::SetSystemExportMissing("ws2_32.dll", "recvfrom", false);
    EXPECT_EQ(NPmcSocketAPI::load_api(), kPmcOk);
}

TEST_F(NPmcSocketAPITest, NoSocketLibraryIsMinusTenAndTheWsockServiceStillReadsTexts)
{
    // Both libraries have to be hidden; with only ws2_32.dll gone the load would succeed through
    // wsock32.dll.
    QvEmu::SetSystemModuleMissing(u"ws2_32.dll");
    QvEmu::SetSystemModuleMissing(u"wsock32.dll");
    EXPECT_EQ(NPmcSocketAPI::load_api(), kPmcLibraryMissing);
    EXPECT_EQ(NPmcSocketAPI::startup_1_1(), kPmcLibraryMissing);
    DataGramSocket* socket = nullptr;
    EXPECT_EQ(pmc_create_datagram_socket(EProtocol::IPv4, 0, &socket), kPmcLibraryMissing);
    EXPECT_EQ(socket, nullptr);

    ASSERT_NE(dynamic_cast<const CPmcSocketServiceWsock*>(CPmcSocketService::instance()), nullptr);
    EProtocol kind = EProtocol::None;
    // The kind is read from the text alone, eight hex digits, a colon and twelve more, so it needs
    // no socket library.
    EXPECT_EQ(get_address_kind("0000000a:0000c0a80101", &kind), kPmcOk);
    EXPECT_EQ(kind, EProtocol::IPX);
    // IP Helper still answers for IPv4; IPX needs a socket.
    const QvEmu::CEmuAdapter adapters[] = {{.name = "eth0", .addresses = {"192.168.7.2"}}};
    ASSERT_TRUE(QvEmu::SetAdapters(adapters));
    bool available = false;
    EXPECT_EQ(is_transport_available(EProtocol::IPv4, &available), kPmcOk);
    EXPECT_TRUE(available);
    // available is still true from the IPv4 check, so reading false afterwards proves that this
    // call wrote its answer. The lack of IPX is a result and not an error.
    EXPECT_EQ(is_transport_available(EProtocol::IPX, &available), kPmcOk);
    EXPECT_FALSE(available);
}
