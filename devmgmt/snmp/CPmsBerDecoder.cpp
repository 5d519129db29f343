// The BER decoder: every length is checked against the bytes left; nothing is read past the end.
#include "devmgmt/snmp/CPmsBerDecoder.h"

#include <cstring>
#include <new>

#include "devmgmt/net/PmcOwned.h"
#include "devmgmt/snmp/CPmsObjectId.h"
#include "devmgmt/snmp/CPmsRawPacket.h"
#include "devmgmt/snmp/CPmsString.h"
#include "devmgmt/snmp/CPmsTarget.h"
#include "devmgmt/snmp/CPmsValue.h"
#include "devmgmt/snmp/CPmsVarBindList.h"
#include "devmgmt/snmp/IPmsPdu.h"
#include "devmgmt/snmp/IPmsSnmpPacket.h"
#include "devmgmt/snmp/PmsStatus.h"
#include "devmgmt/snmp/internal/PmsCodecLog.h"

namespace {

constexpr uint8_t kSequence = 0x30;
constexpr int32_t kMaxErrorStatus = 18;

// PDU types by tag; -1 for a tag outside the table.
int32_t pdu_type(uint8_t tag)
{
    // Both trap tags, 0xA4 and 0xA7, give the same type, so the type alone doesn't tell the layout
    // of the trap. translate_pdu picks the layout by the message version instead.
    switch (tag) {
    case 0xA0:
        return kPmsPduGet;
    case 0xA1:
        return kPmsPduGetNext;
    case 0xA2:
        return kPmsPduResponse;
    case 0xA3:
        return kPmsPduSet;
    case 0xA4:
    case 0xA7:
        return kPmsPduTrap;
    case 0xA5:
        return kPmsPduGetBulk;
    case 0xA6:
        return kPmsPduInform;
    case 0xA8:
        return kPmsPduReport;
    default:
        return -1;
    }
}

// Gates the value tag of a binding before pms_create_value sees it. Accepted are INTEGER, OCTET
// STRING, NULL and OBJECT IDENTIFIER, the SNMP application types, and the three SNMPv2 exceptions
// 0x80 to 0x82. A tag outside the list makes the whole message malformed.
bool is_accepted_value_tag(uint8_t tag)
{
    switch (tag) {
    case 0x02:
    case 0x04:
    case 0x05:
    case 0x06:
    case 0x40:
    case 0x41:
    case 0x42:
    case 0x43:
    case 0x44:
    case 0x46:
    case 0x80:
    case 0x81:
    case 0x82:
        return true;
    default:
        return false;
    }
}

} // namespace

// Hands back the 32 bits unsigned; callers that need a sign cast the result to int32_t. The
// callers here turn any failure into kPmsMalformed, so the reader's own code goes no further.
int32_t CPmsBerDecoder::read_integer(uint8_t tag, uint32_t& value)
{
    uint32_t length = 0;
    if (m_reader->expect_tag(tag, length) != kPmsOk)
        return kPmsMalformed;
    return m_reader->get_integer(length, value);
}

// The expected tag comes from the value object itself, which lets octet strings and both IP
// address kinds share this body. translate_var_bind has already matched the object's type to the
// tag in the message.
int32_t CPmsBerDecoder::read_octets(IPmsValue* value)
{
    uint32_t length = 0;
    const uint8_t* data = nullptr;
    if (m_reader->expect_tag(static_cast<uint8_t>(value->type()), length) != kPmsOk ||
        m_reader->get_bytes(length, data) != kPmsOk)
        return kPmsMalformed;
    return value->set_octets(data, length);
}

// For elements whose tag is the whole message: NULL and the exceptions. 05 00 passes, while 05 01
// 00 is malformed because its length is not zero.
int32_t CPmsBerDecoder::read_empty(uint8_t tag)
{
    uint32_t length = 0;
    if (m_reader->expect_tag(tag, length) != kPmsOk || length != 0)
        return kPmsMalformed;
    return kPmsOk;
}

// ---- The message

