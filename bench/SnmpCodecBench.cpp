// Speed of the SNMP message codec: encoding GetRequests and decoding Responses of 1, 10 and 50
// var-binds, against net-snmp's snmp_build and snmp_parse on the same messages.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "devmgmt/snmp/CPmsBerDecoder.h"
#include "devmgmt/snmp/CPmsObjectId.h"
#include "devmgmt/snmp/CPmsRawPacket.h"
#include "devmgmt/snmp/CPmsTarget.h"
#include "devmgmt/snmp/CPmsTranslator.h"
#include "devmgmt/snmp/CPmsVarBindList.h"
#include "devmgmt/snmp/IPmsPdu.h"
#include "devmgmt/snmp/IPmsSnmpPacket.h"

// The peer library, through its own API.
#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

namespace {

// Both codecs send this community, so their messages stay comparable. CPeerSession gives its
// length as a literal 6, which has to change together with this text.
constexpr const char* kCommunity = "public";
constexpr const char* kValue = "Qvpf printer: ready, toner 80%";

// hrDeviceDescr.N style names: realistic lengths for a printer table read.
std::string name_of(int i)
{
    // Suffixes run from 1, so 50 bindings end at .50. Each arc stays below 128 and takes one byte
    // in BER, which makes all the names equally long.
    return "1.3.6.1.2.1.25.3.2.1.3." + std::to_string(i + 1);
}

// Our GetRequest of n bindings with NULL values, and its target.
struct COurRequest
{
    // Both objects come from factory functions and go back through release() in the destructor,
    // not through delete.
    IPmsPdu* pdu = pms_create_pdu(nullptr);
    CPmsCommunityTarget* target = pms_create_community_target(nullptr);

