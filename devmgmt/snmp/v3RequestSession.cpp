// SNMPv3 requests through net-snmp: the library session and PDU built from a USM target and a
// PDU, the answer read back, and the engine discovery of a broadcast.
#include "devmgmt/snmp/v3RequestSession.h"

#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "devmgmt/log/CPmcLogCategoryHandle.h"
#include "devmgmt/log/CPmcLogTracer.h"
#include "devmgmt/log/PmcLog.h"
#include "devmgmt/net/CPmcNetworkAddress.h"
#include "devmgmt/net/CPmsOctetBuffer.h"
#include "devmgmt/net/PmcOwned.h"
#include "devmgmt/snmp/CPmsObjectId.h"
#include "devmgmt/snmp/CPmsTarget.h"
#include "devmgmt/snmp/CPmsValue.h"
#include "devmgmt/snmp/CPmsVarBind.h"
#include "devmgmt/snmp/CPmsVarBindList.h"
#include "devmgmt/snmp/IPmsValue.h"
#include "devmgmt/snmp/PmsStatus.h"
#include "devmgmt/snmp/internal/PmsNetSnmpLibrary.h"

namespace {

// The same -203 that the transport's receive and a user lease's acquire answer, so one comparison
// covers an expired wait wherever it happened.
constexpr int32_t kTimeout = -203;
constexpr int32_t kNoAnswer = -204;
constexpr int32_t kSendFailed = -205;
constexpr int32_t kSecurity = -214;
constexpr int32_t kOtherLibraryError = -200;
constexpr int32_t kUnknownAnswerType = -10;
constexpr size_t kMaxOidLength = kPmsMaxSubIds;
constexpr int kKeepWaiting = 2;

IPmcLogCategory* logger()
{
    return CPmcLogCategoryHandle::snmp().get();
}

// Never the session's keys or pass phrases: only the numbers and the library's error text.
void log_error(const char* function, int32_t system_error, int32_t library_error, const char* text)
{
    if (system_error != 0 && library_error != 0 && text != nullptr && text[0] != '\0')
        (void)pmc_log_write("snmp", kPmcLogError, "%s(): ErrNo = %d, SnmpErrNo = %d, %s", function,
                            system_error, library_error, text);
    else
        (void)pmc_log_write("snmp", kPmcLogError, "%s(): unknown", function);
}

// Reads the library's last error through `read` under the library lock, logs it, and answers
// its number.
template <class Read>
int32_t log_library_error(const char* function, Read read)
{
    int library_error = 0;
    int system_error = 0;
    char* text = nullptr;
    {
        // The lock covers the read alone, since the library's error detail is global. The text is
        // a copy the library allocated for us, so it can be logged after the lock is gone and is
        // then freed here.
        const CPmsLibraryGuard guard;
        read(&system_error, &library_error, &text);
    }
    log_error(function, system_error, library_error, text);
    SNMP_FREE(text);
    return library_error;
}

// The library's last error of an open session; its number.
int32_t log_session_error(void* handle, const char* function)
{
    return log_library_error(function, [handle](int* system, int* library, char** text) {
        snmp_sess_error(handle, system, library, text);
    });
}

// The same for a session structure that was never opened.
int32_t log_structure_error(netsnmp_session* session, const char* function)
{
    return log_library_error(function, [session](int* system, int* library, char** text) {
        snmp_error(session, system, library, text);
    });
}

// The wait for one request, given to the library as the callback's data. The library may write
// the waiting field of a synchronous state into it, so one comes first.
struct CWait
{
    // Value-initialised, its status is STAT_SUCCESS (0). A broadcast that found engines relies on
    // this: its time-out leaves the status alone, and send_and_wait then answers 0.
    synch_state state{};
    // The loop in CPmsNetSnmpTransport::run holds a reference to this flag and tests it before
    // each new wait, so a callback that sets it ends the exchange.
    volatile bool done = false;
    long request_id = 0;
    int library_error = 0;
    netsnmp_pdu* answer = nullptr;
    // Engine discovery: the engine ID of the first answer, or every engine when broadcasting.
    std::basic_string<u_char> engine_id;
    CPmsList<IPmsSnmpTarget>* engines = nullptr;
};

const CPmsNetSnmpTransport::CSource* source_of(const netsnmp_pdu* answer)
{
    // Transport data is raw memory to the library, so its size is checked before the cast.
    // receive_callback attaches none when its allocation fails; add_engine then drops the answer,
    // and read_usm_target keeps the target's old address.
    if (answer == nullptr || answer->transport_data == nullptr ||
        answer->transport_data_length != static_cast<int>(sizeof(CPmsNetSnmpTransport::CSource)))
        return nullptr;
    return static_cast<const CPmsNetSnmpTransport::CSource*>(answer->transport_data);
}

// The callback of a request: the first answer or report to it ends the wait, as the library's
// own synchronous request does.
int request_callback(int operation, netsnmp_session* session, int request_id, netsnmp_pdu* answer,
                     void* magic)
{
    auto* wait = static_cast<CWait*>(magic);
    // A report is let through under a foreign request ID, because an agent that could not read the
    // request (unknown user, wrong key) cannot repeat its ID. Another answer with a foreign ID is
    // passed over and the request stays outstanding.
    if (answer != nullptr && request_id != wait->request_id && answer->command != SNMP_MSG_REPORT)
        return 0;
    if (operation == NETSNMP_CALLBACK_OP_RECEIVED_MESSAGE && answer != nullptr) {
        // A report carries no answer but a counter that names the refusal. Its type becomes the
        // library error, for instance SNMPERR_NOT_IN_TIME_WINDOW, on which send_sync_internal
        // sends once more.
        if (answer->command == SNMP_MSG_REPORT) {
            wait->state.status = STAT_ERROR;
            wait->library_error = snmpv3_get_report_type(answer);
        } else if (answer->command == SNMP_MSG_RESPONSE) {
            // The library frees its PDU once the callback returns, so the wait keeps a clone. A
            // failed clone ends the wait as SNMPERR_MALLOC, not as a time-out.
            wait->answer = snmp_clone_pdu(answer);
            wait->state.status = wait->answer != nullptr ? STAT_SUCCESS : STAT_ERROR;
            wait->library_error = wait->answer != nullptr ? SNMPERR_SUCCESS : SNMPERR_MALLOC;
        } else {
            wait->state.status = STAT_ERROR;
            wait->library_error = SNMPERR_PROTOCOL;
        }
    } else if (operation == NETSNMP_CALLBACK_OP_TIMED_OUT) {
        wait->state.status = STAT_TIMEOUT;
        wait->library_error = SNMPERR_TIMEOUT;
    } else if (operation == NETSNMP_CALLBACK_OP_DISCONNECT) {
        wait->state.status = STAT_ERROR;
        wait->library_error = SNMPERR_ABORT;
    } else {
        return 1;
    }
    if (session != nullptr)
        session->s_snmp_errno = wait->library_error;
    wait->done = true;
    return 1;
}

// Engines are told apart by address text and port, not by engine ID: an engine that answers a
// repeated probe is listed once, while one reached at two addresses is listed twice.
bool has_engine(CPmsList<IPmsSnmpTarget>* engines, const char* text, uint16_t port)
{
    int32_t status = kPmsOk;
    CPmsListIterator<IPmsSnmpTarget>* it = engines->new_iterator(&status);
    if (it == nullptr)
        return false;
    bool found = false;
    for (IPmsSnmpTarget* engine = engines->current(it); engine != nullptr && !found;
         engines->next(it), engine = engines->current(it)) {
        const IPmcNetworkAddress* address = engine->get_address();
        found = address != nullptr && address->get_text() != nullptr &&
                std::strcmp(text, address->get_text()) == 0 && address->get_port() == port;
    }
    engines->release_iterator(it);
    return found;
}

// One engine per new source address; a failure to make it leaves the list as it was.
void add_engine(CPmsList<IPmsSnmpTarget>* engines, const netsnmp_pdu* answer)
{
    const CPmsNetSnmpTransport::CSource* source = source_of(answer);
    if (source == nullptr || has_engine(engines, source->text, source->port))
        return;
    const CPmcOwned<IPmcNetworkAddress> address(
        pmc_create_network_address(source->text, source->port, nullptr));
    if (address == nullptr)
        return;
    CPmcOwned<CPmsUsmTarget> engine(pms_create_usm_target(nullptr));
    // The list takes the target over when push_back succeeds. If one of the three steps fails,
    // engine still owns it and frees it on return.
    if (engine != nullptr && engine->set_address(address.get()) == kPmsOk &&
        engine->set_engine_id(answer->securityEngineID, answer->securityEngineIDLen) == kPmsOk &&
        engines->push_back(engine.get()) == kPmsOk)
        (void)engine.release(); // the list has it
}

// The engine discovery's callback: every message to the probe. For a broadcast it keeps the
// request outstanding (anything but 1 to the library) until the tries run out.
int broadcast_callback(int operation, netsnmp_session* session, int request_id, netsnmp_pdu* answer,
                       void* magic)
{
    const CPmcLogTracer trace(logger(), "broadcast_callback");
    auto* wait = static_cast<CWait*>(magic);
    if (session == nullptr ||
        (answer != nullptr && request_id != wait->request_id && answer->command != SNMP_MSG_REPORT))
        return kKeepWaiting;
    if (operation == NETSNMP_CALLBACK_OP_RECEIVED_MESSAGE && answer != nullptr) {
        // A broadcast can be answered by many engines, so the request must survive each answer;
        // returning 1 here would end the search at the first one.
        if (wait->engines != nullptr) {
            add_engine(wait->engines, answer);
            return kKeepWaiting;
        }
        if (answer->securityEngineIDLen == 0)
            return kKeepWaiting;
        wait->engine_id.assign(answer->securityEngineID, answer->securityEngineIDLen);
        wait->state.status = STAT_SUCCESS;
        wait->done = true;
        return 1;
    }
    if (operation == NETSNMP_CALLBACK_OP_TIMED_OUT) {
        wait->done = true;
        // A time-out is the normal end of a broadcast. With 3 engines listed the status stays
        // STAT_SUCCESS; with none it becomes STAT_TIMEOUT, as it does for a single probe.
        if (wait->engines == nullptr || wait->engines->size() == 0) {
            wait->state.status = STAT_TIMEOUT;
            wait->library_error = SNMPERR_TIMEOUT;
            session->s_snmp_errno = SNMPERR_TIMEOUT;
        }
    } else if (operation == NETSNMP_CALLBACK_OP_DISCONNECT) {
        wait->done = true;
        wait->state.status = STAT_ERROR;
        wait->library_error = SNMPERR_ABORT;
        session->s_snmp_errno = SNMPERR_ABORT;
    }
    return kKeepWaiting;
}

// The four types a session can send. Another one gives -1, which build_pdu turns into
// kPmsBadArgument before anything reaches the network.
int32_t command_of(int32_t type)
{
    switch (type) {
    case kPmsPduGet:
        return SNMP_MSG_GET;
    case kPmsPduGetNext:
        return SNMP_MSG_GETNEXT;
    case kPmsPduSet:
        return SNMP_MSG_SET;
    case kPmsPduTrap:
        return SNMP_MSG_TRAP2;
    default:
        return -1;
    }
}

int32_t type_of(int32_t command)
{
    switch (command) {
    case SNMP_MSG_GET:
        return kPmsPduGet;
    case SNMP_MSG_GETNEXT:
        return kPmsPduGetNext;
    case SNMP_MSG_RESPONSE:
        return kPmsPduResponse;
    case SNMP_MSG_SET:
        return kPmsPduSet;
    case SNMP_MSG_GETBULK:
        return kPmsPduGetBulk;
    case SNMP_MSG_INFORM:
        return kPmsPduInform;
    case SNMP_MSG_TRAP2:
        return kPmsPduTrap;
    case SNMP_MSG_REPORT:
        return kPmsPduReport;
    default:
        return -1;
    }
}

// The value kind of an answer variable's type; -1 for none.
int32_t kind_of(u_char type)
{
    // The constant picked here chooses the value object in read_variable. ASN_GAUGE and
    // ASN_UINTEGER share one, both being unsigned 32-bit numbers; the three exception types become
    // values of their own that carry no data.
    switch (type) {
    case ASN_INTEGER:
        return kPmsInteger;
    case ASN_OCTET_STR:
    case 0xC4:
        return kPmsOctetString;
    case ASN_NULL:
        return kPmsNullType;
    case ASN_OBJECT_ID:
        return kPmsObjectIdType;
    case ASN_IPADDRESS:
        return kPmsIpAddressType;
    case ASN_COUNTER:
        return kPmsCounter32Type;
    case ASN_GAUGE:
    case ASN_UINTEGER:
        return kPmsGauge32Type;
    case ASN_TIMETICKS:
        return kPmsTimeTicksType;
    case ASN_OPAQUE:
        return kPmsOpaqueType;
    case ASN_COUNTER64:
        return kPmsCounter64Type;
    case SNMP_NOSUCHOBJECT:
        return kPmsNoSuchObject;
    case SNMP_NOSUCHINSTANCE:
        return kPmsNoSuchInstance;
    case SNMP_ENDOFMIBVIEW:
        return kPmsEndOfMibView;
    default:
        return -1;
    }
}

// The password-to-key digest of one pass phrase, or the key the cache holds from before. The
// library refuses pass phrases shorter than 8 characters.
int32_t derive_key(CPmsKeyCache& cache, int32_t hash, oid* protocol, size_t protocol_length,
                   const char* phrase, u_char* key, size_t* key_length)
{
    const size_t length = std::strlen(phrase);
    if (length == 0) {
        *key_length = 0;
        return kPmsOk;
    }
    // Read before the lookup and the slow derivation. If another thread clears the cache
    // meanwhile, say from generation 4 to 5, add sees 4 against 5 and drops the key, so a key of
    // forgotten credentials does not slip back in.
    const uint64_t generation = cache.generation();
    if (cache.find(hash, phrase, key, key_length))
        return kPmsOk;
    *key_length = USM_AUTH_KU_LEN;
    int result = SNMPERR_SUCCESS;
    {
        // Serialised with everything else of the library: it keeps its error detail globally.
        const CPmsLibraryGuard guard;
        // The standard's password-to-key step hashes the phrase repeated to 1,048,576 bytes, which
        // makes a cached result worth having. key_length goes in as the buffer's size and comes
        // out as the digest's: 16 bytes for MD5, 20 for SHA-1.
        result = generate_Ku(protocol, static_cast<u_int>(protocol_length),
                             reinterpret_cast<const u_char*>(phrase), length, key, key_length);
    }
    if (result != SNMPERR_SUCCESS) {
        // The buffer may hold part of a digest, so it is wiped in full and its length set to 0
        // before the failure is reported.
        pms_wipe(key, USM_AUTH_KU_LEN);
        *key_length = 0;
        log_error("generate_Ku", 0, result, nullptr);
        return pms_convert_snmp_error(result);
    }
    cache.count_derived();
    cache.add(generation, hash, phrase, key, *key_length);
    return kPmsOk;
}

} // namespace

