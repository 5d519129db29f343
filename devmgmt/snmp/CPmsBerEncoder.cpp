// The BER encoder: backwards into one block, so no length has to be known in advance.
#include "devmgmt/snmp/CPmsBerEncoder.h"

#include <cstring>

#include "devmgmt/snmp/CPmsObjectId.h"
#include "devmgmt/snmp/CPmsRawPacket.h"
#include "devmgmt/snmp/CPmsTarget.h"
#include "devmgmt/snmp/CPmsValue.h"
#include "devmgmt/snmp/CPmsVarBindList.h"
#include "devmgmt/snmp/IPmsPdu.h"
#include "devmgmt/snmp/IPmsSnmpPacket.h"
#include "devmgmt/snmp/PmsStatus.h"
#include "devmgmt/snmp/internal/PmsCodecLog.h"

namespace {

constexpr uint8_t kSequence = 0x30;
// The parent of the standard traps. translate_v1_trap_fields compares it with the trap OID after
// taking off the last two arcs.
constexpr const char* kSnmpTraps = "1.3.6.1.6.3.1.1.5";

// PDU tags by type; 0 for a type without one.
uint8_t pdu_tag(int32_t type)
{
    switch (type) {
    case kPmsPduGet:
        return 0xA0;
    case kPmsPduGetNext:
        return 0xA1;
    case kPmsPduResponse:
        return 0xA2;
    case kPmsPduSet:
        return 0xA3;
    case kPmsPduTrap:
        return 0xA4;
    case kPmsPduGetBulk:
        return 0xA5;
    case kPmsPduInform:
        return 0xA6;
    case kPmsPduReport:
        return 0xA8;
    default:
        return 0;
    }
}

} // namespace

// Finishes an element whose content is already in the block. As writing goes backwards, the length
// is put before the content and the tag before the length. content_start is the count of bytes
// written before the content; 0 takes in everything so far. m_last_length becomes the full size: 3
// bytes of content with a one-octet length make 5.
void CPmsBerEncoder::close_element(uint8_t tag, uint64_t content_start)
{
    const uint64_t content = m_writer->written() - content_start;
    const uint32_t octets = m_writer->put_length(content);
    m_writer->put_byte(tag);
    m_last_length = 1 + octets + content;
}

// Writes the shortest two's complement form, lowest octet first.
void CPmsBerEncoder::put_signed(uint8_t tag, int32_t value)
{
    const uint64_t start = m_writer->written();
    int64_t rest = value;
    for (;;) {
        const auto octet = static_cast<uint8_t>(rest & 0xFF);
        m_writer->put_byte(octet);
        rest >>= 8;
        // Stops once the remaining bits merely repeat the sign that the last octet already shows.
        // For 128 the octet 0x80 leaves rest 0 but has its top bit set, so a 00 is added, giving
        // 00 80. -1 ends after a single FF.
        if ((rest == 0 && (octet & 0x80) == 0) || (rest == -1 && (octet & 0x80) != 0))
            break;
    }
    close_element(tag, start);
}

void CPmsBerEncoder::put_unsigned(uint8_t tag, uint64_t value)
{
    const uint64_t start = m_writer->written();
    uint8_t octet = 0;
    do {
        octet = static_cast<uint8_t>(value & 0xFF);
        m_writer->put_byte(octet);
        value >>= 8;
    } while (value != 0);
    // BER integers are signed, so a top octet with its high bit set needs a zero before it: 255 is
    // sent as 00 FF. The largest 64-bit value therefore takes nine octets.
    if ((octet & 0x80) != 0)
        m_writer->put_byte(0x00);
    close_element(tag, start);
}

void CPmsBerEncoder::put_octets(uint8_t tag, const uint8_t* data, uint64_t length)
{
    const uint64_t start = m_writer->written();
    m_writer->put_bytes(data, length);
    close_element(tag, start);
}

