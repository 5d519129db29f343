// The value kinds: factories, faces, numbers, octets, text and index forms.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "devmgmt/snmp/CPmsObjectId.h"
#include "devmgmt/snmp/CPmsValue.h"
#include "devmgmt/snmp/PmsStatus.h"
#include "tests/devmgmt/snmp/PmsTestSupport.h"

using namespace NPmsTest;

namespace {

// The type codes the factory test creates, clones and compares. A new kind gets that check only
// once its code is listed here.
constexpr int32_t kAllKinds[] = {
    kPmsInteger,        kPmsOctetString,   kPmsNullType,        kPmsObjectIdType,
    kPmsIpAddressType,  kPmsCounter32Type, kPmsGauge32Type,     kPmsTimeTicksType,
    kPmsOpaqueType,     kPmsCounter64Type, kPmsIpv6AddressType, kPmsUdpAddressType,
    kPmsIpxAddressType, kPmsNoSuchObject,  kPmsNoSuchInstance,  kPmsEndOfMibView,
};

// Makes a value of the type and fills it. The set is checked with EXPECT because gtest's ASSERT
// macros work only in functions returning void, so a refused set is reported and the value still
// comes back. The type must be one the factory can make, since a null value would be dereferenced.
Owned<IPmsValue> with_octets(int32_t type, std::vector<uint8_t> octets)
{
    Owned<IPmsValue> value = make_value(type);
    EXPECT_EQ(value->set_octets(octets.data(), octets.size()), kPmsOk);
    return value;
}

// Copies the octets out, so the result stays valid after the value is changed or released. Use it
// only on kinds that hold octets: an integer answers null here, as the test of unsupported
// operations shows.
std::vector<uint8_t> octets_of(const IPmsValue& value)
{
    uint64_t length = 0;
    const uint8_t* data = value.get_octets(&length, nullptr);
    return std::vector<uint8_t>(data, data + length);
}

} // namespace

TEST(CPmsValueTest, FactoryMakesEveryKindAndRefusesOtherCodes)
{
    for (const int32_t type : kAllKinds) {
        SCOPED_TRACE(type);
        // Starts at a value that is not kPmsOk, so the check below proves that the factory writes
        // the status on success as well.
        int32_t err = 1;
        Owned<IPmsValue> value(pms_create_value(type, &err));
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(err, kPmsOk);
        EXPECT_EQ(value->type(), type);
        Owned<IPmsValue> copy(value->clone(&err));
        ASSERT_NE(copy, nullptr);
        EXPECT_TRUE(copy->equals(value.get()));
    }
    for (const int32_t type : {0, 0x45, 0x47, 0x83, 0xFF01, 0xFF04}) {
        // Here the start is the success value, so a refusal has to overwrite it.
        int32_t err = 0;
        EXPECT_EQ(pms_create_value(type, &err), nullptr);
        EXPECT_EQ(err, kPmsBadArgument);
    }
    // The status pointer may be null; the null result is then the only sign of the refusal.
    EXPECT_EQ(pms_create_value(0x47, nullptr), nullptr);

    // A new UDP address already has its full size of six octets, four of address and two of port,
    // all zero. Port 0 is therefore read with kPmsOk and is no sign of an error.
    Owned<IPmsValue> udp = make_value(kPmsUdpAddressType);
    EXPECT_EQ(udp->size(), 6u);
    EXPECT_EQ(octets_of(*udp), std::vector<uint8_t>(6, 0));
    int32_t err = 1;
    EXPECT_EQ(udp->get_uint16(&err), 0);
    EXPECT_EQ(err, kPmsOk);
}