int32_t CPmsBerDecoder::translate_packet(IPmsSnmpPacket* packet)
{
    if (packet == nullptr || m_buffer == nullptr || m_buffer->get_base() == nullptr)
        return kPmsBadArgument;
    // Decoding runs front to back: the outer SEQUENCE, then version and community through the
    // target, then the PDU with its bindings. A target, PDU or binding already in the packet is
    // filled again, and only what is absent gets created. After a failure the packet can therefore
    // hold a mix of new and earlier content.
    const uint8_t* start = m_buffer->get_data_start();
    const uint64_t data_length = m_buffer->get_data_length();
    m_reader.emplace(start, m_buffer->get_base() + m_buffer->get_capacity());

    uint8_t tag = 0;
    uint32_t length = 0;
    if (m_reader->get_byte(tag) != kPmsOk || tag != kSequence ||
        m_reader->get_length(length) != kPmsOk)
        return kPmsMalformed;
    // Size of the whole message: the octets of tag and length, plus the content. For 30 82 01 00
    // the cursor stands 4 past the start and the length is 256, so size is 260. The sum is made in
    // 64 bits, so a length near the 32-bit limit can't wrap to a small size.
    const uint64_t size = static_cast<uint64_t>(m_reader->cursor() - start) + length;
    // Bytes after the message are dropped, not refused. The reader has to end with the message,
    // because translate_pdu and translate_var_bind_list compare their lengths with all that
    // remains.
    if (size < data_length) {
        NPms::log_info("received packet is redundancy. be cut down.");
        m_reader->cut_at(start + size);
    } else if (size > data_length) {
        NPms::log_error("decode error: lack of received packet. can't go on decoding any more.");
        return kPmsMalformed;
    }

    // A target is made only for the community type. A packet that comes with its own target skips
    // this block, whatever the translate type is.
    if (packet->get_target() == nullptr) {
        if (m_translate_type == kPmsTranslateNone) {
            NPms::log_error("decode error: unknown translate type.");
            return kPmsBadArgument;
        }
        if (m_translate_type != kPmsTranslateCommunity)
            return kPmsBadArgument;
        int32_t status = kPmsOk;
        IPmsSnmpTarget* target = pms_create_target(kPmsSecurityCommunity, &status);
        if (target == nullptr)
            return status;
        packet->set_target(target);
    }
    if (packet->get_pdu() == nullptr) {
        int32_t status = kPmsOk;
        IPmsPdu* pdu = pms_create_pdu(&status);
        if (pdu == nullptr)
            return status;
        packet->set_pdu(pdu);
    }
    // The target calls back the header method of its kind. This must come before the PDU: the
    // header lies first in the message, and it sets m_version, which decides how a trap is read.
    if (const int32_t status = packet->get_target()->accept(this); status != kPmsOk)
        return status;
    return translate_pdu(packet->get_pdu());
}

int32_t CPmsBerDecoder::translate_community_header(CPmsCommunityTarget* target)
{
    uint32_t version = 0;
    if (read_integer(kPmsInteger, version) != kPmsOk)
        return kPmsMalformed;
    // On the wire 0 means SNMPv1 and 1 means SNMPv2c; SNMPv3 sends 3 and is refused here.
    if (version != 0 && version != 1) {
        NPms::log_error("decode error: unsupported snmp version.");
        return kPmsMalformed;
    }
    m_version = static_cast<int32_t>(version);
    target->set_version(m_version);

    uint32_t length = 0;
    const uint8_t* data = nullptr;
    if (m_reader->expect_tag(kPmsOctetString, length) != kPmsOk ||
        m_reader->get_bytes(length, data) != kPmsOk)
        return kPmsMalformed;
    // The community as text: up to its first zero byte.
    const void* zero = std::memchr(data, 0, length);
    // A community of the four bytes 'a', 'b', 0, 'c' gives a text length of 2; without a zero byte
    // the full length counts.
    const uint64_t text_length =
        zero != nullptr ? static_cast<uint64_t>(static_cast<const uint8_t*>(zero) - data) : length;
    CPmsString community;
    community.assign(reinterpret_cast<const char*>(data), text_length);
    // assign's outcome is judged by the length: a string that didn't reach text_length is taken as
    // out of memory, so no shortened community gets to the target.
    if (community.length() != text_length)
        return kPmsNoMemory;
    return target->set_community(community.c_str());
}