// Fills level, protocols and keys of the session structure from the target.
int32_t pms_derive_usm_keys(const CPmsUsmTarget* target, netsnmp_session* session,
                            CPmsKeyCache& session_cache)
{
    CPmsKeyCache& cache =
        target->get_key_cache() != nullptr ? *target->get_key_cache() : session_cache;
    // Static because the session structure keeps plain pointers to them after this function
    // returns. Each has 10 sub-identifiers, the length set beside the pointers below.
    static oid md5[] = {1, 3, 6, 1, 6, 3, 10, 1, 1, 2};
    static oid sha[] = {1, 3, 6, 1, 6, 3, 10, 1, 1, 3};
    static oid des[] = {1, 3, 6, 1, 6, 3, 10, 1, 2, 2};
    static oid aes[] = {1, 3, 6, 1, 6, 3, 10, 1, 2, 4};
    switch (target->get_security_level()) {
    case 0:
        // Level 0 needs no keys, so the target's protocol codes and pass phrases are not even
        // looked at.
        session->securityLevel = SNMP_SEC_LEVEL_NOAUTH;
        return kPmsOk;
    case 1:
        session->securityLevel = SNMP_SEC_LEVEL_AUTHNOPRIV;
        break;
    case 2:
        session->securityLevel = SNMP_SEC_LEVEL_AUTHPRIV;
        break;
    default:
        return kPmsBadArgument;
    }
    // The code, 1 for MD5 or 2 for SHA, is also part of what the cache searches by: the same
    // phrase gives a different digest under the other hash.
    const int32_t hash = target->get_auth_protocol();
    switch (hash) {
    case 1:
        session->securityAuthProto = md5;
        break;
    case 2:
        session->securityAuthProto = sha;
        break;
    default:
        return kPmsBadArgument;
    }
    session->securityAuthProtoLen = 10;
    int32_t status =
        derive_key(cache, hash, session->securityAuthProto, 10, target->get_auth_pass_phrase(),
                   session->securityAuthKey, &session->securityAuthKeyLen);
    // Level 1 ends here with its privacy protocol unread. A failure at level 2 returns here as
    // well, before a second derivation.
    if (status != kPmsOk || session->securityLevel != SNMP_SEC_LEVEL_AUTHPRIV)
        return status;
    switch (target->get_priv_protocol()) {
    case 1:
        session->securityPrivProto = des;
        break;
    case 2:
        session->securityPrivProto = aes;
        break;
    default:
        return kPmsBadArgument;
    }
    session->securityPrivProtoLen = 10;
    // The privacy key is derived with the authentication protocol's hash.
    return derive_key(cache, hash, session->securityAuthProto, 10, target->get_priv_pass_phrase(),
                      session->securityPrivKey, &session->securityPrivKeyLen);
}

