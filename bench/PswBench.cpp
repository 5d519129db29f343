// The PSW interface end to end on the machine's datagram switch: discovery against 1, 10 and 100
// agents (wall time, datagrams, sockets) and the option refresh of one agent.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "bench/support/SocketCounting.h"
#include "devmgmt/api/PSW.h"
#include "devmgmt/log/CPmcLogManager.h"
#include "devmgmt/snmp/CPmsList.h"
#include "devmgmt/snmp/CPmsObjectId.h"
#include "devmgmt/snmp/CPmsRawPacket.h"
#include "devmgmt/snmp/CPmsTarget.h"
#include "devmgmt/snmp/CPmsTranslator.h"
#include "devmgmt/snmp/CPmsVarBind.h"
#include "devmgmt/snmp/CPmsVarBindList.h"
#include "devmgmt/snmp/IPmsPdu.h"
#include "devmgmt/snmp/IPmsValue.h"
#include "platform/emu/EmuMachine.h"
#include "platform/emu/EmuSock.h"

namespace {

constexpr const char* kModel = "1.3.6.1.4.1.32473.2.1.11.93.1.41.1.2";

// Numbers instead of text give the order SNMP needs: "1.10" becomes {1, 10} and sorts after {1,
// 9}, while as text it would come first. An empty text gives an empty list; a leading dot makes
// std::stoul throw.
std::vector<uint32_t> SubIds(const std::string& text)
{
    std::vector<uint32_t> out;
    size_t at = 0;
    while (at < text.size()) {
        const size_t dot = text.find('.', at);
        // At the last number dot is npos; the length is then far too large and substr cuts it at
        // the end of the text.
        out.push_back(static_cast<uint32_t>(std::stoul(text.substr(at, dot - at))));
        at = dot == std::string::npos ? text.size() : dot + 1;
    }
    return out;
}

// The value is kept as text, and Reply turns it into a value of the given type.
struct CRow
{
    std::string oid;
    int32_t type;
    std::string value;
};

// An SNMPv1 agent over a sorted MIB: GET and GETNEXT, noSuchName past the end.
class CAgent
{
public:
    CAgent(const std::string& address, std::vector<CRow> mib)
    {
        // std::move is only a cast, so SubIds still reads the oid before the map takes the row. Of
        // two rows with the same oid the first stays.
        for (CRow& row : mib)
            m_mib.emplace(SubIds(row.oid), std::move(row));
        // The address and the MIB are in place before the agent is registered, since a request may
        // use them from then on.
        m_address = address;
        (void)QvEmu::AddSwitchAgent(
            address, 161, [this](const QvEmu::CSwitchDatagram& in) { return Answer(in); });
    }
    // The registered handler holds this object's address, so it has to go before the members do.
    ~CAgent() { QvEmu::RemoveSwitchAgent(m_address, 161); }
    // A copy would leave the handler pointing at the first object and remove the same agent twice.
    // Deleting the copy also rules out moves, which is why the agents are held by pointer.
    CAgent(const CAgent&) = delete;
    CAgent& operator=(const CAgent&) = delete;
    // Counts each datagram that arrives, including one that does not decode.
    long requests = 0;

private:
    // Turns one datagram into at most one reply. If the packet cannot be allocated or decoded the
    // list stays empty, and the sender hears nothing.
    std::vector<QvEmu::CSwitchReply> Answer(const QvEmu::CSwitchDatagram& in)
    {
        ++requests;
        CPmsRawPacket* raw = pms_create_raw_packet(nullptr);
        IPmsPdu* pdu = pms_create_pdu(nullptr);
        CPmsCommunityTarget* target = pms_create_community_target(nullptr);
        std::vector<QvEmu::CSwitchReply> out;
        if (raw->allocate(in.bytes.size())) {
            std::copy(in.bytes.begin(), in.bytes.end(), raw->get_base());
            if (CPmsTranslator::instance().decode_pdu(raw, pdu, target, 0) == 0)
                out.push_back({Reply(*pdu, *target)});
        }
        // These objects are released by hand, so each path through the function has to reach this
        // point.
        target->release();
        pdu->release();
        raw->release();
        return out;
    }

