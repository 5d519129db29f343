// Helpers of the codec tests: messages to encode, datagrams to decode, captured log lines.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "devmgmt/log/CPmcLogManager.h"
#include "devmgmt/snmp/CPmsObjectId.h"
#include "devmgmt/snmp/CPmsRawPacket.h"
#include "devmgmt/snmp/CPmsTarget.h"
#include "devmgmt/snmp/CPmsTranslator.h"
#include "devmgmt/snmp/CPmsVarBindList.h"
#include "devmgmt/snmp/IPmsPdu.h"
#include "devmgmt/snmp/IPmsSnmpPacket.h"
#include "tests/devmgmt/log/LogTestSupport.h"
#include "tests/devmgmt/snmp/PmsTestSupport.h"

namespace NPmsTest {

using Bytes = std::vector<uint8_t>;

// One BER element: tag, definite length, content.
inline Bytes tlv(uint8_t tag, const Bytes& content)
{
    Bytes out{tag};
    const size_t n = content.size();
    if (n < 0x80) {
        out.push_back(static_cast<uint8_t>(n));
    } else if (n < 0x100) {
        out.insert(out.end(), {0x81, static_cast<uint8_t>(n)});
    } else {
        out.insert(out.end(), {0x82, static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n)});
    }
    out.insert(out.end(), content.begin(), content.end());
    return out;
}

inline Bytes cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

inline Bytes community(const std::string& text)
{
    return tlv(0x04, Bytes(text.begin(), text.end()));
}

// version, "public" and a PDU of the tag with request-id 1 and the given error fields.
inline Bytes message(const Bytes& var_binds, uint8_t pdu_tag = 0xA2, uint8_t version = 0,
                     uint8_t error_status = 0, uint8_t error_index = 0)
{
    const Bytes pdu = tlv(pdu_tag, cat({tlv(0x02, {0x01}), tlv(0x02, {error_status}),
                                        tlv(0x02, {error_index}), tlv(0x30, var_binds)}));
    return tlv(0x30, cat({tlv(0x02, {version}), community("public"), pdu}));
}

// One var-bind named 1.3.6 with the value's encoded bytes.
inline Bytes var_bind(const Bytes& value)
{
    return tlv(0x30, cat({Bytes{0x06, 0x02, 0x2b, 0x06}, value}));
}

// A raw packet holding a received datagram (data start = base).
inline Owned<CPmsRawPacket> datagram(const Bytes& bytes)
{
    Owned<CPmsRawPacket> raw(pms_create_raw_packet(nullptr));
    EXPECT_TRUE(raw->allocate(bytes.size()));
    if (!bytes.empty())
        std::copy(bytes.begin(), bytes.end(), raw->get_base());
    return raw;
}

// The message bytes of an encoded raw packet.
inline Bytes encoded(const CPmsRawPacket& raw)
{
    return Bytes(raw.get_data_start(), raw.get_data_start() + raw.get_data_length());
}

// A community target: "public", the version, a maximum size.
inline Owned<CPmsCommunityTarget> community_target(int32_t version = 0, uint64_t size = 1400)
{
    Owned<CPmsCommunityTarget> target(pms_create_community_target(nullptr));
    target->set_version(version);
    target->set_max_message_size(size);
    EXPECT_EQ(target->set_community("public"), 0);
    return target;
}

// A PDU of the type and request-id with bindings named by the texts and NULL values.
inline Owned<IPmsPdu> pdu_of(int32_t type, int32_t request_id,
                             std::initializer_list<const char*> names = {})
{
    Owned<IPmsPdu> pdu(pms_create_pdu(nullptr));
    pdu->set_type(type);
    pdu->set_request_id(request_id);
    pdu->set_error_status(0);
    for (const char* name : names)
        EXPECT_EQ(pdu->add(pms_create_oid(name, nullptr), nullptr), 0);
    return pdu;
}

// Encodes the PDU for the target; the status and the message bytes.
inline int32_t encode(IPmsPdu* pdu, IPmsSnmpTarget* target, Bytes* out = nullptr,
                      uint64_t* count = nullptr)
{
    Owned<CPmsRawPacket> raw(pms_create_raw_packet(nullptr));
    const int32_t status = CPmsTranslator::instance().encode_pdu(pdu, target, raw.get(), count);
    if (status == 0 && out != nullptr)
        *out = encoded(*raw);
    return status;
}

// The lines the "snmp" category writes during a test, at every level.
class CCodecLogTest : public QvTest::CLogTest
{
protected:
    void SetUp() override
    {
        QvTest::CLogTest::SetUp();
        IPmcLogCategory* category = CPmcLogManager::instance().get_category("snmp");
        ASSERT_EQ(category->add_sink(&m_sink), 0);
        ASSERT_EQ(category->set_level_mask(31), 0);
    }

    // The messages written, without the line's time, ids and name; with the level word.
    std::vector<std::string> messages() const
    {
        std::vector<std::string> out;
        for (const std::string& line : m_sink.lines) {
            const size_t word = line.find(", Error, ") != std::string::npos
                                    ? line.find(", Error, ")
                                    : line.find(", Info , ");
            out.push_back(word == std::string::npos ? line : line.substr(word + 2));
        }
        return out;
    }
    void forget_lines() { m_sink.lines.clear(); }

    QvTest::CKeepingSink m_sink{"codec-test"};
};

} // namespace NPmsTest
