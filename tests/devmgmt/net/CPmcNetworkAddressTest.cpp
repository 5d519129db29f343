// The network address object: protocols, text forms, setters, equality and copies.
#include "devmgmt/net/CPmcNetworkAddress.h"

#include <gtest/gtest.h>

#include <memory>

#include "devmgmt/net/PmcNetStatus.h"

namespace {

using EProtocol = IPmcNetworkAddress::EProtocol;

// Builds an address whose text, protocol and port are taken as given, which lets the tests hold
// pairs that do not match and hosts that are not numeric. The tests then follow two ways in:
// set_address stores without judging, while set_address_text and creation from a host ask the
// socket service for the kind of the text. The service is needed again for normalize, is_valid and
// equals, so an address that was stored without complaint can still fail there. The factory
// returns a raw pointer that the caller owns, hence the unique_ptr.
std::unique_ptr<IPmcNetworkAddress> Make(const char* text, EProtocol protocol, uint16_t port)
{
    std::unique_ptr<IPmcNetworkAddress> address(pmc_create_network_address());
    EXPECT_EQ(address->set_address(text, protocol, port), kPmcOk);
    return address;
}

} // namespace

TEST(CPmcNetworkAddressTest, NewAddressIsEmpty)
{
    int32_t error = 1;
    std::unique_ptr<IPmcNetworkAddress> address(pmc_create_network_address(&error));
    ASSERT_NE(address, nullptr);
    EXPECT_EQ(error, kPmcOk);
    // An empty address has no text but does have a buffer: get_text gives nullptr while
    // get_address_buffer gives a buffer of length 0.
    EXPECT_EQ(address->get_text(), nullptr);
    EXPECT_EQ(address->get_address_buffer()->length(), 0u);
    EXPECT_EQ(address->get_protocol(), EProtocol::None);
    EXPECT_EQ(address->get_port(), 0);
    EXPECT_FALSE(address->is_valid());
}

TEST(CPmcNetworkAddressTest, TextAloneTakesItsProtocolAndRefusesAnother)
{
    std::unique_ptr<IPmcNetworkAddress> address(pmc_create_network_address());
    // Set before the text to show that set_address_text fills in the protocol and leaves the port
    // alone.
    ASSERT_EQ(address->set_port(161), kPmcOk);
    ASSERT_EQ(address->set_address_text("192.168.0.1"), kPmcOk);
    EXPECT_EQ(address->get_protocol(), EProtocol::IPv4);
    EXPECT_EQ(address->get_port(), 161);

    // The address is IPv4 by now, so a text of another kind is refused and the old one stays.
    // Changing the kind takes set_address with an explicit protocol.
    EXPECT_EQ(address->set_address_text("fe80::1"), kPmcBadArgument);
    EXPECT_STREQ(address->get_text(), "192.168.0.1");
    EXPECT_EQ(address->get_protocol(), EProtocol::IPv4);

    // A text of no kind: the service's failure, nothing changed.
    EXPECT_EQ(address->set_address_text("printer.example"), kPmcSocketFailed);
    EXPECT_EQ(address->set_address_text(nullptr), kPmcBadArgument);
    EXPECT_STREQ(address->get_text(), "192.168.0.1");
    // A new text of the same kind is accepted, so the refusals above did not lock the address.
    EXPECT_EQ(address->set_address_text("10.0.0.2"), kPmcOk);
    EXPECT_STREQ(address->get_text(), "10.0.0.2");
}

TEST(CPmcNetworkAddressTest, HexadecimalLettersAreLowered)
{
    std::unique_ptr<IPmcNetworkAddress> address(pmc_create_network_address());
    // The address holds no protocol yet, so the text decides it.
    ASSERT_EQ(address->set_address_text("0000000A:0080C7A1B2C3"), kPmcOk);
    EXPECT_STREQ(address->get_text(), "0000000a:0080c7a1b2c3");
    EXPECT_EQ(address->get_protocol(), EProtocol::IPX);

    // Only "A" to "F": other letters stay as they are.
    ASSERT_EQ(address->set_address("FE80::GZ", EProtocol::None, 0), kPmcOk);
    EXPECT_STREQ(address->get_text(), "fe80::GZ");
}

TEST(CPmcNetworkAddressTest, SetAddressKeepsProtocolAndPortGivenAsZero)
{
    auto address = Make("fe80::1", EProtocol::IPv6, 161);
    // None and 0 mean "leave as it is", so set_address cannot be used to clear a protocol or a
    // port.
    ASSERT_EQ(address->set_address("fe80::2", EProtocol::None, 0), kPmcOk);
    EXPECT_STREQ(address->get_text(), "fe80::2");
    EXPECT_EQ(address->get_protocol(), EProtocol::IPv6);
    EXPECT_EQ(address->get_port(), 161);

    // The protocol is not tested against the text.
    ASSERT_EQ(address->set_address("10.0.0.1", EProtocol::IPX, 36879), kPmcOk);
    EXPECT_EQ(address->get_protocol(), EProtocol::IPX);
    EXPECT_EQ(address->get_port(), 36879);
    EXPECT_EQ(address->set_address(nullptr, EProtocol::IPv4, 1), kPmcBadArgument);
    EXPECT_STREQ(address->get_text(), "10.0.0.1");
}

