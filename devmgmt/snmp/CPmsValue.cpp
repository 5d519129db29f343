// The value kinds: defaults, numbers, octet kinds and their text and index forms.
#include "devmgmt/snmp/CPmsValue.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>

#include "devmgmt/net/CPmsOctetBuffer.h"
#include "devmgmt/snmp/CPmsObjectId.h"
#include "devmgmt/snmp/PmsStatus.h"
#include "devmgmt/snmp/internal/PmsObjects.h"
#include "devmgmt/snmp/internal/PmsText.h"

namespace {

using NPms::set_err;

// The default answer of an operation the kind lacks.
// Serves the kind's own face; false passes the question on to the base.
bool offer_face(uint32_t id, void** out, uint32_t face, void* self)
{
    // A null out or a foreign id returns false with out untouched, which leaves the null test and
    // the clearing of *out to CPmsValue::query_face at the end of the chain.
    if (out == nullptr || id != face)
        return false;
    *out = self;
    return true;
}

// The answer is only a filler and can equal a real value: -1 from get_int32 may be a stored -1, so
// a caller has to look at err to tell them apart.
template <class T>
T unsupported(int32_t* err, T answer)
{
    set_err(err, kPmsUnsupported);
    return answer;
}

// A new buffer filled by the given step, whose status goes to err; null when out of memory.
template <class Fill>
CPmsOctetBuffer* filled_buffer(int32_t* err, Fill fill)
{
    CPmsOctetBuffer* buffer = CPmsOctetBuffer::create();
    if (buffer == nullptr) {
        set_err(err, kPmsNoMemory);
        return nullptr;
    }
    // The buffer is handed back even when the fill step fails, so a non-null result does not mean
    // success: the caller still has the buffer to dispose of and must read err.
    set_err(err, fill(buffer));
    return buffer;
}

// Takes the result of snprintf as the length, so the terminating zero is not stored. The callers'
// arrays must hold the longest text, because on truncation snprintf returns the full length and
// set would read past the array.
int32_t put_text(CPmsOctetBuffer* buffer, const char* text, int length)
{
    if (length < 0)
        return kPmsBadArgument;
    return buffer->set(text, static_cast<uint64_t>(length));
}

} // namespace

// ---- CPmsValue: the defaults

void CPmsValue::query_face(uint32_t id, void** out)
{
    if (out == nullptr)
        return;
    // The face goes out as void*, so the receiver must cast it back to exactly the type stored
    // here. Overrides try their own id first and end up here, where an unknown id gives null.
    if (id == kPmsFaceValue)
        *out = static_cast<IPmsValue*>(this);
    else if (id == kPmsFaceBase)
        *out = this;
    else
        *out = nullptr;
}

int32_t CPmsValue::get_int32(int32_t* err) const
{
    return unsupported(err, int32_t{-1});
}

uint32_t CPmsValue::get_uint32(int32_t* err) const
{
    return unsupported(err, uint32_t{0xFFFFFFFFu});
}

// Built on the overload that fills a buffer, so a kind has to supply only that one. A kind without
// a text form yields a new, unfilled buffer together with kPmsUnsupported.
CPmsOctetBuffer* CPmsValue::to_text(int32_t* err) const
{
    return filled_buffer(err, [this](CPmsOctetBuffer* buffer) { return to_text(buffer); });
}

int32_t CPmsValue::to_text(CPmsOctetBuffer*) const
{
    return kPmsUnsupported;
}

const uint8_t* CPmsValue::get_octets(uint64_t*, int32_t* err) const
{
    return unsupported(err, static_cast<const uint8_t*>(nullptr));
}

CPmsOctetBuffer* CPmsValue::get_octets(int32_t* err) const
{
    return filled_buffer(err, [this](CPmsOctetBuffer* buffer) { return get_octets(buffer); });
}

// Copies the octets that the pointer form of get_octets exposes. err is tested before the pointer
// is used, because a kind without octets answers null there.
int32_t CPmsValue::get_octets(CPmsOctetBuffer* buffer) const
{
    if (buffer == nullptr)
        return kPmsBadArgument;
    uint64_t length = 0;
    int32_t err = kPmsOk;
    const uint8_t* octets = get_octets(&length, &err);
    if (err != kPmsOk)
        return err;
    return buffer->set(octets, length);
}

uint16_t CPmsValue::get_uint16(int32_t* err) const
{
    return unsupported(err, uint16_t{0xFFFF});
}

uint32_t CPmsValue::get_high32(int32_t* err) const
{
    return unsupported(err, uint32_t{0xFFFFFFFFu});
}

uint32_t CPmsValue::get_low32(int32_t* err) const
{
    return unsupported(err, uint32_t{0xFFFFFFFFu});
}

int32_t CPmsValue::set_int32(int32_t)
{
    return kPmsUnsupported;
}

int32_t CPmsValue::set_uint32(uint32_t)
{
    return kPmsUnsupported;
}

