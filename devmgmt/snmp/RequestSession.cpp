// The request session and the dispatcher in front of it.
#include "devmgmt/snmp/RequestSession.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "devmgmt/log/CPmcLogCategoryHandle.h"
#include "devmgmt/log/CPmcLogTracer.h"
#include "devmgmt/net/CPmcNetworkAddress.h"
#include "devmgmt/snmp/CPmsTarget.h"
#include "devmgmt/snmp/CPmsTranslator.h"
#include "devmgmt/snmp/CPmsVarBindList.h"
#include "devmgmt/snmp/PmsStatus.h"
#include "devmgmt/snmp/v3RequestSession.h"
#include "platform/WinSystem.h"

namespace {

using EProtocol = IPmcNetworkAddress::EProtocol;

// Compared with the target's security_kind in get_session; the same value as
// kPmsSecurityCommunity.
constexpr int32_t kCommunity = 0;
// Bytes offered to receive_from for one datagram; a longer one arrives as a failure, not as a
// message.
constexpr int32_t kReceiveBlock = 2048;
constexpr int32_t kRawPacketCrt = 2;

// One below the first id, because pms_next_request_id adds one before it returns.
std::atomic<int32_t> g_request_id{-1};

IPmcLogCategory* logger()
{
    return CPmcLogCategoryHandle::snmp().get();
}

const char* text_of(const IPmcNetworkAddress* address)
{
    // A missing address or text becomes an empty string, so the result can go straight into a %s
    // or strncmp. The text is lent and lives no longer than the address.
    const char* text = address != nullptr ? address->get_text() : nullptr;
    return text != nullptr ? text : "";
}

// A source's text for a debug line, made only when such lines are written.
std::string debug_text_of(DataGramSocket& socket, const CPmcSocketAddress& source)
{
    CPmcNetworkAddress address;
    if ((logger()->get_level_mask() & kPmcLogDebug) != 0)
        (void)socket.make_address(source, address);
    // Copied into the string before the local address and its text are gone.
    return text_of(&address);
}

// Budget bookkeeping of one try: what is left after the time spent since the last reading.
int32_t remaining_after(int32_t remaining, DWORD& start)
{
    const DWORD now = GetTickCount();
    const DWORD elapsed = now - start; // unsigned: the counter's wrap does no harm
    // Moving the start forward charges each stretch of time once, although the callers ask after
    // every datagram.
    start = now;
    // Compared before subtracting, so the budget stops at 0 instead of going negative: 3000 left
    // and 1200 spent gives 1800, while 3500 spent gives 0. The remaining time must be positive on
    // entry, as the callers' loops ensure.
    return elapsed >= static_cast<DWORD>(remaining) ? 0 : remaining - static_cast<int32_t>(elapsed);
}

} // namespace

int32_t pms_next_request_id()
{
    // Wraps through the unsigned form: signed overflow is not defined.
    uint32_t expected = static_cast<uint32_t>(g_request_id.load());
    int32_t next = 0;
    do {
        // A failed exchange reloads expected with the value another thread stored, so the next
        // round counts on from there and no two callers get the same step. After 2147483647 comes
        // -2147483648.
        next = static_cast<int32_t>(expected + 1u);
    } while (!g_request_id.compare_exchange_weak(reinterpret_cast<int32_t&>(expected), next));
    return next;
}

// ---- RequestSession

RequestSession::~RequestSession() = default;

void RequestSession::release()
{
    delete this;
}

// Replaces the session's socket whatever its state. The old one is dropped first, so a fixed local
// port is not still held when the new socket asks for it.
int32_t RequestSession::open_socket(EProtocol kind, uint16_t local_port)
{
    m_socket.reset();
    // Only reuse_or_open_socket sets this again. A socket opened directly for a broadcast
    // therefore never serves a later send_sync.
    m_reusable = false;
    DataGramSocket* socket = nullptr;
    const int32_t code = pmc_create_datagram_socket(kind, local_port, &socket);
    m_socket.reset(socket);
    m_socket_kind = kind;
    m_socket_port = local_port;
    // Forgets the resolved address, so peer_of resolves again through the new socket.
    m_peer = {};
    return code;
}