    std::vector<uint8_t> Reply(const IPmsPdu& request, CPmsCommunityTarget& target)
    {
        IPmsPdu* reply = pms_create_pdu(nullptr);
        reply->set_type(kPmsPduResponse);
        // The manager matches an answer to its request by this number.
        reply->set_request_id(request.get_request_id());
        reply->set_error_status(0);
        const CPmsVarBindList* binds = request.get_var_binds();
        const bool next = request.get_type() == kPmsPduGetNext;
        for (uint64_t i = 0; binds != nullptr && i < binds->count(); ++i) {
            const std::string name = binds->at(i)->get_oid()->text();
            const auto key = SubIds(name);
            // GETNEXT wants the first key strictly greater, GET the exact one. After
            // 1.3.6.1.2.1.1.2.0, GETNEXT finds 1.3.6.1.2.1.1.5.0 in the printer's MIB. Types other
            // than GETNEXT are handled as GET.
            const auto found = next ? m_mib.upper_bound(key) : m_mib.find(key);
            if (found == m_mib.end()) {
                reply->set_error_status(2); // noSuchName
                // SNMP counts the bindings from 1, so a failure on the first gives index 1.
                reply->set_error_index(static_cast<int64_t>(i) + 1);
                // An SNMPv1 error answers with the names of the request. Bindings already found
                // are dropped here and the whole list is added again without values.
                CPmsVarBindList* none = reply->take_var_binds();
                if (none != nullptr)
                    none->release();
                for (uint64_t j = 0; j < binds->count(); ++j)
                    (void)reply->add(pms_create_oid(binds->at(j)->get_oid()->text(), nullptr),
                                     nullptr);
                // One missing name fails the whole request, so later names are not looked up.
                break;
            }
            (void)reply->add(
                pms_create_oid(found->second.oid.c_str(), nullptr),
                pms_create_value_text(found->second.value.c_str(), found->second.type, nullptr));
        }
        CPmsRawPacket* raw = pms_create_raw_packet(nullptr);
        target.set_max_message_size(1400); // the decoded target carries none
        std::vector<uint8_t> bytes;
        // The bytes are copied out before the packet that owns them is released.
        if (CPmsTranslator::instance().encode_pdu(reply, &target, raw, nullptr) == 0)
            bytes.assign(raw->get_data_start(), raw->get_data_start() + raw->get_data_length());
        raw->release();
        reply->release();
        return bytes;
    }