int32_t CPmsValue::set_from_text(const char*)
{
    return kPmsUnsupported;
}

// Passes on a plain character pointer without a length, so a kind that measures the text with
// strlen stops at the first zero octet. set_octets hands over the length and keeps such octets.
int32_t CPmsValue::set_from_text(const CPmsOctetBuffer* buffer)
{
    if (buffer == nullptr)
        return kPmsBadArgument;
    return set_from_text(buffer->text());
}

int32_t CPmsValue::set_octets(const uint8_t*, uint64_t)
{
    return kPmsUnsupported;
}

int32_t CPmsValue::set_octets(const CPmsOctetBuffer* buffer)
{
    if (buffer == nullptr)
        return kPmsBadArgument;
    return set_octets(buffer->data(), buffer->length());
}

int32_t CPmsValue::set_uint16(uint16_t)
{
    return kPmsUnsupported;
}

int32_t CPmsValue::set_high32(uint32_t)
{
    return kPmsUnsupported;
}

int32_t CPmsValue::set_low32(uint32_t)
{
    return kPmsUnsupported;
}

uint32_t CPmsValue::element(uint64_t, int32_t* err) const
{
    return unsupported(err, uint32_t{0xFFFFFFFFu});
}

int32_t CPmsValue::append_index(CPmsObjectId*, int32_t) const
{
    return kPmsUnsupported;
}

int32_t CPmsValue::to_index_oid(CPmsObjectId*, int32_t) const
{
    return kPmsUnsupported;
}

int32_t CPmsValue::from_index(const CPmsObjectId*, int32_t, uint32_t)
{
    return kPmsUnsupported;
}

// Makes a fresh value from type() and then assigns this one to it. A kind can be cloned only if
// pms_create_value knows its type and its assign accepts a source of that same type.
IPmsValue* CPmsValue::clone_by_assign(int32_t* err) const
{
    return NPms::assign_into(pms_create_value(type(), err), static_cast<const IPmsValue*>(this),
                             err);
}

// ---- Scalars

namespace {

// Reads through the public getters, chosen by the signedness of T: int32_t uses get_int32 and
// uint32_t uses get_uint32. The source therefore needs only the right type(), not the same class.
template <class T>
T read_scalar(const IPmsValue* other, int32_t* err)
{
    if constexpr (std::is_signed_v<T>)
        return other->get_int32(err);
    else
        return other->get_uint32(err);
}

} // namespace

// The types must match exactly, so two kinds that both store a uint32_t do not convert into each
// other. m_value changes only after the read has succeeded, and a failed assign keeps the old
// number.
template <class T>
int32_t CPmsScalar<T>::assign(const IPmsValue* other)
{
    if (other == nullptr || other->type() != type())
        return kPmsBadArgument;
    int32_t err = kPmsOk;
    const T value = read_scalar<T>(other, &err);
    if (err != kPmsOk)
        return err;
    m_value = value;
    return kPmsOk;
}

template <class T>
bool CPmsScalar<T>::equals(const IPmsValue* other) const
{
    if (other == nullptr || other->type() != type())
        return false;
    int32_t err = kPmsOk;
    // err is part of the result because a failed read returns a filler: a stored -1 would
    // otherwise equal the -1 of a source that could not answer.
    return read_scalar<T>(other, &err) == m_value && err == kPmsOk;
}

// A scalar takes exactly one sub-id, so the implied flag has no effect. A negative number goes in
// as its unsigned 32-bit pattern: -1 is appended as 4294967295.
template <class T>
int32_t CPmsScalar<T>::append_index(CPmsObjectId* oid, int32_t) const
{
    if (oid == nullptr)
        return kPmsBadArgument;
    return oid->append_subid(static_cast<uint32_t>(m_value));
}

template <class T>
int32_t CPmsScalar<T>::to_index_oid(CPmsObjectId* oid, int32_t) const
{
    if (oid == nullptr)
        return kPmsBadArgument;
    return oid->set_uint32(static_cast<uint32_t>(m_value));
}

// Uses only the first sub-id and does not look at those after it, nor at the implied flag and the
// count. The cast undoes the one in append_index: 4294967295 becomes -1 again for int32_t.
template <class T>
int32_t CPmsScalar<T>::from_index(const CPmsObjectId* oid, int32_t, uint32_t)
{
    if (oid == nullptr)
        return kPmsBadArgument;
    int32_t err = kPmsOk;
    const uint32_t first = oid->element(0, &err);
    if (err != kPmsOk)
        return err;
    m_value = static_cast<T>(first);
    return kPmsOk;
}

// The template bodies are in this source file, so other sources can link only to the
// instantiations made here. A scalar over another type needs its own line and a getter in
// read_scalar.
template class CPmsScalar<int32_t>;
template class CPmsScalar<uint32_t>;

void CPmsInteger32::query_face(uint32_t id, void** out)
{
    if (!offer_face(id, out, kPmsFaceKind + kPmsInteger, this))
        CPmsValue::query_face(id, out);
}

