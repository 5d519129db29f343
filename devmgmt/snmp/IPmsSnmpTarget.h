// Where an SNMP request goes and how: address, version, time-out, retries, size, security.
#pragma once

#include <cstdint>

class IPmcNetworkAddress;
class CPmsCommunityTarget;
class CPmsUsmTarget;

// Security kinds.
constexpr int32_t kPmsSecurityCommunity = 0;
constexpr int32_t kPmsSecurityUsm = 1;

// query_face ids of a target.
constexpr uint32_t kPmsTargetFace = 0;
constexpr uint32_t kPmsTargetFaceCommon = 1;
constexpr uint32_t kPmsTargetFaceCommunity = 2; // also 3; community targets only
constexpr uint32_t kPmsTargetFaceUsm = 4;       // also 5; USM targets only

// The codec's header operations: one per security kind.
class IPmsTargetVisitor
{
public:
    virtual int32_t translate_community_header(CPmsCommunityTarget* target) = 0;
    virtual int32_t translate_usm_header(CPmsUsmTarget* target) = 0;

protected:
    ~IPmsTargetVisitor() = default;
};

class IPmsSnmpTarget
{
public:
    // The visitor's operation of this target's security kind; its status.
    virtual int32_t accept(IPmsTargetVisitor* visitor) = 0;
    virtual void release() = 0;
    // Community target: drops the community text. USM target: nothing.
    virtual void clear() = 0;
    [[nodiscard]] virtual IPmsSnmpTarget* clone(int32_t* err) const = 0;
    // Common part first, then the kind's own fields (-2 from the other kind, after the common
    // part has been copied).
    virtual int32_t assign(const IPmsSnmpTarget* other) = 0;
    // By security data only: the common part and the engine ID take no part.
    [[nodiscard]] virtual bool equals(const IPmsSnmpTarget* other) const = 0;
    [[nodiscard]] virtual int32_t security_kind() const = 0;
    virtual void query_face(uint32_t id, void** out) = 0;
    // 0 SNMPv1, 1 SNMPv2c, 2 SNMPv3; -1 unset.
    virtual void set_version(int32_t version) = 0;
    // Milliseconds per try.
    virtual void set_timeout(int32_t milliseconds) = 0;
    virtual void set_retries(int32_t retries) = 0;
    // Bytes.
    virtual void set_max_message_size(uint64_t bytes) = 0;
    // 0: any.
    virtual void set_local_port(uint16_t port) = 0;
    [[nodiscard]] virtual int32_t get_version() const = 0;
    [[nodiscard]] virtual int32_t get_timeout() const = 0;
    [[nodiscard]] virtual int32_t get_retries() const = 0;
    [[nodiscard]] virtual uint64_t get_max_message_size() const = 0;
    [[nodiscard]] virtual uint16_t get_local_port() const = 0;
    // Stores a copy (null: none); the copy's status.
    virtual int32_t set_address(const IPmcNetworkAddress* address) = 0;
    // Lent, or null.
    [[nodiscard]] virtual IPmcNetworkAddress* get_address() const = 0;

protected:
    ~IPmsSnmpTarget() = default;
};
