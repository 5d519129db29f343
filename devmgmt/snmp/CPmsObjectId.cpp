// OBJECT IDENTIFIER values kept as dotted-decimal text.
#include "devmgmt/snmp/CPmsObjectId.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "devmgmt/net/CPmsOctetBuffer.h"
#include "devmgmt/net/PmcOwned.h"
#include "devmgmt/snmp/PmsStatus.h"
#include "devmgmt/snmp/internal/PmsObjects.h"

namespace {

using NPms::set_err;

// Sub-identifiers are counted through their separators: a non-empty text has one more of them than
// dots. The syntax plays no part, so "1." counts as two.
uint64_t count_dots(const char* text, uint64_t length)
{
    uint64_t dots = 0;
    for (uint64_t i = 0; i < length; ++i)
        dots += text[i] == '.' ? 1 : 0;
    return dots;
}

// Sub-identifiers of a dotted text: 0 for the empty text.
uint64_t count_subids(const char* text)
{
    const uint64_t length = std::strlen(text);
    return length == 0 ? 0 : count_dots(text, length) + 1;
}

// Offset of the start of the sub-identifier at index (after index dots); the length when fewer.
uint64_t subid_start(const char* text, uint64_t length, uint64_t index)
{
    // For "1.3.6" and index 2 the dots at offsets 1 and 3 are passed and the result is 4. Each
    // call scans from the front, so its cost grows with the index.
    uint64_t offset = 0;
    while (index > 0 && offset < length) {
        const void* dot = std::memchr(text + offset, '.', length - offset);
        if (dot == nullptr)
            return length;
        offset = static_cast<uint64_t>(static_cast<const char*>(dot) - text) + 1;
        --index;
    }
    return offset;
}

} // namespace

// Reading stops at the first character that is not a digit, so callers may pass the end of the
// whole text and let the next dot end the number. No digits give 0. Overflow is not reported:
// "4294967297" gives 1.
uint32_t pms_parse_subid(const char* text, const char* end)
{
    const char* p = text;
    while (p < end && (*p == ' ' || (*p >= '\t' && *p <= '\r')))
        ++p;
    uint32_t value = 0;
    while (p < end && *p >= '0' && *p <= '9')
        value = value * 10u + static_cast<uint32_t>(*p++ - '0');
    return value;
}

// ---- IPmsValue

CPmsObjectId* CPmsObjectId::clone(int32_t* err) const
{
    return NPms::fill_or_end(pms_create_empty_oid(err), err, [this](CPmsObjectId& copy) {
        copy.m_text.assign(m_text);
        // The cached count goes along, even when it is still -1, so a known count need not be
        // worked out again.
        copy.m_count = m_count;
        // A length mismatch is the sign that storing the text failed. The setters and append
        // methods below detect lack of memory the same way.
        return copy.m_text.length() == m_text.length() ? kPmsOk : kPmsNoMemory;
    });
}

int32_t CPmsObjectId::assign(const IPmsValue* other)
{
    if (other == nullptr || other->type() != kPmsObjectIdType)
        return kPmsBadArgument;
    void* part = nullptr;
    // The cast is needed because query_face is not const; the object found is only read from.
    const_cast<IPmsValue*>(other)->query_face(kPmsFaceOid, &part);
    if (part == nullptr)
        return kPmsBadArgument;
    const auto* source = static_cast<const CPmsObjectId*>(part);
    m_text.assign(source->m_text);
    // The count is left unknown and worked out by the next size() call.
    m_count = -1;
    return m_text.length() == source->m_text.length() ? kPmsOk : kPmsNoMemory;
}

void CPmsObjectId::clear()
{
    m_text.release();
    m_count = 0;
}

// Compares characters, not numbers, so "1.3" and "1.03" differ. The lengths are compared first,
// which keeps memcmp within both texts, and it is skipped for two empty ones.
bool CPmsObjectId::equals(const IPmsValue* other) const
{
    if (other == nullptr || other->type() != kPmsObjectIdType)
        return false;
    uint64_t length = 0;
    const uint8_t* text = other->get_octets(&length, nullptr);
    return length == m_text.length() &&
           (length == 0 || std::memcmp(text, m_text.c_str(), length) == 0);
}

void CPmsObjectId::query_face(uint32_t id, void** out)
{
    if (out != nullptr && (id == kPmsFaceOid || id == kPmsFaceKind + kPmsObjectIdType))
        *out = this;
    else
        CPmsValue::query_face(id, out);
}