int32_t CPmsInteger32::get_int32(int32_t* err) const
{
    set_err(err, kPmsOk);
    return m_value;
}

int32_t CPmsInteger32::to_text(CPmsOctetBuffer* buffer) const
{
    if (buffer == nullptr)
        return kPmsBadArgument;
    char text[16];
    // The longest text, "-2147483648", takes 11 characters and the zero, so 16 are enough.
    return put_text(buffer, text, std::snprintf(text, sizeof text, "%d", m_value));
}

int32_t CPmsInteger32::set_int32(int32_t value)
{
    m_value = value;
    return kPmsOk;
}

// Only a null pointer is refused here. Whatever number the parser returns is stored and reported
// as kPmsOk, unlike in CPmsCounter64::set_from_text, which checks each character.
int32_t CPmsInteger32::set_from_text(const char* text)
{
    if (text == nullptr)
        return kPmsBadArgument;
    m_value = static_cast<int32_t>(NPms::parse_decimal_wrapping(text));
    return kPmsOk;
}

void CPmsGauge32::query_face(uint32_t id, void** out)
{
    if (!offer_face(id, out, kPmsFaceKind + kPmsGauge32Type, static_cast<CPmsGauge32*>(this)))
        CPmsValue::query_face(id, out);
}

uint32_t CPmsGauge32::get_uint32(int32_t* err) const
{
    set_err(err, kPmsOk);
    return m_value;
}

int32_t CPmsGauge32::to_text(CPmsOctetBuffer* buffer) const
{
    if (buffer == nullptr)
        return kPmsBadArgument;
    char text[16];
    return put_text(buffer, text, std::snprintf(text, sizeof text, "%u", m_value));
}

int32_t CPmsGauge32::set_uint32(uint32_t value)
{
    m_value = value;
    return kPmsOk;
}

int32_t CPmsGauge32::set_from_text(const char* text)
{
    if (text == nullptr)
        return kPmsBadArgument;
    m_value = NPms::parse_decimal_wrapping(text);
    return kPmsOk;
}

// An id that is not its own goes to CPmsGauge32 rather than to CPmsValue, so a counter also
// answers to the gauge face. CPmsTimeTicks does the same.
void CPmsCounter32::query_face(uint32_t id, void** out)
{
    if (!offer_face(id, out, kPmsFaceKind + kPmsCounter32Type, this))
        CPmsGauge32::query_face(id, out);
}

void CPmsTimeTicks::query_face(uint32_t id, void** out)
{
    if (!offer_face(id, out, kPmsFaceKind + kPmsTimeTicksType, this))
        CPmsGauge32::query_face(id, out);
}

int32_t CPmsCounter64::assign(const IPmsValue* other)
{
    if (other == nullptr || other->type() != type())
        return kPmsBadArgument;
    int32_t err = kPmsOk;
    const uint32_t high = other->get_high32(&err);
    if (err != kPmsOk)
        return err;
    // Both halves are read into locals before either member is written, so a failed read cannot
    // leave the high half of one number beside the low half of another.
    const uint32_t low = other->get_low32(&err);
    if (err != kPmsOk)
        return err;
    m_high = high;
    m_low = low;
    return kPmsOk;
}

bool CPmsCounter64::equals(const IPmsValue* other) const
{
    if (other == nullptr || other->type() != type())
        return false;
    return other->get_high32(nullptr) == m_high && other->get_low32(nullptr) == m_low;
}

void CPmsCounter64::query_face(uint32_t id, void** out)
{
    if (!offer_face(id, out, kPmsFaceKind + kPmsCounter64Type, this))
        CPmsValue::query_face(id, out);
}

// Gives the low half only and still reports kPmsOk: 4294967301, which is 2^32 + 5, reads as 5. A
// caller that needs the whole number has to ask for get_high32 too.
uint32_t CPmsCounter64::get_uint32(int32_t* err) const
{
    set_err(err, kPmsOk);
    return m_low;
}

int32_t CPmsCounter64::to_text(CPmsOctetBuffer* buffer) const
{
    if (buffer == nullptr)
        return kPmsBadArgument;
    // The largest 64-bit number has 20 digits, so 24 characters leave room for the zero.
    char text[24];
    return put_text(
        buffer, text,
        std::snprintf(text, sizeof text, "%llu", static_cast<unsigned long long>(value())));
}

uint32_t CPmsCounter64::get_high32(int32_t* err) const
{
    set_err(err, kPmsOk);
    return m_high;
}

uint32_t CPmsCounter64::get_low32(int32_t* err) const
{
    set_err(err, kPmsOk);
    return m_low;
}

// Clears the high half so that the whole value equals the argument. set_high32 and set_low32 each
// change one half and leave the other as it was.
int32_t CPmsCounter64::set_uint32(uint32_t value)
{
    m_high = 0;
    m_low = value;
    return kPmsOk;
}