// Converts the dotted text straight to BER, last arc first. arcs must be the number of arcs in the
// text, because the loop trusts it to stop before the first two.
int32_t CPmsBerEncoder::put_oid(const char* text, uint64_t length, uint64_t arcs)
{
    const uint64_t start = m_writer->written();
    // The first two arcs share one sub-identifier, so a single arc can't be expressed. No arcs at
    // all is allowed and gives an element without content.
    if (arcs == 1) {
        NPms::log_error("encode error:oid size is 1.");
        return kPmsBadArgument;
    }
    if (arcs >= 2) {
        // The arcs after the second, last to first.
        const char* end = text + length;
        for (uint64_t i = arcs; i > 2; --i) {
            // Plain short runs of digits are converted while looking for their dot.
            const char* dot = end;
            uint32_t value = 0;
            uint32_t scale = 1;
            int digits = 0;
            bool plain = true;
            while (dot > text && dot[-1] != '.') {
                const char c = *--dot;
                // Nine digits always fit in 32 bits, as does the scale of 10^9 reached after them.
                // A tenth digit or another character only clears plain; the scan still goes on to
                // the dot so that pms_parse_subid gets the whole arc.
                if (c < '0' || c > '9' || digits == 9) {
                    plain = false;
                } else if (plain) {
                    // Digits arrive from the right: "311" adds 1 * 1, 1 * 10 and 3 * 100.
                    value += static_cast<uint32_t>(c - '0') * scale;
                    scale *= 10;
                    ++digits;
                }
            }
            m_writer->put_subid(plain && digits > 0 ? value : pms_parse_subid(dot, end));
            // Steps over the dot, so end is again just past the next arc to the left.
            end = dot > text ? dot - 1 : dot;
        }
        // Only the first two arcs are left. For "1.3.6" the loop has written 6, and "1.3" becomes
        // 40 * 1 + 3 = 43.
        const char* dot = static_cast<const char*>(std::memchr(text, '.', end - text));
        const uint64_t first = pms_parse_subid(text, dot != nullptr ? dot : end);
        const uint64_t second = dot != nullptr ? pms_parse_subid(dot + 1, end) : 0;
        m_writer->put_subid(40 * first + second);
    }
    close_element(kPmsObjectIdType, start);
    return kPmsOk;
}

// ---- The message

int32_t CPmsBerEncoder::translate_packet(IPmsSnmpPacket* packet)
{
    if (packet == nullptr || m_buffer == nullptr)
        return kPmsBadArgument;
    IPmsSnmpTarget* target = packet->get_target();
    IPmsPdu* pdu = packet->get_pdu();
    if (target == nullptr || pdu == nullptr)
        return kPmsBadArgument;
    // Has to be set before translate_pdu, which chooses the trap layout by it, and before the
    // community header, which writes it.
    m_version = target->get_version();
    // The block is exactly as large as the largest message allowed, so running out of room and a
    // message too large are the same event.
    const uint64_t size = target->get_max_message_size();
    if (!m_buffer->allocate(size))
        return kPmsNoMemory;
    m_writer.emplace(m_buffer->get_base(), size);
    m_count = 0;

    // The message is built from its end: bindings, PDU fields, PDU tag, then community and
    // version, and last the outer SEQUENCE. Overflow is remembered by the writer and asked for
    // after each stage, so single puts need no check.
    if (const int32_t status = translate_pdu(pdu); status != kPmsOk)
        return status;
    if (m_writer->overflow())
        return kPmsMessageTooLarge;
    if (const int32_t status = target->accept(this); status != kPmsOk)
        return status;
    if (m_writer->overflow())
        return kPmsMessageTooLarge;
    close_element(kSequence, 0);
    if (m_writer->overflow())
        return kPmsMessageTooLarge;
    // The finished message lies at the end of the block; the offset marks its first byte.
    m_buffer->set_data_offset(m_writer->position());
    return kPmsOk;
}

int32_t CPmsBerEncoder::translate_community_header(CPmsCommunityTarget* target)
{
    const char* community = target->get_community();
    // Community before version, as the version must come first on the wire. A null community is
    // sent as an empty string.
    put_octets(kPmsOctetString,
               reinterpret_cast<const uint8_t*>(community != nullptr ? community : ""),
               community != nullptr ? std::strlen(community) : 0);
    put_signed(kPmsInteger, m_version);
    return kPmsOk;
}