// Accepts the empty text or decimal numbers joined by single dots. Neither the size of a number
// nor how many there are is checked, so a text can be valid and still wrap when its
// sub-identifiers are read.
bool CPmsObjectId::is_valid() const
{
    const char* p = m_text.c_str();
    if (*p == 0)
        return true;
    for (;;) {
        if (*p < '0' || *p > '9')
            return false;
        // A lone 0 is fine, but a leading zero as in "1.03" is refused. Looking at p[1] stays
        // within the text because *p is a digit, so at worst p[1] is the terminator.
        if (*p == '0' && p[1] >= '0' && p[1] <= '9')
            return false;
        while (*p >= '0' && *p <= '9')
            ++p;
        if (*p == 0)
            return true;
        if (*p != '.')
            return false;
        // The next round demands a digit, which is what rejects "1..3" and a trailing dot as in
        // "1.3.".
        ++p;
    }
}

uint32_t CPmsObjectId::get_uint32(int32_t* err) const
{
    set_err(err, kPmsOk);
    if (m_text.is_empty())
        return 0;
    return pms_parse_subid(m_text.c_str(), m_text.c_str() + m_text.length());
}

int32_t CPmsObjectId::to_text(CPmsOctetBuffer* buffer) const
{
    if (buffer == nullptr)
        return kPmsBadArgument;
    return buffer->set(m_text.c_str(), m_text.length());
}

const uint8_t* CPmsObjectId::get_octets(uint64_t* length, int32_t* err) const
{
    if (length == nullptr) {
        set_err(err, kPmsBadArgument);
        return nullptr;
    }
    *length = m_text.length();
    // The octets are the characters of the dotted text, not its BER form: "1.3" gives a length of
    // 3.
    set_err(err, kPmsOk);
    return reinterpret_cast<const uint8_t*>(m_text.c_str());
}

int32_t CPmsObjectId::set_uint32(uint32_t value)
{
    // The largest value, 4294967295, takes ten digits and a terminator, so 16 characters are
    // enough.
    char text[16];
    const int length = std::snprintf(text, sizeof text, "%u", value);
    m_text.assign(text, static_cast<uint64_t>(length));
    m_count = 1;
    // The number has at least one digit, so an empty text here can only mean that the assignment
    // failed.
    if (m_text.is_empty()) {
        m_count = 0;
        return kPmsNoMemory;
    }
    return kPmsOk;
}

int32_t CPmsObjectId::set_from_text(const char* text)
{
    m_text.assign(text);
    m_count = -1;
    // Null is tested first because strlen must not see it; it counts as success and leaves the OID
    // empty.
    return text == nullptr || m_text.length() == std::strlen(text) ? kPmsOk : kPmsNoMemory;
}

int32_t CPmsObjectId::set_octets(const uint8_t* data, uint64_t length)
{
    if (data == nullptr)
        return kPmsBadArgument;
    m_text.assign(reinterpret_cast<const char*>(data), length);
    m_count = -1;
    return m_text.length() == length ? kPmsOk : kPmsNoMemory;
}

// Fills the cache on first use after a change of text. Although const, it writes the mutable
// m_count then, so it is not a pure read.
uint64_t CPmsObjectId::size() const
{
    if (m_count < 0) {
        m_count = m_text.is_empty()
                      ? 0
                      : static_cast<int64_t>(count_dots(m_text.c_str(), m_text.length()) + 1);
    }
    return static_cast<uint64_t>(m_count);
}

uint64_t CPmsObjectId::index_length(int32_t implied) const
{
    // Without implied, the index form carries its own length as one extra leading sub-identifier.
    return implied != 0 ? size() : size() + 1;
}

// On failure 0xFFFFFFFF is returned, which is also a possible sub-identifier, so only err tells
// the two apart.
uint32_t CPmsObjectId::element(uint64_t index, int32_t* err) const
{
    if (m_text.is_empty()) {
        set_err(err, kPmsEmptyOid);
        return 0xFFFFFFFFu;
    }
    if (index >= size()) {
        set_err(err, kPmsOutOfRange);
        return 0xFFFFFFFFu;
    }
    const char* text = m_text.c_str();
    const uint64_t start = subid_start(text, m_text.length(), index);
    set_err(err, kPmsOk);
    return pms_parse_subid(text + start, text + m_text.length());
}

