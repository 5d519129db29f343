// OBJECT IDENTIFIER values: dotted-decimal text with a cached sub-identifier count.
#pragma once

#include <cstdint>

#include "devmgmt/snmp/CPmsString.h"
#include "devmgmt/snmp/CPmsValue.h"

// Results of compare_text and compare.
constexpr int32_t kPmsOidEqual = 0;
constexpr int32_t kPmsOidPrefixOfOther = 1; // this OID is a proper prefix of the other
constexpr int32_t kPmsOidOtherIsPrefix = 2; // the other is a proper prefix of this OID
constexpr int32_t kPmsOidBefore = 3;        // by characters, not by numbers: 1.10 before 1.9
constexpr int32_t kPmsOidAfter = 4;

// The most sub-identifiers an OBJECT IDENTIFIER of SNMP has.
constexpr uint64_t kPmsMaxSubIds = 128;

// Sub-identifiers are unsigned decimal numbers read in 32-bit arithmetic, wrapping modulo 2^32.
// set_from_text keeps any text; is_valid checks the syntax.
class CPmsObjectId : public CPmsValue
{
public:
    // IPmsValue
    int32_t accept(IPmsValueVisitor* visitor) override { return visitor->visit_object_id(this); }
    CPmsObjectId* clone(int32_t* err) const override;
    int32_t assign(const IPmsValue* other) override;
    void clear() override;
    int32_t type() const override { return kPmsObjectIdType; }
    bool equals(const IPmsValue* other) const override;
    CPmsObjectId* as_oid_object() override { return this; }
    void query_face(uint32_t id, void** out) override;
    bool is_valid() const override;
    // The first sub-identifier, 0 when empty.
    uint32_t get_uint32(int32_t* err) const override;
    int32_t to_text(CPmsOctetBuffer* buffer) const override;
    using CPmsValue::to_text;
    const uint8_t* get_octets(uint64_t* length, int32_t* err) const override;
    using CPmsValue::get_octets;
    int32_t set_uint32(uint32_t value) override;
    // Null gives the empty OID.
    int32_t set_from_text(const char* text) override;
    using CPmsValue::set_from_text;
    int32_t set_octets(const uint8_t* data, uint64_t length) override;
    using CPmsValue::set_octets;
    uint64_t size() const override;
    uint64_t index_length(int32_t implied) const override;
    // -8 for an empty OID, -7 at or beyond size().
    uint32_t element(uint64_t index, int32_t* err) const override;
    int32_t append_index(CPmsObjectId* oid, int32_t implied) const override;
    int32_t to_index_oid(CPmsObjectId* oid, int32_t implied) const override;
    int32_t from_index(const CPmsObjectId* oid, int32_t implied, uint32_t count) override;

    // Own operations.
    // kPmsOidEqual...kPmsOidAfter; -1 and err -2 for null.
    [[nodiscard]] int32_t compare_text(const char* text, int32_t* err) const;
    [[nodiscard]] int32_t compare(const CPmsObjectId* other, int32_t* err) const;
    // Removes the text's sub-identifiers from the front when it equals or prefixes this OID.
    int32_t strip_prefix_text(const char* text);
    int32_t strip_prefix(const CPmsObjectId* other);
    // Null or empty changes nothing.
    int32_t append_text(const char* text);
    int32_t append_subid(uint32_t value);
    int32_t append_oid(const CPmsObjectId* other);
    int32_t append_index_text(const char* text, int32_t type, int32_t implied);
    int32_t append_index_value(const IPmsValue* value, int32_t implied);
    // The first n sub-identifiers, removed from this OID.
    [[nodiscard]] CPmsObjectId* take_front_oid(uint64_t n, int32_t* err);
    int32_t take_front_into(CPmsObjectId* other, uint64_t n);
    // 0xFFFFFFFF and -8 for an empty OID.
    uint32_t pop_front_subid(int32_t* err);
    [[nodiscard]] CPmsOctetBuffer* take_front_text(uint64_t n, int32_t* err);
    int32_t take_front_text_into(CPmsOctetBuffer* buffer, uint64_t n);
    // A value read from the front; the sub-identifiers it used are removed.
    [[nodiscard]] IPmsValue* decode_index(int32_t type, int32_t implied, uint32_t count,
                                          int32_t* err);
    int32_t decode_index_into(IPmsValue* value, int32_t implied, uint32_t count);
    // -2 for a position at or beyond the end, or an empty OID.
    int32_t erase(uint64_t position, uint64_t count);
    // A value read from the whole OID; nothing removed.
    [[nodiscard]] IPmsValue* index_value(int32_t type, int32_t implied, int32_t* err) const;
    int32_t index_into(IPmsValue* value, int32_t implied) const;
    int32_t set_from_index_value(const IPmsValue* value, int32_t implied);

    [[nodiscard]] const char* text() const { return m_text.c_str(); }
    [[nodiscard]] uint64_t text_length() const { return m_text.length(); }

private:
    // Length of the text of the first n sub-identifiers.
    [[nodiscard]] uint64_t front_length(uint64_t n) const;

    CPmsString m_text;
    mutable int64_t m_count = 0; // -1 while unknown
};

// A new empty OID; -3 when out of memory.
[[nodiscard]] CPmsObjectId* pms_create_empty_oid(int32_t* err);
// A new OID holding the text (null: empty); -2 when it breaks the syntax.
[[nodiscard]] CPmsObjectId* pms_create_oid(const char* text, int32_t* err);

// Reads one sub-identifier the OID way: leading white space skipped, digits taken, wrapping.
[[nodiscard]] uint32_t pms_parse_subid(const char* text, const char* end);
