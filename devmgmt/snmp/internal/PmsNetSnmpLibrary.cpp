// net-snmp for the SNMPv3 session: the library lock, the transport over our sockets, the wait
// loop and the USM user leases.
#include "devmgmt/snmp/internal/PmsNetSnmpLibrary.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <net-snmp/library/large_fd_set.h>
#include <net-snmp/library/snmpUDPDomain.h>

#include "devmgmt/log/CPmcLock.h"
#include "devmgmt/log/CPmcLogCategoryHandle.h"
#include "devmgmt/net/CPmcNetworkAddress.h"
#include "devmgmt/snmp/PmsStatus.h"
#include "devmgmt/snmp/v3RequestSession.h"
#include "platform/base/NoDestructor.h"
#include "platform/WinSystem.h"

namespace {

constexpr int32_t kReceiveTimeout = -203;
constexpr uint16_t kSnmpPort = 161;
constexpr uint16_t kSnmpIpxPort = 36879;
// The largest UDP payload: answers are not cut however many bindings they carry.
constexpr size_t kMaxDatagram = 65507;
// The library selects on the transport's socket number; ours is never given to the system (the
// wait runs on the network layer's socket), so any number within the select set will do.
constexpr int kLibrarySocketNumber = FD_SETSIZE - 1;

CPmcLock& library_lock()
{
    // Never destroyed: requests may still run while static objects go at exit.
    static QvPlatform::NoDestructor<CPmcLock> lock;
    return *lock;
}

// Nothing of the library's start comes from outside: no configuration files (a user's
// snmp.conf could name default users and pass phrases), no persistent state, no MIB files.
void start_library_once()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DONT_READ_CONFIGS, 1);
    netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DONT_PERSIST_STATE, 1);
    netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DISABLE_PERSISTENT_LOAD, 1);
    netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DISABLE_PERSISTENT_SAVE, 1);
    netsnmp_ds_set_int(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_MIB_WARNINGS, 0);
    netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_MIB_ERRORS, 0);
    netsnmp_set_mib_directory("");
    // Its messages (missing MIB modules, refused pass phrases) go nowhere, not to our stderr.
    snmp_disable_log();
    netsnmp_register_loghandler(NETSNMP_LOGHANDLER_NONE, LOG_DEBUG);
    init_snmp("qvpf_devmgmt");
}

// One user of the library's table in use: its engine and name, and the credentials it holds.
struct CLeaseRecord
{
    std::vector<uint8_t> engine_id;
    std::vector<char> name;
    int level = 0;
    std::vector<oid> auth_protocol;
    std::vector<oid> priv_protocol;
    std::vector<uint8_t> auth_key;
    std::vector<uint8_t> priv_key;
    int holders = 0;

    void wipe()
    {
        pms_wipe(auth_key.data(), auth_key.size());
        pms_wipe(priv_key.data(), priv_key.size());
    }
};

std::vector<CLeaseRecord>& lease_records()
{
    static QvPlatform::NoDestructor<std::vector<CLeaseRecord>> records;
    return *records;
}

std::vector<uint8_t> bytes_of(const u_char* data, size_t length)
{
    return data != nullptr ? std::vector<uint8_t>(data, data + length) : std::vector<uint8_t>();
}

std::vector<oid> oid_of(const oid* data, size_t length)
{
    return data != nullptr ? std::vector<oid>(data, data + length) : std::vector<oid>();
}

// Every user of the engine and name leaves the library's table, its keys wiped first.
void remove_users(std::vector<uint8_t>& engine_id, std::vector<char>& name)
{
    name.push_back('\0');
    for (;;) {
        usmUser* user = usm_get_user(engine_id.data(), engine_id.size(), name.data());
        if (user == nullptr)
            break;
        if (user->authKey != nullptr)
            pms_wipe(user->authKey, user->authKeyLen);
        if (user->privKey != nullptr)
            pms_wipe(user->privKey, user->privKeyLen);
        usm_remove_user(user);
        usm_free_user(user);
    }
    name.pop_back();
}

} // namespace

void pms_snmp_library_enter()
{
    library_lock().enter();
    start_library_once();
}

void pms_snmp_library_leave()
{
    library_lock().leave();
}

CPmsLibraryGuard::CPmsLibraryGuard()
{
    pms_snmp_library_enter();
}

CPmsLibraryGuard::~CPmsLibraryGuard()
{
    pms_snmp_library_leave();
}

void pms_wipe(void* data, size_t length)
{
    auto* bytes = static_cast<volatile unsigned char*>(data);
    for (size_t i = 0; i < length; ++i)
        bytes[i] = 0;
}

// ---- transport

CPmsNetSnmpTransport::~CPmsNetSnmpTransport()
{
    if (m_keeper != nullptr)
        m_keeper->give_back(m_failed);
}

