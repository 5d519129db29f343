// Decodes SNMPv1/v2c BER from a received datagram into a packet, reusing its objects.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "devmgmt/snmp/IPmsBerCodec.h"
#include "devmgmt/snmp/IPmsValue.h"
#include "devmgmt/snmp/internal/CPmsBerReader.h"

// Translate types: what target a packet without one gets.
constexpr int32_t kPmsTranslateNone = -1;
// The one type for which translate_packet creates a target by itself.
constexpr int32_t kPmsTranslateCommunity = 0;

// Decodes one buffer through two visitor roles: the target calls back for its header, the values
// for their content. translate_packet is the entry point, since it sets up the reader that the
// other methods use without checking for it.
class CPmsBerDecoder : public IPmsBerCodec, public IPmsValueVisitor
{
public:
    // Only stores the pointer; a null buffer is reported by translate_packet.
    CPmsBerDecoder(CPmsRawPacket* buffer, int32_t translate_type)
        : m_buffer(buffer), m_translate_type(translate_type)
    {}

    int32_t translate_community_header(CPmsCommunityTarget* target) override;
    int32_t translate_usm_header(CPmsUsmTarget* target) override;
    // Needs an object made with new, which must not be used afterwards.
    void destroy() override { delete this; }
    int32_t translate_packet(IPmsSnmpPacket* packet) override;
    int32_t translate_pdu(IPmsPdu* pdu) override;
    int32_t translate_var_bind_list(CPmsVarBindList* list) override;
    int32_t translate_var_bind(CPmsVarBind* bind) override;
    int32_t translate_request_fields(IPmsPdu* pdu) override;
    int32_t translate_v1_trap_fields(IPmsPdu* pdu) override;
    int32_t translate_v2_trap_fields(IPmsPdu* pdu) override;

    int32_t visit_object_id(CPmsObjectId* value) override;
    int32_t visit_octet_string(CPmsOctetString* value) override;
    int32_t visit_integer(CPmsInteger32* value) override;
    int32_t visit_null(CPmsNull* value) override;
    int32_t visit_counter32(CPmsCounter32* value) override;
    int32_t visit_gauge32(CPmsGauge32* value) override;
    int32_t visit_time_ticks(CPmsTimeTicks* value) override;
    int32_t visit_counter64(CPmsCounter64* value) override;
    int32_t visit_ip_address(CPmsIpAddress* value) override;
    int32_t visit_ipv6_address(CPmsIpv6Address* value) override;
    int32_t visit_udp_address(CPmsUdpAddress* value) override;
    int32_t visit_ipx_address(CPmsIpxAddress* value) override;
    int32_t visit_exception(CPmsException* value) override;

    // Stops after error-index: only the header is read.
    void set_header_only(bool header_only) { m_header_only = header_only; }

private:
    [[nodiscard]] int32_t read_integer(uint8_t tag, uint32_t& value);
    [[nodiscard]] int32_t read_octets(IPmsValue* value);
    [[nodiscard]] int32_t read_empty(uint8_t tag);
    // May throw std::bad_alloc; visit_object_id, its caller, catches it.
    void append_arc(uint32_t arc);

    // Lent, not freed here, so it has to outlive the decoder's use.
    CPmsRawPacket* m_buffer;
    // -1 until a community header has been read, then 0 for SNMPv1 or 1 for SNMPv2c.
    int32_t m_version = -1;
    int32_t m_translate_type;
    bool m_header_only = false;
    // Empty until translate_packet knows the range to read; each call replaces it.
    std::optional<CPmsBerReader> m_reader;
    std::string m_oid_text; // reused for every OID of a message
};