    std::string m_address;
    // Vectors compare number by number, which is the order GETNEXT has to walk.
    std::map<std::vector<uint32_t>, CRow> m_mib;
};

// A printer of the family: device table, 20 input and 20 output trays, the private values.
std::vector<CRow> PrinterMib()
{
    std::vector<CRow> mib = {{"1.3.6.1.2.1.1.2.0", kPmsObjectIdType, kModel},
                             {"1.3.6.1.2.1.1.5.0", kPmsOctetString, "bench-printer"},
                             {"1.3.6.1.2.1.25.2.2.0", kPmsInteger, "524288"}};
    // The indexes have gaps, so a walk must follow the returned names and cannot count upwards.
    // Only index 10 carries the controller's description.
    for (const int index : {1, 10, 11, 102, 103, 104, 141}) {
        const std::string i = std::to_string(index);
        mib.push_back({"1.3.6.1.2.1.25.3.2.1.1." + i, kPmsInteger, i});
        mib.push_back({"1.3.6.1.2.1.25.3.2.1.3." + i, kPmsOctetString,
                       index == 10 ? "Printer Controller v2.11.3 - Processor" : "unit " + i});
        mib.push_back({"1.3.6.1.2.1.25.3.2.1.5." + i, kPmsInteger, "2"});
    }
    // The row is appended to the column: column 2 of tray 3 is 1.3.6.1.2.1.43.8.2.1.2.1.3. Rows
    // may be added in any order, as the agent's map sorts them.
    for (int n = 1; n <= 20; ++n) {
        const std::string row = ".1." + std::to_string(n);
        for (const int column : {2, 3, 6, 7, 8, 9, 10})
            mib.push_back(
                {"1.3.6.1.2.1.43.8.2.1." + std::to_string(column) + row, kPmsInteger, "4"});
        for (const int column : {13, 18, 21})
            mib.push_back({"1.3.6.1.2.1.43.8.2.1." + std::to_string(column) + row, kPmsOctetString,
                           "tray" + row});
        for (const int column : {2, 24})
            mib.push_back(
                {"1.3.6.1.2.1.43.9.2.1." + std::to_string(column) + row, kPmsInteger, "3"});
        mib.push_back({"1.3.6.1.2.1.43.9.2.1.7" + row, kPmsOctetString, "bin" + row});
    }
    return mib;
}

// Turns totals over the whole run into figures per iteration, so it must be called after the timed
// loop.
void Count(benchmark::State& state, const QvBench::CCountingSink& sink, long requests)
{
    const double runs = static_cast<double>(state.iterations());
    state.counters["datagrams_sent"] = static_cast<double>(sink.sent) / runs;
    state.counters["sockets_opened"] = static_cast<double>(sink.opened) / runs;
    state.counters["agent_requests"] = static_cast<double>(requests) / runs;
}

// The socket layer's lines go to the counting sink only.
void CountSockets(QvBench::CCountingSink& sink)
{
    // The reset comes first, to remove sinks left from before. The category keeps the address of
    // the caller's sink, so the caller resets the manager again before that sink goes out of
    // scope.
    CPmcLogManager::instance().reset();
    IPmcLogCategory* socket = CPmcLogManager::instance().get_category("socket");
    (void)socket->add_sink(&sink);
    (void)socket->set_level_mask(31);
}

void BM_FindDeviceSNMP(benchmark::State& state)
{
    QvEmu::UseFreshMachine();
    std::vector<std::unique_ptr<CAgent>> agents;
    for (int i = 0; i < state.range(0); ++i)
        agents.push_back(std::make_unique<CAgent>(
            "127.0.1." + std::to_string(i + 1),
            std::vector<CRow>{{"1.3.6.1.2.1.1.2.0", kPmsObjectIdType, kModel}}));
    PSWHandle handle = nullptr;
    if (PSWInit(&handle) != 0) {
        state.SkipWithError("PSWInit");
        return;
    }
    QvBench::CCountingSink sink;
    // Placed after PSWInit, so traffic from opening the handle is not counted.
    CountSockets(sink);
    for (auto _ : state) {
        int32_t count = 0;
        // One try of 50 ms: the collection waits out the whole time-out by design.
        if (PSWFindDeviceSNMP(handle, nullptr, kPSWProtocolIPv4, 50, 0, &count) != 0 ||
            count != state.range(0)) {
            // Leaves the loop with break, not return, so that the log reset and PSWUnInit below
            // still run.
            state.SkipWithError("discovery did not find every agent");
            break;
        }
    }
    long requests = 0;
    for (const auto& agent : agents)
        requests += agent->requests;
    Count(state, sink, requests);
    CPmcLogManager::instance().reset();
    PSWUnInit(handle);
}
BENCHMARK(BM_FindDeviceSNMP)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

void BM_RefreshOptions(benchmark::State& state)
{
    QvEmu::UseFreshMachine();
    CAgent agent("127.0.2.1", PrinterMib());
    PSWHandle handle = nullptr;
    if (PSWInit(&handle) != 0 || PSWInitDevice(handle, "127.0.2.1", kPSWProtocolIPv4, 500, 0)) {
        state.SkipWithError("bind");
        return;
    }
    // Drops the requests of the bind, so that the counter covers the refreshes alone.
    agent.requests = 0;
    QvBench::CCountingSink sink;
    CountSockets(sink);
    for (auto _ : state) {
        if (PSWRefreshOptions(handle) != 0) {
            state.SkipWithError("refresh");
            break;
        }
    }
    Count(state, sink, agent.requests);
    // Detaches the sink while it still exists.
    CPmcLogManager::instance().reset();
    PSWUnInit(handle);
}
BENCHMARK(BM_RefreshOptions)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