int32_t CPmsBerEncoder::translate_usm_header(CPmsUsmTarget*)
{
    return kPmsUnsupported;
}

int32_t CPmsBerEncoder::translate_pdu(IPmsPdu* pdu)
{
    const uint8_t tag = pdu_tag(pdu->get_type());
    // A type without a tag is refused before anything is written.
    if (tag == 0)
        return kPmsBadArgument;
    int32_t made = kPmsOk;
    CPmsVarBindList* list = pms_var_binds_of(pdu, &made);
    if (list == nullptr)
        return made;
    // For the types that send names only, each value goes out as NULL while the binding keeps its
    // own value.
    m_names_only = pms_sends_names_only(pdu->get_type());
    if (const int32_t status = translate_var_bind_list(list); status != kPmsOk)
        return status;
    int32_t status = kPmsOk;
    if (pdu->get_type() == kPmsPduTrap)
        status = m_version == 0 ? translate_v1_trap_fields(pdu) : translate_v2_trap_fields(pdu);
    else
        status = translate_request_fields(pdu);
    if (status != kPmsOk)
        return status;
    // 0 as the start is right because the PDU is the first thing written: all bytes so far belong
    // to it.
    close_element(tag, 0);
    return m_writer->overflow() ? kPmsMessageTooLarge : kPmsOk;
}

int32_t CPmsBerEncoder::translate_var_bind_list(CPmsVarBindList* list)
{
    // Last to first, so the bindings stand in list order on the wire.
    for (uint64_t i = list->count(); i > 0; --i) {
        if (const int32_t status = translate_var_bind(list->at(i - 1)); status != kPmsOk)
            return status;
        if (m_writer->overflow())
            return kPmsMessageTooLarge;
        // Counted only after the overflow check, so m_count holds the bindings that fitted,
        // counted from the end of the list.
        ++m_count;
    }
    close_element(kSequence, 0);
    return m_writer->overflow() ? kPmsMessageTooLarge : kPmsOk;
}

int32_t CPmsBerEncoder::translate_var_bind(CPmsVarBind* bind)
{
    if (bind == nullptr || bind->get_oid() == nullptr || bind->get_value() == nullptr)
        return kPmsBadArgument;
    // Value first, then name, so that the name precedes it on the wire. visit_null doesn't use its
    // argument, which makes the null pointer fine.
    if (const int32_t status = m_names_only ? visit_null(nullptr) : bind->get_value()->accept(this);
        status != kPmsOk)
        return status;
    // Must be saved now, because visit_object_id overwrites m_last_length with the size of the
    // name. A name of 10 bytes and a NULL of 2 give a content of 12 and, with tag and length, a
    // binding of 14.
    const uint64_t value_length = m_last_length;
    if (const int32_t status = visit_object_id(bind->get_oid()); status != kPmsOk)
        return status;
    const uint64_t content = value_length + m_last_length;
    const uint32_t octets = m_writer->put_length(content);
    m_writer->put_byte(kSequence);
    m_last_length = 1 + octets + content;
    return kPmsOk;
}

int32_t CPmsBerEncoder::translate_request_fields(IPmsPdu* pdu)
{
    // Reverse of the wire order, which is request-id, error-status, error-index.
    put_signed(kPmsInteger, static_cast<int32_t>(pdu->get_error_index()));
    put_signed(kPmsInteger, pdu->get_error_status());
    put_signed(kPmsInteger, pdu->get_request_id());
    return kPmsOk;
}