int32_t CPmsObjectId::append_index(CPmsObjectId* oid, int32_t implied) const
{
    if (oid == nullptr)
        return kPmsBadArgument;
    // The length goes first so that a reader knows where this index ends. Appending "1.3.6" to
    // "1.9" gives "1.9.3.1.3.6", or "1.9.1.3.6" when implied.
    if (implied == 0) {
        if (const int32_t status = oid->append_subid(static_cast<uint32_t>(size()));
            status != kPmsOk)
            return status;
    }
    return oid->append_oid(this);
}

int32_t CPmsObjectId::to_index_oid(CPmsObjectId* oid, int32_t implied) const
{
    if (oid == nullptr)
        return kPmsBadArgument;
    oid->clear();
    return append_index(oid, implied);
}

int32_t CPmsObjectId::from_index(const CPmsObjectId* source, int32_t implied, uint32_t count)
{
    if (source == nullptr)
        return kPmsBadArgument;
    clear();
    int32_t err = kPmsOk;
    uint64_t first = 0;
    uint64_t length = 0;
    if (implied != 0) {
        length = count == kPmsAllSubIds ? source->size() : count;
    } else {
        length = source->element(0, &err);
        if (err != kPmsOk)
            return err;
        if (source->size() < length)
            return kPmsNotIndex;
        first = 1;
    }
    for (uint64_t i = 0; i < length; ++i) {
        const uint32_t subid = source->element(first + i, &err);
        if (err != kPmsOk)
            return err;
        if (const int32_t status = append_subid(subid); status != kPmsOk)
            return status;
    }
    return kPmsOk;
}

// ---- Own operations

int32_t CPmsObjectId::compare_text(const char* text, int32_t* err) const
{
    if (text == nullptr) {
        set_err(err, kPmsBadArgument);
        return -1;
    }
    set_err(err, kPmsOk);
    const auto* a = reinterpret_cast<const unsigned char*>(m_text.c_str());
    const auto* b = reinterpret_cast<const unsigned char*>(text);
    while (*a != 0 && *a == *b) {
        ++a;
        ++b;
    }
    // A prefix counts only when it ends at a dot: "1.3" is a prefix of "1.3.6" but merely sorts
    // before "1.36". An empty OID also sorts before "1.3" instead of being its prefix.
    if (*a == 0)
        return *b == 0 ? kPmsOidEqual : *b == '.' ? kPmsOidPrefixOfOther : kPmsOidBefore;
    if (*b == 0)
        return *a == '.' ? kPmsOidOtherIsPrefix : kPmsOidAfter;
    return *a < *b ? kPmsOidBefore : kPmsOidAfter;
}

int32_t CPmsObjectId::compare(const CPmsObjectId* other, int32_t* err) const
{
    if (other == nullptr) {
        set_err(err, kPmsBadArgument);
        return -1;
    }
    return compare_text(other->text(), err);
}

int32_t CPmsObjectId::strip_prefix_text(const char* text)
{
    if (text == nullptr)
        return kPmsBadArgument;
    const int32_t relation = compare_text(text, nullptr);
    if (relation != kPmsOidEqual && relation != kPmsOidOtherIsPrefix)
        return kPmsBadArgument;
    const uint64_t n = count_subids(text);
    // Zero occurs when both texts are empty; erase would answer that with kPmsBadArgument, so it
    // is not called.
    if (n > 0)
        return erase(0, n);
    return kPmsOk;
}

int32_t CPmsObjectId::strip_prefix(const CPmsObjectId* other)
{
    if (other == nullptr)
        return kPmsBadArgument;
    if (other == this)
        return erase(0, size());
    return strip_prefix_text(other->text());
}

int32_t CPmsObjectId::append_text(const char* text)
{
    if (text == nullptr || *text == 0)
        return kPmsOk;
    // The expected length is taken before the text changes, counting the joining dot only if there
    // is something to join to.
    const uint64_t expected = m_text.length() + (m_text.is_empty() ? 0 : 1) + std::strlen(text);
    if (!m_text.is_empty())
        m_text.append('.');
    m_text.append(text);
    // The appended text may hold several sub-identifiers, so the count can't simply be raised by
    // one.
    m_count = -1;
    return m_text.length() == expected ? kPmsOk : kPmsNoMemory;
}