// Accepts decimal digits only, with no sign or blank. The members are written after the last
// character has passed, so refused text leaves the old value in place.
int32_t CPmsCounter64::set_from_text(const char* text)
{
    if (text == nullptr || *text == 0)
        return kPmsBadArgument;
    uint64_t value = 0;
    for (const char* p = text; *p != 0; ++p) {
        if (*p < '0' || *p > '9')
            return kPmsBadArgument;
        const auto digit = static_cast<uint64_t>(*p - '0');
        // Tests for overflow before multiplying, since the wrapped product would look valid. With
        // value 1844674407370955161, a digit 5 has the limit 1844674407370955161 and passes,
        // giving 2^64 - 1; a digit 6 lowers the limit to 1844674407370955160 and is refused.
        if (value > (~uint64_t{0} - digit) / 10)
            return kPmsBadArgument;
        value = value * 10 + digit;
    }
    m_high = static_cast<uint32_t>(value >> 32);
    m_low = static_cast<uint32_t>(value);
    return kPmsOk;
}

int32_t CPmsCounter64::set_high32(uint32_t value)
{
    m_high = value;
    return kPmsOk;
}

int32_t CPmsCounter64::set_low32(uint32_t value)
{
    m_low = value;
    return kPmsOk;
}

// There is no content to copy, so a matching type is all that assignment and equality need.
int32_t CPmsNull::assign(const IPmsValue* other)
{
    return other != nullptr && other->type() == type() ? kPmsOk : kPmsBadArgument;
}

bool CPmsNull::equals(const IPmsValue* other) const
{
    return other != nullptr && other->type() == type();
}

void CPmsNull::query_face(uint32_t id, void** out)
{
    if (!offer_face(id, out, kPmsFaceKind + kPmsNullType, this))
        CPmsValue::query_face(id, out);
}

// The exception types do not convert into each other: a value made as kPmsNoSuchObject refuses a
// source of kPmsEndOfMibView.
int32_t CPmsException::assign(const IPmsValue* other)
{
    if (other == nullptr || other->type() != type())
        return kPmsBadArgument;
    m_type = other->type();
    return kPmsOk;
}

bool CPmsException::equals(const IPmsValue* other) const
{
    return other != nullptr && other->type() == type();
}

// All exception types share this one face instead of a face per type number, so a receiver has to
// ask type() which of them it holds.
void CPmsException::query_face(uint32_t id, void** out)
{
    if (!offer_face(id, out, kPmsFaceException, this))
        CPmsValue::query_face(id, out);
}

// ---- Octet kinds

CPmsOctetString::~CPmsOctetString()
{
    // The block comes from realloc in reserve, so it must go back through free and not delete[].
    std::free(m_data);
}

// Grows the block and never shrinks it; m_length is left to the caller. Growing may move the
// block, after which a pointer obtained earlier from get_octets no longer holds.
int32_t CPmsOctetString::reserve(uint64_t length)
{
    if (length <= m_capacity)
        return kPmsOk;
    // Rounds up to a multiple of 128 strictly above the length: 5 gives 128, 128 gives 256 and 200
    // gives 256. Small growth steps thus do not reallocate each time.
    const uint64_t capacity = (length / 128 + 1) * 128;
    // The capacity is 64 bits wide but realloc takes a size_t, so where size_t is narrower a
    // larger request would be cut down silently.
    if (capacity >= SIZE_MAX)
        return kPmsNoMemory;
    // The result goes to a local first: on failure realloc keeps the old block, and writing null
    // into m_data would lose it along with its octets.
    auto* block = static_cast<uint8_t*>(std::realloc(m_data, capacity));
    if (block == nullptr)
        return kPmsNoMemory;
    m_data = block;
    m_capacity = capacity;
    return kPmsOk;
}

int32_t CPmsOctetString::store(const uint8_t* data, uint64_t length)
{
    if (const int32_t status = reserve(length); status != kPmsOk)
        return status;
    // memmove allows the source to lie inside the own block, as when a value is assigned to
    // itself. The length test keeps a null source of an empty value away from the call.
    if (length > 0)
        std::memmove(m_data, data, length);
    m_length = length;
    return kPmsOk;
}

// Gives a fixed-size kind its full block of zeros, since realloc does not clear memory. Methods
// such as CPmsIpAddress::get_uint32 index m_data without a test, so this must have succeeded
// before they are used.
int32_t CPmsOctetString::finish_fixed()
{
    const uint64_t size = fixed_size();
    if (const int32_t status = reserve(size); status != kPmsOk)
        return status;
    std::memset(m_data, 0, size);
    m_length = size;
    return kPmsOk;
}

int32_t CPmsOctetString::assign(const IPmsValue* other)
{
    if (other == nullptr || other->type() != type())
        return kPmsBadArgument;
    void* part = nullptr;
    // query_face is not const, hence the cast; only the pointer is asked for. The octet kinds pass
    // this id down to CPmsOctetString::query_face, which stores exactly the type that the
    // static_cast below expects.
    const_cast<IPmsValue*>(other)->query_face(kPmsFaceKind + kPmsOctetString, &part);
    if (part == nullptr)
        return kPmsBadArgument;
    const auto* source = static_cast<const CPmsOctetString*>(part);
    return store(source->m_data, source->m_length);
}

