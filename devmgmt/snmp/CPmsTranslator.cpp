// The codec entry and its one provider, registered when the library loads.
#include "devmgmt/snmp/CPmsTranslator.h"

#include <new>

#include "devmgmt/net/PmcOwned.h"
#include "devmgmt/snmp/CPmsBerDecoder.h"
#include "devmgmt/snmp/CPmsBerEncoder.h"
#include "devmgmt/snmp/CPmsSnmpPacket.h"
#include "devmgmt/snmp/IPmsPdu.h"
#include "devmgmt/snmp/IPmsSnmpTarget.h"
#include "devmgmt/snmp/PmsStatus.h"

namespace {

class TransStream : public IPmsTransProvider
{
public:
    CPmsBerEncoder* create_encoder(CPmsRawPacket* buffer, int32_t* err) override
    {
        auto* encoder = new (std::nothrow) CPmsBerEncoder(buffer);
        *err = encoder != nullptr ? kPmsOk : kPmsNoMemory;
        return encoder;
    }
    CPmsBerDecoder* create_decoder(CPmsRawPacket* buffer, int32_t translate_type,
                                   int32_t* err) override
    {
        auto* decoder = new (std::nothrow) CPmsBerDecoder(buffer, translate_type);
        *err = decoder != nullptr ? kPmsOk : kPmsNoMemory;
        return decoder;
    }
};

// Lives in this file so that every user of the translator links the registration too.
TransStream g_stream;
const bool g_registered = [] {
    CPmsTranslator::instance().register_stream(&g_stream);
    return true;
}();

// A packet over a caller's PDU and target that gives them back instead of releasing them.
class CBorrowedPacket
{
public:
    CBorrowedPacket(IPmsPdu* pdu, IPmsSnmpTarget* target)
    {
        m_packet.set_pdu(pdu);
        m_packet.set_target(target);
        m_pdu = pdu;
        m_target = target;
    }
    ~CBorrowedPacket()
    {
        // What the codec made in place of a missing PDU or target is not the caller's.
        CPmcOwned<IPmsPdu> pdu(m_packet.take_pdu());
        CPmcOwned<IPmsSnmpTarget> target(m_packet.take_target());
        if (pdu.get() == m_pdu)
            (void)pdu.release();
        if (target.get() == m_target)
            (void)target.release();
    }
    CPmsSnmpPacket* get() { return &m_packet; }

private:
    CPmsSnmpPacket m_packet;
    IPmsPdu* m_pdu;
    IPmsSnmpTarget* m_target;
};

} // namespace

CPmsTranslator& CPmsTranslator::instance()
{
    // Ends with the library's static objects, so that an unloaded devmgmt.dll leaves nothing
    // behind. The provider's registration makes it when the library loads: it ends after every
    // object made later.
    static CPmsTranslator translator;
    return translator;
}

int32_t CPmsTranslator::encode_pdu(IPmsPdu* pdu, IPmsSnmpTarget* target, CPmsRawPacket* buffer,
                                   uint64_t* count)
{
    CBorrowedPacket packet(pdu, target);
    return encode_packet(packet.get(), buffer, count);
}

int32_t CPmsTranslator::encode_packet(IPmsSnmpPacket* packet, CPmsRawPacket* buffer,
                                      uint64_t* count)
{
    if (m_provider == nullptr)
        return kPmsEmptyOid;
    if (packet == nullptr || buffer == nullptr)
        return kPmsBadArgument;
    int32_t status = kPmsOk;
    const CPmcOwned<CPmsBerEncoder> encoder(m_provider->create_encoder(buffer, &status));
    if (encoder == nullptr)
        return status;
    status = encoder->translate_packet(packet);
    if (count != nullptr)
        *count = encoder->encoded_count();
    return status;
}

int32_t CPmsTranslator::decode_pdu(CPmsRawPacket* buffer, IPmsPdu* pdu, IPmsSnmpTarget* target,
                                   int32_t translate_type)
{
    CBorrowedPacket packet(pdu, target);
    return decode_packet(buffer, packet.get(), translate_type);
}

int32_t CPmsTranslator::decode_packet(CPmsRawPacket* buffer, IPmsSnmpPacket* packet,
                                      int32_t translate_type)
{
    return decode(buffer, packet, translate_type, false);
}

int32_t CPmsTranslator::peek_header(CPmsRawPacket* buffer, int32_t* error_status,
                                    int32_t* request_id, int32_t translate_type)
{
    if (m_provider == nullptr)
        return kPmsEmptyOid;
    if (buffer == nullptr || error_status == nullptr || request_id == nullptr)
        return kPmsBadArgument;
    CPmsSnmpPacket packet;
    const int32_t status = decode(buffer, &packet, translate_type, true);
    if (status == kPmsOk) {
        *request_id = packet.get_pdu()->get_request_id();
        *error_status = packet.get_pdu()->get_error_status();
    }
    return status;
}

int32_t CPmsTranslator::decode(CPmsRawPacket* buffer, IPmsSnmpPacket* packet,
                               int32_t translate_type, bool header_only)
{
    if (m_provider == nullptr)
        return kPmsEmptyOid;
    if (packet == nullptr || buffer == nullptr)
        return kPmsBadArgument;
    int32_t status = kPmsOk;
    const CPmcOwned<CPmsBerDecoder> decoder(
        m_provider->create_decoder(buffer, translate_type, &status));
    if (decoder == nullptr)
        return status;
    decoder->set_header_only(header_only);
    return decoder->translate_packet(packet);
}
