// The value kinds of the SNMP engine over their common base, which supplies every default.
#pragma once

#include <cstdint>

#include "devmgmt/snmp/IPmsValue.h"

// Every default answers -5: a status, or an all-ones number or null with err -5.
class CPmsValue : public IPmsValue
{
public:
    // The object frees itself, so a value must come from new and must not be touched after this
    // call. Deleting through CPmsValue works because its destructor is virtual.
    void release() override { delete this; }
    // No kind in this header overrides this, so a null answer tells the caller that the value
    // holds a number, octets or nothing, not an OID.
    CPmsObjectId* as_oid_object() override { return nullptr; }
    void query_face(uint32_t id, void** out) override;
    bool is_valid() const override { return true; }
    // Kinds with no contents, CPmsNull and CPmsException, keep this no-op. An exception therefore
    // still reports its type code after clear.
    void clear() override {}
    int32_t get_int32(int32_t* err) const override;
    uint32_t get_uint32(int32_t* err) const override;
    CPmsOctetBuffer* to_text(int32_t* err) const override;
    int32_t to_text(CPmsOctetBuffer* buffer) const override;
    const uint8_t* get_octets(uint64_t* length, int32_t* err) const override;
    CPmsOctetBuffer* get_octets(int32_t* err) const override;
    int32_t get_octets(CPmsOctetBuffer* buffer) const override;
    uint16_t get_uint16(int32_t* err) const override;
    uint32_t get_high32(int32_t* err) const override;
    uint32_t get_low32(int32_t* err) const override;
    int32_t set_int32(int32_t value) override;
    int32_t set_uint32(uint32_t value) override;
    int32_t set_from_text(const char* text) override;
    int32_t set_from_text(const CPmsOctetBuffer* buffer) override;
    int32_t set_octets(const uint8_t* data, uint64_t length) override;
    int32_t set_octets(const CPmsOctetBuffer* buffer) override;
    int32_t set_uint16(uint16_t value) override;
    int32_t set_high32(uint32_t value) override;
    int32_t set_low32(uint32_t value) override;
    // The implied flag is ignored here and the element count is the answer, which gives 0 for a
    // NULL or an exception and 1 for a Counter64. The octet strings override it because the flag
    // matters to them.
    uint64_t index_length(int32_t) const override { return size(); }
    uint32_t element(uint64_t index, int32_t* err) const override;
    int32_t append_index(CPmsObjectId* oid, int32_t implied) const override;
    int32_t to_index_oid(CPmsObjectId* oid, int32_t implied) const override;
    int32_t from_index(const CPmsObjectId* oid, int32_t implied, uint32_t count) override;

    // Has to stay virtual: release deletes through this class, and the octet kinds have a
    // destructor of their own to run.
    virtual ~CPmsValue() = default;
    // Called once by the factory: the fixed-size octet kinds allocate their octets here.
    [[nodiscard]] virtual int32_t finish_construction() { return 0; }

protected:
    // Makes a new value of this kind, assigns this one and reports like clone.
    [[nodiscard]] IPmsValue* clone_by_assign(int32_t* err) const;
};

// The one-number kinds: copied through get_int32 (signed) or get_uint32, indexed as one
// sub-identifier.
template <class T>
class CPmsScalar : public CPmsValue
{
public:
    // Counter32 and TimeTicks inherit this through the gauge, so the copy must be of the object's
    // own kind and not of the class that declares clone.
    IPmsValue* clone(int32_t* err) const override { return clone_by_assign(err); }
    int32_t assign(const IPmsValue* other) override;
    void clear() override { m_value = 0; }
    bool equals(const IPmsValue* other) const override;
    // Counts elements, not bytes: a 32-bit number is one element, just as it is one sub-identifier
    // in an index.
    uint64_t size() const override { return 1; }
    uint64_t index_length(int32_t) const override { return 1; }
    int32_t append_index(CPmsObjectId* oid, int32_t implied) const override;
    int32_t to_index_oid(CPmsObjectId* oid, int32_t implied) const override;
    int32_t from_index(const CPmsObjectId* oid, int32_t implied, uint32_t count) override;

    // Reads the number directly with its own signedness and without an err output, for code that
    // already knows the concrete kind.
    [[nodiscard]] T value() const { return m_value; }

protected:
    // Starts at 0, the same state clear restores, so a new value that was never set reads as 0 and
    // not as missing.
    T m_value = 0;
};

// Both are made once, in CPmsValue.cpp.
extern template class CPmsScalar<int32_t>;
// A scalar over a third type would need its own extern line and a matching definition: the members
// without a body in this header come from that definition, and without it the link fails.
extern template class CPmsScalar<uint32_t>;

