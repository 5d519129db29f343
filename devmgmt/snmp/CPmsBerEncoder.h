// Encodes a packet into SNMPv1/v2c BER, writing backwards into a block of the target's size.
#pragma once

#include <cstdint>
#include <optional>

#include "devmgmt/snmp/IPmsBerCodec.h"
#include "devmgmt/snmp/IPmsValue.h"
#include "devmgmt/snmp/internal/CPmsBerWriter.h"

class CPmsBerEncoder : public IPmsBerCodec, public IPmsValueVisitor
{
public:
    explicit CPmsBerEncoder(CPmsRawPacket* buffer) : m_buffer(buffer) {}

    int32_t translate_community_header(CPmsCommunityTarget* target) override;
    int32_t translate_usm_header(CPmsUsmTarget* target) override;
    void destroy() override { delete this; }
    // On success the message is the data-length bytes at the buffer's data start.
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

    // Var-binds encoded, counted from the end of the list.
    [[nodiscard]] uint64_t encoded_count() const { return m_count; }

private:
    // Closes an element whose content began at content_start bytes written: its length and tag.
    void close_element(uint8_t tag, uint64_t content_start);
    void put_signed(uint8_t tag, int32_t value);
    void put_unsigned(uint8_t tag, uint64_t value);
    void put_octets(uint8_t tag, const uint8_t* data, uint64_t length);
    [[nodiscard]] int32_t put_oid(const char* text, uint64_t length, uint64_t arcs);

    CPmsRawPacket* m_buffer;
    int32_t m_version = -1;
    uint64_t m_count = 0;
    std::optional<CPmsBerWriter> m_writer;
    uint64_t m_last_length = 0; // tag + length octets + content of the last element
    bool m_names_only = false;  // the PDU's values go out as NULL
};