int32_t RequestSession::reuse_or_open_socket(EProtocol kind, uint16_t local_port)
{
    // The walk's requests go one after the other from one port; an answer that comes late to
    // an earlier request carries that request's id and is dropped as stray.
    if (m_socket != nullptr && m_reusable && m_socket_kind == kind && m_socket_port == local_port)
        return kPmsOk;
    const int32_t code = open_socket(kind, local_port);
    // After a failed open the flag stays false and the next request tries to open again.
    m_reusable = code == kPmsOk;
    return code;
}

CPmcOwned<CPmsRawPacket> RequestSession::encode_request(IPmsPdu* pdu, IPmsSnmpTarget* target,
                                                        int32_t* code, uint64_t* fitted)
{
    CPmcOwned<CPmsRawPacket> buffer(pms_create_raw_packet(code));
    if (buffer == nullptr)
        return nullptr;
    // The id is part of the message, so it must be set before encoding. It also stays in the PDU,
    // where check_received_raw_packet compares it with the answer's. Every call takes a new id, so
    // a fragment or a repeated request never shares one.
    pdu->set_request_id(pms_next_request_id());
    *code = CPmsTranslator::instance().encode_pdu(pdu, target, buffer.get(), fitted);
    if (*code != kPmsOk)
        return nullptr;
    return buffer;
}

int32_t RequestSession::send_raw(CPmsRawPacket* buffer, const IPmcNetworkAddress* destination)
{
    // Used for broadcasts and as the fallback when peer_of could not resolve the destination.
    return m_socket->send(buffer->get_data_start(), static_cast<int32_t>(buffer->get_data_length()),
                          destination);
}

// Keeps the last resolved destination, so that a run of requests to one agent resolves it once.
// The pointer leads into m_peer and holds only until the next open_socket or a call for another
// destination. Null means that it could not be resolved.
const CPmcSocketAddress* RequestSession::peer_of(const IPmcNetworkAddress& destination)
{
    const char* text = text_of(&destination);
    if (m_peer.family != 0 && m_peer_kind == destination.get_protocol() &&
        m_peer_port == destination.get_port() && m_peer_text == text)
        return &m_peer;
    m_peer = {};
    if (m_socket->resolve(destination, &m_peer) != kPmcOk)
        return nullptr;
    // The key is recorded only after success; until then family 0 in m_peer keeps the cache from
    // matching.
    m_peer_text = text;
    m_peer_kind = destination.get_protocol();
    m_peer_port = destination.get_port();
    return &m_peer;
}

CPmcOwned<CPmsRawPacket> RequestSession::receive_raw(int32_t timeout_ms, CPmcSocketAddress* source,
                                                     int32_t* code)
{
    *source = {};
    // Taken from malloc because the block is later shrunk with realloc and handed to the raw
    // packet through attach.
    auto* block = static_cast<uint8_t*>(std::malloc(kReceiveBlock));
    if (block == nullptr) {
        *code = kPmsNoMemory;
        return nullptr;
    }
    int32_t length = 0;
    *code = m_socket->receive_from(block, kReceiveBlock, timeout_ms, &length, source);
    // An empty datagram also ends here: it becomes kPmsMalformed with no source, which lets the
    // callers go on listening instead of giving up.
    if (*code != kPmsOk || length <= 0) {
        if (*code == kPmsOk)
            *code = kPmsMalformed; // an empty datagram is no message
        std::free(block);
        // The sender of a datagram too long for the block stays: the caller tells its own
        // peer's from a stranger's.
        if (*code != kPmcReceiveFailed)
            *source = {};
        return nullptr;
    }
    // Gives back the unused part of the block, for example all but 120 of the 2048 bytes. If
    // realloc fails, the old block is still valid and is used as it is.
    if (auto* shrunk = static_cast<uint8_t*>(std::realloc(block, static_cast<size_t>(length))))
        block = shrunk;
    CPmcOwned<CPmsRawPacket> buffer(pms_create_raw_packet(code));
    if (buffer == nullptr) {
        // Nothing has been attached yet, so the block still has to be freed here.
        std::free(block);
        *source = {};
        return nullptr;
    }
    buffer->attach(block, static_cast<uint64_t>(length), kRawPacketCrt);
    return buffer;
}