int32_t CPmsObjectId::append_subid(uint32_t value)
{
    // A dot, ten digits and the terminator need 12 of the 16 characters.
    char text[16];
    int length = 0;
    if (!m_text.is_empty())
        text[length++] = '.';
    length += std::snprintf(text + length, sizeof text - 1, "%u", value);
    const uint64_t expected = m_text.length() + static_cast<uint64_t>(length);
    m_text.append(text, static_cast<uint64_t>(length));
    if (m_text.length() != expected) {
        m_count = -1;
        return kPmsNoMemory;
    }
    if (m_count >= 0)
        ++m_count;
    return kPmsOk;
}

int32_t CPmsObjectId::append_oid(const CPmsObjectId* other)
{
    if (other == nullptr)
        return kPmsBadArgument;
    if (other->m_text.is_empty())
        return kPmsOk;
    // Appending from a separate copy keeps the source text from changing while it is being read.
    if (other == this) {
        CPmsObjectId copy;
        copy.m_text.assign(m_text);
        copy.m_count = m_count;
        return append_oid(&copy);
    }
    const int64_t added = static_cast<int64_t>(other->size());
    // append_text resets m_count, so the old value is saved here. With both counts known the sum
    // is stored without a rescan: "1.3" plus "6.1" gives 2 + 2 = 4.
    const int64_t known = m_count;
    const int32_t status = append_text(other->text());
    m_count = status == kPmsOk && known >= 0 ? known + added : -1;
    return status;
}

int32_t CPmsObjectId::append_index_text(const char* text, int32_t type, int32_t implied)
{
    if (text == nullptr)
        return kPmsBadArgument;
    int32_t status = kPmsOk;
    // The temporary value serves only to turn the text into index form by the rules of its type;
    // its owner ends it on every return path.
    const CPmcOwned<IPmsValue> value(pms_create_value(type, &status));
    if (value == nullptr)
        return status;
    status = value->set_from_text(text);
    if (status == kPmsOk)
        status = append_index_value(value.get(), implied);
    return status;
}

int32_t CPmsObjectId::append_index_value(const IPmsValue* value, int32_t implied)
{
    if (value == nullptr)
        return kPmsBadArgument;
    return value->append_index(this, implied);
}

uint64_t CPmsObjectId::front_length(uint64_t n) const
{
    // Up to, not including, the n-th dot.
    const char* text = m_text.c_str();
    const uint64_t length = m_text.length();
    uint64_t offset = 0;
    // For "1.3.6" and n = 2 the second dot is at offset 3, which is the length of "1.3". When n
    // exceeds the dots present, the whole length results.
    for (uint64_t dots = 0; n > 0 && offset < length; ++offset) {
        if (text[offset] == '.' && ++dots == n)
            return offset;
    }
    return n == 0 ? 0 : length;
}

CPmsObjectId* CPmsObjectId::take_front_oid(uint64_t n, int32_t* err)
{
    return NPms::fill_or_end(pms_create_empty_oid(err), err,
                             [&](CPmsObjectId& front) { return take_front_into(&front, n); });
}

int32_t CPmsObjectId::take_front_into(CPmsObjectId* other, uint64_t n)
{
    if (other == nullptr)
        return kPmsBadArgument;
    const uint64_t length = front_length(n);
    other->m_text.assign(m_text.c_str(), length);
    other->m_count = -1;
    // The front is removed only after it has been stored in full, so a failed copy loses nothing
    // from this OID.
    if (other->m_text.length() != length)
        return kPmsNoMemory;
    // The test makes taking from an empty OID, or taking nothing, succeed with an empty front, as
    // erase refuses an empty OID.
    if (n > 0 && !m_text.is_empty())
        return erase(0, n);
    return kPmsOk;
}

uint32_t CPmsObjectId::pop_front_subid(int32_t* err)
{
    int32_t status = kPmsOk;
    const uint32_t value = element(0, &status);
    if (status != kPmsOk) {
        set_err(err, status);
        return 0xFFFFFFFFu;
    }
    // err reports the removal, while the value read before it is returned either way.
    set_err(err, erase(0, 1));
    return value;
}