// A fixed-size kind keeps its length and becomes all zeros, while a variable one drops to length 0
// and keeps its block for reuse.
void CPmsOctetString::clear()
{
    const uint64_t size = fixed_size();
    if (size > 0 && m_data != nullptr)
        std::memset(m_data, 0, size);
    else
        m_length = 0;
}

bool CPmsOctetString::equals(const IPmsValue* other) const
{
    if (other == nullptr || other->type() != type())
        return false;
    uint64_t length = 0;
    int32_t err = kPmsOk;
    const uint8_t* octets = other->get_octets(&length, &err);
    // memcmp is skipped for length 0 because both pointers may then be null.
    return err == kPmsOk && length == m_length &&
           (length == 0 || std::memcmp(octets, m_data, length) == 0);
}

void CPmsOctetString::query_face(uint32_t id, void** out)
{
    if (!offer_face(id, out, kPmsFaceKind + kPmsOctetString, static_cast<CPmsOctetString*>(this)))
        CPmsValue::query_face(id, out);
}

// Copies the octets as they are, without escaping or a check that they can be printed.
int32_t CPmsOctetString::to_text(CPmsOctetBuffer* buffer) const
{
    if (buffer == nullptr)
        return kPmsBadArgument;
    return buffer->set(m_data, m_length);
}

// The pointer leads into the own block and holds only until the value is changed or destroyed. An
// empty value that never had a block gives null with kPmsOk, so err and the length decide, not the
// pointer.
const uint8_t* CPmsOctetString::get_octets(uint64_t* length, int32_t* err) const
{
    if (length == nullptr) {
        set_err(err, kPmsBadArgument);
        return nullptr;
    }
    *length = m_length;
    set_err(err, kPmsOk);
    return m_data;
}

// Null empties the value and is no error. For other text the terminating zero is not stored.
int32_t CPmsOctetString::set_from_text(const char* text)
{
    if (text == nullptr) {
        m_length = 0;
        return kPmsOk;
    }
    return store(reinterpret_cast<const uint8_t*>(text), std::strlen(text));
}

// A fixed-size kind takes exactly its own number of octets and refuses null. For a variable kind
// null means empty, whatever length is passed with it.
int32_t CPmsOctetString::set_octets(const uint8_t* data, uint64_t length)
{
    const uint64_t size = fixed_size();
    if (size > 0)
        return data != nullptr && length == size ? store(data, length) : kPmsBadArgument;
    if (data == nullptr) {
        m_length = 0;
        return kPmsOk;
    }
    return store(data, length);
}

// Counts the sub-ids of the index form: an optional domain, the length unless it is implied, and
// one per octet. Three octets without a domain need 4, or 3 when implied is 1.
uint64_t CPmsOctetString::index_length(int32_t implied) const
{
    const uint64_t domain = index_domain() >= 0 ? 1 : 0;
    return domain + m_length + (implied == 1 ? 0 : 1);
}

uint32_t CPmsOctetString::element(uint64_t index, int32_t* err) const
{
    if (index >= m_length) {
        set_err(err, kPmsBadArgument);
        // No octet can reach this number, so it cannot be mistaken for content even by a caller
        // that passes no err.
        return 0xFFFFFFFFu;
    }
    set_err(err, kPmsOk);
    return m_data[index];
}

// Writes the domain, then the length, then the octets; from_index relies on this order. Octets 97
// and 98 without a domain append 2.97.98, or 97.98 when the length is implied. A failure midway
// leaves the sub-ids appended so far in the object id.
int32_t CPmsOctetString::append_index(CPmsObjectId* oid, int32_t implied) const
{
    if (oid == nullptr)
        return kPmsBadArgument;
    if (index_domain() >= 0) {
        if (const int32_t status = oid->append_subid(static_cast<uint32_t>(index_domain()));
            status != kPmsOk)
            return status;
    }
    if (implied == 0) {
        if (const int32_t status = oid->append_subid(static_cast<uint32_t>(m_length));
            status != kPmsOk)
            return status;
    }
    for (uint64_t i = 0; i < m_length; ++i) {
        if (const int32_t status = oid->append_subid(m_data[i]); status != kPmsOk)
            return status;
    }
    return kPmsOk;
}

int32_t CPmsOctetString::to_index_oid(CPmsObjectId* oid, int32_t implied) const
{
    if (oid == nullptr)
        return kPmsBadArgument;
    // append_index adds to what is there, so the object id is emptied first to hold this index
    // alone.
    oid->clear();
    return append_index(oid, implied);
}