    explicit COurRequest(int n)
    {
        pdu->set_type(kPmsPduGet);
        pdu->set_request_id(12345);
        for (int i = 0; i < n; ++i)
            (void)pdu->add(pms_create_oid(name_of(i).c_str(), nullptr), nullptr);
        // Version 0 is SNMPv1 on the wire, the same version the peer side sets with
        // SNMP_VERSION_1.
        target->set_version(0);
        target->set_max_message_size(1400); // what the library sets for IPv4
        (void)target->set_community(kCommunity);
    }
    ~COurRequest()
    {
        pdu->release();
        target->release();
    }
};

// The encoded Response of n bindings with the same text value, by our encoder.
std::vector<uint8_t> response_bytes(int n)
{
    // Starts from the request and changes it into its answer, so the request ID and names match
    // what OursDecode's own request holds. An empty vector means that encoding failed.
    COurRequest request(n);
    // One binding takes 47 bytes: 2 for its sequence header, 13 for the name and 32 for the
    // 30-character text. Fifty make 2350, well over the 1400 set by the constructor.
    request.target->set_max_message_size(65535); // 50 answers exceed one Ethernet frame
    request.pdu->set_type(kPmsPduResponse);
    CPmsVarBindList* list = request.pdu->get_var_binds();
    for (uint64_t i = 0; i < list->count(); ++i) {
        // 0x04 is the BER tag of an OCTET STRING.
        IPmsValue* value = pms_create_value(0x04, nullptr);
        (void)value->set_from_text(kValue);
        list->at(i)->set_value(value);
    }
    CPmsRawPacket* raw = pms_create_raw_packet(nullptr);
    std::vector<uint8_t> bytes;
    // The bytes are copied out here because the packet that holds them is released before the
    // return.
    if (CPmsTranslator::instance().encode_pdu(request.pdu, request.target, raw, nullptr) == 0)
        bytes.assign(raw->get_data_start(), raw->get_data_start() + raw->get_data_length());
    raw->release();
    return bytes;
}

void OursEncode(benchmark::State& state)
{
    // Request and packet are built once, outside the loop, so the timing covers encoding alone.
    COurRequest request(static_cast<int>(state.range(0)));
    CPmsRawPacket* raw = pms_create_raw_packet(nullptr);
    size_t bytes = 0;
    for (auto _ : state) {
        if (CPmsTranslator::instance().encode_pdu(request.pdu, request.target, raw, nullptr) != 0)
            state.SkipWithError("encoding failed");
        bytes = raw->get_data_length();
        benchmark::DoNotOptimize(raw->get_data_start());
    }
    raw->release();
    // An item is one whole message, not one binding: a run with 50 bindings still counts one per
    // iteration.
    state.SetItemsProcessed(state.iterations());
    state.counters["bytes"] = static_cast<double>(bytes);
}

void OursDecode(benchmark::State& state)
{
    const std::vector<uint8_t> bytes = response_bytes(static_cast<int>(state.range(0)));
    if (bytes.empty()) {
        state.SkipWithError("no response to decode");
        return;
    }
    CPmsRawPacket* raw = pms_create_raw_packet(nullptr);
    (void)raw->allocate(bytes.size());
    std::copy(bytes.begin(), bytes.end(), raw->get_base());
    // A session decodes the answer into its request's objects.
    COurRequest request(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        if (CPmsTranslator::instance().decode_pdu(raw, request.pdu, request.target,
                                                  kPmsTranslateCommunity) != 0)
            state.SkipWithError("decoding failed");
        benchmark::DoNotOptimize(request.pdu->get_var_binds());
    }
    raw->release();
    state.SetItemsProcessed(state.iterations());
}

// ---- net-snmp

struct CPeerSession
{
    netsnmp_session session;
    CPeerSession()
    {
        // The static makes init_snmp run once per process, although each peer benchmark constructs
        // a session of its own.
        static const bool started = [] {
            init_snmp("qvpf-bench");
            return true;
        }();
        (void)started;
        // Fills the session with defaults, so it must come before the fields set below.
        snmp_sess_init(&session);
        session.version = SNMP_VERSION_1;
        session.community = reinterpret_cast<u_char*>(const_cast<char*>(kCommunity));
        session.community_len = 6;
    }
};

netsnmp_pdu* peer_request(int n)
{
    netsnmp_pdu* pdu = snmp_pdu_create(SNMP_MSG_GET);
    pdu->version = SNMP_VERSION_1;
    pdu->reqid = 12345;
    for (int i = 0; i < n; ++i) {
        oid name[MAX_OID_LEN];
        // read_objid takes the array's capacity here and replaces it with the number of arcs
        // found, 12 for these names, so it is reset for each name.
        size_t length = MAX_OID_LEN;
        // Unlike the other calls here, read_objid returns nonzero on success.
        if (read_objid(name_of(i).c_str(), name, &length) != 0)
            snmp_add_null_var(pdu, name, length);
    }
    return pdu;
}

void PeerEncode(benchmark::State& state)
{
    CPeerSession peer;
    netsnmp_pdu* pdu = peer_request(static_cast<int>(state.range(0)));
    size_t capacity = 65535;
    // snmp_build may reallocate the block and update pointer and capacity, so the block has to
    // come from malloc, and the free below takes whatever pointer is current.
    auto* block = static_cast<u_char*>(std::malloc(capacity));
    size_t bytes = 0;
    for (auto _ : state) {
        // The offset counts the bytes already used in the block, so each message starts again from
        // zero.
        size_t offset = 0;
        if (snmp_build(&block, &capacity, &offset, &peer.session, pdu) != 0)
            state.SkipWithError("snmp_build failed");
        bytes = offset;
        benchmark::DoNotOptimize(block);
    }
    std::free(block);
    snmp_free_pdu(pdu);
    state.SetItemsProcessed(state.iterations());
    state.counters["bytes"] = static_cast<double>(bytes);
}

void PeerDecode(benchmark::State& state)
{
    CPeerSession peer;
    std::vector<uint8_t> bytes = response_bytes(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // snmp_free_pdu frees the structure itself as well as its variables, so it must be on the
        // heap and new for each pass. This allocation and release are part of the measured time,
        // whereas OursDecode reuses one request.
        netsnmp_pdu* pdu = static_cast<netsnmp_pdu*>(calloc(1, sizeof(netsnmp_pdu)));
        if (snmp_parse(nullptr, &peer.session, pdu, bytes.data(), bytes.size()) != 0)
            state.SkipWithError("snmp_parse failed");
        benchmark::DoNotOptimize(pdu->variables);
        snmp_free_pdu(pdu);
    }
    state.SetItemsProcessed(state.iterations());
}

} // namespace

// All four take the same sizes, so each of our rows has a peer row to compare with.
BENCHMARK(OursEncode)->Arg(1)->Arg(10)->Arg(50);
BENCHMARK(PeerEncode)->Arg(1)->Arg(10)->Arg(50);
BENCHMARK(OursDecode)->Arg(1)->Arg(10)->Arg(50);
BENCHMARK(PeerDecode)->Arg(1)->Arg(10)->Arg(50);

BENCHMARK_MAIN();