// SNMPv3 security headers aren't decoded. The code ends translate_packet before the PDU is
// touched.
int32_t CPmsBerDecoder::translate_usm_header(CPmsUsmTarget*)
{
    return kPmsUnsupported;
}

int32_t CPmsBerDecoder::translate_pdu(IPmsPdu* pdu)
{
    uint8_t tag = 0;
    if (m_reader->get_byte(tag) != kPmsOk)
        return kPmsMalformed;
    const int32_t type = pdu_type(tag);
    if (type < 0) {
        NPms::log_error("decode error: unknown pdu type.");
        return kPmsMalformed;
    }
    uint32_t length = 0;
    if (m_reader->get_length(length) != kPmsOk)
        return kPmsMalformed;
    // The PDU is the last element of the message, so its length must match the bytes left exactly.
    // One byte more or less is malformed.
    if (length != m_reader->remaining()) {
        NPms::log_error("decode error: pdu length is wrong.");
        return kPmsMalformed;
    }
    pdu->set_type(type);
    int32_t status = kPmsOk;
    // Version 0 selects the SNMPv1 trap layout, and any other version the SNMPv2 one, which ends
    // in kPmsUnsupported. The other types share the request layout.
    if (type == kPmsPduTrap)
        status = m_version == 0 ? translate_v1_trap_fields(pdu) : translate_v2_trap_fields(pdu);
    else
        status = translate_request_fields(pdu);
    // In header-only mode the binding list isn't touched: bindings the PDU held before this
    // message are still there and don't belong to it.
    if (status != kPmsOk || m_header_only)
        return status;

    CPmsVarBindList* list = pms_var_binds_of(pdu, &status);
    if (list == nullptr)
        return status;
    if (status = translate_var_bind_list(list); status != kPmsOk)
        return status;
    // A trap carries no error status, and the trap methods don't write one, so the PDU may still
    // hold the status of an earlier message. The type test keeps that from being applied to the
    // trap's bindings.
    if (type != kPmsPduTrap && pdu->get_error_status() != 0)
        list->set_error(pdu->get_error_status(), pdu->get_error_index());
    else
        list->set_status_all(0);
    return kPmsOk;
}

int32_t CPmsBerDecoder::translate_var_bind_list(CPmsVarBindList* list)
{
    uint8_t tag = 0;
    uint32_t length = 0;
    if (m_reader->get_byte(tag) != kPmsOk || tag != kSequence ||
        m_reader->get_length(length) != kPmsOk)
        return kPmsMalformed;
    // The list is the last field of the PDU, so again the length has to equal everything left.
    // That allows the loop below to run simply until the reader is at its end.
    if (length != m_reader->remaining()) {
        NPms::log_error("decode error: length of var bind list is wrong.");
        return kPmsMalformed;
    }
    uint64_t read = 0;
    while (!m_reader->at_end()) {
        CPmsVarBind* bind = nullptr;
        int32_t status = kPmsOk;
        // Bindings already in the list are overwritten in place, in order, and further ones are
        // appended. With 3 in the list and 2 in the message, the first two are refilled and the
        // third is removed after the loop.
        if (read < list->count()) {
            bind = list->at(read);
            if (bind == nullptr)
                return kPmsBadArgument;
        } else {
            // The owner frees the new binding if push_back fails. It lets go only after the list
            // has accepted the pointer, so exactly one side owns it at any time.
            CPmcOwned<CPmsVarBind> made(pms_create_var_bind(&status));
            if (made == nullptr)
                return status;
            if (status = list->push_back(made.get()); status != kPmsOk)
                return status;
            bind = made.release(); // the list has it
        }
        if (status = translate_var_bind(bind); status != kPmsOk)
            return status;
        ++read;
    }
    // Removing always at index read works because the list closes up behind each removal. A
    // message with no bindings leaves the list empty.
    while (list->count() > read)
        (void)list->remove_at(read, nullptr);
    return kPmsOk;
}