// Both factories can fail although the type itself is a valid one. They then answer null with a
// status that tells the cause: kPmsUnsupported for a kind that takes no integer, kPmsBadArgument
// for text that is null or does not parse.
TEST(CPmsValueTest, IntAndTextFactoriesReleaseOnFailure)
{
    int32_t err = 0;
    EXPECT_EQ(pms_create_value_int(5, kPmsOctetString, &err), nullptr);
    EXPECT_EQ(err, kPmsUnsupported);
    Owned<IPmsValue> number(pms_create_value_int(-9, kPmsInteger, &err));
    ASSERT_NE(number, nullptr);
    EXPECT_EQ(number->get_int32(nullptr), -9);

    EXPECT_EQ(pms_create_value_text(nullptr, kPmsInteger, &err), nullptr);
    EXPECT_EQ(err, kPmsBadArgument);
    EXPECT_EQ(pms_create_value_text("1.3.06", kPmsObjectIdType, &err), nullptr);
    EXPECT_EQ(err, kPmsBadArgument);
    EXPECT_EQ(pms_create_value_text("192.0.2", kPmsIpAddressType, &err), nullptr);
    EXPECT_EQ(err, kPmsBadArgument);
    Owned<IPmsValue> address(pms_create_value_text("192.0.2.1", kPmsIpAddressType, &err));
    ASSERT_NE(address, nullptr);
    // The first octet of the text is the highest byte of the number: 192 is 0xC0, then 0, 2 and 1
    // give 0xC0000201.
    EXPECT_EQ(address->get_uint32(nullptr), 0xC0000201u);
}