int32_t CPmsNetSnmpTransport::open(const IPmcNetworkAddress& destination, uint16_t local_port,
                                   bool broadcast, CPmsV3SocketKeeper* keeper)
{
    using EProtocol = IPmcNetworkAddress::EProtocol;
    uint16_t port = destination.get_port();
    if (port == 0)
        port = destination.get_protocol() == EProtocol::IPX ? kSnmpIpxPort : kSnmpPort;
    int32_t code = kPmsOk;
    const CPmcOwned<IPmcNetworkAddress> to(
        pmc_create_network_address(destination.get_text(), port, &code));
    if (to == nullptr)
        return code != kPmsOk ? code : kPmsBadArgument;
    m_buffer.resize(kMaxDatagram + 1);
    if (keeper != nullptr && !broadcast && local_port == 0) {
        m_socket = keeper->lend(*to, &code);
        if (m_socket != nullptr) {
            m_keeper = keeper;
            return kPmsOk;
        }
        if (code != kPmsOk)
            return code;
    }
    CPmsV3Socket* socket = nullptr;
    code = CPmsV3Socket::open(*to, local_port, broadcast, &socket);
    m_own.reset(socket);
    m_socket = m_own.get();
    return code;
}

netsnmp_transport* CPmsNetSnmpTransport::make_library_transport()
{
    // The library frees the structure and its data with free().
    auto* transport = static_cast<netsnmp_transport*>(std::calloc(1, sizeof(netsnmp_transport)));
    auto** owner = static_cast<CPmsNetSnmpTransport**>(std::calloc(1, sizeof(this)));
    if (transport == nullptr || owner == nullptr) {
        std::free(transport);
        std::free(owner);
        return nullptr;
    }
    *owner = this;
    transport->domain = netsnmpUDPDomain;
    transport->domain_length = static_cast<int>(netsnmpUDPDomain_len);
    transport->sock = kLibrarySocketNumber;
    transport->data = owner;
    transport->data_length = sizeof(this);
    transport->msgMaxSize = kMaxDatagram;
    transport->f_recv = receive_callback;
    transport->f_send = send_callback;
    transport->f_close = close_callback;
    transport->f_fmtaddr = format_callback;
    return transport;
}

CPmsNetSnmpTransport* CPmsNetSnmpTransport::owner_of(const netsnmp_transport* transport)
{
    if (transport == nullptr || transport->data == nullptr)
        return nullptr;
    return *static_cast<CPmsNetSnmpTransport* const*>(transport->data);
}

int CPmsNetSnmpTransport::receive_callback(netsnmp_transport* transport, void* buffer, int size,
                                           void** opaque, int* opaque_length)
{
    CPmsNetSnmpTransport* self = owner_of(transport);
    if (self == nullptr || self->m_received < 0 || self->m_received > size)
        return -1;
    std::memcpy(buffer, self->m_buffer.data(), static_cast<size_t>(self->m_received));
    // The answer PDU keeps the source as its transport data and frees it with free().
    if (opaque != nullptr && opaque_length != nullptr) {
        auto* source = static_cast<CSource*>(std::malloc(sizeof(CSource)));
        if (source != nullptr) {
            *source = self->m_source;
            *opaque = source;
            *opaque_length = sizeof(CSource);
        }
    }
    const int length = self->m_received;
    self->m_received = -1;
    return length;
}

int CPmsNetSnmpTransport::send_callback(netsnmp_transport* transport, const void* buffer, int size,
                                        void**, int*)
{
    CPmsNetSnmpTransport* self = owner_of(transport);
    if (self == nullptr || self->m_socket == nullptr)
        return -1;
    const int32_t code = self->m_socket->send(static_cast<const uint8_t*>(buffer), size);
    self->m_failed = self->m_failed || code != kPmsOk;
    return code == kPmsOk ? size : -1;
}

int CPmsNetSnmpTransport::close_callback(netsnmp_transport*)
{
    // The socket belongs to this object, which closes it after the library session.
    return 0;
}

char* CPmsNetSnmpTransport::format_callback(netsnmp_transport*, const void* data, int length)
{
    char text[sizeof(CSource::text) + 16] = "UDP: [unknown]";
    if (data != nullptr && length == static_cast<int>(sizeof(CSource))) {
        const auto* source = static_cast<const CSource*>(data);
        (void)snprintf(text, sizeof text, "UDP: [%s]:%u", source->text,
                       static_cast<unsigned>(source->port));
    }
    const size_t size = std::strlen(text) + 1;
    auto* copy = static_cast<char*>(std::malloc(size));
    if (copy != nullptr)
        std::memcpy(copy, text, size);
    return copy;
}

