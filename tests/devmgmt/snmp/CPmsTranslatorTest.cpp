// The BER codec: golden encodings, lenient reading, malformed datagrams and their log lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "devmgmt/snmp/CPmsBerDecoder.h"
#include "devmgmt/snmp/CPmsValue.h"
#include "devmgmt/snmp/PmsStatus.h"
#include "tests/devmgmt/snmp/CodecTestSupport.h"

using namespace NPmsTest;

namespace {

// The value of a var-bind of an encoded one-binding message: its last bytes.
Bytes tail(const Bytes& message, size_t n)
{
    // Asking for more bytes than the message has gives the whole message. Its size then differs
    // from the expected value, so a comparison fails cleanly instead of building an iterator
    // before begin().
    return n <= message.size()
               ? Bytes(message.end() - static_cast<std::ptrdiff_t>(n), message.end())
               : message;
}

// Encodes a GET of 1.3.6 with the value (taken over); the status and the message.
int32_t encode_value(IPmsValue* value, Bytes& out)
{
    // With a single binding the value is the last thing encoded, which is why callers can check it
    // with tail() and need not know the header's length.
    Owned<IPmsPdu> pdu = pdu_of(kPmsPduGet, 1);
    EXPECT_EQ(pdu->add(pms_create_oid("1.3.6", nullptr), value), kPmsOk);
    Owned<CPmsCommunityTarget> target = community_target();
    return encode(pdu.get(), target.get(), &out);
}

// The value comes in as a 32-bit pattern so that one helper serves signed and unsigned kinds: -129
// is passed as 0xFFFFFF7F and turned back by the cast. The caller gets a raw pointer and has to
// hand it to an owner.
IPmsValue* number(int32_t type, uint32_t value)
{
    IPmsValue* v = pms_create_value(type, nullptr);
    if (type == kPmsInteger)
        (void)v->set_int32(static_cast<int32_t>(value));
    else
        (void)v->set_uint32(value);
    return v;
}

IPmsValue* octets(int32_t type, const Bytes& bytes)
{
    IPmsValue* v = pms_create_value(type, nullptr);
    // Setting octets can be refused, so a fixture that does not take its bytes is reported here
    // rather than later as an odd encoding.
    EXPECT_EQ(v->set_octets(bytes.data(), bytes.size()), kPmsOk);
    return v;
}

// The interface takes a 64-bit counter as two halves: 0x100000000 becomes high 1 and low 0.
IPmsValue* counter64(uint64_t value)
{
    IPmsValue* v = pms_create_value(kPmsCounter64Type, nullptr);
    (void)v->set_high32(static_cast<uint32_t>(value >> 32));
    (void)v->set_low32(static_cast<uint32_t>(value));
    return v;
}

// Decodes a datagram into a fresh packet with a community target made for it.
int32_t decode(const Bytes& bytes, Owned<IPmsSnmpPacket>& packet)
{
    // A new packet for each call keeps the bindings and target of an earlier decode out of the
    // result. The raw packet is local to this function while the tests read the decoded packet
    // after it returns, so decoded values must not point into the datagram.
    packet.reset(pms_create_snmp_packet(nullptr));
    Owned<CPmsRawPacket> raw = datagram(bytes);
    return CPmsTranslator::instance().decode_packet(raw.get(), packet.get(),
                                                    kPmsTranslateCommunity);
}

} // namespace

using CPmsTranslatorTest = CCodecLogTest;

// The message is built backwards from the end of a block as large as the target's maximum message
// size, so its start depends on its length and is not the block's base.
TEST_F(CPmsTranslatorTest, GetRequestEncodesByteForByteAtTheEndOfTheBlock)
{
    Owned<IPmsPdu> pdu = pdu_of(kPmsPduGet, 1, {"1.3.6.1.2.1.1.2.0"});
    Owned<CPmsCommunityTarget> target = community_target(0, 100);
    Owned<CPmsRawPacket> raw(pms_create_raw_packet(nullptr));
    // Starts at a value the encoder cannot produce for one binding, so the 1 checked below must
    // have been written by the call.
    uint64_t count = 9;
    ASSERT_EQ(CPmsTranslator::instance().encode_pdu(pdu.get(), target.get(), raw.get(), &count),
              kPmsOk);
    // The lengths nest: the var-bind holds 10 + 2 = 12 bytes (0x0c), the list 14 (0x0e), the PDU 9
    // + 16 = 25 (0x19), and the message 3 + 8 + 27 = 38 (0x26).
    const Bytes expected = {
        0x30, 0x26,                                                 // SEQUENCE (message)
        0x02, 0x01, 0x00,                                           // version: v1
        0x04, 0x06, 'p',  'u',  'b',  'l',  'i',  'c',              // community
        0xa0, 0x19,                                                 // GetRequest
        0x02, 0x01, 0x01,                                           // request-id
        0x02, 0x01, 0x00,                                           // error-status
        0x02, 0x01, 0x00,                                           // error-index
        0x30, 0x0e,                                                 // variable-bindings
        0x30, 0x0c,                                                 // var-bind
        0x06, 0x08, 0x2b, 0x06, 0x01, 0x02, 0x01, 0x01, 0x02, 0x00, // 1.3.6.1.2.1.1.2.0
        0x05, 0x00,                                                 // NULL
    };
    EXPECT_EQ(encoded(*raw), expected);
    // The block has 100 bytes and the message 2 + 38 = 40, so the data begins at offset 60.
    EXPECT_EQ(raw->get_data_start(), raw->get_base() + 60);
    EXPECT_EQ(count, 1u);
    // The caller keeps PDU and target.
    EXPECT_EQ(pdu->get_var_binds()->count(), 1u);
    EXPECT_STREQ(target->get_community(), "public");
}

