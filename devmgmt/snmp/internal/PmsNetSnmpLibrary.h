// net-snmp for the SNMPv3 session: the process-wide lock around the library, its transport over
// the network layer's datagram sockets, the wait for answers, and the lease of USM users.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

#include "devmgmt/snmp/internal/PmsV3Socket.h"

class IPmcNetworkAddress;

class CPmsKeyCache;
class CPmsUsmTarget;

// Holds the process-wide library lock for its scope, the library started once before. net-snmp
// keeps its users, engine times and settings in globals: every call into it runs under this lock.
class CPmsLibraryGuard
{
public:
    CPmsLibraryGuard();
    ~CPmsLibraryGuard();
    CPmsLibraryGuard(const CPmsLibraryGuard&) = delete;
    CPmsLibraryGuard& operator=(const CPmsLibraryGuard&) = delete;
};

// Fills level, protocols and keys (derived from the pass phrases, or found in the cache: the
// target's own when it has one, else session_cache) of the session structure from the target:
// 0, -2 for an unknown level or protocol code, or the library's refusal converted (-200 for a
// pass phrase shorter than 8 characters).
int32_t pms_derive_usm_keys(const CPmsUsmTarget* target, netsnmp_session* session,
                            CPmsKeyCache& session_cache);

// Overwrites memory that held a secret; the stores are kept whatever the optimiser sees.
void pms_wipe(void* data, size_t length);

// The library transport of one library session: sends to one destination from a socket of the
// network layer (so the emulated machine's port map and datagram switch apply), and hands the
// library the datagram the wait received. The library owns the transport structure; this object
// owns the socket and outlives the library session.
class CPmsNetSnmpTransport
{
public:
    // The source of a received datagram, as the library keeps it in an answer's transport data.
    struct CSource
    {
        char text[64];
        uint16_t port;
    };

    CPmsNetSnmpTransport() = default;
    ~CPmsNetSnmpTransport();
    CPmsNetSnmpTransport(const CPmsNetSnmpTransport&) = delete;
    CPmsNetSnmpTransport& operator=(const CPmsNetSnmpTransport&) = delete;

    // Opens a socket of the destination's kind; port 0 of the destination is SNMP's own (161,
    // 36879 for IPX). Broadcast switches the socket to sending broadcasts. Without broadcast a
    // keeper's socket is borrowed where it is free, and given back as this object ends. The
    // socket's code.
    int32_t open(const IPmcNetworkAddress& destination, uint16_t local_port, bool broadcast,
                 CPmsV3SocketKeeper* keeper = nullptr);
    // A new library transport structure over this object, or null when memory runs out.
    [[nodiscard]] netsnmp_transport* make_library_transport();

    // Runs the library session until done is set, or nothing is outstanding any more: waits for
    // datagrams outside the library lock, and lets the library read them or handle its
    // time-outs (retries, then the callback's time-out) under it. 0, or the socket's failure.
    int32_t run(void* library_session, const volatile bool& done);

private:
    static int receive_callback(netsnmp_transport* transport, void* buffer, int size, void** opaque,
                                int* opaque_length);
    static int send_callback(netsnmp_transport* transport, const void* buffer, int size,
                             void** opaque, int* opaque_length);
    static int close_callback(netsnmp_transport* transport);
    static char* format_callback(netsnmp_transport* transport, const void* data, int length);
    static CPmsNetSnmpTransport* owner_of(const netsnmp_transport* transport);

    CPmcOwned<CPmsV3Socket> m_own;
    CPmsV3Socket* m_socket = nullptr; // m_own's, or the keeper's while borrowed
    CPmsV3SocketKeeper* m_keeper = nullptr;
    bool m_failed = false; // a send or receive failed on the socket
    std::vector<uint8_t> m_buffer;
    int32_t m_received = -1; // length of the datagram waiting for the library, -1 for none
    CSource m_source{};
};

// The library's user table is shared by every thread. A lease makes sure that while a request
// of one thread uses the user of an engine and a name, no other thread's request uses that user
// with other credentials: the second one waits until the first has ended. The user is removed,
// its keys wiped, when the last request holding it ends.
class CPmsUserLease
{
public:
    CPmsUserLease() = default;
    ~CPmsUserLease() { release(); }
    CPmsUserLease(const CPmsUserLease&) = delete;
    CPmsUserLease& operator=(const CPmsUserLease&) = delete;

    // The session's engine ID, name, level, protocols and keys; waits at most wait_ms while
    // another request holds the user with other credentials. 0, or -203 when the wait runs out.
    int32_t acquire(const netsnmp_session& session, int32_t wait_ms);
    // Nothing when not acquired.
    void release();

private:
    std::vector<uint8_t> m_engine_id;
    std::vector<char> m_name;
    bool m_held = false;
};
