// SNMP agents on the emulated machine's datagram switch: a MIB of rows answered as printers
// answer, with the faults tests need (endOfMibView, a repeated name, tooBig, strays, foreign
// request-ids, oversize answers).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "devmgmt/snmp/CPmsVarBind.h"
#include "platform/emu/EmuSock.h"
#include "tests/devmgmt/snmp/CodecTestSupport.h"

namespace NPmsTest {

struct CMibRow
{
    std::string oid;
    int32_t type = kPmsInteger;
    std::string value;
    bool writable = false;
};

// The sub-identifiers of a dotted text, for the order agents keep.
inline std::vector<uint32_t> subids_of(const std::string& text)
{
    std::vector<uint32_t> out;
    size_t at = 0;
    while (at < text.size()) {
        const size_t dot = text.find('.', at);
        out.push_back(static_cast<uint32_t>(std::stoul(text.substr(at, dot - at))));
        at = dot == std::string::npos ? text.size() : dot + 1;
    }
    return out;
}

// What a request heard: its type, request-id, binding names and the types of their values.
struct CHeard
{
    int32_t type = 0;
    int32_t request_id = 0;
    std::vector<std::string> names;
    std::vector<int32_t> value_types;
    uint16_t from_port = 0; // the port the request left from
};

// The largest answer the agents send.
constexpr uint64_t kAnswerSize = 2000;

struct CAgentFaults
{
    bool end_of_mib_view = false;  // past the last row: endOfMibView, else noSuchName
    std::string repeat_from{};     // a GETNEXT of this name is answered with the same name
    uint64_t too_big_above = 0;    // requests of more bindings are refused as tooBig
    size_t silent_from = SIZE_MAX; // requests from this number (0-based) on get no answer
    std::string endless_column{};  // GETNEXT under this column always finds one row more
    size_t surplus = 0;            // bindings added to each answer, copies of its last
    bool deepening = false;        // GETNEXT of a name answers the name with ".1" appended
    // Datagrams sent before the real answer to request number n (0-based), given its bytes.
    std::function<std::vector<QvEmu::CSwitchReply>(size_t n, const Bytes& answer)> before{};
};

// An agent at an address and port of the switch, removed with the object.
class CSwitchSnmpAgent
{
public:
    CSwitchSnmpAgent(std::string address, uint16_t port, std::vector<CMibRow> mib,
                     CAgentFaults faults = {})
        : m_address(std::move(address)), m_port(port), m_mib(std::move(mib)),
          m_faults(std::move(faults))
    {
        std::sort(m_mib.begin(), m_mib.end(), [](const CMibRow& a, const CMibRow& b) {
            return subids_of(a.oid) < subids_of(b.oid);
        });
        EXPECT_TRUE(QvEmu::AddSwitchAgent(
            m_address, m_port, [this](const QvEmu::CSwitchDatagram& in) { return answer(in); }));
    }
    ~CSwitchSnmpAgent() { QvEmu::RemoveSwitchAgent(m_address, m_port); }
    CSwitchSnmpAgent(const CSwitchSnmpAgent&) = delete;
    CSwitchSnmpAgent& operator=(const CSwitchSnmpAgent&) = delete;

    [[nodiscard]] std::vector<CHeard> heard() const
    {
        const std::lock_guard<std::mutex> guard(m_lock);
        return m_heard;
    }
    [[nodiscard]] std::string value_of(const std::string& oid) const
    {
        const std::lock_guard<std::mutex> guard(m_lock);
        for (const CMibRow& row : m_mib)
            if (row.oid == oid)
                return row.value;
        return "";
    }

private:
    std::vector<QvEmu::CSwitchReply> answer(const QvEmu::CSwitchDatagram& in)
    {
        Owned<IPmsPdu> request(pms_create_pdu(nullptr));
        // An agent's answers are bounded by what a datagram carries, not by our requests' size;
        // they stay within the library's receive block.
        Owned<CPmsCommunityTarget> target = community_target(0, kAnswerSize);
        Owned<CPmsRawPacket> raw = datagram(in.bytes);
        if (CPmsTranslator::instance().decode_pdu(raw.get(), request.get(), target.get(), 0) != 0)
            return {};
        const std::lock_guard<std::mutex> guard(m_lock);
        CHeard heard{request->get_type(), request->get_request_id(), {}, {}, in.fromPort};
        const CPmsVarBindList* binds = request->get_var_binds();
        const uint64_t count = binds != nullptr ? binds->count() : 0;
        for (uint64_t i = 0; i < count; ++i) {
            heard.names.push_back(binds->at(i)->get_oid()->text());
            heard.value_types.push_back(binds->at(i)->get_value()->type());
        }
        const size_t n = m_heard.size();
        m_heard.push_back(heard);
        if (n >= m_faults.silent_from || std::string(target->get_community()) != "public")
            return {};

        Owned<IPmsPdu> reply = pdu_of(kPmsPduResponse, request->get_request_id());
        if (m_faults.too_big_above != 0 && count > m_faults.too_big_above) {
            reply->set_error_status(1);
            copy_names(*request, *reply);
        } else {
            fill(heard, *request, *reply);
            const CPmsVarBindList* answered = reply->get_var_binds();
            const CPmsVarBind* last = answered != nullptr && answered->count() > 0
                                          ? answered->at(answered->count() - 1)
                                          : nullptr;
            for (size_t i = 0; last != nullptr && i < m_faults.surplus; ++i)
                EXPECT_EQ(reply->push_back(last->clone(nullptr)), 0);
        }
        Bytes bytes;
        EXPECT_EQ(encode(reply.get(), target.get(), &bytes), 0);
        std::vector<QvEmu::CSwitchReply> out;
        if (m_faults.before)
            out = m_faults.before(n, bytes);
        out.push_back(QvEmu::CSwitchReply{.bytes = bytes});
        return out;
    }

