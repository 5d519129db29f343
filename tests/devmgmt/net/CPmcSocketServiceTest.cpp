// The socket service's address texts in both flavours.
#include "devmgmt/net/CPmcSocketService.h"

#include <gtest/gtest.h>

#include <string>

#include "devmgmt/net/CPmsOctetBuffer.h"
#include "devmgmt/net/PmcNetStatus.h"

namespace {

using EProtocol = IPmcNetworkAddress::EProtocol;

// Holds one text with the status, kind and canonical form expected of it, and Check runs it
// through both service calls. The same table form serves two flavours, which differ in the texts
// they read and in the status they give for the rest. The last test goes through the plain
// functions, which take no service argument and add the checks for null pointers.
struct CKindCase
{
    const char* text;
    int32_t status;
    EProtocol kind;
    const char* canonical; // null: normalising fails with the status
};

void Check(const CPmcSocketService& service, const CKindCase& c)
{
    SCOPED_TRACE(c.text);
    // Starts as a real kind so that a failing call is seen to set it back to None.
    EProtocol kind = EProtocol::IPv4;
    EXPECT_EQ(service.get_address_kind(c.text, &kind), c.status);
    EXPECT_EQ(kind, c.kind);
    CPmsOctetBuffer* out = nullptr;
    const int32_t status = service.normalize_address(c.text, &out);
    if (c.canonical == nullptr) {
        // Both calls must fail with the same status, and no buffer may be handed out, so there is
        // nothing to release on this path.
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(out, nullptr);
        return;
    }
    ASSERT_EQ(status, kPmcOk);
    EXPECT_STREQ(out->text(), c.canonical);
    // The canonical text comes in a new buffer that the caller has to release.
    out->release();
}

} // namespace

TEST(CPmcSocketServiceTest, Ws2FlavourReadsNumericTextsOnly)
{
    // An IPX text is 8 hexadecimal digits, a colon and 12 more, 21 characters in all. One digit
    // less or a "g" makes it no address.
    const CKindCase cases[] = {
        {"192.168.1.1", kPmcOk, EProtocol::IPv4, "192.168.1.1"},
        {"255.255.255.255", kPmcOk, EProtocol::IPv4, "255.255.255.255"},
        {"fe80::1", kPmcOk, EProtocol::IPv6, "fe80::1"},
        {"FE80:0:0:0:0:0:0:1", kPmcOk, EProtocol::IPv6, "fe80::1"},
        {"0000000a:0000c0a80101", kPmcOk, EProtocol::IPX, "0000000a:0000c0a80101"},
        {"0000000a:0000c0a8010", kPmcSocketFailed, EProtocol::None, nullptr},  // 20 characters
        {"0000000g:0000c0a80101", kPmcSocketFailed, EProtocol::None, nullptr}, // not hexadecimal
        {"localhost", kPmcSocketFailed, EProtocol::None, nullptr},             // never looked up
        {"", kPmcSocketFailed, EProtocol::None, nullptr},
    };
    const CPmcSocketServiceWs2 service;
    for (const CKindCase& c : cases)
        Check(service, c);
}

TEST(CPmcSocketServiceTest, WsockFlavourReadsDottedDecimalAndIpx)
{
    const CKindCase cases[] = {
        {"10.001.2.3", kPmcOk, EProtocol::IPv4, "10.1.2.3"},
        {"255.255.255.255", kPmcOk, EProtocol::IPv4, "255.255.255.255"},
        {"0000000A:0080C7A1B2C3", kPmcOk, EProtocol::IPX, "0000000A:0080C7A1B2C3"},
        {"256.1.1.1", kPmcUnknownAddressKind, EProtocol::None, nullptr},
        {"1.2.3", kPmcUnknownAddressKind, EProtocol::None, nullptr},
        {"1.2.3.4x", kPmcUnknownAddressKind, EProtocol::None, nullptr},
        {"1.2.3.4.5", kPmcUnknownAddressKind, EProtocol::None, nullptr},
        {"1..3.4", kPmcUnknownAddressKind, EProtocol::None, nullptr},
        {"fe80::1", kPmcUnknownAddressKind, EProtocol::None, nullptr},
    };
    const CPmcSocketServiceWsock service;
    for (const CKindCase& c : cases)
        Check(service, c);
}

TEST(CPmcSocketServiceTest, PlainFunctionsOverTheService)
{
    bool answer = false;
    // Compares the hosts in canonical form, so two spellings of one address count as the same.
    EXPECT_EQ(is_same_host("FE80:0:0:0:0:0:0:1", "fe80::1", &answer), kPmcOk);
    EXPECT_TRUE(answer);
    EXPECT_EQ(is_same_host("10.1.2.3", "10.1.2.4", &answer), kPmcOk);
    EXPECT_FALSE(answer);
    // A host that cannot be normalised is an error, not merely a different host; callers should
    // read the status before the answer.
    EXPECT_EQ(is_same_host("10.1.2.3", "printer", &answer), kPmcSocketFailed);
    EXPECT_FALSE(answer);

    EXPECT_EQ(is_address("::1", &answer), kPmcOk);
    EXPECT_TRUE(answer);
    // A text that is no address gives a failure status as well as false. The answer was true
    // before, so the call must have written it.
    EXPECT_EQ(is_address("printer", &answer), kPmcSocketFailed);
    EXPECT_FALSE(answer);

    EProtocol kind = EProtocol::None;
    CPmsOctetBuffer* out = nullptr;
    EXPECT_EQ(get_address_kind(nullptr, &kind), kPmcBadArgument);
    EXPECT_EQ(get_address_kind("::1", nullptr), kPmcBadArgument);
    EXPECT_EQ(normalize_address(nullptr, &out), kPmcBadArgument);
    EXPECT_EQ(normalize_address("::1", nullptr), kPmcBadArgument);
    EXPECT_EQ(is_address("::1", nullptr), kPmcBadArgument);
    EXPECT_EQ(is_same_host("::1", "::1", nullptr), kPmcBadArgument);
}