// A value answers the ids of its own class and of the classes above it, and gives null for a
// sibling's id. The IP and UDP addresses both answer 0xF0000004, yet UDP refuses 0xF0000040, which
// IP answers. Counter32 and TimeTicks likewise share 0xF0000042 and refuse each other's own id.
TEST(CPmsValueTest, FacesFollowTheClassTree)
{
    const struct
    {
        int32_t type;
        std::vector<uint32_t> answered;
        std::vector<uint32_t> refused;
    } cases[] = {
        {kPmsIpAddressType, {0xF0000040, 0xF0000004, kPmsFaceValue, kPmsFaceBase}, {0xF0000006}},
        {kPmsUdpAddressType, {0xF000FF02, 0xF0000004}, {0xF0000040}},
        {kPmsCounter32Type, {0xF0000041, 0xF0000042}, {0xF0000043}},
        {kPmsTimeTicksType, {0xF0000043, 0xF0000042}, {0xF0000041}},
        {kPmsObjectIdType, {6, 0xF0000006}, {0xF0000004}},
        {kPmsNoSuchObject, {0xF000FF01}, {0xF0000080}},
        {kPmsOpaqueType, {0xF0000044, 0xF0000004}, {0xF0000002}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        Owned<IPmsValue> value = make_value(c.type);
        for (const uint32_t id : c.answered) {
            void* part = nullptr;
            value->query_face(id, &part);
            EXPECT_NE(part, nullptr) << std::hex << id;
        }
        for (const uint32_t id : c.refused) {
            // Starts as a non-null dummy, so the check passes only if query_face itself writes
            // null on a refusal. The loop above starts from null for the opposite reason.
            void* part = reinterpret_cast<void*>(1);
            value->query_face(id, &part);
            EXPECT_EQ(part, nullptr) << std::hex << id;
        }
    }
}

// The answer of all ones follows the width of the getter: 0xFFFFFFFF, 0xFFFF, -1, and null for
// octets. A gauge can truly hold 4294967295, so a caller must look at the status to tell a failure
// from a number.
TEST(CPmsValueTest, UnsupportedOperationsAnswerMinusFiveWithAllOnes)
{
    Owned<IPmsValue> ipv6 = make_value(kPmsIpv6AddressType);
    int32_t err = 0;
    EXPECT_EQ(ipv6->get_uint32(&err), 0xFFFFFFFFu);
    EXPECT_EQ(err, kPmsUnsupported);

    Owned<IPmsValue> counter = make_value(kPmsCounter64Type);
    // A 32-bit number goes into the low half of the 64-bit counter, and the high half reads 0.
    ASSERT_EQ(counter->set_uint32(7), kPmsOk);
    EXPECT_EQ(counter->get_high32(nullptr), 0u);
    EXPECT_EQ(counter->get_low32(nullptr), 7u);
    EXPECT_EQ(counter->get_int32(&err), -1);
    EXPECT_EQ(err, kPmsUnsupported);

    Owned<IPmsValue> integer = make_value(kPmsInteger);
    // The integer kind takes its number through set_int32 only; the unsigned setter is refused
    // even for a 1, which would fit both.
    EXPECT_EQ(integer->set_uint32(1), kPmsUnsupported);
    EXPECT_EQ(integer->get_uint16(&err), 0xFFFF);
    EXPECT_EQ(err, kPmsUnsupported);
    uint64_t length = 0;
    EXPECT_EQ(integer->get_octets(&length, &err), nullptr);
    EXPECT_EQ(err, kPmsUnsupported);
}

// Address kinds have a fixed size: a wrong length is refused with the old octets kept, and clear()
// writes zeros without shrinking. An octet string takes the length it is given, down to none.
TEST(CPmsValueTest, OctetStorageKeepsFixedSizes)
{
    Owned<IPmsValue> address = with_octets(kPmsIpAddressType, {192, 0, 2, 1});
    const uint8_t five[5] = {1, 2, 3, 4, 5};
    EXPECT_EQ(address->set_octets(five, 5), kPmsBadArgument);
    EXPECT_EQ(text_of(*address), "192.0.2.1");
    address->clear();
    EXPECT_EQ(text_of(*address), "0.0.0.0");

    Owned<IPmsValue> text = with_octets(kPmsOctetString, {'a', 0, 'b'});
    EXPECT_EQ(text->size(), 3u);
    // The length 3 is passed on purpose: built from the bare literal, the expected string would
    // end at the zero octet and be just "a".
    EXPECT_EQ(text_of(*text), std::string("a\0b", 3));
    // A null pointer is accepted together with length 0 and empties the string.
    EXPECT_EQ(text->set_octets(nullptr, 0), kPmsOk);
    EXPECT_EQ(text->size(), 0u);

    // Growth past the first 128-byte block keeps the octets.
    std::vector<uint8_t> long_octets(300, 0x5A);
    ASSERT_EQ(text->set_octets(long_octets.data(), long_octets.size()), kPmsOk);
    EXPECT_EQ(octets_of(*text), long_octets);

    int32_t err = 0;
    EXPECT_EQ(address->element(3, &err), 0u); // cleared: zero-filled
    // Index 4 is one past the last of the four octets. The answer is all ones, and the status is
    // kPmsBadArgument, not kPmsUnsupported, because the kind does have elements.
    EXPECT_EQ(address->element(4, &err), 0xFFFFFFFFu);
    EXPECT_EQ(err, kPmsBadArgument);

    Owned<IPmsValue> udp = make_value(kPmsUdpAddressType);
    // The two setters fill separate parts, so the second keeps what the first wrote. 0x0A000001
    // becomes 10, 0, 0, 1 and port 161 becomes 0, 161, high byte first in both.
    ASSERT_EQ(udp->set_uint32(0x0A000001), kPmsOk);
    ASSERT_EQ(udp->set_uint16(161), kPmsOk);
    EXPECT_EQ(octets_of(*udp), (std::vector<uint8_t>{10, 0, 0, 1, 0, 161}));
}

// Counter32 and Gauge32 both hold an unsigned 32-bit number, but their type codes differ, so
// assign refuses and the target keeps its 0. Equality follows the same rule: the octets 1, 2 as
// Opaque and as OctetString are not equal.
TEST(CPmsValueTest, AssignAndEqualsNeedTheSameTypeCode)
{
    Owned<IPmsValue> counter = make_value(kPmsCounter32Type);
    Owned<IPmsValue> gauge = make_value(kPmsGauge32Type);
    ASSERT_EQ(gauge->set_uint32(5), kPmsOk);
    EXPECT_EQ(counter->assign(gauge.get()), kPmsBadArgument);
    EXPECT_EQ(counter->get_uint32(nullptr), 0u);
    EXPECT_FALSE(counter->equals(gauge.get()));
    EXPECT_EQ(counter->assign(nullptr), kPmsBadArgument);

    // These kinds carry no content, so their type code alone decides equality. A clone must
    // therefore keep the exact code, or noSuchInstance could turn into noSuchObject.
    Owned<IPmsValue> null_a = make_value(kPmsNullType);
    Owned<IPmsValue> null_b = make_value(kPmsNullType);
    EXPECT_TRUE(null_a->equals(null_b.get()));
    Owned<IPmsValue> no_object = make_value(kPmsNoSuchObject);
    Owned<IPmsValue> no_instance = make_value(kPmsNoSuchInstance);
    EXPECT_FALSE(no_object->equals(no_instance.get()));
    Owned<IPmsValue> exception_copy(no_instance->clone(nullptr));
    EXPECT_EQ(exception_copy->type(), kPmsNoSuchInstance);

    Owned<IPmsValue> a = with_octets(kPmsOpaqueType, {1, 2});
    Owned<IPmsValue> b = make_value(kPmsOpaqueType);
    ASSERT_EQ(b->assign(a.get()), kPmsOk);
    EXPECT_TRUE(b->equals(a.get()));
    Owned<IPmsValue> as_string = with_octets(kPmsOctetString, {1, 2});
    EXPECT_FALSE(as_string->equals(a.get()));
}

// Each case goes from octets to text and back. IPv6 is written as eight groups without leading
// zeros and without "::", so 0x0d, 0xb8 becomes db8. IPX keeps all its hex digits, in lower case:
// eight of network, twelve of node and four of socket.
TEST(CPmsValueTest, TextFormsRoundTrip)
{
    const struct
    {
        int32_t type;
        std::vector<uint8_t> octets;
        const char* text;
    } cases[] = {
        {kPmsIpAddressType, {192, 0, 2, 1}, "192.0.2.1"},
        {kPmsIpv6AddressType,
         {0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x01},
         "2001:db8:0:0:0:0:0:1"},
        {kPmsUdpAddressType, {10, 0, 0, 1, 0, 161}, "10.0.0.1/161"},
        {kPmsIpxAddressType,
         {0, 0, 0, 0x0a, 0x00, 0x80, 0xc7, 0xa1, 0xb2, 0xc3, 0x90, 0x0f},
         "0000000a:0080c7a1b2c3/900f"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Owned<IPmsValue> value = with_octets(c.type, c.octets);
        int32_t err = 0;
        Owned<CPmsOctetBuffer> buffer(value->to_text(&err));
        ASSERT_EQ(err, kPmsOk);
        EXPECT_STREQ(buffer->text(), c.text);
        Owned<IPmsValue> back = make_value(c.type);
        ASSERT_EQ(back->set_from_text(c.text), kPmsOk);
        EXPECT_EQ(octets_of(*back), c.octets);
    }
    // The IPX buffer counts its terminating zero as well.
    Owned<IPmsValue> ipx = make_value(kPmsIpxAddressType);
    ASSERT_EQ(ipx->set_from_text("0000000a:0080c7a1b2c3/900f"), kPmsOk);
    int32_t err = 0;
    Owned<CPmsOctetBuffer> ipx_text(ipx->to_text(&err));
    // The text has 8 + 1 + 12 + 1 + 4 = 26 characters, and the terminating zero makes 27. Code
    // that takes length() as the number of characters would be one too high for this kind.
    EXPECT_EQ(ipx_text->length(), 27u);
}

// The cases cover fields that are missing, negative or one above their range, such as port 65536
// and the five-digit hex socket 10000. The short "::" form of IPv6 is refused too: the parser
// wants all eight groups.
TEST(CPmsValueTest, AddressTextsOutOfFormatAreRefused)
{
    const struct
    {
        int32_t type;
        const char* text;
    } cases[] = {
        {kPmsIpAddressType, "192.0.2.256"},
        {kPmsIpAddressType, "192.0.2"},
        {kPmsIpAddressType, "-1.0.0.0"},
        {kPmsIpv6AddressType, "2001:db8::1"},
        {kPmsUdpAddressType, "10.0.0.1"},
        {kPmsUdpAddressType, "10.0.0.1/65536"},
        {kPmsIpxAddressType, "0000000a:0080c7a1b2c3"},
        {kPmsIpxAddressType, "0000000a:0080c7a1b2c3/10000"},
        {kPmsIpAddressType, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text != nullptr ? c.text : "null");
        Owned<IPmsValue> value = make_value(c.type);
        EXPECT_EQ(value->set_from_text(c.text), kPmsBadArgument);
    }
    // The octets before the field out of range stay stored.
    Owned<IPmsValue> address = with_octets(kPmsIpAddressType, {9, 9, 9, 9});
    EXPECT_EQ(address->set_from_text("1.2.300.4"), kPmsBadArgument);
    // The octets 1 and 2 were stored before 300 was refused, and the rest read 0 instead of the
    // earlier 9. After a failed parse the old address is gone, so a caller who needs it must keep
    // a copy.
    EXPECT_EQ(octets_of(*address), (std::vector<uint8_t>{1, 2, 0, 0}));
    // IPv6 groups keep their low 16 bits.
    Owned<IPmsValue> ipv6 = make_value(kPmsIpv6AddressType);
    ASSERT_EQ(ipv6->set_from_text("12345:0:0:0:0:0:0:1"), kPmsOk);
    // Only the low 16 bits of the group 0x12345 remain: 0x2345, stored as 0x23 and 0x45.
    EXPECT_EQ(octets_of(*ipv6)[0], 0x23);
    EXPECT_EQ(octets_of(*ipv6)[1], 0x45);
}

// Leading spaces and a sign are accepted, reading stops at the first character that is no digit,
// and text without digits gives 0 with kPmsOk. Numbers out of range wrap instead of failing:
// 4294967296 becomes 0, and 2147483648 as a signed integer becomes -2147483648. Only null text is
// refused.
TEST(CPmsValueTest, NumbersReadTextTheCLibraryWay)
{
    const struct
    {
        int32_t type;
        const char* text;
        uint32_t value;
        const char* written;
    } cases[] = {
        {kPmsGauge32Type, "4294967295", 4294967295u, "4294967295"},
        {kPmsGauge32Type, "abc", 0, "0"},
        {kPmsGauge32Type, "  +12x", 12, "12"},
        {kPmsCounter32Type, "4294967296", 0, "0"}, // modulo 2^32
        {kPmsTimeTicksType, "-1", 4294967295u, "4294967295"},
        {kPmsInteger, "-17", static_cast<uint32_t>(-17), "-17"},
        {kPmsInteger, "2147483648", 0x80000000u, "-2147483648"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Owned<IPmsValue> value = make_value(c.type);
        ASSERT_EQ(value->set_from_text(c.text), kPmsOk);
        // The integer is read through its signed getter and then cast, so that one unsigned column
        // can hold the expectation of every kind: -17 is compared as 4294967279.
        const uint32_t stored = c.type == kPmsInteger
                                    ? static_cast<uint32_t>(value->get_int32(nullptr))
                                    : value->get_uint32(nullptr);
        EXPECT_EQ(stored, c.value);
        EXPECT_EQ(text_of(*value), c.written);
    }
    Owned<IPmsValue> gauge = make_value(kPmsGauge32Type);
    EXPECT_EQ(gauge->set_from_text(static_cast<const char*>(nullptr)), kPmsBadArgument);
}

// The values lie around the border between the two 32-bit halves: 0xFFFFFFFF fills the low half,
// and 0x100000000 is high 1, low 0. Converting the halves separately would give a wrong decimal
// text from there on.
TEST(CPmsValueTest, Counter64TextRoundTripsEveryValue)
{
    const uint64_t values[] = {
        0, 1, 0xFFFFFFFF, 0x100000000, 1234567890123456789u, 0xFFFFFFFFFFFFFFFF};
    for (const uint64_t v : values) {
        SCOPED_TRACE(v);
        Owned<IPmsValue> value = make_value(kPmsCounter64Type);
        ASSERT_EQ(value->set_high32(static_cast<uint32_t>(v >> 32)), kPmsOk);
        ASSERT_EQ(value->set_low32(static_cast<uint32_t>(v)), kPmsOk);
        const std::string text = text_of(*value);
        EXPECT_EQ(text, std::to_string(v));
        Owned<IPmsValue> back = make_value(kPmsCounter64Type);
        ASSERT_EQ(back->set_from_text(text.c_str()), kPmsOk);
        EXPECT_TRUE(back->equals(value.get()));
    }
    Owned<IPmsValue> value = make_value(kPmsCounter64Type);
    ASSERT_EQ(value->set_uint32(5), kPmsOk);
    // This parser is stricter than that of the 32-bit kinds: 2^64, trailing letters, empty text
    // and a sign are all refused. The number stored before, 5, survives every refusal.
    for (const char* bad : {"18446744073709551616", "12a", "", "-1"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(value->set_from_text(bad), kPmsBadArgument);
        EXPECT_EQ(value->get_low32(nullptr), 5u);
    }
}

TEST(CPmsValueTest, KindsWithoutTextFormLeaveTheBuffer)
{
    for (const int32_t type : {kPmsNullType, kPmsNoSuchObject, kPmsEndOfMibView}) {
        Owned<IPmsValue> value = make_value(type);
        Owned<CPmsOctetBuffer> buffer(CPmsOctetBuffer::create());
        ASSERT_EQ(buffer->set_text("kept"), kPmsOk);
        // The unsupported kind must leave a caller's buffer alone, so text already collected in it
        // is not lost.
        EXPECT_EQ(value->to_text(buffer.get()), kPmsUnsupported);
        EXPECT_STREQ(buffer->text(), "kept");
        EXPECT_EQ(value->set_from_text("x"), kPmsUnsupported);
    }
}

// With implied 0 the octets follow their count, with implied 1 the count is dropped. UDP and IPX
// put a number for their domain in front, 1 and 5, and for UDP it stays even when the length is
// implied: 1.6.10.0.0.1.0.161 becomes 1.10.0.0.1.0.161.
TEST(CPmsValueTest, IndexFormsOfTheOctetKinds)
{
    const struct
    {
        int32_t type;
        std::vector<uint8_t> octets;
        int32_t implied;
        const char* index;
    } cases[] = {
        {kPmsOctetString, {'a', 'b', 'c'}, 0, "3.97.98.99"},
        {kPmsOctetString, {'a', 'b', 'c'}, 1, "97.98.99"},
        {kPmsIpAddressType, {192, 0, 2, 1}, 0, "4.192.0.2.1"},
        {kPmsIpAddressType, {192, 0, 2, 1}, 1, "192.0.2.1"},
        {kPmsUdpAddressType, {10, 0, 0, 1, 0, 161}, 0, "1.6.10.0.0.1.0.161"},
        {kPmsUdpAddressType, {10, 0, 0, 1, 0, 161}, 1, "1.10.0.0.1.0.161"},
        {kPmsIpxAddressType,
         {0, 0, 0, 10, 0, 0x80, 0xc7, 0xa1, 0xb2, 0xc3, 0x90, 0x0f},
         0,
         "5.12.0.0.0.10.0.128.199.161.178.195.144.15"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        Owned<IPmsValue> value = with_octets(c.type, c.octets);
        // The OID starts with other content to show that to_index_oid replaces it and does not
        // append.
        Owned<CPmsObjectId> oid = make_oid("9.9");
        ASSERT_EQ(value->to_index_oid(oid.get(), c.implied), kPmsOk);
        EXPECT_STREQ(oid->text(), c.index);
        // index_length has to agree with what is really written: 4 for "abc" with its count, 3
        // without it.
        EXPECT_EQ(value->index_length(c.implied), oid->size());
        Owned<IPmsValue> back = make_value(c.type);
        ASSERT_EQ(back->from_index(oid.get(), c.implied, kPmsAllSubIds), kPmsOk);
        EXPECT_EQ(octets_of(*back), c.octets);
    }
}

TEST(CPmsValueTest, FromIndexRefusesWhatIsNotTheKindsForm)
{
    const struct
    {
        int32_t type;
        const char* oid;
        int32_t implied;
        int32_t status;
    } cases[] = {
        {kPmsOctetString, "5.97.98.99", 0, kPmsNotIndex},   // length beyond the OID
        {kPmsOctetString, "4.97.98.99", 0, kPmsOutOfRange}, // the fourth octet is missing
        {kPmsOctetString, "3.97.98.300", 0, kPmsNotIndex},  // above 255
        {kPmsOctetString, "", 0, kPmsEmptyOid},
        {kPmsIpAddressType, "5.1.2.3.4", 0, kPmsNotIndex},
        {kPmsUdpAddressType, "2.6.1.2.3.4.0.1", 0, kPmsNotIndex}, // not the UDP domain
        {kPmsUdpAddressType, "1.7.1.2.3.4.0.1", 0, kPmsNotIndex},
        {kPmsIpxAddressType, "1.12.0.0.0.0.0.0.0.0.0.0.0.0", 0, kPmsNotIndex},
        {kPmsCounter64Type, "1", 0, kPmsUnsupported},
        {kPmsNullType, "1", 1, kPmsUnsupported},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.oid);
        Owned<IPmsValue> value = make_value(c.type);
        Owned<CPmsObjectId> oid = make_oid(c.oid);
        EXPECT_EQ(value->from_index(oid.get(), c.implied, kPmsAllSubIds), c.status);
    }
    Owned<IPmsValue> text = make_value(kPmsOctetString);
    Owned<CPmsObjectId> oid = make_oid("97.98.99");
    // The last argument limits how many sub-identifiers are read: with 2, the 99 is left over and
    // the text is "ab". The next call replaces that text and does not add to it.
    ASSERT_EQ(text->from_index(oid.get(), 1, 2), kPmsOk);
    EXPECT_EQ(text_of(*text), "ab");
    ASSERT_EQ(text->from_index(oid.get(), 1, kPmsAllSubIds), kPmsOk);
    EXPECT_EQ(text_of(*text), "abc");
    // A count of 0 is a valid index of an empty string, unlike an OID with no sub-identifiers at
    // all, which gives kPmsEmptyOid.
    Owned<CPmsObjectId> empty_string = make_oid("0");
    ASSERT_EQ(text->from_index(empty_string.get(), 0, kPmsAllSubIds), kPmsOk);
    EXPECT_EQ(text->size(), 0u);
}

TEST(CPmsValueTest, ScalarIndexFormIsOneSubIdentifier)
{
    Owned<IPmsValue> integer = make_value(kPmsInteger);
    ASSERT_EQ(integer->set_int32(-1), kPmsOk);
    Owned<CPmsObjectId> oid = make_oid("1.3");
    ASSERT_EQ(integer->append_index(oid.get(), 0), kPmsOk);
    // A sub-identifier is unsigned, so -1 is written as its 32-bit pattern, 4294967295.
    // append_index adds it behind 1.3, while to_index_oid below replaces the whole OID.
    EXPECT_STREQ(oid->text(), "1.3.4294967295");
    ASSERT_EQ(integer->to_index_oid(oid.get(), 0), kPmsOk);
    EXPECT_STREQ(oid->text(), "4294967295");
    EXPECT_EQ(integer->index_length(0), 1u);

    Owned<IPmsValue> gauge = make_value(kPmsGauge32Type);
    Owned<CPmsObjectId> source = make_oid("7.8.9");
    // A scalar takes just the first sub-identifier, 7; the implied flag and the limit of 2 change
    // nothing.
    ASSERT_EQ(gauge->from_index(source.get(), 1, 2), kPmsOk);
    EXPECT_EQ(gauge->get_uint32(nullptr), 7u);
    Owned<CPmsObjectId> empty = make_oid("");
    EXPECT_EQ(gauge->from_index(empty.get(), 0, 0), kPmsEmptyOid);
    EXPECT_EQ(gauge->append_index(nullptr, 0), kPmsBadArgument);
}
