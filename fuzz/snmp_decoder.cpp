// Fuzz target of the SNMP message decoder: any datagram decodes or fails cleanly, and what
// decodes encodes again.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "devmgmt/snmp/CPmsBerDecoder.h"
#include "devmgmt/snmp/CPmsRawPacket.h"
#include "devmgmt/snmp/CPmsTranslator.h"
#include "devmgmt/snmp/IPmsSnmpPacket.h"
#include "devmgmt/snmp/IPmsSnmpTarget.h"

// Copies the input into a raw packet, peeks at its header, decodes it and, when decoding gives 0,
// encodes the result into a second raw packet. The results of peeking and encoding are dropped, so
// refusing a datagram is as good an outcome as decoding it. Each packet made is released before
// the return.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CPmsTranslator& translator = CPmsTranslator::instance();
    CPmsRawPacket* raw = pms_create_raw_packet(nullptr);
    if (raw == nullptr || !raw->allocate(size)) {
        if (raw != nullptr)
            raw->release();
        return 0;
    }
    // An empty input may come with a null pointer, which memcpy must not be given even for a
    // length of zero.
    if (size > 0)
        std::memcpy(raw->get_base(), data, size);

    int32_t error_status = 0;
    int32_t request_id = 0;
    (void)translator.peek_header(raw, &error_status, &request_id, kPmsTranslateCommunity);

    IPmsSnmpPacket* packet = pms_create_snmp_packet(nullptr);
    if (packet != nullptr && translator.decode_packet(raw, packet, kPmsTranslateCommunity) == 0) {
        packet->get_target()->set_max_message_size(size + 64);
        CPmsRawPacket* out = pms_create_raw_packet(nullptr);
        if (out != nullptr) {
            uint64_t count = 0;
            (void)translator.encode_packet(packet, out, &count);
            out->release();
        }
    }
    if (packet != nullptr)
        packet->release();
    raw->release();
    return 0;
}