TEST_F(CPmsTranslatorTest, ReadsOfTheNextNamesSendNullWhateverTheBindingsHold)
{
    // A walk's PDU still holds the last answer's values; GETNEXT and GETBULK send only names.
    const struct
    {
        int32_t type;
        uint8_t tag;
        // The bytes the message must end with. The Set row is the counterpart: the same binding is
        // sent there with its real value, so NULL is tied to the PDU type and not to the binding.
        Bytes value;
    } cases[] = {
        {kPmsPduGetNext, 0xa1, {0x05, 0x00}},
        {kPmsPduGetBulk, 0xa5, {0x05, 0x00}},
        {kPmsPduSet, 0xa3, {0x04, 0x03, 'a', 'b', 'c'}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        Owned<IPmsPdu> pdu = pdu_of(c.type, 1);
        ASSERT_EQ(
            pdu->add(pms_create_oid("1.3.6", nullptr), octets(kPmsOctetString, {'a', 'b', 'c'})),
            kPmsOk);
        Owned<CPmsCommunityTarget> target = community_target();
        Bytes message;
        ASSERT_EQ(encode(pdu.get(), target.get(), &message), kPmsOk);
        EXPECT_EQ(tail(message, c.value.size()), c.value);
        // Looks for the PDU tag anywhere in the message, so the check does not depend on the
        // length of the fields before it.
        EXPECT_NE(std::find(message.begin(), message.end(), c.tag), message.end());
        // The PDU keeps its values.
        EXPECT_EQ(pdu->get_var_binds()->at(0)->get_value()->type(), kPmsOctetString);
    }
}

TEST_F(CPmsTranslatorTest, EveryValueKindHasItsEncoding)
{
    // Numbers take the fewest octets that keep the sign. 128 is 0x80, which alone would read as
    // -128, so a zero octet goes first; unsigned kinds follow the same rule, which makes the
    // largest gauge five octets and the largest counter64 nine. The first two OID arcs share one
    // number, 40 * a + b: 2.999 gives 1079 = 8 * 128 + 55, hence 0x88 0x37. Arc 2680 = 20 * 128 +
    // 120 gives 0x94 0x78.
    const struct
    {
        const char* name;
        // A raw pointer that is given away once, when the loop passes it to encode_value().
        IPmsValue* value;
        Bytes bytes;
    } cases[] = {
        {"int 0", number(kPmsInteger, 0), {0x02, 0x01, 0x00}},
        {"int 128", number(kPmsInteger, 128), {0x02, 0x02, 0x00, 0x80}},
        {"int -129", number(kPmsInteger, static_cast<uint32_t>(-129)), {0x02, 0x02, 0xff, 0x7f}},
        {"int -128", number(kPmsInteger, static_cast<uint32_t>(-128)), {0x02, 0x01, 0x80}},
        {"int max", number(kPmsInteger, 0x7FFFFFFF), {0x02, 0x04, 0x7f, 0xff, 0xff, 0xff}},
        {"int min", number(kPmsInteger, 0x80000000), {0x02, 0x04, 0x80, 0x00, 0x00, 0x00}},
        {"gauge max",
         number(kPmsGauge32Type, 0xFFFFFFFF),
         {0x42, 0x05, 0x00, 0xff, 0xff, 0xff, 0xff}},
        {"counter 0", number(kPmsCounter32Type, 0), {0x41, 0x01, 0x00}},
        {"ticks 128", number(kPmsTimeTicksType, 128), {0x43, 0x02, 0x00, 0x80}},
        {"ticks 127", number(kPmsTimeTicksType, 127), {0x43, 0x01, 0x7f}},
        {"counter64 0", counter64(0), {0x46, 0x01, 0x00}},
        {"counter64 2^32", counter64(0x100000000), {0x46, 0x05, 0x01, 0x00, 0x00, 0x00, 0x00}},
        {"counter64 max",
         counter64(~uint64_t{0}),
         {0x46, 0x09, 0x00, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff}},
        {"string", octets(kPmsOctetString, {'a', 'b'}), {0x04, 0x02, 'a', 'b'}},
        {"empty string", octets(kPmsOctetString, {}), {0x04, 0x00}},
        {"opaque", octets(kPmsOpaqueType, {0x9f}), {0x44, 0x01, 0x9f}},
        {"ip", octets(kPmsIpAddressType, {127, 0, 0, 1}), {0x40, 0x04, 127, 0, 0, 1}},
        {"ipv6", octets(kPmsIpv6AddressType, Bytes(16, 0)), cat({{0x48, 0x10}, Bytes(16, 0)})},
        {"null", pms_create_value(kPmsNullType, nullptr), {0x05, 0x00}},
        {"noSuchObject", pms_create_value(kPmsNoSuchObject, nullptr), {0x80, 0x00}},
        {"noSuchInstance", pms_create_value(kPmsNoSuchInstance, nullptr), {0x81, 0x00}},
        {"endOfMibView", pms_create_value(kPmsEndOfMibView, nullptr), {0x82, 0x00}},
        {"oid",
         pms_create_oid("1.3.6.1.4.1.2680.1", nullptr),
         {0x06, 0x08, 0x2b, 0x06, 0x01, 0x04, 0x01, 0x94, 0x78, 0x01}},
        {"oid first arcs 2.999",
         pms_create_oid("2.999.3", nullptr),
         {0x06, 0x03, 0x88, 0x37, 0x03}},
        {"oid first arcs 0.39", pms_create_oid("0.39", nullptr), {0x06, 0x01, 0x27}},
        {"oid arc max",
         pms_create_oid("1.3.4294967295", nullptr),
         {0x06, 0x06, 0x2b, 0x8f, 0xff, 0xff, 0xff, 0x7f}},
        {"empty oid", pms_create_oid("", nullptr), {0x06, 0x00}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int32_t err = 0;
        // The copy has to be made before encoding: encode_value() hands the value to a PDU that
        // ends with that call, so c.value must not be touched afterwards. The copy is what the
        // decoded value is compared with.
        Owned<IPmsValue> sent(c.value->clone(&err));
        Bytes message;
        ASSERT_EQ(encode_value(c.value, message), kPmsOk);
        EXPECT_EQ(tail(message, c.bytes.size()), c.bytes);

        // Read back, each kind gives the same value again.
        if (sent->type() == kPmsIpv6AddressType)
            continue; // not accepted from the wire
        Owned<IPmsSnmpPacket> packet;
        ASSERT_EQ(decode(message, packet), kPmsOk);
        const IPmsValue* back = packet->get_pdu()->get_var_binds()->at(0)->get_value();
        EXPECT_TRUE(back->equals(sent.get()));
    }
}

// Lengths up to 127 fit in one octet. From 128 on, a first octet of 0x80 plus the number of length
// octets comes before them: 300 is 0x012c and becomes 0x82 0x01 0x2c. The sizes 127 and 128 sit on
// either side of that switch.
TEST_F(CPmsTranslatorTest, LongLengthsTakeTheFewestOctets)
{
    for (const auto& [size, header] :
         std::vector<std::pair<size_t, Bytes>>{{127, {0x04, 0x7f}},
                                               {128, {0x04, 0x81, 0x80}},
                                               {200, {0x04, 0x81, 0xc8}},
                                               {300, {0x04, 0x82, 0x01, 0x2c}}}) {
        SCOPED_TRACE(size);
        Bytes message;
        ASSERT_EQ(encode_value(octets(kPmsOctetString, Bytes(size, 'x')), message), kPmsOk);
        // Comparing header and content together catches a padded length too: 0x82 0x00 0x80 for
        // 128 would shift the bytes in front of the content.
        EXPECT_EQ(tail(message, size + header.size()), cat({header, Bytes(size, 'x')}));
        Owned<IPmsSnmpPacket> packet;
        ASSERT_EQ(decode(message, packet), kPmsOk);
        EXPECT_EQ(packet->get_pdu()->get_var_binds()->at(0)->get_value()->size(), size);
    }
}

TEST_F(CPmsTranslatorTest, ValuesThatCannotTravelStopTheEncoding)
{
    Bytes message;
    EXPECT_EQ(encode_value(pms_create_value(kPmsUdpAddressType, nullptr), message),
              kPmsUnsupported);
    EXPECT_EQ(encode_value(pms_create_value(kPmsIpxAddressType, nullptr), message),
              kPmsUnsupported);
    // The first two arcs are packed into one number, so an OID with a single arc has no encoding.
    // The empty OID is a separate case that does encode, with length 0.
    EXPECT_EQ(encode_value(pms_create_oid("1", nullptr), message), kPmsBadArgument);
    // The list is compared as a whole, so this also checks that the two unsupported address values
    // above left no log line.
    EXPECT_EQ(messages(), std::vector<std::string>{"Error, encode error:oid size is 1."});

    Owned<IPmsPdu> pdu = pdu_of(kPmsPduGet, 1, {"1.3"});
    Owned<CPmsCommunityTarget> target = community_target();
    Owned<CPmsUsmTarget> usm(pms_create_usm_target(nullptr));
    // Gives the target a usable size, so the refusal that follows is about the kind of target and
    // not about room.
    usm->set_max_message_size(1400);
    EXPECT_EQ(encode(pdu.get(), usm.get()), kPmsUnsupported);
    // Changes the PDU that the call before used, so this step has to stay after the USM check.
    pdu->set_type(7);
    EXPECT_EQ(encode(pdu.get(), target.get()), kPmsBadArgument);
    EXPECT_EQ(encode(nullptr, target.get()), kPmsBadArgument);
    // A PDU without bindings gets an empty list.
    Owned<IPmsPdu> bare = pdu_of(kPmsPduGetNext, 2);
    Bytes out;
    ASSERT_EQ(encode(bare.get(), target.get(), &out), kPmsOk);
    EXPECT_EQ(tail(out, 2), (Bytes{0x30, 0x00}));
    // After encoding, a PDU that started without bindings has a list object, not a null pointer.
    EXPECT_NE(bare->get_var_binds(), nullptr);
}

TEST_F(CPmsTranslatorTest, OverflowCountsTheBindingsFromTheEnd)
{
    // Each binding 1.3.6.1.N with NULL takes 10 bytes; the header 25 with three of them.
    Owned<IPmsPdu> pdu = pdu_of(kPmsPduGet, 1, {"1.3.6.1.1", "1.3.6.1.2", "1.3.6.1.3"});
    Bytes message;
    Owned<CPmsCommunityTarget> roomy = community_target(0, 100);
    ASSERT_EQ(encode(pdu.get(), roomy.get(), &message), kPmsOk);
    // Measured from a real encoding, so the limits size and size - 1 below stay exactly on the
    // boundary if the header changes.
    const uint64_t size = message.size();

    const struct
    {
        uint64_t max;
        int32_t status;
        // How many bindings were completely written before room ran out. Encoding starts with the
        // last one: 25 bytes hold two bindings of 10 and leave 5, too few for the third; 12 hold
        // one; 5 hold none. At size - 1 all three fit and only the header fails, so a count of 3
        // does not by itself mean success.
        uint64_t count;
    } cases[] = {
        {size, kPmsOk, 3},
        {size - 1, kPmsMessageTooLarge, 3}, // the header does not fit
        {25, kPmsMessageTooLarge, 2},
        {12, kPmsMessageTooLarge, 1},
        {5, kPmsMessageTooLarge, 0},
        {0, kPmsMessageTooLarge, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.max);
        Owned<CPmsCommunityTarget> target = community_target(0, c.max);
        // The preset 99 shows that the count is written on failure as well, including when it is
        // 0.
        uint64_t count = 99;
        EXPECT_EQ(encode(pdu.get(), target.get(), nullptr, &count), c.status);
        EXPECT_EQ(count, c.count);
    }
}

TEST_F(CPmsTranslatorTest, ReceivedIntegersAreReadLeniently)
{
    // No content reads as 0. Five octets pass with a leading zero, as 00 80 00 00 00 does, while
    // 01 00 00 00 00 is refused; the six-octet row is cut to its last four, 00 00 00 07. A short
    // value is sign-extended even for an unsigned kind, so gauge content 0x80 becomes 0xFFFFFF80.
    const struct
    {
        Bytes value;
        int32_t status;
        uint32_t number;
    } cases[] = {
        {{0x02, 0x00}, kPmsOk, 0},
        {{0x02, 0x01, 0xff}, kPmsOk, 0xFFFFFFFF},
        {{0x02, 0x02, 0xff, 0x7f}, kPmsOk, static_cast<uint32_t>(-129)},
        {{0x02, 0x05, 0x00, 0x80, 0x00, 0x00, 0x00}, kPmsOk, 0x80000000},
        {{0x02, 0x05, 0x01, 0x00, 0x00, 0x00, 0x00}, kPmsMalformed, 0},
        {{0x02, 0x06, 0x12, 0x34, 0x00, 0x00, 0x00, 0x07}, kPmsOk, 7}, // the last four
        {{0x42, 0x05, 0x00, 0xff, 0xff, 0xff, 0xff}, kPmsOk, 0xFFFFFFFF},
        {{0x42, 0x01, 0x80}, kPmsOk, 0xFFFFFF80},
        {{0x02, 0x84, 0x00, 0x00, 0x00, 0x01, 0x05}, kPmsOk, 5}, // a long-form length
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        Owned<IPmsSnmpPacket> packet;
        ASSERT_EQ(decode(message(var_bind(cases[i].value)), packet), cases[i].status);
        // After a refused datagram there may be no binding to look at, so the value is read only
        // for rows that decode.
        if (cases[i].status != kPmsOk)
            continue;
        const IPmsValue* value = packet->get_pdu()->get_var_binds()->at(0)->get_value();
        // Signed and unsigned kinds have different getters. The cast brings both to the same
        // 32-bit pattern, so one expected column serves them all.
        const uint32_t got = value->type() == kPmsInteger
                                 ? static_cast<uint32_t>(value->get_int32(nullptr))
                                 : value->get_uint32(nullptr);
        EXPECT_EQ(got, cases[i].number);
    }
}

// The content has ten octets. The leading ee 00 is dropped and the other eight split into 00 00 00
// 01 and 00 00 00 02, which give the high and low halves.
TEST_F(CPmsTranslatorTest, Counter64KeepsItsLastEightOctets)
{
    Owned<IPmsSnmpPacket> packet;
    ASSERT_EQ(decode(message(var_bind(
                         {0x46, 0x0a, 0xee, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x02})),
                     packet),
              kPmsOk);
    const IPmsValue* value = packet->get_pdu()->get_var_binds()->at(0)->get_value();
    EXPECT_EQ(value->get_high32(nullptr), 1u);
    EXPECT_EQ(value->get_low32(nullptr), 2u);
}

TEST_F(CPmsTranslatorTest, MalformedDatagramsGiveTheirCodesAndLogLines)
{
    const Bytes good = message(var_bind({0x05, 0x00}));
    // The last byte goes but the lengths stay, so the outer SEQUENCE promises one byte more than
    // was received.
    Bytes truncated(good.begin(), good.end() - 1);
    // The extra byte is covered by raising the outer length by one. The message then agrees with
    // the datagram, and only the PDU's own length ends too early.
    Bytes lying_pdu = cat({good, {0x00}});
    lying_pdu[1] += 1; // the message holds a byte after the PDU
    Bytes lying_list = good;
    // Offset 25 follows from 2 bytes of message header, 3 of version, 8 of community, 2 of PDU
    // header, 9 for the three integers, and the list's tag. It holds only while all these lengths
    // take one octet.
    lying_list[25] += 1; // the var-bind list's length
    // Most rows break one length or tag and leave the rest readable, so the intended check is the
    // one that fires. In "oid past its length" the single octet 0x86 has its continuation bit set,
    // so the arc would run on into bytes outside the OID. In "counter64 runs out" five octets are
    // promised and two are there. "huge length" claims 0xFFFFFFFF bytes, which must not wrap
    // around in the bounds check.
    const struct
    {
        const char* name;
        Bytes bytes;
        // Not every refusal is kPmsMalformed: an address of the wrong size gives kPmsBadArgument,
        // and a trap tag that does not go with the version gives kPmsUnsupported.
        int32_t status;
        const char* log; // null: no line
    } cases[] = {
        {"empty", {}, kPmsMalformed, nullptr},
        {"not a sequence", {0x31, 0x00}, kPmsMalformed, nullptr},
        {"indefinite length", {0x30, 0x80, 0x00, 0x00}, kPmsMalformed, nullptr},
        {"truncated", truncated, kPmsMalformed,
         "Error, decode error: lack of received packet. can't go on decoding any more."},
        {"version 3", message(var_bind({0x05, 0x00}), 0xA2, 3), kPmsMalformed,
         "Error, decode error: unsupported snmp version."},
        {"pdu tag a9", message(var_bind({0x05, 0x00}), 0xA9), kPmsMalformed,
         "Error, decode error: unknown pdu type."},
        {"pdu length", lying_pdu, kPmsMalformed, "Error, decode error: pdu length is wrong."},
        {"list length", lying_list, kPmsMalformed,
         "Error, decode error: length of var bind list is wrong."},
        {"ipv6 tag", message(var_bind(cat({{0x48, 0x10}, Bytes(16, 0)}))), kPmsMalformed,
         "Error, decode error: unknown asn type."},
        {"var bind length", message(tlv(0x30, {0x06, 0x02, 0x2b, 0x06, 0x05, 0x00, 0x05, 0x00})),
         kPmsMalformed, "Error, decode error: length of var bind is wrong."},
        {"oid runs out", message(tlv(0x30, {0x06, 0x02, 0x2b, 0x86})), kPmsMalformed,
         "Error, decode error. oid format is wrong."},
        {"oid past its length", message(tlv(0x30, {0x06, 0x01, 0x86, 0x01, 0x05, 0x00})),
         kPmsMalformed, nullptr},
        {"counter64 runs out", message(tlv(0x30, {0x06, 0x01, 0x2b, 0x46, 0x05, 0x00, 0xff})),
         kPmsMalformed, "Error, decode error: counter64 format is wrong."},
        {"error status 19", message(var_bind({0x05, 0x00}), 0xA2, 0, 19), kPmsMalformed,
         "Error, decode error: error_status's value is wrong."},
        {"null with content", message(var_bind({0x05, 0x01, 0x00})), kPmsMalformed, nullptr},
        {"value past the end", message(var_bind({0x04, 0x05, 'a'})), kPmsMalformed, nullptr},
        {"ip of 5 bytes", message(var_bind({0x40, 0x05, 1, 2, 3, 4, 5})), kPmsBadArgument, nullptr},
        {"v2 trap under v2c", message(var_bind({0x05, 0x00}), 0xA7, 1), kPmsUnsupported, nullptr},
        {"v1 trap tag under v2c", message(var_bind({0x05, 0x00}), 0xA4, 1), kPmsUnsupported,
         nullptr},
        {"huge length",
         {0x30, 0x84, 0xff, 0xff, 0xff, 0xff, 0x02},
         kPmsMalformed,
         "Error, decode error: lack of received packet. can't go on decoding any more."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Log lines pile up over a test, so they are cleared for each row; otherwise a row would
        // also see those of the rows before it.
        forget_lines();
        Owned<IPmsSnmpPacket> packet;
        EXPECT_EQ(decode(c.bytes, packet), c.status);
        const std::vector<std::string> expected =
            c.log != nullptr ? std::vector<std::string>{c.log} : std::vector<std::string>{};
        // Whole lists are compared, so an unexpected second line fails, and so does any line where
        // the row expects silence.
        EXPECT_EQ(messages(), expected);
    }
}

TEST_F(CPmsTranslatorTest, SurplusBytesAreCutDown)
{
    Owned<IPmsSnmpPacket> packet;
    // Bytes after the end of the outer SEQUENCE do not fail the datagram: the length field decides
    // where the message ends, and the rest costs one Info line. Too few bytes, in contrast, are an
    // error.
    ASSERT_EQ(decode(cat({message(var_bind({0x05, 0x00})), {0x00, 0x00, 0x00}}), packet), kPmsOk);
    EXPECT_EQ(messages(),
              std::vector<std::string>{"Info , received packet is redundancy. be cut down."});
    EXPECT_EQ(packet->get_pdu()->get_var_binds()->count(), 1u);
}

TEST_F(CPmsTranslatorTest, DecodingNeedsAKnownTranslateType)
{
    Owned<CPmsRawPacket> raw = datagram(message(var_bind({0x05, 0x00})));
    Owned<IPmsSnmpPacket> packet(pms_create_snmp_packet(nullptr));
    // The datagram itself is good, so the refusal comes from the translate type alone.
    EXPECT_EQ(CPmsTranslator::instance().decode_packet(raw.get(), packet.get(), kPmsTranslateNone),
              kPmsBadArgument);
    EXPECT_EQ(messages(), std::vector<std::string>{"Error, decode error: unknown translate type."});
    EXPECT_EQ(CPmsTranslator::instance().decode_packet(raw.get(), packet.get(), 1),
              kPmsBadArgument);
    EXPECT_EQ(CPmsTranslator::instance().decode_packet(nullptr, packet.get(), 0), kPmsBadArgument);
}

// Decoding an answer into the request's PDU overwrites its bindings in place. The list takes the
// answer's length: it shrinks from three to two here, then grows to three with the second answer.
TEST_F(CPmsTranslatorTest, AnswerReusesTheRequestBindingsAndMarksErrors)
{
    Owned<IPmsPdu> pdu = pdu_of(kPmsPduGet, 1, {"1.3.6.1", "1.3.6.2", "1.3.6.3"});
    // Kept to check below that the first binding is still the same object after decoding, and not
    // merely an equal one.
    CPmsVarBind* first = pdu->get_var_binds()->at(0);
    Owned<CPmsCommunityTarget> target = community_target();
    // The last three arguments are error-status 2, error-index 2 and, before them, version 0, so
    // the answer blames its second binding.
    const Bytes two =
        message(cat({var_bind({0x02, 0x01, 0x05}), var_bind({0x04, 0x01, 'x'})}), 0xA2, 0, 2, 2);
    Owned<CPmsRawPacket> raw = datagram(two);
    ASSERT_EQ(CPmsTranslator::instance().decode_pdu(raw.get(), pdu.get(), target.get(), 0), kPmsOk);
    const CPmsVarBindList* list = pdu->get_var_binds();
    ASSERT_EQ(list->count(), 2u);
    EXPECT_EQ(list->at(0), first);
    EXPECT_STREQ(list->at(0)->get_oid()->text(), "1.3.6");
    EXPECT_EQ(list->at(0)->get_value()->get_int32(nullptr), 5);
    // The error index counts from 1: index 2 marks at(1), which receives the error status 2, while
    // the binding that is not blamed gets 100.
    EXPECT_EQ(list->at(0)->get_status(), 100);
    EXPECT_EQ(list->at(1)->get_status(), 2);
    EXPECT_EQ(pdu->get_type(), kPmsPduResponse);
    EXPECT_EQ(pdu->get_error_index(), 2);

    // More bindings than the request had are appended.
    Owned<CPmsRawPacket> three = datagram(message(
        cat({var_bind({0x05, 0x00}), var_bind({0x05, 0x00}), var_bind({0x41, 0x01, 0x09})})));
    // Decodes into the same PDU again, which now has two bindings, so the third one of this answer
    // has to be created.
    ASSERT_EQ(CPmsTranslator::instance().decode_pdu(three.get(), pdu.get(), target.get(), 0),
              kPmsOk);
    ASSERT_EQ(pdu->get_var_binds()->count(), 3u);
    EXPECT_EQ(pdu->get_var_binds()->at(2)->get_value()->get_uint32(nullptr), 9u);
    EXPECT_EQ(pdu->get_var_binds()->at(2)->get_status(), 0);
}

// The community is sent with five octets, of which only the three before the zero byte count.
TEST_F(CPmsTranslatorTest, CommunityEndsAtItsFirstZeroByte)
{
    const Bytes pdu =
        tlv(0xA2, cat({tlv(0x02, {0x07}), tlv(0x02, {0x00}), tlv(0x02, {0x00}), tlv(0x30, {})}));
    const Bytes bytes =
        tlv(0x30, cat({tlv(0x02, {0x01}), tlv(0x04, {'p', 'u', 'b', 0, 'x'}), pdu}));
    Owned<IPmsSnmpPacket> packet;
    ASSERT_EQ(decode(bytes, packet), kPmsOk);
    void* part = nullptr;
    // The cast below is right only because the requested face is the community one; the void
    // pointer carries no type that could be checked.
    packet->get_target()->query_face(kPmsTargetFaceCommunity, &part);
    EXPECT_STREQ(static_cast<CPmsCommunityTarget*>(part)->get_community(), "pub");
    EXPECT_EQ(packet->get_target()->get_version(), 1);
    EXPECT_EQ(packet->get_pdu()->get_request_id(), 7);
}

// The header can be read without decoding the bindings: the list here carries tag 0x31 instead of
// 0x30, yet request-id 0x2a (42) and error-status 1 are returned.
TEST_F(CPmsTranslatorTest, PeekHeaderStopsAfterTheErrorIndex)
{
    // The var-bind list is broken: the header alone still reads.
    const Bytes pdu = tlv(
        0xA2, cat({tlv(0x02, {0x2a}), tlv(0x02, {0x01}), tlv(0x02, {0x00}), Bytes{0x31, 0x00}}));
    Owned<CPmsRawPacket> raw =
        datagram(tlv(0x30, cat({tlv(0x02, {0x00}), community("public"), pdu})));
    int32_t error_status = -1;
    int32_t request_id = -1;
    ASSERT_EQ(CPmsTranslator::instance().peek_header(raw.get(), &error_status, &request_id, 0),
              kPmsOk);
    EXPECT_EQ(request_id, 42);
    EXPECT_EQ(error_status, 1);
    // The output pointer for the error status is required, even for a caller that wants only the
    // request-id.
    EXPECT_EQ(CPmsTranslator::instance().peek_header(raw.get(), nullptr, &request_id, 0),
              kPmsBadArgument);
}

namespace {

// A trap PDU with the trap OID as its enterprise field and a time-stamp.
Owned<IPmsPdu> trap_of(const char* trap_oid, uint32_t ticks)
{
    // The PDU has a binding of its own so that the trap fields are followed by a list that is not
    // empty.
    Owned<IPmsPdu> pdu = pdu_of(kPmsPduTrap, 0, {"1.3.6.1.2.1.1.3.0"});
    EXPECT_EQ(pdu->set_enterprise(pms_create_oid(trap_oid, nullptr)), kPmsOk);
    EXPECT_EQ(pdu->set_time_stamp(number(kPmsTimeTicksType, ticks)), kPmsOk);
    return pdu;
}

} // namespace

// A version 1 trap has no field for a trap OID, so the OID is split at its ".0.N" ending. Under
// 1.3.6.1.6.3.1.1.5 the last arc becomes generic-trap N - 1, so 3 gives 2, with specific-trap 0.
// Under the other enterprise generic-trap is 6 and the last arc, 7, is the specific-trap.
TEST_F(CPmsTranslatorTest, Version1TrapsMapTheirIdentity)
{
    const struct
    {
        const char* trap;
        Bytes fields; // enterprise .. time-stamp
    } cases[] = {
        {"1.3.6.1.6.3.1.1.5.0.3",
         cat({tlv(0x06, {0x2b, 0x06, 0x01, 0x06, 0x03, 0x01, 0x01, 0x05}), tlv(0x40, {0, 0, 0, 0}),
              tlv(0x02, {0x02}), tlv(0x02, {0x00}), tlv(0x43, {0x64})})},
        {"1.3.6.1.4.1.32473.2.0.7",
         cat({tlv(0x06, {0x2b, 0x06, 0x01, 0x04, 0x01, 0x81, 0xfd, 0x59, 0x02}),
              tlv(0x40, {0, 0, 0, 0}), tlv(0x02, {0x06}), tlv(0x02, {0x07}), tlv(0x43, {0x64})})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.trap);
        Owned<IPmsPdu> pdu = trap_of(c.trap, 100);
        Owned<CPmsCommunityTarget> target = community_target();
        Bytes out;
        ASSERT_EQ(encode(pdu.get(), target.get(), &out), kPmsOk);
        // 30 L 02 01 00 04 06 public a4 L <fields>
        const Bytes fields(out.begin() + 15,
                           out.begin() + 15 + static_cast<ptrdiff_t>(c.fields.size()));
        EXPECT_EQ(fields, c.fields);
        EXPECT_STREQ(pdu->get_enterprise()->text(), c.trap); // unchanged by encoding

        Owned<IPmsSnmpPacket> packet;
        ASSERT_EQ(decode(out, packet), kPmsOk);
        EXPECT_EQ(packet->get_pdu()->get_type(), kPmsPduTrap);
        // Decoding puts the ".0.N" ending back, so the trap OID survives the round trip although
        // it is never sent in one piece.
        EXPECT_STREQ(packet->get_pdu()->get_enterprise()->text(), c.trap);
        EXPECT_EQ(packet->get_pdu()->get_time_stamp()->get_uint32(nullptr), 100u);
    }

    Owned<CPmsCommunityTarget> target = community_target();
    // The first OID lacks the zero arc before its last one, and the second has too few arcs to
    // split into enterprise and trap number.
    for (const char* refused : {"1.3.6.1.6.3.1.1.5.3", "5"}) {
        Owned<IPmsPdu> pdu = trap_of(refused, 1);
        EXPECT_EQ(encode(pdu.get(), target.get()), kPmsBadArgument) << refused;
    }
    Owned<IPmsPdu> without_stamp = pdu_of(kPmsPduTrap, 0);
    EXPECT_EQ(encode(without_stamp.get(), target.get()), kPmsBadArgument);
    Owned<IPmsPdu> v2 = trap_of("1.3.6.1.6.3.1.1.5.0.3", 1);
    // The same kind of trap OID encodes for a version 0 target, so the refusal here comes from the
    // target's version 1.
    Owned<CPmsCommunityTarget> v2c = community_target(1);
    EXPECT_EQ(encode(v2.get(), v2c.get()), kPmsUnsupported);

    // generic-trap 7 is refused.
    const Bytes trap_pdu =
        tlv(0xA4, cat({tlv(0x06, {0x2b, 0x06}), tlv(0x40, {0, 0, 0, 0}), tlv(0x02, {0x07}),
                       tlv(0x02, {0x00}), tlv(0x43, {0x01}), tlv(0x30, {})}));
    Owned<IPmsSnmpPacket> packet;
    EXPECT_EQ(decode(tlv(0x30, cat({tlv(0x02, {0x00}), community("public"), trap_pdu})), packet),
              kPmsMalformed);
    // Nothing clears the log in this test, so the single line also shows that the refused
    // encodings above logged nothing.
    EXPECT_EQ(messages(), std::vector<std::string>{"Error, decode error: generic trap No. > 6. "});
}