int32_t CPmsOctetString::from_index(const CPmsObjectId* oid, int32_t implied, uint32_t count)
{
    if (oid == nullptr)
        return kPmsBadArgument;
    // Clearing comes before the index is checked, so a refused index does not bring the old
    // content back: the value is left cleared or partly filled.
    clear();
    const uint64_t size = fixed_size();
    const uint64_t available = oid->size();
    uint64_t position = 0;
    uint64_t length = 0;
    int32_t err = kPmsOk;
    if (size == 0) {
        if (implied == 0) {
            // The first sub-id is the length and the octets start behind it: 2.97.98 gives length
            // 2, position 1 and the octets 97 and 98.
            length = oid->element(0, &err);
            if (err != kPmsOk)
                return err;
            // Bounds the declared length by the sub-ids present before anything is reserved, so a
            // huge number in a short index cannot ask for a huge block.
            if (length > available)
                return kPmsNotIndex;
            position = 1;
        } else {
            // With no length in the index, the count says how many sub-ids belong to it. Out of 5,
            // a count of 3 takes 3, while kPmsAllSubIds or a count of 9 takes all 5.
            length = count == kPmsAllSubIds || count >= available ? available : count;
        }
        if (const int32_t status = reserve(length); status != kPmsOk)
            return status;
    } else {
        // A fixed-size kind knows its length, so domain and length are only compared. Each one
        // read moves position on: for size 4 and a domain of 1, the index 1.4.10.0.0.7 leaves
        // position at 2, on the 10.
        if (index_domain() >= 0) {
            const uint32_t domain = oid->element(position++, &err);
            if (err != kPmsOk)
                return err;
            if (domain != static_cast<uint32_t>(index_domain()))
                return kPmsNotIndex;
        }
        if (implied == 0) {
            const uint32_t declared = oid->element(position++, &err);
            if (err != kPmsOk)
                return err;
            if (declared != size)
                return kPmsNotIndex;
        }
        length = size;
    }
    for (uint64_t i = 0; i < length; ++i) {
        const uint32_t octet = oid->element(position + i, &err);
        if (err != kPmsOk)
            return err;
        // Sub-ids are 32 bits wide; without this test 300 would be stored as 44.
        if (octet > 255)
            return kPmsNotIndex;
        m_data[i] = static_cast<uint8_t>(octet);
        // The length of a variable kind follows each stored octet, so after a failure it covers
        // exactly those written. A fixed-size kind already has its full length.
        if (size == 0)
            m_length = i + 1;
    }
    return kPmsOk;
}

void CPmsOpaque::query_face(uint32_t id, void** out)
{
    if (!offer_face(id, out, kPmsFaceKind + kPmsOpaqueType, this))
        CPmsOctetString::query_face(id, out);
}

void CPmsIpAddress::query_face(uint32_t id, void** out)
{
    if (!offer_face(id, out, kPmsFaceKind + kPmsIpAddressType, static_cast<CPmsIpAddress*>(this)))
        CPmsOctetString::query_face(id, out);
}

uint32_t CPmsIpAddress::get_uint32(int32_t* err) const
{
    set_err(err, kPmsOk);
    return (uint32_t{m_data[0]} << 24) | (uint32_t{m_data[1]} << 16) | (uint32_t{m_data[2]} << 8) |
           m_data[3];
}

int32_t CPmsIpAddress::set_uint32(uint32_t value)
{
    m_data[0] = static_cast<uint8_t>(value >> 24);
    m_data[1] = static_cast<uint8_t>(value >> 16);
    m_data[2] = static_cast<uint8_t>(value >> 8);
    m_data[3] = static_cast<uint8_t>(value);
    return kPmsOk;
}

int32_t CPmsIpAddress::to_text(CPmsOctetBuffer* buffer) const
{
    if (buffer == nullptr)
        return kPmsBadArgument;
    char text[24];
    return put_text(buffer, text,
                    std::snprintf(text, sizeof text, "%d.%d.%d.%d", m_data[0], m_data[1], m_data[2],
                                  m_data[3]));
}

namespace {

// Scans the text into the octets after clearing them; the fields are range-tested in order and
// the first one out of range stops with -2, keeping the octets stored before it.
int32_t scan_octets(const char* text, const char* format, int fields, uint8_t* octets,
                    int octetFields, int64_t lastMax, uint8_t* last)
{
    // Twelve places cover the largest caller, which scans 11 fields. The values are kept wide so
    // that a field such as 300 is seen and refused rather than cut to an octet.
    int64_t values[12] = {};
    if (NPms::scan_fields(text, format, values, fields) < fields)
        return kPmsBadArgument;
    for (int i = 0; i < octetFields; ++i) {
        if (values[i] < 0 || values[i] > 255)
            return kPmsBadArgument;
        octets[i] = static_cast<uint8_t>(values[i]);
    }
    // The field after the octets is a 16-bit number stored high octet first: 8080 becomes 31 and
    // 144.
    if (last != nullptr) {
        const int64_t value = values[octetFields];
        if (value < 0 || value > lastMax)
            return kPmsBadArgument;
        last[0] = static_cast<uint8_t>(value >> 8);
        last[1] = static_cast<uint8_t>(value);
    }
    return kPmsOk;
}

} // namespace

