// The SNMPv3 session: requests of USM targets run through net-snmp.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>

#include "devmgmt/snmp/IPmsRequestSession.h"
#include "devmgmt/snmp/internal/PmsV3Socket.h"

// Keys derived from pass phrases (the costly password-to-key digest). A session keeps one for its
// life, so that the requests of one walk or one broadcast derive each key once; a handle's USM
// parameters keep one for as long as they hold the pass phrases. The entries live inside the
// object, wiped by clear and at its end; keys are never written anywhere. Safe to share between
// threads: a small lock of its own, while the derivation itself runs under the library lock.
class CPmsKeyCache
{
public:
    static constexpr size_t kMaxKey = 64;
    // Longer pass phrases are derived every time.
    static constexpr size_t kMaxPhrase = 128;
    // One user has two keys; room for a few more, later ones are not kept.
    static constexpr size_t kMaxEntries = 4;

    CPmsKeyCache() = default;
    ~CPmsKeyCache() { clear(); }
    CPmsKeyCache(const CPmsKeyCache&) = delete;
    CPmsKeyCache& operator=(const CPmsKeyCache&) = delete;

    // The key of the hash code (1 MD5, 2 SHA1) and pass phrase, when derived before: copied
    // into key with its length.
    [[nodiscard]] bool find(int32_t hash, const char* phrase, uint8_t* key, size_t* length) const;
    // Moves on with every clear: take it before deriving and hand it to add, so that a key
    // derived from a pass phrase replaced meanwhile is not kept.
    [[nodiscard]] uint64_t generation() const;
    void add(uint64_t generation, int32_t hash, const char* phrase, const uint8_t* key,
             size_t length);
    void clear();
    // For tests and benchmarks: keys derived and keys found in the cache.
    [[nodiscard]] uint64_t derived() const;
    [[nodiscard]] uint64_t reused() const;
    void count_derived();

private:
    struct CEntry
    {
        int32_t hash;
        size_t phrase_length;
        char phrase[kMaxPhrase];
        size_t length;
        uint8_t key[kMaxKey];
    };
    mutable std::mutex m_lock;
    CEntry m_entries[kMaxEntries] = {};
    size_t m_count = 0;
    uint64_t m_generation = 0;
    mutable uint64_t m_reused = 0;
    uint64_t m_derived = 0;
};

// The key caches of pass phrase owners. A request object made from a pass phrase text that
// its owner registered (the owner's own buffer, lent for as long as the owner lives) derives
// its keys into that owner's cache instead of its session's. The owner unregisters before the
// text or the cache ends. False when out of memory: its requests keep their sessions' caches.
[[nodiscard]] bool pms_register_key_cache(const char* owner_text, CPmsKeyCache* cache);
void pms_unregister_key_cache(const char* owner_text);
// The cache registered for exactly this text pointer, or null.
[[nodiscard]] CPmsKeyCache* pms_find_key_cache(const char* text);

// Holds nothing between calls but the derived keys of its own requests and the socket they
// share one after the other (a walk sends from one port). net-snmp keeps its state in process
// globals: every call into it runs under one process-wide lock (the library started once and
// kept), while the waits for answers run outside it, so threads overlap on the network; a
// thread's USM user is leased so that no other thread's request uses it.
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
    CPmsV3SocketKeeper m_sockets;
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