int32_t RequestSession::decode_answer(CPmsRawPacket* buffer, IPmsPdu* pdu, IPmsSnmpTarget* target)
{
    // Writes into the PDU it is given. send_and_receive passes the request's own PDU, which then
    // holds the answer; add_broadcast_answer passes a new one, so the request stays intact for
    // comparing further answers.
    return CPmsTranslator::instance().decode_pdu(buffer, pdu, target, -1);
}

int32_t RequestSession::check_received_raw_packet(IPmsPdu* pdu, IPmsSnmpTarget* target,
                                                  CPmsRawPacket* answer)
{
    int32_t error_status = 0;
    int32_t request_id = 0;
    // Only the header is read here, so a stray datagram is turned away before anything overwrites
    // the request's PDU.
    const int32_t read = CPmsTranslator::instance().peek_header(answer, &error_status, &request_id,
                                                                target->security_kind());
    // An unreadable header is treated like a foreign id. Of the error statuses only 1, tooBig, is
    // singled out, because the session reacts to it by splitting; the others count as an answer
    // and reach the caller in the PDU.
    if (read == kPmsOk && request_id == pdu->get_request_id())
        return error_status == 1 ? kPmsTooBig : kPmsOk;
    (void)logger()->write(kPmcLogDebug,
                          "[RequestSession::check_received_raw_packet] request id not match. "
                          "sended packet[%ud]:received packet[%ud].",
                          pdu->get_request_id(), request_id);
    return kPmsOtherRequestId;
}

int32_t RequestSession::send_sync(IPmsPdu* pdu, IPmsSnmpTarget* target)
{
    if (pdu == nullptr || target == nullptr || target->get_address() == nullptr)
        return kPmsBadArgument;
    if (const int32_t code =
            reuse_or_open_socket(target->get_address()->get_protocol(), target->get_local_port());
        code != kPmsOk)
        return code;
    // Must start at 0: send_and_receive writes it only when a split is worth trying. A count then
    // overrides the returned code, which is merely the reason for the split.
    uint64_t fragments = 0;
    const int32_t code = send_and_receive(pdu, target, &fragments);
    // A socket that failed to send or receive is not trusted with the next exchange.
    if (code == kPmcSendFailed || code == kPmcReceiveFailed)
        m_reusable = false;
    return fragments != 0 ? fragment_process(pdu, target, fragments) : code;
}