CPmsOctetBuffer* CPmsObjectId::take_front_text(uint64_t n, int32_t* err)
{
    CPmsOctetBuffer* buffer = CPmsOctetBuffer::create();
    if (buffer == nullptr) {
        set_err(err, kPmsNoMemory);
        return nullptr;
    }
    return NPms::fill_or_end(
        buffer, err, [&](CPmsOctetBuffer& front) { return take_front_text_into(&front, n); });
}

int32_t CPmsObjectId::take_front_text_into(CPmsOctetBuffer* buffer, uint64_t n)
{
    if (buffer == nullptr)
        return kPmsBadArgument;
    if (const int32_t status = buffer->set(m_text.c_str(), front_length(n)); status != kPmsOk)
        return status;
    if (n > 0 && !m_text.is_empty())
        return erase(0, n);
    return kPmsOk;
}

IPmsValue* CPmsObjectId::decode_index(int32_t type, int32_t implied, uint32_t count, int32_t* err)
{
    return NPms::fill_or_end(pms_create_value(type, err), err, [&](IPmsValue& value) {
        return decode_index_into(&value, implied, count);
    });
}

int32_t CPmsObjectId::decode_index_into(IPmsValue* value, int32_t implied, uint32_t count)
{
    if (value == nullptr)
        return kPmsBadArgument;
    // A failed decode returns before anything is removed from this OID.
    if (const int32_t status = value->from_index(this, implied, count); status != kPmsOk)
        return status;
    // An explicit count with implied is exactly what was consumed; otherwise the decoded value
    // tells how many sub-identifiers its index form takes. For an OID value without implied,
    // "3.1.3.6.9" decodes to "1.3.6", uses 3 + 1 = 4 and leaves "9".
    const uint64_t used =
        implied != 0 && count != kPmsAllSubIds ? count : value->index_length(implied);
    if (used > 0 && !m_text.is_empty())
        return erase(0, used);
    return kPmsOk;
}

int32_t CPmsObjectId::erase(uint64_t position, uint64_t count)
{
    const uint64_t total = size();
    if (m_text.is_empty() || position >= total)
        return kPmsBadArgument;
    if (count == 0)
        return kPmsOk;
    // Clamping by subtraction can't wrap, since position is below total here, and it keeps
    // position + count below from overflowing for a huge count.
    if (count > total - position)
        count = total - position;
    const char* text = m_text.c_str();
    const uint64_t length = m_text.length();
    const uint64_t start = subid_start(text, length, position);
    if (position + count >= total) {
        if (position == 0)
            clear();
        else {
            m_text.erase(start - 1, kPmsNoPosition);
            m_count = static_cast<int64_t>(position);
        }
        return kPmsOk;
    }
    const uint64_t next = subid_start(text, length, position + count);
    if (position > 0)
        m_text.erase(start - 1, next - start);
    else
        m_text.erase(0, next);
    m_count = static_cast<int64_t>(total - count);
    return kPmsOk;
}

// Unlike decode_index, this offers the whole OID to the value and, being const, leaves it
// unchanged.
IPmsValue* CPmsObjectId::index_value(int32_t type, int32_t implied, int32_t* err) const
{
    return NPms::fill_or_end(pms_create_value(type, err), err, [&](IPmsValue& value) {
        return value.from_index(this, implied, kPmsAllSubIds);
    });
}

int32_t CPmsObjectId::index_into(IPmsValue* value, int32_t implied) const
{
    if (value == nullptr)
        return kPmsBadArgument;
    return value->from_index(this, implied, kPmsAllSubIds);
}

int32_t CPmsObjectId::set_from_index_value(const IPmsValue* value, int32_t implied)
{
    if (value == nullptr)
        return kPmsBadArgument;
    return value->to_index_oid(this, implied);
}

// ---- Factories

CPmsObjectId* pms_create_empty_oid(int32_t* err)
{
    auto* oid = new (std::nothrow) CPmsObjectId;
    set_err(err, oid != nullptr ? kPmsOk : kPmsNoMemory);
    return oid;
}

CPmsObjectId* pms_create_oid(const char* text, int32_t* err)
{
    return NPms::fill_or_end(pms_create_empty_oid(err), err, [text](CPmsObjectId& oid) {
        const int32_t status = oid.set_from_text(text);
        // set_from_text accepts any text, so the syntax is checked here. The status is tested
        // first so that lack of memory is not reported as bad syntax.
        return status == kPmsOk && !oid.is_valid() ? kPmsBadArgument : status;
    });
}