namespace {

// Keys of a session structure do not outlive the function that filled it.
struct CSessionKeysWipe
{
    netsnmp_session& session;
    // A destructor, so that each return of open after the keys are filled in, early or not, wipes
    // them from the stack; the library's own copy is wiped in close.
    ~CSessionKeysWipe()
    {
        pms_wipe(session.securityAuthKey, sizeof(session.securityAuthKey));
        pms_wipe(session.securityPrivKey, sizeof(session.securityPrivKey));
    }
};

// The request builder: a library session opened from a USM target over a transport of our own
// sockets, and a library PDU.
class CPmsNetSnmpSession : public IPmsTargetVisitor, public IPmsValueVisitor
{
public:
    // Requests borrow the keeper's socket where one is given; probes open their own.
    CPmsNetSnmpSession(bool probe, CPmsKeyCache& keys, CPmsV3SocketKeeper* sockets = nullptr)
        : m_keys(keys), m_sockets(sockets), m_probe(probe)
    {}
    // The order matters. The library session goes first, while m_transport, which it points to,
    // still exists; the user lease goes next, since releasing it may remove the user the session
    // was working with. A borrowed socket goes back to its keeper last, as m_transport is
    // destroyed after this body.
    ~CPmsNetSnmpSession()
    {
        {
            const CPmsLibraryGuard guard;
            if (m_request != nullptr)
                snmp_free_pdu(m_request);
            close();
        }
        m_lease.release();
    }
    CPmsNetSnmpSession(const CPmsNetSnmpSession&) = delete;
    CPmsNetSnmpSession& operator=(const CPmsNetSnmpSession&) = delete;

    // To be called first and once: accept brings the target back through translate_usm_header,
    // which opens the library session, and build_pdu then makes m_request. A community target ends
    // here with kPmsUnsupported.
    int32_t prepare(IPmsPdu* pdu, IPmsSnmpTarget* target)
    {
        if (pdu == nullptr || target == nullptr)
            return kPmsBadArgument;
        int32_t status = target->accept(this);
        if (status != kPmsOk)
            return status;
        return build_pdu(pdu);
    }

    // Learns the engine ID by a probe when the target did not carry one, then lets the library
    // make its user for this engine. 0, or the probe's failure.
    int32_t discover_engine();
    // Sends the request PDU (taken over) and waits for its answer, which goes to *answer (the
    // caller frees it). The converted code; the library's error number in *library_error.
    int32_t exchange(netsnmp_pdu* request, netsnmp_pdu** answer, int* library_error);
    // Broadcasts the probe and collects every answering engine until the tries run out.
    int32_t collect_engines(CPmsList<IPmsSnmpTarget>* engines);

    // The request PDU, handed over.
    [[nodiscard]] netsnmp_pdu* take_request()
    {
        netsnmp_pdu* request = m_request;
        m_request = nullptr;
        return request;
    }
    [[nodiscard]] void* handle() const { return m_handle; }
    [[nodiscard]] int32_t wait_budget_ms() const { return m_wait_budget_ms; }

    int32_t translate_community_header(CPmsCommunityTarget*) override { return kPmsUnsupported; }
    int32_t translate_usm_header(CPmsUsmTarget* target) override { return open(target); }

    // name here is the value; m_name holds the binding's own name. The library wants the length in
    // bytes, so 3 sub-identifiers give 3 * sizeof(oid).
    int32_t visit_object_id(CPmsObjectId* value) override
    {
        oid name[kMaxOidLength];
        size_t length = 0;
        if (!to_library_oid(value, name, &length))
            return kPmsBadArgument;
        return add(ASN_OBJECT_ID, name, length * sizeof(oid));
    }
    int32_t visit_octet_string(CPmsOctetString* value) override
    {
        const auto* octets = static_cast<IPmsValue*>(value);
        return add_octets(octets->type() == kPmsOpaqueType ? ASN_OPAQUE : ASN_OCTET_STR, octets);
    }
    int32_t visit_integer(CPmsInteger32* value) override
    {
        // The library reads integers as long, so the 32-bit number is widened first and its size
        // passed as sizeof(long).
        const long number = static_cast<IPmsValue*>(value)->get_int32(nullptr);
        return add(ASN_INTEGER, &number, sizeof(number));
    }
    // The value is not used, which lets add_var_bind pass null for a request that sends names
    // only.
    int32_t visit_null(CPmsNull*) override
    {
        const CPmsLibraryGuard guard;
        return snmp_add_null_var(m_request, m_name, m_name_length) != nullptr ? kPmsOk
                                                                              : add_failed();
    }
    int32_t visit_counter32(CPmsCounter32* value) override
    {
        return add_unsigned(ASN_COUNTER, static_cast<IPmsValue*>(value));
    }
    int32_t visit_gauge32(CPmsGauge32* value) override
    {
        return add_unsigned(ASN_GAUGE, static_cast<IPmsValue*>(value));
    }
    int32_t visit_time_ticks(CPmsTimeTicks* value) override
    {
        return add_unsigned(ASN_TIMETICKS, static_cast<IPmsValue*>(value));
    }
    int32_t visit_counter64(CPmsCounter64* value) override
    {
        const auto* counter = static_cast<IPmsValue*>(value);
        // Two 32-bit halves: 4294967301 (2^32 + 5) goes out as high 1, low 5.
        counter64 number{};
        number.high = counter->get_high32(nullptr);
        number.low = counter->get_low32(nullptr);
        return add(ASN_COUNTER64, &number, sizeof(number));
    }
    int32_t visit_ip_address(CPmsIpAddress* value) override
    {
        return add_octets(ASN_IPADDRESS, static_cast<IPmsValue*>(value));
    }
    // These kinds have no place in a request built here. The status travels up through
    // add_var_bind and build_pdu, so one such binding makes prepare fail and nothing is sent.
    int32_t visit_ipv6_address(CPmsIpv6Address*) override { return kPmsUnsupported; }
    int32_t visit_udp_address(CPmsUdpAddress*) override { return kPmsUnsupported; }
    int32_t visit_ipx_address(CPmsIpxAddress*) override { return kPmsUnsupported; }
    int32_t visit_exception(CPmsException*) override { return kPmsUnsupported; }

private:
    int32_t open(CPmsUsmTarget* target);
    int32_t build_pdu(IPmsPdu* pdu);
    // The binding's name with its value, or with NULL when the request sends names only.
    int32_t add_var_bind(CPmsVarBind* bind, bool names_only);
    // Sends a PDU (taken over) with the callback and runs the session until the wait is over.
    int32_t send_and_wait(netsnmp_pdu* request, netsnmp_callback callback, CWait& wait,
                          const char* function);