// One message with its retries, on the socket already open. It never splits the request itself but
// reports through fragments how many parts to try, so that send_sync and fragment_process decide.
int32_t RequestSession::send_and_receive(IPmsPdu* pdu, IPmsSnmpTarget* target, uint64_t* fragments)
{
    if (pdu == nullptr || target == nullptr)
        return kPmsBadArgument;
    const IPmcNetworkAddress* destination = target->get_address();
    int32_t code = kPmsOk;
    uint64_t fitted = 0;
    const CPmcOwned<CPmsRawPacket> request = encode_request(pdu, target, &code, &fitted);
    if (request == nullptr) {
        if (code == kPmsMessageTooLarge && fitted > 0) {
            // Rounded up: 25 bindings of which 10 fitted give (25 + 9) / 10 = 3 parts. When all
            // fitted and the message was still too large, the formula would give 1, hence the 2.
            const uint64_t all =
                pdu->get_var_binds() != nullptr ? pdu->get_var_binds()->count() : 0;
            *fragments = all == fitted ? 2 : (all + fitted - 1) / fitted;
        }
        return code;
    }
    if (target->get_max_message_size() < request->get_data_length()) {
        // The same rounding in bytes: 4000 bytes against a limit of 1500 give 5499 / 1500 = 3
        // parts. A limit of 0 offers no split, and the caller gets kPmsMessageTooLarge.
        const uint64_t max = target->get_max_message_size();
        *fragments = max == 0 ? 0 : (request->get_data_length() + max - 1) / max;
        return kPmsMessageTooLarge;
    }
    (void)logger()->write(kPmcLogInfo, "_send_and_receive(): timeout= %d, retries=%d",
                          target->get_timeout(), target->get_retries());
    // Counts encoded requests, not tries: a resend adds nothing, while each fragment sent adds
    // one.
    ++m_requests;
    const CPmcSocketAddress* peer = peer_of(*destination);

    code = kPmcReceiveTimeout;
    bool ended = false;
    // Retries come on top of the first try, so 3 retries mean up to 4 sends; -1 wraps to 0 and
    // sends nothing, leaving the timeout as the result. Each try sends the same bytes with the
    // same id, so a late answer to an earlier try still matches.
    for (uint32_t attempt = 0;
         !ended && attempt < static_cast<uint32_t>(target->get_retries()) + 1u; ++attempt) {
        (void)logger()->write(kPmcLogDebug, "_send_and_receive(): try %d, destination=%s",
                              static_cast<int>(attempt), text_of(destination));
        code = peer != nullptr ? m_socket->send_to(request->get_data_start(),
                                                   static_cast<int32_t>(request->get_data_length()),
                                                   *destination, *peer)
                               : send_raw(request.get(), destination);
        // A failed send ends the whole exchange; only silence and unusable datagrams lead to
        // another try.
        if (code != kPmsOk)
            break;
        // A try that only heard strays ends with what made it drop the last one.
        code = kPmcReceiveTimeout;
        // Each try gets the full time-out again; within a try, every datagram heard uses some of
        // it up.
        int32_t remaining = target->get_timeout();
        DWORD start = GetTickCount();
        while (remaining > 0) {
            CPmcSocketAddress source;
            int32_t received = kPmsOk;
            const CPmcOwned<CPmsRawPacket> answer = receive_raw(remaining, &source, &received);
            if (received == kPmcReceiveTimeout) {
                (void)logger()->write(kPmcLogError, "_send_and_receive(): receive timeout.");
                // Ends this try only. The code stays as it was, so a stray heard earlier in the
                // try remains the reported reason.
                break;
            }
            // Only the address and port asked may answer; any other sender is stray, whatever
            // the size of its datagram.
            const bool heard = source.family != 0;
            // Without a resolved peer no sender can match, so every datagram then counts as stray.
            const bool asked = heard && peer != nullptr && source == *peer;
            // Gives up on a failure with no known sender, such as a socket error or lack of
            // memory, and on an oversized datagram from the agent itself. An oversized one from a
            // stranger and an empty one fall through, and listening goes on.
            if (answer == nullptr && received != kPmsMalformed && (asked || !heard)) {
                (void)logger()->write(kPmcLogError, "_send_and_receive(): error=%d.", received);
                code = received;
                ended = true;
                break;
            }
            if (answer != nullptr) {
                (void)logger()->write(kPmcLogDebug, "_send_and_receive(): receive from %s",
                                      debug_text_of(*m_socket, source).c_str());
                code = asked ? check_received_raw_packet(pdu, target, answer.get())
                             : kPmsOtherRequestId;
                if (code == kPmsTooBig) {
                    (void)logger()->write(kPmcLogDebug,
                                          "_send_and_receive(): receive packet is too big.");
                    ended = true;
                } else if (code == kPmsOk) {
                    code = decode_answer(answer.get(), pdu, target);
                    // Success and lasting failures end the exchange. A malformed answer does not,
                    // since a good one may still arrive in the time left.
                    ended = code != kPmsMalformed;
                }
            } else {
                // A known sender here is a stranger whose datagram was too long; no sender means
                // an empty datagram, reported as kPmsMalformed.
                code = heard ? kPmsOtherRequestId : received;
            }
            if (ended)
                break;
            // Strays shorten the wait instead of restarting it, so a stream of them cannot hold a
            // try beyond its time-out.
            remaining = remaining_after(remaining, start);
        }
    }
    // The agent gives no size to calculate with, so the request is halved, and halved again if the
    // parts are refused too.
    if (code == kPmsTooBig)
        *fragments = 2;
    return code;
}