// Only the signed accessors are overridden. get_uint32 and set_uint32 keep the base's -5, so a
// caller must choose the accessor by type() and cannot read an integer as unsigned.
class CPmsInteger32 : public CPmsScalar<int32_t>
{
public:
    // The static type of this selects the visitor's parameter, which is why a kind with a visit
    // method of its own has to repeat accept and cannot inherit it.
    int32_t accept(IPmsValueVisitor* visitor) override { return visitor->visit_integer(this); }
    int32_t type() const override { return kPmsInteger; }
    void query_face(uint32_t id, void** out) override;
    int32_t get_int32(int32_t* err) const override;
    // Declaring this overload hides the base's to_text(err) by C++ name lookup. The using line
    // after it makes both callable on the concrete type again, and the same pairing recurs in the
    // kinds below.
    int32_t to_text(CPmsOctetBuffer* buffer) const override;
    using CPmsValue::to_text;
    int32_t set_int32(int32_t value) override;
    // Only the C-string form is replaced. The buffer form stays the one from CPmsValue.
    int32_t set_from_text(const char* text) override;
    using CPmsValue::set_from_text;
};

// Gauge32 (Unsigned32), the base of Counter32 and TimeTicks.
class CPmsGauge32 : public CPmsScalar<uint32_t>
{
public:
    int32_t accept(IPmsValueVisitor* visitor) override { return visitor->visit_gauge32(this); }
    int32_t type() const override { return kPmsGauge32Type; }
    void query_face(uint32_t id, void** out) override;
    // Mirror image of CPmsInteger32: here the unsigned pair works and get_int32 and set_int32 stay
    // at -5.
    uint32_t get_uint32(int32_t* err) const override;
    int32_t to_text(CPmsOctetBuffer* buffer) const override;
    using CPmsValue::to_text;
    int32_t set_uint32(uint32_t value) override;
    int32_t set_from_text(const char* text) override;
    using CPmsValue::set_from_text;
};

// Storage, conversions, text and index handling are all the gauge's; only the type code, the
// visitor branch and query_face differ. A cast to CPmsGauge32 therefore succeeds for a counter
// too, so type() is what tells them apart.
class CPmsCounter32 : public CPmsGauge32
{
public:
    int32_t accept(IPmsValueVisitor* visitor) override { return visitor->visit_counter32(this); }
    int32_t type() const override { return kPmsCounter32Type; }
    void query_face(uint32_t id, void** out) override;
};

// to_text is not overridden, so ticks are written in the same form as a gauge and not as days,
// hours and minutes.
class CPmsTimeTicks : public CPmsGauge32
{
public:
    int32_t accept(IPmsValueVisitor* visitor) override { return visitor->visit_time_ticks(this); }
    int32_t type() const override { return kPmsTimeTicksType; }
    void query_face(uint32_t id, void** out) override;
};

// Derives from CPmsValue and not from CPmsScalar, so append_index, to_index_oid and from_index
// keep the base's -5. index_length still answers 1, from size(), and so does not show whether the
// value can be used in an index.
class CPmsCounter64 : public CPmsValue
{
public:
    int32_t accept(IPmsValueVisitor* visitor) override { return visitor->visit_counter64(this); }
    IPmsValue* clone(int32_t* err) const override { return clone_by_assign(err); }
    int32_t assign(const IPmsValue* other) override;
    // Both halves go to zero together; clearing one alone would leave a different 64-bit number.
    void clear() override { m_high = m_low = 0; }
    int32_t type() const override { return kPmsCounter64Type; }
    bool equals(const IPmsValue* other) const override;
    void query_face(uint32_t id, void** out) override;
    uint32_t get_uint32(int32_t* err) const override;
    // Unsigned decimal of high * 2^32 + low.
    int32_t to_text(CPmsOctetBuffer* buffer) const override;
    using CPmsValue::to_text;
    // The half accessors are overridden by this kind alone. The other kinds in this header answer
    // them with the base's error.
    uint32_t get_high32(int32_t* err) const override;
    uint32_t get_low32(int32_t* err) const override;
    int32_t set_uint32(uint32_t value) override;
    // Decimal digits only, at most 2^64 - 1; anything else -2 and the value unchanged.
    int32_t set_from_text(const char* text) override;
    using CPmsValue::set_from_text;
    // No setter takes a uint64_t, so a number above 32 bits goes in as two halves or as decimal
    // text.
    int32_t set_high32(uint32_t value) override;
    int32_t set_low32(uint32_t value) override;
    uint64_t size() const override { return 1; }

    // The high half is widened before the shift, because shifting a 32-bit operand by 32 is
    // undefined. With high 1 and low 5 the result is 4294967296 + 5 = 4294967301.
    [[nodiscard]] uint64_t value() const { return (uint64_t{m_high} << 32) | m_low; }

private:
    uint32_t m_high = 0;
    uint32_t m_low = 0;
};