int32_t CPmsIpAddress::set_from_text(const char* text)
{
    if (text == nullptr)
        return kPmsBadArgument;
    clear();
    return scan_octets(text, "%d.%d.%d.%d", 4, m_data, 4, 0, nullptr);
}

void CPmsUdpAddress::query_face(uint32_t id, void** out)
{
    // Not an IpAddress part, although it derives from one.
    if (out != nullptr && id == kPmsFaceKind + kPmsIpAddressType)
        *out = nullptr;
    else if (out != nullptr && id == kPmsFaceKind + kPmsUdpAddressType)
        *out = this;
    else
        CPmsIpAddress::query_face(id, out);
}

// The port sits behind the four address octets, high octet first, so the inherited get_uint32
// still returns the address alone.
uint16_t CPmsUdpAddress::get_uint16(int32_t* err) const
{
    set_err(err, kPmsOk);
    return static_cast<uint16_t>((m_data[4] << 8) | m_data[5]);
}

int32_t CPmsUdpAddress::set_uint16(uint16_t value)
{
    m_data[4] = static_cast<uint8_t>(value >> 8);
    m_data[5] = static_cast<uint8_t>(value);
    return kPmsOk;
}

int32_t CPmsUdpAddress::to_text(CPmsOctetBuffer* buffer) const
{
    if (buffer == nullptr)
        return kPmsBadArgument;
    char text[32];
    return put_text(buffer, text,
                    std::snprintf(text, sizeof text, "%d.%d.%d.%d/%d", m_data[0], m_data[1],
                                  m_data[2], m_data[3], get_uint16(nullptr)));
}

int32_t CPmsUdpAddress::set_from_text(const char* text)
{
    if (text == nullptr)
        return kPmsBadArgument;
    clear();
    // All five fields are required, so an address without "/port" is refused. The port goes to
    // octets 4 and 5, where get_uint16 reads it.
    return scan_octets(text, "%d.%d.%d.%d/%d", 5, m_data, 4, 0xFFFF, m_data + 4);
}

void CPmsIpv6Address::query_face(uint32_t id, void** out)
{
    if (!offer_face(id, out, kPmsFaceKind + kPmsIpv6AddressType, this))
        CPmsOctetString::query_face(id, out);
}

int32_t CPmsIpv6Address::to_text(CPmsOctetBuffer* buffer) const
{
    if (buffer == nullptr)
        return kPmsBadArgument;
    char text[48];
    int length = 0;
    // Writes eight groups, without leading zeros and without shortening runs of zero groups.
    // length is both the write offset and the final size; at most 39 characters and the zero go
    // into the 48.
    for (int i = 0; i < 8; ++i) {
        length += std::snprintf(text + length, sizeof text - static_cast<size_t>(length),
                                i == 0 ? "%x" : ":%x", (m_data[2 * i] << 8) | m_data[2 * i + 1]);
    }
    return put_text(buffer, text, length);
}

int32_t CPmsIpv6Address::set_from_text(const char* text)
{
    if (text == nullptr)
        return kPmsBadArgument;
    clear();
    int64_t groups[8] = {};
    // All eight groups must be read before any octet is stored, so text with fewer groups leaves
    // the cleared address.
    if (NPms::scan_fields(text, "%x:%x:%x:%x:%x:%x:%x:%x", groups, 8) < 8)
        return kPmsBadArgument;
    for (int i = 0; i < 8; ++i) {
        const auto group = static_cast<uint64_t>(groups[i]);
        m_data[2 * i] = static_cast<uint8_t>(group >> 8);
        m_data[2 * i + 1] = static_cast<uint8_t>(group);
    }
    return kPmsOk;
}

void CPmsIpxAddress::query_face(uint32_t id, void** out)
{
    if (!offer_face(id, out, kPmsFaceKind + kPmsIpxAddressType, this))
        CPmsOctetString::query_face(id, out);
}

// Octets 10 and 11 hold this number, behind the 4 and 6 octets that to_text separates with a
// colon.
uint16_t CPmsIpxAddress::get_uint16(int32_t* err) const
{
    set_err(err, kPmsOk);
    return static_cast<uint16_t>((m_data[10] << 8) | m_data[11]);
}

int32_t CPmsIpxAddress::set_uint16(uint16_t value)
{
    m_data[10] = static_cast<uint8_t>(value >> 8);
    m_data[11] = static_cast<uint8_t>(value);
    return kPmsOk;
}