int32_t CPmsBerDecoder::translate_var_bind(CPmsVarBind* bind)
{
    uint32_t length = 0;
    if (m_reader->expect_tag(kSequence, length) != kPmsOk)
        return kPmsMalformed;
    // The binding's content starts here; the distance from this mark is checked against the
    // announced length at the end.
    const uint8_t* mark = m_reader->cursor();
    int32_t status = kPmsOk;
    if (bind->get_oid() == nullptr) {
        CPmsObjectId* oid = pms_create_empty_oid(&status);
        if (oid == nullptr)
            return status;
        bind->set_oid(oid);
    }
    if (status = visit_object_id(bind->get_oid()); status != kPmsOk)
        return status;
    // The tag is only peeked at, since the visit method called through accept reads it again as
    // part of its element.
    uint8_t tag = 0;
    if (m_reader->peek_byte(tag) != kPmsOk)
        return kPmsMalformed;
    if (!is_accepted_value_tag(tag)) {
        NPms::log_error("decode error: unknown asn type.");
        return kPmsMalformed;
    }
    IPmsValue* value = bind->get_value();
    // A value object is kept when its type equals the tag. Otherwise it is replaced: a binding
    // sent with NULL (0x05) and answered with an OCTET STRING (0x04) gets a new object, so a
    // pointer to the old value must not be held across a decode.
    if (value == nullptr || value->type() != tag) {
        value = pms_create_value(tag, &status);
        if (value == nullptr)
            return status;
        bind->set_value(value);
    }
    if (status = value->accept(this); status != kPmsOk)
        return status;
    // OID and value together must fill the binding exactly. The reader's limit is the end of the
    // message, not of this binding, so an element running into the next binding is noticed only
    // here. With an OID of 10 bytes and an INTEGER of 3, the length has to be 13.
    if (static_cast<uint64_t>(m_reader->cursor() - mark) != length) {
        NPms::log_error("decode error: length of var bind is wrong.");
        return kPmsMalformed;
    }
    return kPmsOk;
}

// Reads request-id, error-status and error-index in wire order. The PDU gets them only once all
// three are read and checked, so a malformed header leaves its earlier numbers in place.
int32_t CPmsBerDecoder::translate_request_fields(IPmsPdu* pdu)
{
    uint32_t request_id = 0;
    uint32_t error_status = 0;
    uint32_t error_index = 0;
    if (read_integer(kPmsInteger, request_id) != kPmsOk ||
        read_integer(kPmsInteger, error_status) != kPmsOk)
        return kPmsMalformed;
    // The range test is done on the signed view, so an error status sent as -1 is refused as well
    // as 19. 18 is inconsistentName, the highest code SNMPv2 defines.
    const auto status = static_cast<int32_t>(error_status);
    if (status < 0 || status > kMaxErrorStatus) {
        NPms::log_error("decode error: error_status's value is wrong.");
        return kPmsMalformed;
    }
    if (read_integer(kPmsInteger, error_index) != kPmsOk)
        return kPmsMalformed;
    pdu->set_request_id(static_cast<int32_t>(request_id));
    pdu->set_error_status(status);
    pdu->set_error_index(static_cast<int32_t>(error_index));
    return kPmsOk;
}