// Has no fields, so two of them can differ in nothing but identity. CPmsVarBind::set makes one
// when it is given no value.
class CPmsNull : public CPmsValue
{
public:
    int32_t accept(IPmsValueVisitor* visitor) override { return visitor->visit_null(this); }
    IPmsValue* clone(int32_t* err) const override { return clone_by_assign(err); }
    int32_t assign(const IPmsValue* other) override;
    int32_t type() const override { return kPmsNullType; }
    bool equals(const IPmsValue* other) const override;
    void query_face(uint32_t id, void** out) override;
    // Zero elements also makes the inherited index_length 0.
    uint64_t size() const override { return 0; }
};

// noSuchObject, noSuchInstance, endOfMibView: only the type code given when made.
class CPmsException : public CPmsValue
{
public:
    // The code is stored as given, with no check that it is one of the exception codes, so the
    // caller must pass a right one. explicit keeps a plain integer from turning into an exception
    // value.
    explicit CPmsException(int32_t type) : m_type(type) {}
    // The three exceptions share this one visitor branch, so a visitor that treats them
    // differently has to ask type().
    int32_t accept(IPmsValueVisitor* visitor) override { return visitor->visit_exception(this); }
    IPmsValue* clone(int32_t* err) const override { return clone_by_assign(err); }
    int32_t assign(const IPmsValue* other) override;
    int32_t type() const override { return m_type; }
    bool equals(const IPmsValue* other) const override;
    void query_face(uint32_t id, void** out) override;
    uint64_t size() const override { return 0; }

private:
    int32_t m_type;
};

// OCTET STRING: octets of any length in storage that grows in 128-byte steps. The base of
// Opaque and of the fixed-size address kinds.
class CPmsOctetString : public CPmsValue
{
public:
    // m_data is a raw pointer, so this class needs a destructor. The kinds derived from it add no
    // fields and rely on this one.
    ~CPmsOctetString() override;
    int32_t accept(IPmsValueVisitor* visitor) override { return visitor->visit_octet_string(this); }
    IPmsValue* clone(int32_t* err) const override { return clone_by_assign(err); }
    int32_t assign(const IPmsValue* other) override;
    void clear() override;
    int32_t type() const override { return kPmsOctetString; }
    bool equals(const IPmsValue* other) const override;
    void query_face(uint32_t id, void** out) override;
    // The octets exactly as stored.
    int32_t to_text(CPmsOctetBuffer* buffer) const override;
    using CPmsValue::to_text;
    const uint8_t* get_octets(uint64_t* length, int32_t* err) const override;
    using CPmsValue::get_octets;
    // The text's bytes; null empties the value.
    int32_t set_from_text(const char* text) override;
    using CPmsValue::set_from_text;
    int32_t set_octets(const uint8_t* data, uint64_t length) override;
    using CPmsValue::set_octets;
    // The octets in use, not the room allocated, which m_capacity holds.
    uint64_t size() const override { return m_length; }
    // Here the flag counts, unlike for the scalars. In an SNMP index a variable-length string
    // carries its length first unless it is IMPLIED, so the two octets of "ab" take three
    // sub-identifiers normally and two when implied.
    uint64_t index_length(int32_t implied) const override;
    uint32_t element(uint64_t index, int32_t* err) const override;
    int32_t append_index(CPmsObjectId* oid, int32_t implied) const override;
    int32_t to_index_oid(CPmsObjectId* oid, int32_t implied) const override;
    int32_t from_index(const CPmsObjectId* oid, int32_t implied, uint32_t count) override;

    // Lends the storage itself. It can be null while nothing has been stored, carries no length,
    // so pair it with size(), and must not be kept across a change of the value, which may move
    // the storage.
    [[nodiscard]] const uint8_t* octets() const { return m_data; }

protected:
    // The fixed size of the kind, 0 for the variable kinds.
    [[nodiscard]] virtual uint64_t fixed_size() const { return 0; }
    // Stores the octets (growing the storage); -3 keeps the old contents.
    [[nodiscard]] int32_t store(const uint8_t* data, uint64_t length);
    // Check the result before writing octets: after a failure there is no promise of room for
    // length of them.
    [[nodiscard]] int32_t reserve(uint64_t length);
    // Sub-identifiers written before the octets (the transport domain), and whether the
    // length follows it.
    [[nodiscard]] virtual int32_t index_domain() const { return -1; }
    // Reached through finish_construction and not from a constructor for two reasons. A
    // constructor cannot return a status, and in the base's constructor the virtual fixed_size()
    // would still answer 0 in place of the derived kind's size.
    int32_t finish_fixed();
    // Owned by this object. A new value starts with null, length 0 and capacity 0, and m_length
    // must not exceed m_capacity.
    uint8_t* m_data = nullptr;
    uint64_t m_length = 0;
    uint64_t m_capacity = 0;
};

