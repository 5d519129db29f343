// The SNMPv3 session: requests of USM targets run through net-snmp.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "devmgmt/snmp/IPmsRequestSession.h"

// Keys derived from pass phrases (the costly password-to-key digest), kept for the life of one
// session so that the requests of one walk or one broadcast derive each key once. Wiped when
// the session ends; never written anywhere.
class CPmsKeyCache
{
public:
    static constexpr size_t kMaxKey = 64;

    CPmsKeyCache() = default;
    ~CPmsKeyCache() { clear(); }
    CPmsKeyCache(const CPmsKeyCache&) = delete;
    CPmsKeyCache& operator=(const CPmsKeyCache&) = delete;

    // The key of the hash code (1 MD5, 2 SHA1) and pass phrase, when derived before: copied
    // into key with its length.
    [[nodiscard]] bool find(int32_t hash, const char* phrase, uint8_t* key, size_t* length) const;
    void add(int32_t hash, const char* phrase, const uint8_t* key, size_t length);
    void clear();
    // For tests and benchmarks: keys derived and keys found in the cache.
    [[nodiscard]] uint64_t derived() const { return m_derived; }
    [[nodiscard]] uint64_t reused() const { return m_reused; }
    void count_derived() { ++m_derived; }

private:
    struct CEntry
    {
        int32_t hash = 0;
        std::vector<char> phrase;
        std::array<uint8_t, kMaxKey> key{};
        size_t length = 0;
    };
    std::vector<CEntry> m_entries;
    mutable uint64_t m_reused = 0;
    uint64_t m_derived = 0;
};

// Holds nothing between calls but the derived keys of its own requests. net-snmp keeps its
// state in process globals: every call into it runs under one process-wide lock (the library
// started once and kept), while the waits for answers run outside it, so threads overlap on the
// network; a thread's USM user is leased so that no other thread's request uses it.
class v3RequestSession : public IPmsRequestSession
{
public:
    v3RequestSession() = default;
    ~v3RequestSession() override = default;
    v3RequestSession(const v3RequestSession&) = delete;
    v3RequestSession& operator=(const v3RequestSession&) = delete;

    void release() override { delete this; }
    // On success the PDU holds the answer, and the target the answering engine's ID, user,
    // level, context and address (with the port the answer came from).
    int32_t send_sync(IPmsPdu* pdu, IPmsSnmpTarget* target) override;
    int32_t send_sync(IPmsSnmpPacket* packet) override;
    int32_t send_broad_cast_sync(IPmsSnmpPacket* packet, IPmsSnmpPacketList** out) override;
    // Discovers the engines that answer a probe at the target's address (for the full time-out
    // and tries), then sends the request to each of them; one packet per answering engine.
    int32_t send_broad_cast_sync(IPmsPdu* pdu, IPmsSnmpTarget* target,
                                 IPmsSnmpPacketList** out) override;

    // The inner steps.
    int32_t send_sync_internal(IPmsPdu* pdu, IPmsSnmpTarget* target);
    // Appends one USM target (address and engine ID) per answering engine. Nobody answering
    // is not a failure.
    int32_t get_engine_id_broad_cast(IPmsSnmpTarget* target, CPmsList<IPmsSnmpTarget>* engines);

    [[nodiscard]] const CPmsKeyCache& key_cache() const { return m_keys; }

private:
    CPmsKeyCache m_keys;
};

// The process-wide use of net-snmp: enter takes the library lock (starting the library on first
// use), leave gives it back.
void pms_snmp_library_enter();
void pms_snmp_library_leave();

// 0 for success (0), -203 for time-out (2), -1 otherwise.
[[nodiscard]] int32_t pms_convert_snmp_status(int32_t status);
// A net-snmp error number (SNMPERR_*) as a status of this library.
[[nodiscard]] int32_t pms_convert_snmp_error(int32_t error);
// 0 to 18 unchanged, any other value 100.
[[nodiscard]] int32_t pms_convert_error_status(int64_t status);