// Turns the SNMPv1 trap header into a single trap OID, kept in the PDU's enterprise, and a time
// stamp. The wire order is enterprise, agent address, generic number, specific number, time stamp.
// The encoder's translate_v1_trap_fields takes the OID apart again, so the two must agree on its
// form.
int32_t CPmsBerDecoder::translate_v1_trap_fields(IPmsPdu* pdu)
{
    int32_t status = kPmsOk;
    CPmsObjectId* trap = pdu->get_enterprise();
    if (trap == nullptr) {
        trap = pms_create_empty_oid(&status);
        if (trap == nullptr)
            return status;
        (void)pdu->set_enterprise(trap);
    }
    // The object first receives the enterprise from the message and becomes the trap OID further
    // down.
    if (status = visit_object_id(trap); status != kPmsOk)
        return status;
    uint32_t length = 0;
    // The agent address is read to step over it; its bytes aren't stored.
    const uint8_t* agent = nullptr;
    if (m_reader->expect_tag(kPmsIpAddressType, length) != kPmsOk ||
        m_reader->get_bytes(length, agent) != kPmsOk)
        return kPmsMalformed;
    uint32_t generic = 0;
    uint32_t specific = 0;
    if (read_integer(kPmsInteger, generic) != kPmsOk ||
        read_integer(kPmsInteger, specific) != kPmsOk)
        return kPmsMalformed;
    // The number is unsigned here, so a negative generic number shows as a huge one and is refused
    // too.
    if (generic > 6) {
        NPms::log_error("decode error: generic trap No. > 6. ");
        return kPmsMalformed;
    }
    // 6 means enterprise specific: enterprise 1.3.6.1.4.1.9 with specific 5 becomes
    // 1.3.6.1.4.1.9.0.5. The standard traps 0 to 5 replace the enterprise by a fixed prefix and
    // add one to the number: linkUp, 3, becomes 1.3.6.1.6.3.1.1.5.0.4.
    if (generic == 6) {
        if ((status = trap->append_subid(0)) != kPmsOk ||
            (status = trap->append_subid(specific)) != kPmsOk)
            return status;
    } else if ((status = trap->set_from_text("1.3.6.1.6.3.1.1.5.0")) != kPmsOk ||
               (status = trap->append_subid(generic + 1)) != kPmsOk) {
        return status;
    }
    IPmsValue* stamp = pdu->get_time_stamp();
    if (stamp == nullptr) {
        stamp = pms_create_value(kPmsTimeTicksType, &status);
        if (stamp == nullptr)
            return status;
        (void)pdu->set_time_stamp(stamp);
    }
    return stamp->accept(this);
}

// SNMPv2 traps aren't decoded; translate_pdu passes the code on after having set the PDU's type.
int32_t CPmsBerDecoder::translate_v2_trap_fields(IPmsPdu*)
{
    return kPmsUnsupported;
}

// ---- Values

int32_t CPmsBerDecoder::visit_object_id(CPmsObjectId* value)
{
    uint8_t tag = 0;
    uint32_t length = 0;
    if (m_reader->get_byte(tag) != kPmsOk || tag != kPmsObjectIdType ||
        m_reader->get_length(length) != kPmsOk)
        return kPmsMalformed;
    // The text is built here and stored once: appending arc by arc would copy it every time.
    try {
        // The string is a member, so its capacity carries over from OID to OID. It must be empty
        // here because the loop recognises the first sub-identifier by the empty text.
        m_oid_text.clear();
        uint64_t consumed = 0;
        while (consumed < length) {
            uint32_t subid = 0;
            uint8_t b = 0;
            // A sub-identifier comes in groups of 7 bits, highest first, and a set top bit says
            // that another octet follows. 82 37 gives 2 * 128 + 55 = 311.
            do {
                if (m_reader->get_byte(b) != kPmsOk) {
                    NPms::log_error("decode error. oid format is wrong.");
                    return kPmsMalformed;
                }
                ++consumed;
                subid = (subid << 7) | (b & 0x7Fu);
            } while ((b & 0x80) != 0);
            if (m_oid_text.empty()) {
                // The first sub-identifier packs two arcs as 40 * first + second. 43 gives "1.3".
                // From 80 on the first arc is 2, whose second arc may exceed 39: 1079 gives
                // "2.999".
                const uint32_t arc0 = subid < 40 ? 0 : subid < 80 ? 1 : 2;
                append_arc(arc0);
                m_oid_text.push_back('.');
                append_arc(subid - 40 * arc0);
            } else {
                m_oid_text.push_back('.');
                append_arc(subid);
            }
        }
        // The inner loop follows the continuation bits without looking at length, so a last octet
        // with its top bit set pulls in bytes of the next element. consumed then exceeds length
        // and the OID is refused.
        if (consumed != length)
            return kPmsMalformed;
    } catch (const std::bad_alloc&) {
        // Growing the text may throw; the exception is turned into a status here, as the other
        // methods report by code.
        return kPmsNoMemory;
    }
    // An OID of length zero is accepted and leaves the value empty.
    if (m_oid_text.empty()) {
        value->clear();
        return kPmsOk;
    }
    // What the object takes as its octets is the dotted text, not the BER bytes.
    return value->set_octets(reinterpret_cast<const uint8_t*>(m_oid_text.data()),
                             m_oid_text.size());
}