// Inherits accept, so a visitor receives an Opaque in visit_octet_string and must look at type()
// to tell it from a plain string.
class CPmsOpaque : public CPmsOctetString
{
public:
    int32_t type() const override { return kPmsOpaqueType; }
    void query_face(uint32_t id, void** out) override;
};

class CPmsIpAddress : public CPmsOctetString
{
public:
    int32_t accept(IPmsValueVisitor* visitor) override { return visitor->visit_ip_address(this); }
    int32_t type() const override { return kPmsIpAddressType; }
    void query_face(uint32_t id, void** out) override;
    // The four octets, big-endian.
    uint32_t get_uint32(int32_t* err) const override;
    // Takes the number in the byte order get_uint32 gives it: 0x01020304 means the octets 1, 2, 3,
    // 4, whatever the byte order of the host.
    int32_t set_uint32(uint32_t value) override;
    int32_t to_text(CPmsOctetBuffer* buffer) const override;
    using CPmsValue::to_text;
    int32_t set_from_text(const char* text) override;
    using CPmsValue::set_from_text;
    // CPmsUdpAddress inherits this and still gets its 6 octets, because the size is asked for
    // through the virtual fixed_size().
    int32_t finish_construction() override { return finish_fixed(); }

protected:
    uint64_t fixed_size() const override { return 4; }
};

// IPv4 address and port (octets 4 and 5, big-endian).
class CPmsUdpAddress : public CPmsIpAddress
{
public:
    // Without this override a UDP address would reach the visitor as a plain IP address and its
    // port would be passed over.
    int32_t accept(IPmsValueVisitor* visitor) override { return visitor->visit_udp_address(this); }
    int32_t type() const override { return kPmsUdpAddressType; }
    void query_face(uint32_t id, void** out) override;
    // The port in host order: octets 31 and 144 mean 31 * 256 + 144 = 8080.
    uint16_t get_uint16(int32_t* err) const override;
    int32_t set_uint16(uint16_t value) override;
    int32_t to_text(CPmsOctetBuffer* buffer) const override;
    using CPmsValue::to_text;
    int32_t set_from_text(const char* text) override;
    using CPmsValue::set_from_text;

protected:
    // Four address octets and two for the port. The address stays in front, where the inherited
    // get_uint32 expects it.
    uint64_t fixed_size() const override { return 6; }
    // CPmsIpAddress keeps the base's -1. UDP and IPX are the two kinds that give a domain of their
    // own.
    int32_t index_domain() const override { return 1; }
};

// Derives from the octet string and not from CPmsIpAddress, so get_uint32 and set_uint32 answer
// -5: 16 octets do not fit in one 32-bit number.
class CPmsIpv6Address : public CPmsOctetString
{
public:
    int32_t accept(IPmsValueVisitor* visitor) override { return visitor->visit_ipv6_address(this); }
    int32_t type() const override { return kPmsIpv6AddressType; }
    void query_face(uint32_t id, void** out) override;
    int32_t to_text(CPmsOctetBuffer* buffer) const override;
    using CPmsValue::to_text;
    int32_t set_from_text(const char* text) override;
    using CPmsValue::set_from_text;
    int32_t finish_construction() override { return finish_fixed(); }

protected:
    uint64_t fixed_size() const override { return 16; }
};

// Network (4 octets), node (6), socket (octets 10 and 11, big-endian).
class CPmsIpxAddress : public CPmsOctetString
{
public:
    int32_t accept(IPmsValueVisitor* visitor) override { return visitor->visit_ipx_address(this); }
    int32_t type() const override { return kPmsIpxAddressType; }
    void query_face(uint32_t id, void** out) override;
    // The same accessor as the UDP port, but over octets 10 and 11, so the caller needs no
    // knowledge of where each kind keeps its number.
    uint16_t get_uint16(int32_t* err) const override;
    int32_t set_uint16(uint16_t value) override;
    // The buffer's length counts the terminating zero as well.
    int32_t to_text(CPmsOctetBuffer* buffer) const override;
    using CPmsValue::to_text;
    int32_t set_from_text(const char* text) override;
    using CPmsValue::set_from_text;
    int32_t finish_construction() override { return finish_fixed(); }

protected:
    // 4 network octets, 6 node octets and 2 socket octets make 12, which puts the socket last.
    uint64_t fixed_size() const override { return 12; }
    int32_t index_domain() const override { return 5; }
};