int32_t RequestSession::send_sync(IPmsSnmpPacket* packet)
{
    if (packet == nullptr)
        return kPmsBadArgument;
    // PDU and target are taken out for the exchange and put back whatever its result, so the
    // packet owns both again on return. If either was absent, send_sync answers kPmsBadArgument.
    IPmsPdu* pdu = packet->take_pdu();
    IPmsSnmpTarget* target = packet->take_target();
    const int32_t code = send_sync(pdu, target);
    packet->set_pdu(pdu);
    packet->set_target(target);
    return code;
}

int32_t RequestSession::send_broad_cast_sync(IPmsSnmpPacket* packet, IPmsSnmpPacketList** out)
{
    if (packet == nullptr)
        return kPmsBadArgument;
    IPmsPdu* pdu = packet->take_pdu();
    IPmsSnmpTarget* target = packet->take_target();
    const int32_t code = send_broad_cast_sync(pdu, target, out);
    packet->set_pdu(pdu);
    packet->set_target(target);
    return code;
}

bool RequestSession::is_acceptable_source(const IPmcNetworkAddress* destination,
                                          const IPmcNetworkAddress* source)
{
    // Only IPX sources are filtered, by the first eight characters of the address text. A
    // destination beginning with 0000000A accepts sources beginning the same way, and one
    // beginning with eight zeros accepts every source.
    if (destination->get_protocol() != EProtocol::IPX)
        return true;
    const char* to = text_of(destination);
    const char* from = text_of(source);
    return std::strncmp(to, "00000000", 8) == 0 || std::strncmp(to, from, 8) == 0;
}

int32_t RequestSession::add_broadcast_answer(IPmsSnmpPacketList* list, CPmsRawPacket* answer,
                                             const IPmcNetworkAddress* source,
                                             IPmsSnmpTarget* request)
{
    int32_t code = kPmsOk;
    // Made of the request's security kind, so that the decoder finds a matching target to fill.
    CPmcOwned<IPmsSnmpTarget> target(pms_create_target(request->security_kind(), &code));
    if (target == nullptr)
        return code;
    CPmcOwned<IPmsPdu> pdu(pms_create_pdu(&code));
    if (pdu == nullptr)
        return code;
    CPmcOwned<IPmsSnmpPacket> packet(pms_create_snmp_packet(&code));
    if (packet == nullptr)
        return code;
    if (code = decode_answer(answer, pdu.get(), target.get()); code != kPmsOk)
        return code;
    // The packet carries the sender's address, not the broadcast address; the search for known
    // senders relies on it.
    if (code = target->set_address(source); code != kPmsOk)
        return code;
    packet->set_pdu(pdu.release());
    packet->set_target(target.release());
    // A refused packet is lost with its answer; the collection goes on.
    if (list->push_back(packet.get()) == kPmsOk)
        (void)packet.release();
    return kPmsOk;
}