int32_t CPmsIpxAddress::to_text(CPmsOctetBuffer* buffer) const
{
    if (buffer == nullptr)
        return kPmsBadArgument;
    char text[40];
    const int length =
        std::snprintf(text, sizeof text, "%02x%02x%02x%02x:%02x%02x%02x%02x%02x%02x/%x", m_data[0],
                      m_data[1], m_data[2], m_data[3], m_data[4], m_data[5], m_data[6], m_data[7],
                      m_data[8], m_data[9], get_uint16(nullptr));
    if (length < 0)
        return kPmsBadArgument;
    // Stores one octet more than the text, its terminating zero, where the other address kinds go
    // through put_text and leave it out. The buffer's length therefore counts the zero.
    return buffer->set(text, static_cast<uint64_t>(length) + 1);
}

int32_t CPmsIpxAddress::set_from_text(const char* text)
{
    if (text == nullptr)
        return kPmsBadArgument;
    clear();
    // Ten fields of up to two hex digits fill octets 0 to 9, and the eleventh, behind the slash,
    // is range-tested against 0xFFFF and fills octets 10 and 11.
    return scan_octets(text, "%2x%2x%2x%2x:%2x%2x%2x%2x%2x%2x/%x", 11, m_data, 10, 0xFFFF,
                       m_data + 10);
}

// ---- Factories

namespace {

CPmsValue* new_value(int32_t type)
{
    switch (type) {
    case kPmsInteger:
        return new (std::nothrow) CPmsInteger32;
    case kPmsOctetString:
        return new (std::nothrow) CPmsOctetString;
    case kPmsNullType:
        return new (std::nothrow) CPmsNull;
    case kPmsObjectIdType:
        return new (std::nothrow) CPmsObjectId;
    case kPmsIpAddressType:
        return new (std::nothrow) CPmsIpAddress;
    case kPmsCounter32Type:
        return new (std::nothrow) CPmsCounter32;
    case kPmsGauge32Type:
        return new (std::nothrow) CPmsGauge32;
    case kPmsTimeTicksType:
        return new (std::nothrow) CPmsTimeTicks;
    case kPmsOpaqueType:
        return new (std::nothrow) CPmsOpaque;
    case kPmsCounter64Type:
        return new (std::nothrow) CPmsCounter64;
    case kPmsIpv6AddressType:
        return new (std::nothrow) CPmsIpv6Address;
    case kPmsUdpAddressType:
        return new (std::nothrow) CPmsUdpAddress;
    case kPmsIpxAddressType:
        return new (std::nothrow) CPmsIpxAddress;
    case kPmsNoSuchObject:
    case kPmsNoSuchInstance:
    case kPmsEndOfMibView:
        // One class serves three types, so it has to be told which one it stands for.
        return new (std::nothrow) CPmsException(type);
    default:
        return nullptr;
    }
}

// Must list the same types as new_value. One missing here is refused as a bad argument although it
// could be made; one listed only here would be reported as out of memory.
bool is_kind(int32_t type)
{
    switch (type) {
    case kPmsInteger:
    case kPmsOctetString:
    case kPmsNullType:
    case kPmsObjectIdType:
    case kPmsIpAddressType:
    case kPmsCounter32Type:
    case kPmsGauge32Type:
    case kPmsTimeTicksType:
    case kPmsOpaqueType:
    case kPmsCounter64Type:
    case kPmsIpv6AddressType:
    case kPmsUdpAddressType:
    case kPmsIpxAddressType:
    case kPmsNoSuchObject:
    case kPmsNoSuchInstance:
    case kPmsEndOfMibView:
        return true;
    default:
        return false;
    }
}

} // namespace

IPmsValue* pms_create_value(int32_t type, int32_t* err)
{
    // new_value returns null both for an unknown type and for a failed allocation, so the type is
    // tested first to give each its own status.
    if (!is_kind(type)) {
        set_err(err, kPmsBadArgument);
        return nullptr;
    }
    CPmsValue* value = new_value(type);
    if (value == nullptr) {
        set_err(err, kPmsNoMemory);
        return nullptr;
    }
    // The part of the set-up that can fail runs as a second step, because a constructor has no
    // status to return.
    return NPms::fill_or_end(value, err,
                             [](CPmsValue& made) { return made.finish_construction(); });
}

IPmsValue* pms_create_value_int(int32_t number, int32_t type, int32_t* err)
{
    // The kind must support set_int32; the default in CPmsValue answers kPmsUnsupported, which
    // becomes the status of this step.
    return NPms::fill_or_end(pms_create_value(type, err), err,
                             [number](IPmsValue& value) { return value.set_int32(number); });
}

IPmsValue* pms_create_value_text(const char* text, int32_t type, int32_t* err)
{
    // Null is refused here for each type, although CPmsOctetString::set_from_text would take it as
    // an empty string.
    if (text == nullptr) {
        set_err(err, kPmsBadArgument);
        return nullptr;
    }
    return NPms::fill_or_end(pms_create_value(type, err), err, [text](IPmsValue& value) {
        const int32_t status = value.set_from_text(text);
        // Text that the setter accepts can still give a value that is not valid, and that counts
        // as a bad argument. A failure of the setter itself keeps its own status.
        return status == kPmsOk && !value.is_valid() ? kPmsBadArgument : status;
    });
}