    // Under the library lock.
    void close()
    {
        if (m_handle == nullptr)
            return;
        netsnmp_session* session = snmp_sess_session(m_handle);
        // The opened session has its own copies of the keys. They must be overwritten while it can
        // still be reached, before snmp_sess_close frees it.
        if (session != nullptr) {
            pms_wipe(session->securityAuthKey, sizeof(session->securityAuthKey));
            pms_wipe(session->securityPrivKey, sizeof(session->securityPrivKey));
        }
        snmp_sess_close(m_handle);
        m_handle = nullptr;
    }

    static bool to_library_oid(const CPmsObjectId* value, oid* name, size_t* length)
    {
        // Refuses an empty identifier and one too long for the caller's array of kMaxOidLength.
        // name may be partly written on failure, but *length is set on success alone.
        const uint64_t count = value->size();
        if (count == 0 || count > kMaxOidLength)
            return false;
        for (uint64_t i = 0; i < count; ++i) {
            int32_t err = kPmsOk;
            name[i] = value->element(i, &err);
            if (err != kPmsOk)
                return false;
        }
        *length = count;
        return true;
    }

    int32_t add(u_char type, const void* data, size_t length)
    {
        const CPmsLibraryGuard guard;
        // The variable goes in under the name in m_name, which add_var_bind has set just before.
        // The library copies the data, so the visit methods can pass their locals.
        if (snmp_pdu_add_variable(m_request, m_name, m_name_length, type, data, length) == nullptr)
            return add_failed();
        return kPmsOk;
    }
    int32_t add_unsigned(u_char type, const IPmsValue* value)
    {
        const unsigned long number = value->get_uint32(nullptr);
        return add(type, &number, sizeof(number));
    }
    // Octets as they stand: a text form would not carry binary strings.
    int32_t add_octets(u_char type, const IPmsValue* value)
    {
        uint64_t length = 0;
        const uint8_t* data = value->get_octets(&length, nullptr);
        // Gives the library a valid pointer beside length 0, so an empty string is sent as a
        // string without octets.
        static const uint8_t kEmpty = 0;
        return add(type, data != nullptr ? data : &kEmpty, data != nullptr ? length : 0);
    }
    int32_t add_failed()
    {
        log_error("snmp_add_var", 0, SNMPERR_MALLOC, nullptr);
        return kPmsNoMemory;
    }