// Digits come out lowest first and are then appended in reverse. Ten places hold the largest arc,
// 4294967295, and the do loop makes sure that 0 yields one digit.
void CPmsBerDecoder::append_arc(uint32_t arc)
{
    char digits[10];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + arc % 10);
        arc /= 10;
    } while (arc != 0);
    while (n > 0)
        m_oid_text.push_back(digits[--n]);
}

int32_t CPmsBerDecoder::visit_octet_string(CPmsOctetString* value)
{
    return read_octets(value);
}

// The cast restores the sign: the bits 0xFFFFFFFF are stored as -1.
int32_t CPmsBerDecoder::visit_integer(CPmsInteger32* value)
{
    uint32_t number = 0;
    if (read_integer(kPmsInteger, number) != kPmsOk)
        return kPmsMalformed;
    return value->set_int32(static_cast<int32_t>(number));
}

int32_t CPmsBerDecoder::visit_null(CPmsNull*)
{
    return read_empty(kPmsNullType);
}

int32_t CPmsBerDecoder::visit_counter32(CPmsCounter32* value)
{
    return visit_gauge32(value);
}

// Also serves Counter32 and TimeTicks. The expected tag is the object's own type, so each of them
// still accepts only its own tag.
int32_t CPmsBerDecoder::visit_gauge32(CPmsGauge32* value)
{
    uint32_t number = 0;
    if (read_integer(static_cast<uint8_t>(value->type()), number) != kPmsOk)
        return kPmsMalformed;
    return value->set_uint32(number);
}

int32_t CPmsBerDecoder::visit_time_ticks(CPmsTimeTicks* value)
{
    return visit_gauge32(value);
}

int32_t CPmsBerDecoder::visit_counter64(CPmsCounter64* value)
{
    uint8_t tag = 0;
    uint32_t length = 0;
    if (m_reader->get_byte(tag) != kPmsOk || tag != kPmsCounter64Type ||
        m_reader->get_length(length) != kPmsOk)
        return kPmsMalformed;
    const uint8_t* data = nullptr;
    if (m_reader->get_bytes(length, data) != kPmsOk) {
        NPms::log_error("decode error: counter64 format is wrong.");
        return kPmsMalformed;
    }
    uint64_t number = 0;
    // Builds the number from the highest octet down: 01 00 00 00 00 gives high 1 and low 0. Values
    // from 2^63 up come as nine octets with a leading zero, which the shifts push out without
    // changing the result.
    for (uint32_t i = 0; i < length; ++i)
        number = (number << 8) | data[i];
    (void)value->set_high32(static_cast<uint32_t>(number >> 32));
    return value->set_low32(static_cast<uint32_t>(number));
}

int32_t CPmsBerDecoder::visit_ip_address(CPmsIpAddress* value)
{
    return read_octets(value);
}

int32_t CPmsBerDecoder::visit_ipv6_address(CPmsIpv6Address* value)
{
    return read_octets(value);
}

int32_t CPmsBerDecoder::visit_udp_address(CPmsUdpAddress*)
{
    return kPmsUnsupported;
}

int32_t CPmsBerDecoder::visit_ipx_address(CPmsIpxAddress*)
{
    return kPmsUnsupported;
}

// The type of the object already says which exception it is, so there is no content to store and
// only the zero length is checked.
int32_t CPmsBerDecoder::visit_exception(CPmsException* value)
{
    return read_empty(static_cast<uint8_t>(value->type()));
}