    static void copy_names(const IPmsPdu& request, IPmsPdu& reply)
    {
        const CPmsVarBindList* binds = request.get_var_binds();
        for (uint64_t i = 0; binds != nullptr && i < binds->count(); ++i)
            EXPECT_EQ(reply.add(pms_create_oid(binds->at(i)->get_oid()->text(), nullptr),
                                binds->at(i)->get_value()->clone(nullptr)),
                      0);
    }

    // The row of each name (GET, SET) or the row after it (GETNEXT); the first failing binding
    // gives the error, SNMPv1 style, with the request's bindings.
    void fill(const CHeard& heard, const IPmsPdu& request, IPmsPdu& reply)
    {
        const CPmsVarBindList* binds = request.get_var_binds();
        for (size_t i = 0; i < heard.names.size(); ++i) {
            const std::string& name = heard.names[i];
            const CMibRow* row = nullptr;
            bool past_end = false;
            if (heard.type == kPmsPduGetNext) {
                if (m_faults.deepening) {
                    m_made = CMibRow{name + ".1", kPmsInteger, "1"};
                    row = &m_made;
                } else if (!m_faults.repeat_from.empty() && name == m_faults.repeat_from) {
                    m_made = CMibRow{name, kPmsInteger, "7"};
                    row = &m_made;
                } else if (!m_faults.endless_column.empty()) {
                    const std::string& column = m_faults.endless_column;
                    const uint32_t last = name == column ? 0 : subids_of(name).back();
                    m_made = CMibRow{column + "." + std::to_string(last + 1), kPmsInteger, "1"};
                    row = &m_made;
                } else {
                    const auto key = subids_of(name);
                    const auto next =
                        std::find_if(m_mib.begin(), m_mib.end(),
                                     [&](const CMibRow& r) { return subids_of(r.oid) > key; });
                    row = next != m_mib.end() ? &*next : nullptr;
                    past_end = row == nullptr;
                }
            } else {
                const auto found = std::find_if(m_mib.begin(), m_mib.end(),
                                                [&](const CMibRow& r) { return r.oid == name; });
                row = found != m_mib.end() ? &*found : nullptr;
            }
            if (past_end && m_faults.end_of_mib_view) {
                EXPECT_EQ(reply.add(pms_create_oid(name.c_str(), nullptr),
                                    pms_create_value(kPmsEndOfMibView, nullptr)),
                          0);
                continue;
            }
            int32_t status = row == nullptr ? 2 : 0; // noSuchName
            if (row != nullptr && heard.type == kPmsPduSet) {
                auto* mutable_row = const_cast<CMibRow*>(row);
                if (!row->writable)
                    status = 4; // readOnly
                else
                    mutable_row->value = text_of(*binds->at(i)->get_value());
            }
            if (status != 0) {
                reply.set_error_status(status);
                reply.set_error_index(static_cast<int64_t>(i) + 1);
                Owned<CPmsVarBindList> none(reply.take_var_binds());
                copy_names(request, reply);
                return;
            }
            EXPECT_EQ(reply.add(pms_create_oid(row->oid.c_str(), nullptr),
                                pms_create_value_text(row->value.c_str(), row->type, nullptr)),
                      0);
        }
    }

    std::string m_address;
    uint16_t m_port;
    mutable std::mutex m_lock;
    std::vector<CMibRow> m_mib;
    CAgentFaults m_faults;
    std::vector<CHeard> m_heard;
    CMibRow m_made; // a row the faults make up
};

// The answer's bytes with its request-id moved by shift: an answer to another request.
inline Bytes with_request_id_shift(const Bytes& answer, int32_t shift)
{
    Owned<IPmsPdu> pdu(pms_create_pdu(nullptr));
    Owned<CPmsCommunityTarget> target = community_target();
    Owned<CPmsRawPacket> raw = datagram(answer);
    EXPECT_EQ(CPmsTranslator::instance().decode_pdu(raw.get(), pdu.get(), target.get(), 0), 0);
    pdu->set_request_id(pdu->get_request_id() + shift);
    Bytes bytes;
    EXPECT_EQ(encode(pdu.get(), target.get(), &bytes), 0);
    return bytes;
}

} // namespace NPmsTest