    CPmsKeyCache& m_keys;
    CPmsV3SocketKeeper* m_sockets;
    CPmsNetSnmpTransport m_transport;
    CPmsUserLease m_lease;
    void* m_handle = nullptr;
    netsnmp_pdu* m_request = nullptr;
    // Name of the binding being added; the visit methods take it from here because the value's
    // accept hands them nothing but the value.
    oid m_name[kMaxOidLength] = {};
    size_t m_name_length = 0;
    // For 2 retries and a time-out of 5000 ms: (2 + 1) * 5000 * 2 + 1000 = 31000 ms.
    int32_t m_wait_budget_ms = 0;
    bool m_probe;
    bool m_engine_known = false;
};

int32_t CPmsNetSnmpSession::open(CPmsUsmTarget* target)
{
    using EProtocol = IPmcNetworkAddress::EProtocol;
    // 2 is the target's code for SNMPv3; read_usm_target writes the same number back.
    if (target->get_version() != 2)
        return kPmsBadArgument;
    const IPmcNetworkAddress* address = target->get_address();
    if (address == nullptr || address->get_text() == nullptr)
        return kPmsBadArgument;
    const EProtocol kind = address->get_protocol();
    if (kind != EProtocol::IPv4 && kind != EProtocol::IPv6 && kind != EProtocol::IPX)
        return kPmsBadArgument;

    netsnmp_session session;
    std::memset(&session, 0, sizeof(session));
    const CSessionKeysWipe wipe_keys{session};
    {
        const CPmsLibraryGuard guard;
        snmp_sess_init(&session);
    }
    session.version = SNMP_VERSION_3;
    session.securityModel = SNMP_SEC_MODEL_USM;
    session.retries = target->get_retries() > 0 ? target->get_retries() : 0;
    // Milliseconds to the library's microseconds: 5000 becomes 5000000. A negative time-out counts
    // as 0, as negative retries do.
    session.timeout =
        target->get_timeout() > 0 ? static_cast<long>(target->get_timeout()) * 1000 : 0;
    // Each wait for a user held by another request lasts at most about its whole exchange.
    m_wait_budget_ms =
        (session.retries + 1) * (target->get_timeout() > 0 ? target->get_timeout() : 0) * 2 + 1000;

    char name[CPmsUsmTarget::kMaxUserName + 1] = {};
    // The array is one byte longer than the copy and starts zeroed, so a name of full length still
    // ends in 0. name, context and engine_id are locals that the session structure merely points
    // to: they must live until snmp_sess_add has made its copies.
    std::strncpy(name, target->get_user_name(), CPmsUsmTarget::kMaxUserName);
    session.securityName = name;
    session.securityNameLen = std::strlen(name);
    int32_t status = pms_derive_usm_keys(target, &session, m_keys);
    if (status != kPmsOk)
        return status;
    const std::string context = target->get_context_name();
    if (!context.empty()) {
        session.contextName = const_cast<char*>(context.c_str());
        session.contextNameLen = context.size();
    }
    const CPmsOctetBuffer& engine = target->get_engine_id();
    std::basic_string<u_char> engine_id;
    if (engine.data() != nullptr)
        engine_id.assign(engine.data(), engine.length());
    // A target that brings its engine ID, as after an earlier answer, saves the probe:
    // discover_engine then returns at once.
    if (!engine_id.empty()) {
        session.securityEngineID = engine_id.data();
        session.securityEngineIDLen = engine_id.size();
        m_engine_known = true;
    }
    // The probe runs in our own wait, never in the library's (which would select on its own).
    session.flags |= SNMP_FLAGS_DONT_PROBE;

    // The port of the address, else the target's local port, else SNMP's own.
    const uint16_t port = address->get_port() != 0 ? address->get_port() : target->get_local_port();
    const CPmcOwned<IPmcNetworkAddress> destination(
        pmc_create_network_address(address->get_text(), port, &status));
    if (destination == nullptr)
        return status != kPmsOk ? status : kPmsBadArgument;
    // m_probe doubles as the broadcast switch. A broadcast gets a socket of its own; other
    // requests try the keeper's first, with 0 as the local port so that the system picks one.
    if (status = m_transport.open(*destination, 0, m_probe, m_sockets); status != kPmsOk)
        return status;
    netsnmp_transport* transport = m_transport.make_library_transport();
    if (transport == nullptr)
        return kPmsNoMemory;

    // With the engine known the library makes the user as it opens: lease it first.
    if (m_engine_known && !m_probe) {
        // Called outside the library lock, because acquire can wait for another thread that needs
        // the lock to release the user. On failure the transport has not reached the library yet,
        // so its two blocks are freed by hand.
        if (status = m_lease.acquire(session, m_wait_budget_ms); status != kPmsOk) {
            std::free(transport->data);
            std::free(transport);
            return status;
        }
    }
    {
        const CPmsLibraryGuard guard;
        // The library copies the session and takes the transport over; the opened copy, not the
        // local structure, is what the user is made from.
        m_handle = snmp_sess_add(&session, transport, nullptr, nullptr);
        if (m_handle != nullptr) {
            netsnmp_session* opened = snmp_sess_session(m_handle);
            opened->flags |= SNMP_FLAGS_DONT_PROBE;
            if (m_engine_known && !m_probe)
                (void)usm_create_user_from_session(opened);
        }
    }
    if (m_handle == nullptr) {
        // A failed open must not look like success: error 0 converts to kPmsOk and an unlisted one
        // to -200, and both become kPmsBadArgument here.
        status = pms_convert_snmp_error(log_structure_error(&session, "snmp_open"));
        return status == kOtherLibraryError || status == kPmsOk ? kPmsBadArgument : status;
    }
    return kPmsOk;
}

int32_t CPmsNetSnmpSession::build_pdu(IPmsPdu* pdu)
{
    if (pdu == nullptr)
        return kPmsBadArgument;
    // A probe is a GET without bindings, empty user, noAuthNoPriv: every engine answers it with a
    // report that names its engine ID.
    const int32_t command = m_probe ? SNMP_MSG_GET : command_of(pdu->get_type());
    if (command < 0)
        return kPmsBadArgument;
    {
        const CPmsLibraryGuard guard;
        m_request = snmp_pdu_create(command);
        if (m_request != nullptr && m_probe) {
            m_request->version = SNMP_VERSION_3;
            m_request->securityModel = SNMP_SEC_MODEL_USM;
            m_request->securityLevel = SNMP_SEC_LEVEL_NOAUTH;
            // On the heap, not a literal, because the library frees the PDU's name together with
            // the PDU.
            m_request->securityName = static_cast<char*>(std::calloc(1, 1));
            m_request->securityNameLen = 0;
        }
    }
    if (m_request == nullptr) {
        log_error(m_probe ? "snmpv3_build_probe_pdu" : "snmp_pdu_create", 0, SNMPERR_MALLOC,
                  nullptr);
        return kPmsNoMemory;
    }
    m_request->reqid = pdu->get_request_id();
    if (m_probe)
        return kPmsOk;
    int32_t made = kPmsOk;
    CPmsVarBindList* list = pms_var_binds_of(pdu, &made);
    if (list == nullptr)
        return made;
    const bool names_only = pms_sends_names_only(pdu->get_type());
    for (uint64_t i = 0; i < list->count(); ++i) {
        const int32_t status = add_var_bind(list->at(i), names_only);
        if (status != kPmsOk)
            return status;
    }
    return kPmsOk;
}

int32_t CPmsNetSnmpSession::add_var_bind(CPmsVarBind* bind, bool names_only)
{
    if (bind == nullptr || bind->get_oid() == nullptr || bind->get_value() == nullptr)
        return kPmsBadArgument;
    if (!to_library_oid(bind->get_oid(), m_name, &m_name_length)) {
        log_error("snmp_parse_oid", 0, SNMPERR_BAD_NAME, nullptr);
        return kPmsBadArgument;
    }
    return names_only ? visit_null(nullptr) : bind->get_value()->accept(this);
}

int32_t CPmsNetSnmpSession::send_and_wait(netsnmp_pdu* request, netsnmp_callback callback,
                                          CWait& wait, const char* function)
{
    // Taken before sending: afterwards the PDU belongs to the library, which may free it.
    wait.request_id = request->reqid;
    {
        const CPmsLibraryGuard guard;
        // 0 means that the PDU was not taken over and is still ours to free. The null pointer then
        // carries the failure out of the locked block, since log_session_error takes the lock
        // itself.
        if (snmp_sess_async_send(m_handle, request, callback, &wait) == 0) {
            snmp_free_pdu(request);
            request = nullptr;
        }
    }
    if (request == nullptr) {
        wait.library_error = log_session_error(m_handle, function);
        // A failed send without a telling library error becomes kSendFailed, so 0 is not returned
        // for a request that was not sent.
        const int32_t code = pms_convert_snmp_error(wait.library_error);
        return code != kPmsOk ? code : kSendFailed;
    }
    if (const int32_t code = m_transport.run(m_handle, wait.done); code != kPmsOk)
        return code;
    if (!wait.done) {
        // Nothing outstanding and no word from the library: the tries ran out.
        wait.state.status = STAT_TIMEOUT;
        wait.library_error = SNMPERR_TIMEOUT;
    }
    if (wait.state.status == STAT_SUCCESS)
        return kPmsOk;
    log_error(function, 0, wait.library_error, snmp_api_errstring(wait.library_error));
    // STAT_TIMEOUT gives -203 straight away. STAT_ERROR gives -1, a sign to look at the library
    // error instead: a report for an unknown user ends as kSecurity (-214).
    const int32_t code = pms_convert_snmp_status(wait.state.status);
    return code == -1 ? pms_convert_snmp_error(wait.library_error) : code;
}

int32_t CPmsNetSnmpSession::discover_engine()
{
    if (m_engine_known)
        return kPmsOk;
    netsnmp_pdu* probe = nullptr;
    {
        const CPmsLibraryGuard guard;
        probe = snmp_pdu_create(SNMP_MSG_GET);
        if (probe != nullptr) {
            probe->version = SNMP_VERSION_3;
            probe->securityModel = SNMP_SEC_MODEL_USM;
            probe->securityLevel = SNMP_SEC_LEVEL_NOAUTH;
            // An empty user: the library would otherwise send the session's, and then refuse
            // the report as one for a user it does not know yet.
            probe->securityName = static_cast<char*>(std::calloc(1, 1));
            probe->securityNameLen = 0;
        }
    }
    if (probe == nullptr)
        return kPmsNoMemory;
    CWait wait;
    if (const int32_t code = send_and_wait(probe, broadcast_callback, wait, "snmp_open");
        code != kPmsOk)
        return code;
    if (wait.engine_id.empty())
        return kNoAnswer;

    netsnmp_session* session = nullptr;
    {
        const CPmsLibraryGuard guard;
        // The opened session is changed in place: its old engine ID is freed and the found one
        // stored in memory the library can free, hence netsnmp_memdup. The length follows once the
        // copy exists.
        session = snmp_sess_session(m_handle);
        SNMP_FREE(session->securityEngineID);
        session->securityEngineID =
            static_cast<u_char*>(netsnmp_memdup(wait.engine_id.data(), wait.engine_id.size()));
        if (session->securityEngineID == nullptr)
            return kPmsNoMemory;
        session->securityEngineIDLen = wait.engine_id.size();
    }
    // A lease is kept by engine ID and user name, so it cannot be taken before this point. It must
    // come before the user is made, as acquire removes a leftover user of the same name, and
    // outside the lock, as it may wait.
    if (const int32_t code = m_lease.acquire(*session, m_wait_budget_ms); code != kPmsOk)
        return code;
    const CPmsLibraryGuard guard;
    // Here the library turns the session's keys into keys for this engine and enters the user in
    // its table; without that the request could not be authenticated.
    const int result = usm_create_user_from_session(session);
    m_engine_known = true;
    return result == SNMPERR_SUCCESS ? kPmsOk : pms_convert_snmp_error(result);
}

int32_t CPmsNetSnmpSession::exchange(netsnmp_pdu* request, netsnmp_pdu** answer, int* library_error)
{
    CWait wait;
    const int32_t code = send_and_wait(request, request_callback, wait, "snmp_synch_response");
    *answer = wait.answer;
    *library_error = wait.library_error;
    return code;
}

int32_t CPmsNetSnmpSession::collect_engines(CPmsList<IPmsSnmpTarget>* engines)
{
    CWait wait;
    wait.engines = engines;
    // Takes m_request, the probe that build_pdu made, so this can run once per builder. Silence is
    // no failure: the caller gets 0 and an empty list.
    const int32_t code =
        send_and_wait(take_request(), broadcast_callback, wait, "snmp_sess_synch_response_cb");
    return code == kTimeout ? kPmsOk : code;
}

// Reads an answer back into the caller's own target and PDU. accept leads to read_usm_target for
// the header, then read_pdu walks the variables and read_variable lets each value object call the
// visit method of its kind, which copies from m_variable. The reader owns the answer and frees it
// under the library lock. A null answer may be held but not read.
class CPmsNetSnmpResponseReader : public IPmsTargetVisitor, public IPmsValueVisitor
{
public:
    explicit CPmsNetSnmpResponseReader(netsnmp_pdu* answer) : m_answer(answer) {}
    ~CPmsNetSnmpResponseReader()
    {
        if (m_answer != nullptr) {
            const CPmsLibraryGuard guard;
            snmp_free_pdu(m_answer);
        }
    }
    CPmsNetSnmpResponseReader(const CPmsNetSnmpResponseReader&) = delete;
    CPmsNetSnmpResponseReader& operator=(const CPmsNetSnmpResponseReader&) = delete;

    int32_t read(IPmsPdu* pdu, IPmsSnmpTarget* target)
    {
        if (pdu == nullptr || target == nullptr)
            return kPmsBadArgument;
        const int32_t status = target->accept(this);
        if (status != kPmsOk)
            return status;
        return read_pdu(pdu);
    }

