// The common interface of every SNMP value kind, its visitor and the value factories.
#pragma once

#include <cstdint>

class CPmsOctetBuffer;
class CPmsObjectId;
class CPmsOctetString;
class CPmsInteger32;
class CPmsNull;
class CPmsCounter32;
class CPmsGauge32;
class CPmsTimeTicks;
class CPmsCounter64;
class CPmsIpAddress;
class CPmsIpv6Address;
class CPmsUdpAddress;
class CPmsIpxAddress;
class CPmsException;

// Type codes: the BER tag where one exists; 0xFF02 and 0xFF03 are the library's own.
constexpr int32_t kPmsInteger = 0x02;
constexpr int32_t kPmsOctetString = 0x04;
constexpr int32_t kPmsNullType = 0x05;
constexpr int32_t kPmsObjectIdType = 0x06;
constexpr int32_t kPmsIpAddressType = 0x40;
constexpr int32_t kPmsCounter32Type = 0x41;
constexpr int32_t kPmsGauge32Type = 0x42;
constexpr int32_t kPmsTimeTicksType = 0x43;
constexpr int32_t kPmsOpaqueType = 0x44;
constexpr int32_t kPmsCounter64Type = 0x46;
constexpr int32_t kPmsIpv6AddressType = 0x48;
constexpr int32_t kPmsUdpAddressType = 0xFF02;
constexpr int32_t kPmsIpxAddressType = 0xFF03;
constexpr int32_t kPmsNoSuchObject = 0x80;
constexpr int32_t kPmsNoSuchInstance = 0x81;
constexpr int32_t kPmsEndOfMibView = 0x82;

// query_face ids: kPmsFaceKind + type code gives the part of that kind.
constexpr uint32_t kPmsFaceValue = 0xFF00;
constexpr uint32_t kPmsFaceBase = 0xF000FF00;
constexpr uint32_t kPmsFaceKind = 0xF0000000;
constexpr uint32_t kPmsFaceException = 0xF000FF01;
constexpr uint32_t kPmsFaceOid = 6;

// One operation per kind; the codec's encoder and decoder are visitors.
class IPmsValueVisitor
{
public:
    virtual int32_t visit_object_id(CPmsObjectId* value) = 0;
    // OCTET STRING and Opaque.
    virtual int32_t visit_octet_string(CPmsOctetString* value) = 0;
    virtual int32_t visit_integer(CPmsInteger32* value) = 0;
    virtual int32_t visit_null(CPmsNull* value) = 0;
    virtual int32_t visit_counter32(CPmsCounter32* value) = 0;
    virtual int32_t visit_gauge32(CPmsGauge32* value) = 0;
    virtual int32_t visit_time_ticks(CPmsTimeTicks* value) = 0;
    virtual int32_t visit_counter64(CPmsCounter64* value) = 0;
    virtual int32_t visit_ip_address(CPmsIpAddress* value) = 0;
    virtual int32_t visit_ipv6_address(CPmsIpv6Address* value) = 0;
    virtual int32_t visit_udp_address(CPmsUdpAddress* value) = 0;
    virtual int32_t visit_ipx_address(CPmsIpxAddress* value) = 0;
    virtual int32_t visit_exception(CPmsException* value) = 0;

protected:
    ~IPmsValueVisitor() = default;
};

// Statuses are those of PmsStatus.h. Operations that also have an error out-parameter accept a
// null one. A kind without an operation answers -5 (an all-ones number or null through err).
class IPmsValue
{
public:
    // Calls the visitor's operation of this kind with this value; its status.
    virtual int32_t accept(IPmsValueVisitor* visitor) = 0;
    // Destroys the value.
    virtual void release() = 0;
    // A new value of this kind with the same contents; null and -3 when out of memory.
    [[nodiscard]] virtual IPmsValue* clone(int32_t* err) const = 0;
    // -2 for null or another type code.
    virtual int32_t assign(const IPmsValue* other) = 0;
    virtual void clear() = 0;
    [[nodiscard]] virtual int32_t type() const = 0;
    // False for null or another type code.
    [[nodiscard]] virtual bool equals(const IPmsValue* other) const = 0;
    // The OID object of an OID value, else null.
    [[nodiscard]] virtual CPmsObjectId* as_oid_object() = 0;
    // A part of this same object by id, or null; lent.
    virtual void query_face(uint32_t id, void** out) = 0;
    // False only for an OID whose text breaks the OID syntax.
    [[nodiscard]] virtual bool is_valid() const = 0;
    [[nodiscard]] virtual int32_t get_int32(int32_t* err) const = 0;
    [[nodiscard]] virtual uint32_t get_uint32(int32_t* err) const = 0;
    // A new buffer (the caller's) with the text form; returned even when formatting fails.
    [[nodiscard]] virtual CPmsOctetBuffer* to_text(int32_t* err) const = 0;
    virtual int32_t to_text(CPmsOctetBuffer* buffer) const = 0;
    // The octets (an OID: its text, without terminator), lent; -2 and null for a null length.
    [[nodiscard]] virtual const uint8_t* get_octets(uint64_t* length, int32_t* err) const = 0;
    [[nodiscard]] virtual CPmsOctetBuffer* get_octets(int32_t* err) const = 0;
    virtual int32_t get_octets(CPmsOctetBuffer* buffer) const = 0;
    [[nodiscard]] virtual uint16_t get_uint16(int32_t* err) const = 0;
    [[nodiscard]] virtual uint32_t get_high32(int32_t* err) const = 0;
    [[nodiscard]] virtual uint32_t get_low32(int32_t* err) const = 0;
    virtual int32_t set_int32(int32_t value) = 0;
    virtual int32_t set_uint32(uint32_t value) = 0;
    virtual int32_t set_from_text(const char* text) = 0;
    virtual int32_t set_from_text(const CPmsOctetBuffer* buffer) = 0;
    virtual int32_t set_octets(const uint8_t* data, uint64_t length) = 0;
    virtual int32_t set_octets(const CPmsOctetBuffer* buffer) = 0;
    virtual int32_t set_uint16(uint16_t value) = 0;
    virtual int32_t set_high32(uint32_t value) = 0;
    virtual int32_t set_low32(uint32_t value) = 0;
    // Octet count, sub-identifier count, 1 for the numbers, 0 for NULL and the exceptions.
    [[nodiscard]] virtual uint64_t size() const = 0;
    // Sub-identifiers the value takes as a table index; implied: 0 when a length leads.
    [[nodiscard]] virtual uint64_t index_length(int32_t implied) const = 0;
    // The octet (octet kinds) or sub-identifier (OID) at index.
    [[nodiscard]] virtual uint32_t element(uint64_t index, int32_t* err) const = 0;
    virtual int32_t append_index(CPmsObjectId* oid, int32_t implied) const = 0;
    virtual int32_t to_index_oid(CPmsObjectId* oid, int32_t implied) const = 0;
    // count kPmsAllSubIds: every sub-identifier of the OID.
    virtual int32_t from_index(const CPmsObjectId* oid, int32_t implied, uint32_t count) = 0;

protected:
    ~IPmsValue() = default;
};

// A new value of the kind: -2 for a type code without a kind, -3 when out of memory.
[[nodiscard]] IPmsValue* pms_create_value(int32_t type, int32_t* err);
// A new value of the kind set with set_int32 (INTEGER); the set's failure releases it.
[[nodiscard]] IPmsValue* pms_create_value_int(int32_t value, int32_t type, int32_t* err);
// A new value parsed from its text form; -2 for a null text or an invalid result.
[[nodiscard]] IPmsValue* pms_create_value_text(const char* text, int32_t type, int32_t* err);