int32_t RequestSession::send_broad_cast_sync(IPmsPdu* pdu, IPmsSnmpTarget* target,
                                             IPmsSnmpPacketList** out)
{
    const CPmcLogTracer trace(logger(), "RequestSession::send_broad_cast_sync");
    if (pdu == nullptr || target == nullptr || out == nullptr || target->get_address() == nullptr)
        return kPmsBadArgument;
    const IPmcNetworkAddress* destination = target->get_address();
    // Always a new socket, since broadcasting is switched on for it. Any socket kept from earlier
    // requests is dropped, and the next send_sync opens its own.
    int32_t code = open_socket(destination->get_protocol(), target->get_local_port());
    if (code == kPmsOk)
        code = m_socket->set_broadcast(true);
    if (code != kPmsOk)
        return code;
    uint64_t fitted = 0;
    // The fitted count is not used: a broadcast is never split, and a request that is too large
    // fails with the encoder's status.
    const CPmcOwned<CPmsRawPacket> request = encode_request(pdu, target, &code, &fitted);
    if (request == nullptr)
        return code;
    CPmcOwned<IPmsSnmpPacketList> list(pms_create_packet_list(&code));
    if (list == nullptr)
        return code;
    (void)logger()->write(kPmcLogInfo, "broad cast: timeout= %d, retries=%d, destination=%s",
                          target->get_timeout(), target->get_retries(), text_of(destination));
    code = kPmsOk;
    bool ended = false;
    // Runs through all tries even when answers have come in, because a later try can reach devices
    // that missed an earlier one.
    for (uint32_t attempt = 0;
         !ended && attempt < static_cast<uint32_t>(target->get_retries()) + 1u; ++attempt) {
        (void)logger()->write(kPmcLogDebug, "broad cast: try %d.", static_cast<int>(attempt));
        code = send_raw(request.get(), destination);
        if (code != kPmsOk)
            break;
        int32_t remaining = target->get_timeout();
        DWORD start = GetTickCount();
        while (remaining > 0) {
            CPmcSocketAddress heard;
            int32_t received = kPmsOk;
            const CPmcOwned<CPmsRawPacket> answer = receive_raw(remaining, &heard, &received);
            if (received == kPmcReceiveTimeout) {
                code = received;
                break;
            }
            // Stays null when the sender is unknown or its address cannot be made; such a datagram
            // is then passed over.
            CPmcOwned<CPmcNetworkAddress> source;
            if (heard.family != 0) {
                source.reset(new (std::nothrow) CPmcNetworkAddress);
                if (source != nullptr && !m_socket->make_address(heard, *source))
                    source.reset();
            }
            // A datagram too long for the block is no well-formed answer, whoever sent it.
            if (answer == nullptr && received != kPmsMalformed && heard.family == 0) {
                code = received;
                ended = true;
                break;
            }
            // Only answers to this request count: a foreign request-id is a stray datagram.
            if (answer != nullptr && source != nullptr &&
                is_acceptable_source(destination, source.get()) &&
                check_received_raw_packet(pdu, target, answer.get()) != kPmsOtherRequestId) {
                // A device may answer every try, so only the first answer from an address is kept:
                // with 2 retries, three answers from one device give one entry. An answer of
                // tooBig is listed too, as its id matches.
                bool known = false;
                int32_t searched = kPmsOk;
                auto* at = list->new_iterator(&searched);
                if (at == nullptr) {
                    (void)logger()->write(
                        kPmcLogError,
                        "[RequestSession::send_broad_cast_sync] fail search_new_packet().");
                    code = searched;
                    ended = true;
                } else {
                    for (IPmsSnmpPacket* p = list->current(at); p != nullptr && !known;
                         list->next(at), p = list->current(at))
                        known = source->equals(p->get_target()->get_address());
                    list->release_iterator(at);
                    if (!known) {
                        (void)logger()->write(kPmcLogDebug,
                                              "broad cast: receive from new address:%s",
                                              text_of(source.get()));
                        code = add_broadcast_answer(list.get(), answer.get(), source.get(), target);
                    }
                }
            }
            if (ended)
                break;
            remaining = remaining_after(remaining, start);
        }
        // A timeout is the normal end of a try and lets the next one start; any other failure
        // still held here stops the sending.
        if (!ended && code != kPmsOk && code != kPmcReceiveTimeout)
            ended = true;
    }
    // Silence is success, so the list may be empty. On any other status the list is dropped with
    // what it collected, and the caller's pointer is left unwritten.
    if (code == kPmsOk || code == kPmcReceiveTimeout) {
        *out = list.release();
        return kPmsOk;
    }
    (void)logger()->write(kPmcLogError, "broad cast: error=%d.", code);
    return code;
}

// ---- SessionDispatcher