    int32_t translate_community_header(CPmsCommunityTarget*) override { return kPmsUnsupported; }
    int32_t translate_usm_header(CPmsUsmTarget* target) override { return read_usm_target(target); }

    int32_t visit_object_id(CPmsObjectId* value) override
    {
        value->clear();
        // val_len counts bytes: 10 sub-identifiers come as 10 * sizeof(oid).
        const size_t count = m_variable->val_len / sizeof(oid);
        for (size_t i = 0; i < count; ++i) {
            const int32_t status =
                value->append_subid(static_cast<uint32_t>(m_variable->val.objid[i]));
            if (status != kPmsOk)
                return status;
        }
        return kPmsOk;
    }
    int32_t visit_octet_string(CPmsOctetString* value) override
    {
        return octets(static_cast<IPmsValue*>(value));
    }
    int32_t visit_integer(CPmsInteger32* value) override
    {
        return static_cast<IPmsValue*>(value)->set_int32(
            static_cast<int32_t>(*m_variable->val.integer));
    }
    int32_t visit_null(CPmsNull*) override { return kPmsOk; }
    int32_t visit_counter32(CPmsCounter32* value) override
    {
        return number(static_cast<IPmsValue*>(value));
    }
    int32_t visit_gauge32(CPmsGauge32* value) override
    {
        return number(static_cast<IPmsValue*>(value));
    }
    int32_t visit_time_ticks(CPmsTimeTicks* value) override
    {
        return number(static_cast<IPmsValue*>(value));
    }
    int32_t visit_counter64(CPmsCounter64* value) override
    {
        auto* counter = static_cast<IPmsValue*>(value);
        const int32_t status =
            counter->set_high32(static_cast<uint32_t>(m_variable->val.counter64->high));
        return status != kPmsOk
                   ? status
                   : counter->set_low32(static_cast<uint32_t>(m_variable->val.counter64->low));
    }
    int32_t visit_ip_address(CPmsIpAddress* value) override
    {
        return octets(static_cast<IPmsValue*>(value));
    }
    int32_t visit_ipv6_address(CPmsIpv6Address* value) override
    {
        return octets(static_cast<IPmsValue*>(value));
    }
    int32_t visit_udp_address(CPmsUdpAddress*) override { return kPmsUnsupported; }
    int32_t visit_ipx_address(CPmsIpxAddress*) override { return kPmsUnsupported; }
    // An exception such as SNMP_NOSUCHOBJECT says everything by its type, which read_variable has
    // already matched, so nothing is copied.
    int32_t visit_exception(CPmsException*) override { return kPmsOk; }

private:
    int32_t read_usm_target(CPmsUsmTarget* target);
    int32_t read_pdu(IPmsPdu* pdu);
    int32_t read_variable(CPmsVarBind* bind);

    int32_t octets(IPmsValue* value)
    {
        return value->set_octets(m_variable->val.string, m_variable->val_len);
    }
    int32_t number(IPmsValue* value)
    {
        // The library keeps unsigned numbers in a long too. Where long has 32 bits, 4294967295 is
        // stored as -1, and the cast brings it back.
        return value->set_uint32(static_cast<uint32_t>(*m_variable->val.integer));
    }

    netsnmp_pdu* m_answer;
    // The variable being read; read_pdu also sets it to null to ask for the trim at its end.
    netsnmp_variable_list* m_variable = nullptr;
};

int32_t CPmsNetSnmpResponseReader::read_usm_target(CPmsUsmTarget* target)
{
    if (m_answer->version != SNMP_VERSION_3)
        return kPmsBadArgument;
    // The library counts levels from 1 (noAuthNoPriv) to 3 (authPriv), the target from 0 to 2;
    // hence the - 1 below, which turns 3 into 2.
    if (m_answer->securityLevel < 1 || m_answer->securityLevel > 3)
        return kPmsBadArgument;
    target->set_version(2);
    const std::string name(m_answer->securityName != nullptr ? m_answer->securityName : "",
                           m_answer->securityName != nullptr ? m_answer->securityNameLen : 0);
    (void)target->set_user_name(name.c_str());
    (void)target->set_security_level(m_answer->securityLevel - 1);
    const std::string context(m_answer->contextName != nullptr ? m_answer->contextName : "",
                              m_answer->contextName != nullptr ? m_answer->contextNameLen : 0);
    (void)target->set_context_name(context.c_str());
    // The port the answer came from stays: the next request of a walk must reach the same agent.
    if (const CPmsNetSnmpTransport::CSource* source = source_of(m_answer)) {
        int32_t status = kPmsOk;
        const CPmcOwned<IPmcNetworkAddress> address(
            pmc_create_network_address(source->text, source->port, &status));
        if (address == nullptr)
            return status != kPmsOk ? status : kPmsBadArgument;
        if (status = target->set_address(address.get()); status != kPmsOk)
            return status;
    }
    // With the engine ID stored, the next request to this target finds the engine known and skips
    // the probe.
    return target->set_engine_id(m_answer->securityEngineID, m_answer->securityEngineIDLen);
}

int32_t CPmsNetSnmpResponseReader::read_pdu(IPmsPdu* pdu)
{
    int32_t made = kPmsOk;
    CPmsVarBindList* list = pms_var_binds_of(pdu, &made);
    if (list == nullptr)
        return made;
    // A variable that cannot be converted keeps the answers before it; the header is set
    // whatever happens.
    uint64_t index = 0;
    // Variables and bindings are matched by position, and the request's binding objects are reused
    // for the answer.
    for (m_variable = m_answer->variables; m_variable != nullptr;
         m_variable = m_variable->next_variable, ++index) {
        CPmsVarBind* bind = list->at(index);
        // The answer has more variables than the list has bindings, so the list grows by one.
        // Leaving the loop here needs no trim: the list ends at index.
        if (bind == nullptr) {
            int32_t status = kPmsOk;
            CPmcOwned<CPmsVarBind> made(pms_create_var_bind(&status));
            if (made == nullptr || list->push_back(made.get()) != kPmsOk)
                break;
            bind = made.release(); // the list has it
        }
        if (read_variable(bind) != kPmsOk) {
            // Counts the failed binding in, so it stays in the list with those before it; the null
            // makes the trim below run. If the third of five fails, index goes from 2 to 3 and the
            // last two are removed.
            ++index;
            m_variable = nullptr;
            break;
        }
    }
    // Also the normal end of the loop: 3 variables for 5 bindings leave index at 3, and the last
    // two bindings, still from the request, are dropped. They go from the back, so the positions
    // before them stay valid.
    if (m_variable == nullptr)
        while (list->count() > index)
            (void)list->remove_at(list->count() - 1, nullptr);

    pdu->set_type(type_of(m_answer->command));
    pdu->set_request_id(static_cast<int32_t>(m_answer->reqid));
    // An error status of the agent is data, not a failure: this method still answers 0, and the
    // caller finds the error in the PDU and its bindings.
    const int32_t error_status = pms_convert_error_status(m_answer->errstat);
    pdu->set_error_status(error_status);
    pdu->set_error_index(m_answer->errindex);
    if (error_status != 0)
        list->set_error(error_status, m_answer->errindex);
    else
        list->set_status_all(0);
    return kPmsOk;
}

int32_t CPmsNetSnmpResponseReader::read_variable(CPmsVarBind* bind)
{
    CPmsObjectId* name = bind->get_oid();
    if (name == nullptr) {
        int32_t status = kPmsOk;
        name = pms_create_empty_oid(&status);
        if (name == nullptr)
            return status;
        bind->set_oid(name);
    }
    name->clear();
    for (size_t i = 0; i < m_variable->name_length; ++i) {
        const int32_t status = name->append_subid(static_cast<uint32_t>(m_variable->name[i]));
        if (status != kPmsOk)
            return status;
    }
    const int32_t kind = kind_of(m_variable->type);
    if (kind < 0)
        return kUnknownAnswerType;
    IPmsValue* value = bind->get_value();
    // A value of the right kind is filled in place. Otherwise it is replaced, as when a request's
    // NULL is answered with an integer.
    if (value == nullptr || value->type() != kind) {
        int32_t status = kPmsOk;
        value = pms_create_value(kind, &status);
        if (value == nullptr)
            return status;
        bind->set_value(value);
    }
    return value->accept(this);
}

} // namespace

