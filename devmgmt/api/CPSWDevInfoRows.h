// Reading the rows of a table walk into records: values by column, their integer, text and octet
// views, type codes, and the request objects of one read.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>

#include "devmgmt/api/PSWStatus.h"
#include "devmgmt/api/internal/PSWText.h"
#include "devmgmt/log/PmcLog.h"
#include "devmgmt/net/CPmsOctetBuffer.h"
#include "devmgmt/net/PmcOwned.h"
#include "devmgmt/snmp/CPmcGetData.h"
#include "devmgmt/snmp/CPmsList.h"
#include "devmgmt/snmp/CPmsObjectId.h"
#include "devmgmt/snmp/CPmsVarBind.h"
#include "devmgmt/snmp/CPmsVarBindList.h"
#include "devmgmt/snmp/IPmsValue.h"

// The walk's own bound reaches the callers unchanged.
static_assert(kPSWWalkOutOfBounds == kPmcWalkOutOfBounds);

namespace NPSWDevInfoRows {

inline void log_error(const char* step)
{
    (void)pmc_log_write("PSW", 1, "%s", step);
}

// The get-data object and the row list of one read; the rows end first.
struct COwnedRequest
{
    CPmcOwned<CPmcGetData> get_data;
    CPmcOwned<CPmsPduList> rows;
};

// Adds the columns in order and walks them (the first ends the table) into *rows, a new list
// that is the caller's even on failure; the failing step's code with its log line.
inline int32_t walk_columns(CPmcGetData& request, const char* const* columns, size_t count,
                            CPmcOwned<CPmsPduList>* rows)
{
    rows->reset();
    for (size_t i = 0; i < count; ++i)
        if (const int32_t code = request.add_oid_string(columns[i], false); code != 0) {
            log_error("pGetData->add_oid_string()");
            return code;
        }
    int32_t code = 0;
    rows->reset(pms_create_pdu_list(&code));
    if (*rows == nullptr)
        return code != 0 ? code : kPSWNoMemory;
    if (code = request.get_data(rows->get(), columns[0]); code != 0)
        log_error("pGetData->get_data()");
    return code;
}

// The index text after the column in a name, or null when the name does not lie under it.
inline const char* index_after(const char* name, const char* column)
{
    const size_t length = std::strlen(column);
    if (name == nullptr || std::strncmp(name, column, length) != 0 || name[length] != '.')
        return nullptr;
    return name + length + 1;
}

// The first sub-identifier of a dotted text; false when it has none or it overflows.
inline bool first_subid(const char* text, uint32_t* out)
{
    uint64_t value = 0;
    size_t digits = 0;
    for (; text[digits] >= '0' && text[digits] <= '9'; ++digits) {
        value = value * 10 + static_cast<uint64_t>(text[digits] - '0');
        if (value > UINT32_MAX)
            return false;
    }
    *out = static_cast<uint32_t>(value);
    return digits > 0 && (text[digits] == '\0' || text[digits] == '.');
}

// One row of a walk. A value counts only under its own column, and for a row of one table at
// the first column's index: an agent's table with holes answers a missing cell with the next
// object, which belongs to another row or column. Such a cell reads as absent.
class CRowView
{
public:
    CRowView(const IPmsPdu& row, const char* const* columns, size_t count, bool same_index = true)
        : m_row(row), m_columns(columns), m_count(count), m_same_index(same_index)
    {}

    // The bound value of column i, or null.
    [[nodiscard]] const IPmsValue* value(size_t i) const
    {
        const CPmsVarBind* bind = binding(i);
        return bind != nullptr ? bind->get_value() : nullptr;
    }
    // The index text after column i's name, or null.
    [[nodiscard]] const char* index(size_t i) const
    {
        const CPmsVarBind* bind = binding(i);
        return bind != nullptr ? index_after(bind->get_oid()->text(), m_columns[i]) : nullptr;
    }
    // The signed integer view: INTEGER as it is, every other kind -1; an absent cell 0.
    [[nodiscard]] int32_t integer(size_t i) const
    {
        const IPmsValue* v = value(i);
        return v != nullptr ? v->get_int32(nullptr) : 0;
    }
    [[nodiscard]] uint32_t unsigned_integer(size_t i) const
    {
        const IPmsValue* v = value(i);
        return v != nullptr ? v->get_uint32(nullptr) : 0;
    }
    // The text form up to its first zero, cut to the field with its terminator.
    template <size_t N>
    void text(size_t i, char (&field)[N]) const
    {
        text_into(value(i), field, N);
    }
    // The octets of an OCTET STRING, zero octets included, zero-filled when shorter.
    void octets(size_t i, uint8_t* out, size_t size) const
    {
        std::memset(out, 0, size);
        const IPmsValue* v = value(i);
        if (v == nullptr || v->type() != kPmsOctetString)
            return;
        uint64_t length = 0;
        const uint8_t* data = v->get_octets(&length, nullptr);
        if (data != nullptr)
            std::memcpy(out, data, std::min<uint64_t>(length, size));
    }

    static void text_into(const IPmsValue* value, char* field, size_t capacity)
    {
        if (value == nullptr)
            return;
        int32_t code = 0;
        const CPmcOwned<CPmsOctetBuffer> text(value->to_text(&code));
        if (text != nullptr && code == 0)
            psw_copy_text(field, capacity, text->text());
    }

private:
    [[nodiscard]] const CPmsVarBind* binding(size_t i) const
    {
        const CPmsVarBindList* binds = m_row.get_var_binds();
        if (i >= m_count || binds == nullptr || i >= binds->count())
            return nullptr;
        const CPmsVarBind* bind = binds->at(i);
        if (bind == nullptr || bind->get_oid() == nullptr)
            return nullptr;
        const char* at = index_after(bind->get_oid()->text(), m_columns[i]);
        if (at == nullptr)
            return nullptr;
        if (m_same_index && i > 0) {
            const CPmsVarBind* first = binds->at(0);
            const char* first_at = first != nullptr && first->get_oid() != nullptr
                                       ? index_after(first->get_oid()->text(), m_columns[0])
                                       : nullptr;
            if (first_at == nullptr || std::strcmp(first_at, at) != 0)
                return nullptr;
        }
        return bind;
    }

    const IPmsPdu& m_row;
    const char* const* m_columns;
    size_t m_count;
    bool m_same_index;
};

// n when the value's text is the prefix followed by exactly the decimal n of the sorted codes;
// else 0.
template <size_t N>
int32_t type_code(const IPmsValue* value, const char* prefix, const uint32_t (&codes)[N])
{
    if (value == nullptr)
        return 0;
    char text[128] = {};
    CRowView::text_into(value, text, sizeof text);
    const size_t length = std::strlen(prefix);
    if (std::strncmp(text, prefix, length) != 0)
        return 0;
    const char* digits = text + length;
    uint32_t n = 0;
    if (!first_subid(digits, &n) || std::strchr(digits, '.') != nullptr ||
        (digits[0] == '0' && digits[1] != '\0'))
        return 0;
    return std::binary_search(std::begin(codes), std::end(codes), n) ? static_cast<int32_t>(n) : 0;
}

// Calls visit with each row in order until one gives a non-zero code, which is returned.
template <typename Visit>
int32_t for_each_row(CPmsPduList& rows, Visit visit)
{
    auto* at = rows.new_iterator(nullptr);
    if (at == nullptr)
        return -3;
    int32_t code = 0;
    for (const IPmsPdu* row = rows.current(at); row != nullptr && code == 0;
         rows.next(at), row = rows.current(at))
        code = visit(*row);
    rows.release_iterator(at);
    return code;
}

} // namespace NPSWDevInfoRows
