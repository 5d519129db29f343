// The targets: the common part, community (SNMPv1/v2c) and user-based security (SNMPv3).
#pragma once

#include <cstdint>

#include "devmgmt/net/CPmsOctetBuffer.h"
#include "devmgmt/net/IPmcNetworkAddress.h"
#include "devmgmt/net/PmcOwned.h"
#include "devmgmt/snmp/CPmsString.h"
#include "devmgmt/snmp/IPmsSnmpTarget.h"

class CPmsKeyCache;

class CPmsTarget : public IPmsSnmpTarget
{
public:
    void release() override { delete this; }
    void query_face(uint32_t id, void** out) override;
    void set_version(int32_t version) override { m_version = version; }
    void set_timeout(int32_t milliseconds) override { m_timeout = milliseconds; }
    void set_retries(int32_t retries) override { m_retries = retries; }
    void set_max_message_size(uint64_t bytes) override { m_max_message_size = bytes; }
    void set_local_port(uint16_t port) override { m_local_port = port; }
    int32_t get_version() const override { return m_version; }
    int32_t get_timeout() const override { return m_timeout; }
    int32_t get_retries() const override { return m_retries; }
    uint64_t get_max_message_size() const override { return m_max_message_size; }
    uint16_t get_local_port() const override { return m_local_port; }
    int32_t set_address(const IPmcNetworkAddress* address) override;
    IPmcNetworkAddress* get_address() const override { return m_address.get(); }

    virtual ~CPmsTarget();

protected:
    // The common part of assign.
    [[nodiscard]] int32_t assign_common(const IPmsSnmpTarget* other);
    // assign for a kind of target: the common part, then copy(part) with the other's part
    // behind the face; kPmsOk for the target itself, kPmsBadArgument for no other or one
    // without the part.
    template <class T, class F>
    [[nodiscard]] int32_t assign_kind(const IPmsSnmpTarget* other, uint32_t face, F&& copy);
    // The other target's part behind the face; null when it has none.
    template <class T>
    [[nodiscard]] static const T* part_of(const IPmsSnmpTarget* other, uint32_t face);

private:
    int32_t m_version = -1;
    int32_t m_timeout = -1;
    int32_t m_retries = 0;
    uint64_t m_max_message_size = 0;
    CPmcOwned<IPmcNetworkAddress> m_address;
    uint16_t m_local_port = 0;
};

class CPmsCommunityTarget : public CPmsTarget
{
public:
    ~CPmsCommunityTarget() override;
    int32_t accept(IPmsTargetVisitor* visitor) override;
    void clear() override;
    IPmsSnmpTarget* clone(int32_t* err) const override;
    int32_t assign(const IPmsSnmpTarget* other) override;
    bool equals(const IPmsSnmpTarget* other) const override;
    int32_t security_kind() const override { return kPmsSecurityCommunity; }
    void query_face(uint32_t id, void** out) override;

    // Stores a copy; null leaves none; -3 (and no community) when out of memory.
    int32_t set_community(const char* text);
    // Lent, or null.
    [[nodiscard]] const char* get_community() const { return m_community; }

private:
    char* m_community = nullptr;
};

class CPmsUsmTarget : public CPmsTarget
{
public:
    // Characters of a user name at most.
    static constexpr uint64_t kMaxUserName = 32;

    // Wipes the texts (user name, pass phrases, context) before their memory is freed.
    ~CPmsUsmTarget() override;
    int32_t accept(IPmsTargetVisitor* visitor) override;
    void clear() override {}
    IPmsSnmpTarget* clone(int32_t* err) const override;
    int32_t assign(const IPmsSnmpTarget* other) override;
    bool equals(const IPmsSnmpTarget* other) const override;
    int32_t security_kind() const override { return kPmsSecurityUsm; }
    void query_face(uint32_t id, void** out) override;

    [[nodiscard]] const char* get_user_name() const { return m_user_name.c_str(); }
    [[nodiscard]] int32_t get_security_level() const { return m_security_level; }
    [[nodiscard]] int32_t get_auth_protocol() const { return m_auth_protocol; }
    [[nodiscard]] int32_t get_priv_protocol() const { return m_priv_protocol; }
    [[nodiscard]] const char* get_auth_pass_phrase() const { return m_auth_pass_phrase.c_str(); }
    [[nodiscard]] const char* get_priv_pass_phrase() const { return m_priv_pass_phrase.c_str(); }
    [[nodiscard]] const char* get_context_name() const { return m_context_name.c_str(); }
    [[nodiscard]] const CPmsOctetBuffer& get_engine_id() const { return m_engine_id; }
    // -2 and no change above kMaxUserName characters; null stores the empty text.
    int32_t set_user_name(const char* text);
    int32_t set_security_level(int32_t level);
    int32_t set_auth_protocol(int32_t protocol);
    int32_t set_priv_protocol(int32_t protocol);
    // Null stores the empty text. Memory failures leave the text empty, unreported. The old
    // text is wiped first, as by set_user_name and set_context_name.
    int32_t set_auth_pass_phrase(const char* text);
    int32_t set_priv_pass_phrase(const char* text);
    int32_t set_context_name(const char* text);
    // Copies when both are non-zero, else empties; a failing copy keeps the old contents.
    int32_t set_engine_id(const uint8_t* data, uint64_t length);
    // The cache the keys of this target's pass phrases are derived into, lent by the owner of
    // the pass phrases, which outlives the target; null for the session's own. Copied by assign.
    void set_key_cache(CPmsKeyCache* cache) { m_key_cache = cache; }
    [[nodiscard]] CPmsKeyCache* get_key_cache() const { return m_key_cache; }

private:
    CPmsString m_user_name;
    int32_t m_security_level = 0;
    int32_t m_auth_protocol = 0;
    int32_t m_priv_protocol = 0;
    CPmsString m_auth_pass_phrase;
    CPmsString m_priv_pass_phrase;
    CPmsString m_context_name;
    CPmsOctetBuffer m_engine_id;
    CPmsKeyCache* m_key_cache = nullptr;
};

// Factories: err (may be null) 0, or -3 and null when out of memory.
[[nodiscard]] CPmsCommunityTarget* pms_create_community_target(int32_t* err);
[[nodiscard]] CPmsUsmTarget* pms_create_usm_target(int32_t* err);
// A community target for kind 0; -2 and null for any other kind.
[[nodiscard]] IPmsSnmpTarget* pms_create_target(int32_t security_kind, int32_t* err);