// ---- key cache

bool CPmsKeyCache::find(int32_t hash, const char* phrase, uint8_t* key, size_t* length) const
{
    const size_t size = std::strlen(phrase);
    const std::lock_guard lock(m_lock);
    for (size_t i = 0; i < m_count; ++i) {
        const CEntry& entry = m_entries[i];
        // The length is compared first, which keeps memcmp within the stored phrase: "abcdefgh"
        // does not match "abcdefghi".
        if (entry.hash == hash && entry.phrase_length == size &&
            std::memcmp(entry.phrase, phrase, size) == 0) {
            // key must have room for kMaxKey bytes, the longest that add stores; *length is
            // written, not read as a limit.
            std::memcpy(key, entry.key, entry.length);
            *length = entry.length;
            ++m_reused;
            return true;
        }
    }
    return false;
}

uint64_t CPmsKeyCache::generation() const
{
    const std::lock_guard lock(m_lock);
    return m_generation;
}

void CPmsKeyCache::add(uint64_t generation, int32_t hash, const char* phrase, const uint8_t* key,
                       size_t length)
{
    const size_t size = std::strlen(phrase);
    // Entries are fixed arrays. What does not fit is left out without an error, and the phrase is
    // then derived again each time.
    if (length > kMaxKey || size > kMaxPhrase)
        return;
    const std::lock_guard lock(m_lock);
    // A full cache keeps its entries and takes no new one until clear empties it.
    if (generation != m_generation || m_count == kMaxEntries)
        return;
    // Two threads sharing the cache may both have derived the key.
    for (size_t i = 0; i < m_count; ++i) {
        const CEntry& entry = m_entries[i];
        if (entry.hash == hash && entry.phrase_length == size &&
            std::memcmp(entry.phrase, phrase, size) == 0)
            return;
    }
    CEntry& entry = m_entries[m_count++];
    entry.hash = hash;
    entry.phrase_length = size;
    std::memcpy(entry.phrase, phrase, size);
    entry.length = length;
    std::memcpy(entry.key, key, length);
}

void CPmsKeyCache::clear()
{
    const std::lock_guard lock(m_lock);
    // Phrases and keys are kept in the clear, so resetting the count would not be enough: the
    // whole array is overwritten. The new generation turns away keys whose derivation began
    // before.
    pms_wipe(m_entries, sizeof m_entries);
    m_count = 0;
    ++m_generation;
}

uint64_t CPmsKeyCache::derived() const
{
    const std::lock_guard lock(m_lock);
    return m_derived;
}

uint64_t CPmsKeyCache::reused() const
{
    const std::lock_guard lock(m_lock);
    return m_reused;
}

void CPmsKeyCache::count_derived()
{
    const std::lock_guard lock(m_lock);
    ++m_derived;
}

// ---- key caches of pass phrase owners

namespace {

struct CKeyCacheOwner
{
    // Compared by address, not by content: the text is a token for its owner, and two owners with
    // equal texts stay apart. It is not copied, so the owner must unregister before its memory is
    // reused.
    const char* text;
    CPmsKeyCache* cache;
};

std::mutex& owners_lock()
{
    static std::mutex lock;
    return lock;
}

// One entry per live owner (a handle's USM parameters).
std::vector<CKeyCacheOwner>& owners()
{
    static std::vector<CKeyCacheOwner> list;
    return list;
}

} // namespace