int32_t CPmsNetSnmpTransport::run(void* library_session, const volatile bool& done)
{
    netsnmp_large_fd_set set;
    netsnmp_large_fd_set_init(&set, FD_SETSIZE);
    int32_t code = kPmsOk;
    while (!done) {
        int32_t wait_ms = 0;
        {
            const CPmsLibraryGuard guard;
            int count = 0;
            int block = 1;
            timeval wait{};
            NETSNMP_LARGE_FD_ZERO(&set);
            (void)snmp_sess_select_info2(library_session, &count, &set, &wait, &block);
            // Still blocking: no request is outstanding any more.
            if (block != 0)
                break;
            wait_ms = static_cast<int32_t>(wait.tv_sec * 1000 + (wait.tv_usec + 999) / 1000);
        }
        // The wait runs outside the lock, so that other threads' requests go on meanwhile.
        int32_t length = 0;
        IPmcNetworkAddress* received = nullptr;
        code = m_socket->receive(m_buffer.data(), static_cast<int32_t>(m_buffer.size()),
                                 std::max<int32_t>(wait_ms, 0), &length, &received);
        const CPmcOwned<IPmcNetworkAddress> from(received);
        if (code == kPmsOk && from != nullptr) {
            m_source = {};
            const char* text = from->get_text();
            if (text != nullptr)
                std::strncpy(m_source.text, text, sizeof m_source.text - 1);
            m_source.port = from->get_port();
            m_received = length;
        }
        const CPmsLibraryGuard guard;
        if (code == kPmsOk) {
            NETSNMP_LARGE_FD_ZERO(&set);
            NETSNMP_LARGE_FD_SET(kLibrarySocketNumber, &set);
            (void)snmp_sess_read2(library_session, &set);
            m_received = -1;
        } else if (code == kReceiveTimeout) {
            // Resends while tries are left, else tells the callback of the time-out.
            snmp_sess_timeout(library_session);
            code = kPmsOk;
        } else if (code != -1) {
            m_failed = true;
            break;
        } else {
            code = kPmsOk; // an unreadable source: the datagram is dropped
        }
    }
    netsnmp_large_fd_set_cleanup(&set);
    return code;
}

// ---- user leases

int32_t CPmsUserLease::acquire(const netsnmp_session& session, int32_t wait_ms)
{
    release();
    CLeaseRecord wanted;
    wanted.engine_id = bytes_of(session.securityEngineID, session.securityEngineIDLen);
    if (session.securityName != nullptr)
        wanted.name.assign(session.securityName, session.securityName + session.securityNameLen);
    wanted.level = session.securityLevel;
    wanted.auth_protocol = oid_of(session.securityAuthProto, session.securityAuthProtoLen);
    wanted.priv_protocol = oid_of(session.securityPrivProto, session.securityPrivProtoLen);
    wanted.auth_key = bytes_of(session.securityAuthKey, session.securityAuthKeyLen);
    wanted.priv_key = bytes_of(session.securityPrivKey, session.securityPrivKeyLen);

    const DWORD start = GetTickCount();
    for (;;) {
        {
            const CPmsLibraryGuard guard;
            std::vector<CLeaseRecord>& records = lease_records();
            auto it = std::find_if(records.begin(), records.end(), [&](const CLeaseRecord& r) {
                return r.engine_id == wanted.engine_id && r.name == wanted.name;
            });
            if (it == records.end()) {
                // A user left behind by anything else must not answer for these credentials.
                remove_users(wanted.engine_id, wanted.name);
                m_engine_id = wanted.engine_id;
                m_name = wanted.name;
                wanted.holders = 1;
                records.push_back(std::move(wanted));
                m_held = true;
                return kPmsOk;
            }
            if (it->level == wanted.level && it->auth_protocol == wanted.auth_protocol &&
                it->priv_protocol == wanted.priv_protocol && it->auth_key == wanted.auth_key &&
                it->priv_key == wanted.priv_key) {
                ++it->holders;
                m_engine_id = wanted.engine_id;
                m_name = wanted.name;
                m_held = true;
                wanted.wipe();
                return kPmsOk;
            }
        }
        if (static_cast<int32_t>(GetTickCount() - start) > wait_ms) {
            wanted.wipe();
            return kReceiveTimeout;
        }
        Sleep(1);
    }
}

void CPmsUserLease::release()
{
    if (!m_held)
        return;
    m_held = false;
    const CPmsLibraryGuard guard;
    std::vector<CLeaseRecord>& records = lease_records();
    auto it = std::find_if(records.begin(), records.end(), [&](const CLeaseRecord& r) {
        return r.engine_id == m_engine_id && r.name == m_name;
    });
    if (it == records.end() || --it->holders > 0)
        return;
    remove_users(m_engine_id, m_name);
    it->wipe();
    records.erase(it);
}