TEST(CPmcNetworkAddressTest, GetAddressAndCloneCopy)
{
    auto address = Make("10.0.0.1", EProtocol::IPv4, 161);
    CPmsOctetBuffer* text = nullptr;
    EProtocol protocol = EProtocol::None;
    uint16_t port = 0;
    // Hands out a buffer of its own that the caller must release; get_address_buffer returns the
    // one held by the address.
    ASSERT_EQ(address->get_address(&text, &protocol, &port), kPmcOk);
    ASSERT_NE(text, address->get_address_buffer());
    EXPECT_TRUE(text->equals_text("10.0.0.1"));
    EXPECT_EQ(protocol, EProtocol::IPv4);
    EXPECT_EQ(port, 161);
    text->release();
    // The text pointer is required. Protocol and port may be left out of the call.
    EXPECT_EQ(address->get_address(nullptr), kPmcBadArgument);

    IPmcNetworkAddress* copy = nullptr;
    ASSERT_EQ(address->clone(&copy), kPmcOk);
    // The clone belongs to the caller, who must delete it.
    std::unique_ptr<IPmcNetworkAddress> owned(copy);
    EXPECT_STREQ(copy->get_text(), "10.0.0.1");
    EXPECT_EQ(copy->get_protocol(), EProtocol::IPv4);
    EXPECT_EQ(copy->get_port(), 161);
    EXPECT_EQ(address->clone(nullptr), kPmcBadArgument);
}

TEST(CPmcNetworkAddressTest, EqualityIsByHostProtocolAndTheOthersPort)
{
    auto withPort = Make("FE80:0:0:0:0:0:0:1", EProtocol::IPv6, 161);
    auto noPort = Make("fe80::1", EProtocol::IPv6, 0);
    // Both hosts normalise to "fe80::1", and a port of 0 in the argument matches any port.
    EXPECT_TRUE(withPort->equals(noPort.get()));
    // The other way round the argument's port is 161 and must equal the object's own 0, so it
    // fails. Equality is therefore not symmetric, and swapping the operands can change the answer.
    EXPECT_FALSE(noPort->equals(withPort.get()));
    EXPECT_TRUE(withPort->equals(withPort.get()));

    // Each row except the last differs from withPort in one respect only, so a failure points to
    // the part of the comparison that broke.
    const struct
    {
        const char* text;
        EProtocol protocol;
        uint16_t port;
    } others[] = {
        {"fe80::1", EProtocol::IPv6, 162}, // another port
        {"fe80::1", EProtocol::IPv4, 161}, // another protocol
        {"fe80::2", EProtocol::IPv6, 161}, // another host
        {"printer", EProtocol::IPv6, 161}, // cannot be normalised
    };
    for (size_t i = 0; i < std::size(others); ++i) {
        SCOPED_TRACE(i);
        auto other = Make(others[i].text, others[i].protocol, others[i].port);
        EXPECT_FALSE(withPort->equals(other.get()));
    }
    EXPECT_FALSE(withPort->equals(nullptr));
    std::unique_ptr<IPmcNetworkAddress> empty(pmc_create_network_address());
    // Without a text there is no host to compare, so an empty address does not even equal itself.
    EXPECT_FALSE(empty->equals(empty.get()));
}

TEST(CPmcNetworkAddressTest, NormalizeReplacesTheTextOrKeepsIt)
{
    // Storing lowers the letters but keeps the zero groups; shortening them to "::" is left to
    // normalize.
    auto address = Make("2001:DB8:0:0:0:0:0:1", EProtocol::IPv6, 0);
    ASSERT_EQ(address->normalize(), kPmcOk);
    EXPECT_STREQ(address->get_text(), "2001:db8::1");
    EXPECT_TRUE(address->is_valid());

    auto name = Make("printer", EProtocol::IPv4, 0);
    // The replacement happens only on success, so a host name survives a failed call.
    EXPECT_EQ(name->normalize(), kPmcSocketFailed);
    EXPECT_STREQ(name->get_text(), "printer");
    EXPECT_FALSE(name->is_valid());
}

TEST(CPmcNetworkAddressTest, CreatedFromHostTakesTheTextsProtocol)
{
    int32_t error = 1;
    // This overload takes no protocol, so the text must reveal one. That is why a host name
    // produces no object here, although set_address would store it.
    std::unique_ptr<IPmcNetworkAddress> address(pmc_create_network_address("::1", 161, &error));
    ASSERT_NE(address, nullptr);
    EXPECT_EQ(error, kPmcOk);
    EXPECT_EQ(address->get_protocol(), EProtocol::IPv6);
    EXPECT_EQ(address->get_port(), 161);

    EXPECT_EQ(pmc_create_network_address("printer", 161, &error), nullptr);
    EXPECT_EQ(error, kPmcSocketFailed);
    EXPECT_EQ(pmc_create_network_address(nullptr, 161, &error), nullptr);
    EXPECT_EQ(error, kPmcBadArgument);
}

TEST(CPmcNetworkAddressTest, ProtocolsMapToSocketFamiliesAndBack)
{
    // The families are the Windows socket numbers: 2 for IPv4, 6 for IPX and 23 for IPv6.
    const struct
    {
        EProtocol protocol;
        int32_t family;
    } cases[] = {
        {EProtocol::None, 0},     {EProtocol::IPv4, 2},  {EProtocol::IPX, 6},
        {EProtocol::Reserved, 0}, {EProtocol::IPv6, 23},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(pmc_family_of_protocol(cases[i].protocol), cases[i].family);
        // None and Reserved both map to family 0, and 0 maps back to None, so Reserved cannot make
        // the round trip.
        if (cases[i].protocol != EProtocol::Reserved) {
            EXPECT_EQ(pmc_protocol_of_family(cases[i].family), cases[i].protocol);
        }
    }
    EXPECT_EQ(pmc_protocol_of_family(10), EProtocol::None); // Linux's AF_INET6 is no family here
    EXPECT_EQ(pmc_protocol_of_family(1), EProtocol::None);
}