bool pms_register_key_cache(const char* owner_text, CPmsKeyCache* cache)
{
    if (owner_text == nullptr || cache == nullptr)
        return false;
    const std::lock_guard lock(owners_lock());
    try {
        // An address registered twice gets two entries: the lookup takes the older one, and
        // unregistering removes both.
        owners().push_back({owner_text, cache});
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

void pms_unregister_key_cache(const char* owner_text)
{
    const std::lock_guard lock(owners_lock());
    std::vector<CKeyCacheOwner>& list = owners();
    std::erase_if(list, [owner_text](const CKeyCacheOwner& o) { return o.text == owner_text; });
}

CPmsKeyCache* pms_find_key_cache(const char* text)
{
    if (text == nullptr)
        return nullptr;
    // The lock covers the search, not the use of the result: the owner must not unregister and
    // destroy the cache while a request still runs with it.
    const std::lock_guard lock(owners_lock());
    for (const CKeyCacheOwner& owner : owners())
        if (owner.text == text)
            return owner.cache;
    return nullptr;
}

// ---- conversions

int32_t pms_convert_snmp_status(int32_t status)
{
    if (status == STAT_SUCCESS)
        return kPmsOk;
    if (status == STAT_TIMEOUT)
        return kTimeout;
    return -1;
}

int32_t pms_convert_snmp_error(int32_t error)
{
    // Several library numbers share one answer, and the groups decide what a broadcast does:
    // kSecurity, kNoAnswer, kTimeout and kPmsMalformed skip one engine, while the other failures
    // end the collection.
    switch (error) {
    case SNMPERR_SUCCESS:
        return kPmsOk;
    case SNMPERR_JUST_A_CONTEXT_PROBE:
        return kUnknownAnswerType;
    case SNMPERR_PROTOCOL:
    case SNMPERR_USM_DECRYPTIONERROR:
    case SNMPERR_USM_NOTINTIMEWINDOW:
    case SNMPERR_USM_UNKNOWNENGINEID:
    case SNMPERR_USM_PARSEERROR:
    case SNMPERR_UNKNOWN_REPORT:
    case SNMPERR_SC_GENERAL_FAILURE:
    case SNMPERR_INVALID_MSG:
    case SNMPERR_ASN_PARSE_ERR:
    case SNMPERR_BAD_PARSE:
    case SNMPERR_BAD_ASN1_BUILD:
        return kPmsMalformed;
    case SNMPERR_MALLOC:
        return kPmsNoMemory;
    case SNMPERR_VAR_TYPE:
    case SNMPERR_NO_VARS:
    case SNMPERR_NULL_PDU:
    case SNMPERR_UNKNOWN_OBJID:
    case SNMPERR_VALUE:
    case SNMPERR_BAD_NAME:
    case SNMPERR_USM_ENCRYPTIONERROR:
    case SNMPERR_BAD_SEC_LEVEL:
    case SNMPERR_BAD_SEC_NAME:
    case SNMPERR_UNKNOWN_PDU:
    case SNMPERR_NOAUTH_DESPRIV:
    case SNMPERR_BAD_CONTEXT:
    case SNMPERR_BAD_VERSION:
    case SNMPERR_TOO_LONG:
    case SNMPERR_BAD_SESSION:
    case SNMPERR_BAD_ADDRESS:
        return kPmsBadArgument;
    case SNMPERR_USM_AUTHENTICATIONFAILURE:
    case SNMPERR_USM_UNSUPPORTEDSECURITYLEVEL:
    case SNMPERR_USM_UNKNOWNSECURITYNAME:
    case SNMPERR_USM_GENERICERROR:
    case SNMPERR_DECRYPTION_ERR:
    case SNMPERR_NOT_IN_TIME_WINDOW:
    case SNMPERR_AUTHENTICATION_FAILURE:
    case SNMPERR_UNSUPPORTED_SEC_LEVEL:
    case SNMPERR_UNKNOWN_USER_NAME:
    case SNMPERR_UNKNOWN_SEC_MODEL:
        return kSecurity;
    case SNMPERR_UNKNOWN_ENG_ID:
    case SNMPERR_BAD_RECVFROM:
        return kNoAnswer;
    case SNMPERR_TIMEOUT:
        return kTimeout;
    case SNMPERR_BAD_SENDTO:
        return kSendFailed;
    default:
        return kOtherLibraryError;
    }
}

int32_t pms_convert_error_status(int64_t status)
{
    // 0 to 18 are the error codes SNMPv2 defines, noError to inconsistentName; 19 or -1 gives
    // kPmsVarBindOtherError.
    return status >= 0 && status <= 18 ? static_cast<int32_t>(status) : kPmsVarBindOtherError;
}

// ---- the session

int32_t v3RequestSession::send_sync(IPmsPdu* pdu, IPmsSnmpTarget* target)
{
    const CPmcLogTracer trace(logger(), "v3RequestSession::send_sync(IPmsSnmpPacket*)");
    return send_sync_internal(pdu, target);
}

int32_t v3RequestSession::send_sync(IPmsSnmpPacket* packet)
{
    const CPmcLogTracer trace(logger(), "v3RequestSession::send_sync(IPmsSnmpPacket*)");
    if (packet == nullptr)
        return kPmsBadArgument;
    // Taken out for the call and put back whatever the status, so the packet has both again
    // afterwards. The answer is written into these same objects.
    IPmsPdu* pdu = packet->take_pdu();
    IPmsSnmpTarget* target = packet->take_target();
    const int32_t status = send_sync_internal(pdu, target);
    packet->set_pdu(pdu);
    packet->set_target(target);
    return status;
}

int32_t v3RequestSession::send_broad_cast_sync(IPmsSnmpPacket* packet, IPmsSnmpPacketList** out)
{
    const CPmcLogTracer trace(
        logger(), "v3RequestSession::send_broad_cast_sync(IPmsSnmpPacket*, IPmsSnmpPacketList**)");
    if (packet == nullptr)
        return kPmsBadArgument;
    IPmsPdu* pdu = packet->take_pdu();
    IPmsSnmpTarget* target = packet->take_target();
    const int32_t status = send_broad_cast_sync(pdu, target, out);
    packet->set_pdu(pdu);
    packet->set_target(target);
    return status;
}

int32_t v3RequestSession::send_sync_internal(IPmsPdu* pdu, IPmsSnmpTarget* target)
{
    const CPmcLogTracer trace(logger(),
                              "v3RequestSession::send_sync_internal(IPmsPdu*, IPmsSnmpTarget*)");
    if (pdu == nullptr || target == nullptr)
        return kPmsBadArgument;
    // A fresh ID per call, so a late answer to an earlier request is not taken for this one. The
    // caller's ID is overwritten even when the request fails.
    pdu->set_request_id(pms_next_request_id());
    // The steps depend on each other: prepare opens the session and builds the PDU,
    // discover_engine gives the session an engine and a user, and then the PDU can be sent. The
    // builder must outlive both exchanges, since it holds session, lease and socket.
    CPmsNetSnmpSession builder(false, m_keys, &m_sockets);
    int32_t status = builder.prepare(pdu, target);
    if (status != kPmsOk)
        return status;
    if (status = builder.discover_engine(); status != kPmsOk)
        return status;

    netsnmp_pdu* request = builder.take_request();
    netsnmp_pdu* spare = nullptr;
    {
        const CPmsLibraryGuard guard;
        // Cloned before sending, because the library takes the first PDU over and it cannot be
        // sent again. A failed clone costs the second try, not the request.
        spare = snmp_clone_pdu(request);
    }
    netsnmp_pdu* answer = nullptr;
    int library_error = SNMPERR_SUCCESS;
    status = builder.exchange(request, &answer, &library_error);
    // The first authenticated request to an engine learns the engine's clock from the report
    // that refuses it; without tries left the library does not send it again, so we do, once.
    if (answer == nullptr && library_error == SNMPERR_NOT_IN_TIME_WINDOW && spare != nullptr) {
        request = spare;
        spare = nullptr;
        status = builder.exchange(request, &answer, &library_error);
    }
    if (spare != nullptr) {
        const CPmsLibraryGuard guard;
        snmp_free_pdu(spare);
    }
    // Made before the check, so a received answer is freed on each path out.
    CPmsNetSnmpResponseReader reader(answer);
    // Status 0 without an answer becomes kNoAnswer, so the caller does not read its own request as
    // a reply.
    if (answer == nullptr)
        return status == kPmsOk ? kNoAnswer : status;
    const int32_t read = reader.read(pdu, target);
    return status != kPmsOk ? status : read;
}

int32_t v3RequestSession::get_engine_id_broad_cast(IPmsSnmpTarget* target,
                                                   CPmsList<IPmsSnmpTarget>* engines)
{
    const CPmcLogTracer trace(logger(), "v3RequestSession::get_engine_id_broad_cast");
    if (target == nullptr || engines == nullptr)
        return kPmsBadArgument;
    int32_t status = kPmsOk;
    const CPmcOwned<IPmsPdu> pdu(pms_create_pdu(&status));
    if (pdu == nullptr)
        return status;
    // This PDU supplies the request ID alone: a probe's build_pdu ignores its type and bindings.
    pdu->set_request_id(pms_next_request_id());
    CPmsNetSnmpSession builder(true, m_keys);
    if (status = builder.prepare(pdu.get(), target); status != kPmsOk)
        return status;
    return builder.collect_engines(engines);
}

int32_t v3RequestSession::send_broad_cast_sync(IPmsPdu* pdu, IPmsSnmpTarget* target,
                                               IPmsSnmpPacketList** out)
{
    const CPmcLogTracer trace(
        logger(),
        "v3RequestSession::send_broad_cast_sync(IPmsPdu*, IPmsSnmpTarget*, IPmsSnmpPacketList**)");
    if (pdu == nullptr || target == nullptr || out == nullptr)
        return kPmsBadArgument;
    const CPmcOwned<CPmsList<IPmsSnmpTarget>> engines(new (std::nothrow) CPmsList<IPmsSnmpTarget>);
    if (engines == nullptr)
        return kPmsNoMemory;
    int32_t status = get_engine_id_broad_cast(target, engines.get());
    CPmcOwned<IPmsSnmpPacketList> packets;
    // Each step runs if the one before it worked, so a null iterator stands for a failure of the
    // discovery, the packet list or the iterator, and one exit serves them.
    if (status == kPmsOk)
        packets.reset(pms_create_packet_list(&status));
    CPmsListIterator<IPmsSnmpTarget>* it = nullptr;
    if (packets != nullptr)
        it = engines->new_iterator(&status);
    if (it == nullptr)
        return status != kPmsOk ? status : kPmsNoMemory;
    // One engine after the other; an engine that stays silent or refuses us is only dropped.
    const auto skips = [](int32_t code) {
        // These codes tell about one engine (silent, refusing us, garbled answer). Others, such as
        // kPmsNoMemory or a socket failure, may well hit the next engine too and end the loop.
        return code == kTimeout || code == kNoAnswer || code == kSecurity || code == kPmsMalformed;
    };
    for (IPmsSnmpTarget* engine = engines->current(it); engine != nullptr;
         engines->next(it), engine = engines->current(it)) {
        // Each engine gets clones, since an answer overwrites target and PDU; otherwise the second
        // engine would be asked with the first one's results. The found engine ID is set as well,
        // which spares send_sync_internal its probe.
        CPmcOwned<IPmsSnmpTarget> request_target(target->clone(&status));
        if (request_target == nullptr)
            continue;
        CPmsUsmTarget* usm = nullptr;
        CPmsUsmTarget* found = nullptr;
        request_target->query_face(kPmsTargetFaceUsm, reinterpret_cast<void**>(&usm));
        engine->query_face(kPmsTargetFaceUsm, reinterpret_cast<void**>(&found));
        if (usm == nullptr || found == nullptr) {
            status = kPmsBadArgument;
            break;
        }
        (void)usm->set_address(found->get_address());
        (void)usm->set_engine_id(found->get_engine_id().data(), found->get_engine_id().length());
        CPmcOwned<IPmsPdu> request(pdu->clone(&status));
        if (request == nullptr)
            continue;
        status = send_sync_internal(request.get(), request_target.get());
        if (status == kPmsOk) {
            CPmcOwned<IPmsSnmpPacket> packet(pms_create_snmp_packet(&status));
            if (packet == nullptr)
                break;
            packet->set_pdu(request.release());
            packet->set_target(request_target.release());
            // A packet the list refuses is lost with its answer; the collection goes on.
            if (packets->push_back(packet.get()) == kPmsOk)
                (void)packet.release();
            continue;
        }
        if (!skips(status))
            break;
    }
    engines->release_iterator(it);
    // A skipped code may be left from the last engine and does not count: 3 engines with the last
    // one silent give 2 packets and 0. A graver code drops the packets already collected and
    // leaves *out untouched.
    if (status != kPmsOk && !skips(status))
        return status;
    *out = packets.release();
    return kPmsOk;
}
