// The process-wide entry of the message codec: hands each call to the registered provider.
#pragma once

#include <cstdint>

class CPmsBerDecoder;
class CPmsBerEncoder;
class CPmsRawPacket;
class IPmsPdu;
class IPmsSnmpPacket;
class IPmsSnmpTarget;

// Makes the encoder and decoder objects of one codec.
class IPmsTransProvider
{
public:
    // Null and -3 when out of memory.
    [[nodiscard]] virtual CPmsBerEncoder* create_encoder(CPmsRawPacket* buffer, int32_t* err) = 0;
    [[nodiscard]] virtual CPmsBerDecoder* create_decoder(CPmsRawPacket* buffer,
                                                         int32_t translate_type, int32_t* err) = 0;

protected:
    ~IPmsTransProvider() = default;
};

// Results: 0, -2 bad argument, -3 out of memory, -5 unsupported, -8 no codec registered, -211
// message larger than the target's maximum size, -250 malformed input. A failing call leaves
// the packet partly filled.
class CPmsTranslator
{
public:
    [[nodiscard]] static CPmsTranslator& instance();

    // Encodes the PDU for the target; neither is taken over.
    virtual int32_t encode_pdu(IPmsPdu* pdu, IPmsSnmpTarget* target, CPmsRawPacket* buffer,
                               uint64_t* count);
    // count: var-binds encoded, from the end of the list (after -211: before the overflow).
    virtual int32_t encode_packet(IPmsSnmpPacket* packet, CPmsRawPacket* buffer, uint64_t* count);
    // Decodes into the PDU and target; neither is taken over.
    virtual int32_t decode_pdu(CPmsRawPacket* buffer, IPmsPdu* pdu, IPmsSnmpTarget* target,
                               int32_t translate_type);
    // translate_type: the target a packet without one gets (0 community; -1 none: -2).
    virtual int32_t decode_packet(CPmsRawPacket* buffer, IPmsSnmpPacket* packet,
                                  int32_t translate_type);
    // Reads only up to error-index: the answer's request-id and error-status.
    virtual int32_t peek_header(CPmsRawPacket* buffer, int32_t* error_status, int32_t* request_id,
                                int32_t translate_type);

    // Makes the provider current; called once, at load time.
    void register_stream(IPmsTransProvider* provider) { m_provider = provider; }

private:
    CPmsTranslator() = default;
    virtual ~CPmsTranslator() = default;
    int32_t decode(CPmsRawPacket* buffer, IPmsSnmpPacket* packet, int32_t translate_type,
                   bool header_only);

    IPmsTransProvider* m_provider = nullptr;
};
