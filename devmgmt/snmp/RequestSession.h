// The SNMPv1 and SNMPv2c session: requests encoded by the library's codec over its own datagram
// sockets, with tries and a time budget per try, and broadcast collection.
#pragma once

#include <string>

#include "devmgmt/log/CPmcLock.h"
#include "devmgmt/net/DataGramSocket.h"
#include "devmgmt/net/PmcOwned.h"
#include "devmgmt/snmp/CPmsRawPacket.h"
#include "devmgmt/snmp/IPmsRequestSession.h"

class RequestSession : public IPmsRequestSession
{
public:
    RequestSession() = default;
    virtual ~RequestSession();
    RequestSession(const RequestSession&) = delete;
    RequestSession& operator=(const RequestSession&) = delete;

    void release() override;
    // Only an answer from the address and port asked, with the request-id sent, is accepted. The
    // session's requests share one socket while their address kind and local port stay.
    int32_t send_sync(IPmsPdu* pdu, IPmsSnmpTarget* target) override;
    int32_t send_sync(IPmsSnmpPacket* packet) override;
    int32_t send_broad_cast_sync(IPmsSnmpPacket* packet, IPmsSnmpPacketList** out) override;
    // Answers must carry the request-id sent; each answering address is listed once, in the
    // order of its first answer. Lasts the full time-out of every try.
    int32_t send_broad_cast_sync(IPmsPdu* pdu, IPmsSnmpTarget* target,
                                 IPmsSnmpPacketList** out) override;

    // 0 when the answer carries the PDU's request-id, -210 when it is then tooBig, -251
    // otherwise (also for an unreadable header).
    int32_t check_received_raw_packet(IPmsPdu* pdu, IPmsSnmpTarget* target, CPmsRawPacket* answer);
    // Requests encoded and sent (each at most retries + 1 times) since the session was made,
    // those of split requests included.
    [[nodiscard]] uint64_t requests() const { return m_requests; }
    // For IPX: a broadcast to network 00000000 hears every network, else only its own.
    [[nodiscard]] static bool is_acceptable_source(const IPmcNetworkAddress* destination,
                                                   const IPmcNetworkAddress* source);

private:
    // A new socket in place of the current one; it serves only the exchange that asked for it.
    int32_t open_socket(IPmcNetworkAddress::EProtocol kind, uint16_t local_port);
    // The current socket when a request left from it and it is of this kind and local port and
    // no broadcast or failure has used it; else a new one, kept for the session's next requests.
    int32_t reuse_or_open_socket(IPmcNetworkAddress::EProtocol kind, uint16_t local_port);
    CPmcOwned<CPmsRawPacket> encode_request(IPmsPdu* pdu, IPmsSnmpTarget* target, int32_t* code,
                                            uint64_t* fitted);
    int32_t send_raw(CPmsRawPacket* buffer, const IPmcNetworkAddress* destination);
    // The binary form of the destination, resolved once while the socket and the destination
    // stay; null when the socket cannot send to it.
    const CPmcSocketAddress* peer_of(const IPmcNetworkAddress& destination);
    // A datagram and its source in binary form; on failure none (family 0), but the source of a
    // datagram too long for the block stays (-204).
    CPmcOwned<CPmsRawPacket> receive_raw(int32_t timeout_ms, CPmcSocketAddress* source,
                                         int32_t* code);
    int32_t decode_answer(CPmsRawPacket* buffer, IPmsPdu* pdu, IPmsSnmpTarget* target);
    int32_t send_and_receive(IPmsPdu* pdu, IPmsSnmpTarget* target, uint64_t* fragments);
    // Splits the PDU's bindings over n clones in order (the first m mod n one longer): -212
    // when n exceeds the bindings (the PDU keeps them), null with the failure otherwise.
    CPmcOwned<CPmsPduList> fragment_pdu(IPmsPdu* pdu, uint64_t n, int32_t* code);
    // Sends the n fragments one after the other (splitting again where asked) and merges the
    // answers into the PDU; on failure the PDU gets its bindings back, in order.
    int32_t fragment_process(IPmsPdu* pdu, IPmsSnmpTarget* target, uint64_t n);
    int32_t merge_fragments(CPmsPduList* list, IPmsPdu* pdu);
    // Gives the PDU back the bindings of the fragments, of extra and of rest, in order.
    void restore(IPmsPdu* pdu, CPmsPduList* list, IPmsPdu* extra, CPmcOwned<CPmsVarBindList> rest);
    int32_t add_broadcast_answer(IPmsSnmpPacketList* list, CPmsRawPacket* answer,
                                 const IPmcNetworkAddress* source, IPmsSnmpTarget* request);

    CPmcOwned<DataGramSocket> m_socket;
    IPmcNetworkAddress::EProtocol m_socket_kind = IPmcNetworkAddress::EProtocol::IPv4;
    uint16_t m_socket_port = 0;
    bool m_reusable = false; // the socket serves the session's next request
    // The last destination resolved on the current socket: its text, kind and port, and its
    // binary form.
    std::string m_peer_text;
    IPmcNetworkAddress::EProtocol m_peer_kind = IPmcNetworkAddress::EProtocol::None;
    uint16_t m_peer_port = 0;
    CPmcSocketAddress m_peer;
    uint64_t m_requests = 0;
};

class v3RequestSession;

// Picks the session of a target: community targets of version 0 or 1 go to the request
// session, USM targets of version 2 to the SNMPv3 session; every other kind is -2.
class SessionDispatcher : public IPmsRequestSession
{
public:
    void release() override;
    int32_t send_sync(IPmsPdu* pdu, IPmsSnmpTarget* target) override;
    int32_t send_sync(IPmsSnmpPacket* packet) override;
    int32_t send_broad_cast_sync(IPmsSnmpPacket* packet, IPmsSnmpPacketList** out) override;
    int32_t send_broad_cast_sync(IPmsPdu* pdu, IPmsSnmpTarget* target,
                                 IPmsSnmpPacketList** out) override;
    // The requests of its request session, split ones included; an SNMPv3 session sends one
    // per call and is not counted.
    [[nodiscard]] uint64_t requests() const;
    // The session for the target, made on first need and kept; -2 for null arguments or a kind
    // no session serves, -3 out of memory.
    int32_t get_session(IPmsSnmpTarget* target, IPmsRequestSession** out);

protected:
    ~SessionDispatcher() override;

private:
    CPmcOwned<RequestSession> m_request_session;
    CPmcOwned<v3RequestSession> m_v3_session;
    CPmcLock m_lock; // guards the creation of the sessions
};

// A new dispatcher without sessions; null with -3 in *code when memory runs out.
[[nodiscard]] SessionDispatcher* pmc_create_session_dispatcher(int32_t* code);