int32_t CPmsBerEncoder::translate_v1_trap_fields(IPmsPdu* pdu)
{
    IPmsValue* stamp = pdu->get_time_stamp();
    const CPmsObjectId* trap = pdu->get_enterprise();
    if (stamp == nullptr || trap == nullptr)
        return kPmsBadArgument;
    // The PDU keeps its trap OID; the enterprise is a shortened copy.
    CPmsObjectId enterprise;
    if (enterprise.assign(trap) != kPmsOk)
        return kPmsNoMemory;
    const uint64_t arcs = enterprise.size();
    // A trap OID must end in a 0 and the trap number. The test for two arcs comes first, since
    // arcs - 2 would wrap below that.
    if (arcs < 2 || enterprise.element(arcs - 2, nullptr) != 0)
        return kPmsBadArgument;
    const uint32_t last = enterprise.element(arcs - 1, nullptr);
    if (enterprise.erase(arcs - 2, 2) != kPmsOk)
        return kPmsBadArgument;
    // 1.3.6.1.4.1.9.0.5 splits into enterprise 1.3.6.1.4.1.9, generic 6 and specific 5.
    // 1.3.6.1.6.3.1.1.5.0.4 leaves the standard parent, so it becomes generic 3 and specific 0.
    int32_t generic = 6;
    uint32_t specific = last;
    if (enterprise.compare_text(kSnmpTraps, nullptr) == kPmsOidEqual) {
        generic = static_cast<int32_t>(last - 1);
        specific = 0;
    }
    // The time stamp is the last field of the trap header, so it is written first, and the
    // enterprise last.
    if (const int32_t status = stamp->accept(this); status != kPmsOk)
        return status;
    put_signed(kPmsInteger, static_cast<int32_t>(specific));
    put_signed(kPmsInteger, generic);
    // The agent address always goes out as 0.0.0.0.
    static constexpr uint8_t kNoAgent[4] = {0, 0, 0, 0};
    put_octets(kPmsIpAddressType, kNoAgent, 4);
    return put_oid(enterprise.text(), enterprise.text_length(), enterprise.size());
}

int32_t CPmsBerEncoder::translate_v2_trap_fields(IPmsPdu*)
{
    return kPmsUnsupported;
}

// ---- Values

int32_t CPmsBerEncoder::visit_object_id(CPmsObjectId* value)
{
    return put_oid(value->text(), value->text_length(), value->size());
}

// Takes the tag from the object, so the IP address kinds can use this method and still go out
// under their own tag.
int32_t CPmsBerEncoder::visit_octet_string(CPmsOctetString* value)
{
    put_octets(static_cast<uint8_t>(value->type()), value->octets(), value->size());
    return kPmsOk;
}

int32_t CPmsBerEncoder::visit_integer(CPmsInteger32* value)
{
    put_signed(kPmsInteger, value->value());
    return kPmsOk;
}

int32_t CPmsBerEncoder::visit_null(CPmsNull*)
{
    put_octets(kPmsNullType, nullptr, 0);
    return kPmsOk;
}

int32_t CPmsBerEncoder::visit_counter32(CPmsCounter32* value)
{
    return visit_gauge32(value);
}

// Shared by Counter32 and TimeTicks, told apart by the object's type. Written unsigned, so values
// from 2^31 up get a leading zero octet and don't read as negative.
int32_t CPmsBerEncoder::visit_gauge32(CPmsGauge32* value)
{
    put_unsigned(static_cast<uint8_t>(value->type()), value->value());
    return kPmsOk;
}

int32_t CPmsBerEncoder::visit_time_ticks(CPmsTimeTicks* value)
{
    return visit_gauge32(value);
}

int32_t CPmsBerEncoder::visit_counter64(CPmsCounter64* value)
{
    put_unsigned(kPmsCounter64Type, value->value());
    return kPmsOk;
}

int32_t CPmsBerEncoder::visit_ip_address(CPmsIpAddress* value)
{
    return visit_octet_string(value);
}

int32_t CPmsBerEncoder::visit_ipv6_address(CPmsIpv6Address* value)
{
    return visit_octet_string(value);
}

int32_t CPmsBerEncoder::visit_udp_address(CPmsUdpAddress*)
{
    // Nothing is written for this kind; the code travels up and ends the whole encoding.
    return kPmsUnsupported;
}

int32_t CPmsBerEncoder::visit_ipx_address(CPmsIpxAddress*)
{
    return kPmsUnsupported;
}

int32_t CPmsBerEncoder::visit_exception(CPmsException* value)
{
    // The tag alone names the exception, so noSuchObject goes out as 80 00.
    put_octets(static_cast<uint8_t>(value->type()), nullptr, 0);
    return kPmsOk;
}