SessionDispatcher* pmc_create_session_dispatcher(int32_t* code)
{
    auto* dispatcher = new (std::nothrow) SessionDispatcher;
    // The status pointer is optional; a null result alone also tells that memory ran out.
    if (code != nullptr)
        *code = dispatcher != nullptr ? kPmsOk : kPmsNoMemory;
    return dispatcher;
}

SessionDispatcher::~SessionDispatcher() = default;

void SessionDispatcher::release()
{
    delete this;
}

uint64_t SessionDispatcher::requests() const
{
    // Covers the community session only, and is 0 until the first such request has created it;
    // SNMPv3 exchanges are not included.
    return m_request_session != nullptr ? m_request_session->requests() : 0;
}

// Lends the session that fits the target's security kind and version, creating it on first use.
// The dispatcher keeps it for later calls, which is how an open socket and a resolved peer survive
// from one request to the next.
int32_t SessionDispatcher::get_session(IPmsSnmpTarget* target, IPmsRequestSession** out)
{
    if (target == nullptr || out == nullptr)
        return kPmsBadArgument;
    const int32_t version = target->get_version();
    if (target->security_kind() == kPmsSecurityUsm && version == 2) {
        if (m_v3_session == nullptr) {
            CPmcLockGuard guard(m_lock);
            if (m_v3_session == nullptr)
                m_v3_session.reset(new (std::nothrow) v3RequestSession);
            if (m_v3_session == nullptr)
                return kPmsNoMemory;
        }
        *out = m_v3_session.get();
        return kPmsOk;
    }
    // Kind and version must agree: community goes with 0 or 1, USM with 2. A community target set
    // to version 2, or one whose version is still -1, is refused.
    if (target->security_kind() != kCommunity || (version != 0 && version != 1))
        return kPmsBadArgument;
    if (m_request_session == nullptr) {
        CPmcLockGuard guard(m_lock);
        if (m_request_session == nullptr)
            m_request_session.reset(new (std::nothrow) RequestSession);
        if (m_request_session == nullptr)
            return kPmsNoMemory;
    }
    *out = m_request_session.get();
    return kPmsOk;
}

int32_t SessionDispatcher::send_sync(IPmsPdu* pdu, IPmsSnmpTarget* target)
{
    if (pdu == nullptr || target == nullptr)
        return kPmsBadArgument;
    IPmsRequestSession* session = nullptr;
    if (const int32_t code = get_session(target, &session); code != kPmsOk)
        return code;
    return session->send_sync(pdu, target);
}

int32_t SessionDispatcher::send_sync(IPmsSnmpPacket* packet)
{
    if (packet == nullptr)
        return kPmsBadArgument;
    IPmsRequestSession* session = nullptr;
    // A packet without a target is refused by get_session, so no separate check is needed here.
    if (const int32_t code = get_session(packet->get_target(), &session); code != kPmsOk)
        return code;
    return session->send_sync(packet);
}

int32_t SessionDispatcher::send_broad_cast_sync(IPmsSnmpPacket* packet, IPmsSnmpPacketList** out)
{
    const CPmcLogTracer trace(logger(), "SessionDispatcher::send_broad_cast_sync");
    if (packet == nullptr || out == nullptr)
        return kPmsBadArgument;
    IPmsRequestSession* session = nullptr;
    if (const int32_t code = get_session(packet->get_target(), &session); code != kPmsOk)
        return code;
    return session->send_broad_cast_sync(packet, out);
}

int32_t SessionDispatcher::send_broad_cast_sync(IPmsPdu* pdu, IPmsSnmpTarget* target,
                                                IPmsSnmpPacketList** out)
{
    const CPmcLogTracer trace(logger(), "SessionDispatcher::send_broad_cast_sync");
    if (pdu == nullptr || target == nullptr || out == nullptr)
        return kPmsBadArgument;
    IPmsRequestSession* session = nullptr;
    // A USM target goes to the SNMPv3 session here too, so how its broadcast is carried out is up
    // to that session.
    if (const int32_t code = get_session(target, &session); code != kPmsOk)
        return code;
    return session->send_broad_cast_sync(pdu, target, out);
}
