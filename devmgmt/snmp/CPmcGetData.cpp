// The get-data object's requests and its column walk.
#include "devmgmt/snmp/CPmcGetData.h"

#include <cstring>
#include <new>

#include "devmgmt/log/CPmcLogCategoryHandle.h"
#include "devmgmt/net/PmcOwned.h"
#include "devmgmt/snmp/CPmsObjectId.h"
#include "devmgmt/snmp/CPmsString.h"
#include "devmgmt/snmp/CPmsVarBindList.h"
#include "devmgmt/snmp/PmsStatus.h"
#include "devmgmt/snmp/RequestSession.h"

namespace {

constexpr int32_t kNoSuchName = 2;
constexpr int32_t kNoAccess = 6;

IPmcLogCategory* logger()
{
    return CPmcLogCategoryHandle::snmp().get();
}

// One sub-identifier of a dotted text; digits beyond 32 bits only make it larger.
uint64_t read_subid(const char*& text)
{
    uint64_t value = 0;
    while (*text >= '0' && *text <= '9') {
        if (value < (uint64_t{1} << 40))
            value = value * 10 + static_cast<uint64_t>(*text - '0');
        ++text;
    }
    if (*text == '.')
        ++text;
    return value;
}

// The order agents walk in: sub-identifier by sub-identifier as numbers, a prefix first.
bool is_after_numerically(const char* name, const char* previous)
{
    while (*name != 0 && *previous != 0) {
        const uint64_t a = read_subid(name);
        const uint64_t b = read_subid(previous);
        if (a != b)
            return a > b;
    }
    return *name != 0 && *previous == 0;
}

bool is_exception(const IPmsValue* value)
{
    const int32_t type = value != nullptr ? value->type() : 0;
    return type == kPmsNoSuchObject || type == kPmsNoSuchInstance || type == kPmsEndOfMibView;
}

bool has_name_beyond_snmp(const CPmsVarBindList& binds)
{
    for (uint64_t i = 0; i < binds.count(); ++i) {
        const CPmsObjectId* name = binds.at(i)->get_oid();
        if (name != nullptr && name->size() > kPmsMaxSubIds)
            return true;
    }
    return false;
}

// The length of the table entry a column lies in: its text without the last sub-identifier.
size_t entry_length(const CPmsObjectId& column)
{
    const char* dot = std::strrchr(column.text(), '.');
    return dot != nullptr ? static_cast<size_t>(dot - column.text()) : 0;
}

bool same_table(const CPmsObjectId& a, const CPmsObjectId& b)
{
    const size_t length = entry_length(a);
    return length > 0 && length == entry_length(b) && std::strncmp(a.text(), b.text(), length) == 0;
}

// Names every later column of the first column's table at the row index the first column
// reached: a column that lacks a row answers it with a later one, and asked from there it would
// stay a row ahead for the rest of the walk. Columns of other tables, whose rows may be indexed
// otherwise, go on from their own answers; one the answer left out starts again.
int32_t align_columns(CPmsVarBindList* binds, const CPmsVarBindList* columns, const char* index)
{
    for (uint64_t k = 1; columns != nullptr && k < columns->count(); ++k) {
        const bool aligned = same_table(*columns->at(0)->get_oid(), *columns->at(k)->get_oid());
        CPmsVarBind* bind = binds->at(k);
        if (!aligned && bind != nullptr)
            continue;
        int32_t code = kPmsOk;
        CPmcOwned<CPmsObjectId> name(pms_create_oid(columns->at(k)->get_oid()->text(), &code));
        if (name == nullptr)
            return code;
        if (aligned && (code = name->append_text(index)) != kPmsOk)
            return code;
        if (bind != nullptr)
            bind->set_oid(name.release());
        else if ((code = binds->add(name.get(), nullptr)) == kPmsOk)
            (void)name.release(); // the list has it
        else
            return code;
    }
    return kPmsOk;
}

} // namespace

CPmcGetData* pmc_create_get_data(int32_t* error)
{
    auto* object = new (std::nothrow) CPmcGetData;
    if (error != nullptr)
        *error = object != nullptr ? kPmsOk : kPmsNoMemory;
    return object;
}

void CPmcGetData::release()
{
    delete this;
}

void CPmcGetData::set_community(const char* text)
{
    m_core.set_community(text);
}

int32_t CPmcGetData::init(const char* address, EProtocol kind, uint16_t port, int32_t snmp_mode,
                          const PmcUsmData* usm, int32_t timeout_ms, int32_t retries,
                          uint32_t max_message_size)
{
    return m_core.init(address, kind, port, snmp_mode, usm, timeout_ms, retries, max_message_size);
}

int32_t CPmcGetData::add_oid_string(const char* oid, bool instance)
{
    return m_core.add_oid(oid, instance);
}

int32_t CPmcGetData::add_oid_value(const char* oid, const char* instance, int32_t value)
{
    if (m_core.m_pdu == nullptr)
        return kPmsBadArgument;
    int32_t code = kPmsOk;
    CPmcOwned<CPmsObjectId> name(pms_create_oid(oid, &code));
    if (name == nullptr)
        return code;
    CPmcOwned<IPmsValue> number(pms_create_value_int(value, kPmsInteger, &code));
    if (number == nullptr)
        return code;
    if (instance != nullptr && *instance != 0 && (code = name->append_text(instance)) != kPmsOk)
        return code;
    if (code = m_core.m_pdu->add(name.get(), number.get()); code == kPmsOk) {
        (void)name.release(); // the PDU has both
        (void)number.release();
    }
    return code;
}

int32_t CPmcGetData::request(int32_t type)
{
    IPmsSnmpTarget* target = m_core.target();
    if (m_core.m_pdu == nullptr || target == nullptr)
        return kPmsBadArgument;
    m_core.m_pdu->set_type(type);
    int32_t code = kPmsOk;
    const CPmcOwned<SessionDispatcher> dispatcher(pmc_create_session_dispatcher(&code));
    if (dispatcher == nullptr)
        return code;
    return dispatcher->send_sync(m_core.m_pdu.get(), target);
}

int32_t CPmcGetData::set_data()
{
    if (const int32_t code = request(kPmsPduSet); code != kPmsOk)
        return code;
    const int32_t status = m_core.m_pdu->get_error_status();
    return status == kNoSuchName || status == kNoAccess ? kPmcNoVarBind : kPmsOk;
}

int32_t CPmcGetData::get_integer(int32_t* value)
{
    if (value == nullptr)
        return kPmsBadArgument;
    if (const int32_t code = request(kPmsPduGet); code != kPmsOk)
        return code;
    const CPmcOwned<CPmsVarBind> bind(m_core.m_pdu->pop_front());
    if (bind == nullptr)
        return kPmcNoVarBind;
    *value = bind->get_value() != nullptr ? bind->get_value()->get_int32(nullptr) : -1;
    return kPmsOk;
}

int32_t CPmcGetData::get_integers(int32_t* values, int32_t count)
{
    if (values == nullptr && count > 0)
        return kPmsBadArgument;
    if (const int32_t code = request(kPmsPduGet); code != kPmsOk)
        return code;
    for (int32_t i = 0; i < count; ++i) {
        const CPmcOwned<CPmsVarBind> bind(m_core.m_pdu->pop_front());
        if (bind == nullptr)
            return kPmcNoVarBind;
        values[i] = bind->get_value() != nullptr ? bind->get_value()->get_int32(nullptr) : -1;
    }
    return kPmsOk;
}

int32_t CPmcGetData::get_string(char* destination, size_t capacity)
{
    if (destination == nullptr)
        return kPmsBadArgument;
    if (const int32_t code = request(kPmsPduGet); code != kPmsOk)
        return code;
    const CPmsVarBindList* binds = m_core.m_pdu->get_var_binds();
    const CPmsVarBind* bind = binds != nullptr ? binds->at(0) : nullptr;
    if (bind == nullptr)
        return kPmcNoVarBind;
    if (bind->get_value() == nullptr || capacity == 0)
        return kPmsOk;
    int32_t code = kPmsOk;
    const CPmcOwned<CPmsOctetBuffer> text(bind->get_value()->to_text(&code));
    if (text == nullptr)
        return code;
    // The device's text may be longer than the caller's field: cut, always terminated.
    if (text->length() > 0 && text->text() != nullptr) {
        const char* from = text->text();
        size_t length = 0;
        while (length < text->length() && length < capacity - 1 && from[length] != 0) {
            destination[length] = from[length];
            ++length;
        }
        destination[length] = 0;
    }
    return kPmsOk;
}

int32_t CPmcGetData::get_data(CPmsPduList* rows, const char* column)
{
    if (rows == nullptr || m_core.m_pdu == nullptr || m_core.target() == nullptr)
        return kPmsBadArgument;
    int32_t code = kPmsOk;
    const CPmcOwned<SessionDispatcher> dispatcher(pmc_create_session_dispatcher(&code));
    if (dispatcher == nullptr)
        return code;
    const CPmcOwned<CPmsObjectId> start(pms_create_oid(column, &code));
    if (start == nullptr)
        return code;
    CPmsString previous;
    previous.assign(start->text());
    IPmsPdu* pdu = m_core.m_pdu.get();
    // The columns asked, kept to name each step's request.
    const CPmsVarBindList* asked_binds = pdu->get_var_binds();
    const CPmcOwned<CPmsVarBindList> columns(asked_binds != nullptr ? asked_binds->clone(&code)
                                                                    : nullptr);
    if (asked_binds != nullptr && columns == nullptr)
        return code;
    const uint64_t asked = columns != nullptr ? columns->count() : 0;
    bool surplus_logged = false;
    for (uint64_t added = 0;; ++added) {
        pdu->set_type(kPmsPduGetNext);
        if (code = dispatcher->send_sync(pdu, m_core.target()); code != kPmsOk)
            break;
        CPmsVarBindList* binds = pdu->get_var_binds();
        // The answer is the next request: bindings beyond those asked would make it grow.
        if (binds != nullptr && binds->count() > asked) {
            if (!surplus_logged)
                (void)logger()->write(kPmcLogWarn,
                                      "[CPmcGetData::get_data] an answer of %u bindings for %u; "
                                      "the surplus is ignored.",
                                      static_cast<unsigned>(binds->count()),
                                      static_cast<unsigned>(asked));
            surplus_logged = true;
            while (binds->count() > asked)
                (void)binds->remove_at(binds->count() - 1, nullptr);
        }
        const CPmsVarBind* first = binds != nullptr ? binds->at(0) : nullptr;
        if (first == nullptr || first->get_oid() == nullptr) {
            code = kPmcNoVarBind;
            break;
        }
        // An agent at the end of its view answers noSuchName (SNMPv1) or endOfMibView with the
        // names it was given; one that does not move on would be asked the same forever.
        if (pdu->get_error_status() != 0 || is_exception(first->get_value()) ||
            first->get_oid()->compare(start.get(), nullptr) != kPmsOidOtherIsPrefix)
            break;
        if (!is_after_numerically(first->get_oid()->text(), previous.c_str())) {
            (void)logger()->write(kPmcLogWarn,
                                  "[CPmcGetData::get_data] the agent did not move past %s.",
                                  previous.c_str());
            break;
        }
        if (added >= kPmcMaxWalkRows) {
            (void)logger()->write(kPmcLogError, "[CPmcGetData::get_data] more than %u rows.",
                                  static_cast<unsigned>(kPmcMaxWalkRows));
            code = kPmcWalkOutOfBounds;
            break;
        }
        // One request per column and row on average: splitting a step down to single bindings
        // takes up to 2n - 1 requests, which only an agent refusing almost every answer as too
        // big needs on row after row.
        if (dispatcher->requests() > asked * (added + 2)) {
            (void)logger()->write(kPmcLogError,
                                  "[CPmcGetData::get_data] %u requests for %u rows of %u "
                                  "columns.",
                                  static_cast<unsigned>(dispatcher->requests()),
                                  static_cast<unsigned>(added), static_cast<unsigned>(asked));
            code = kPmcWalkOutOfBounds;
            break;
        }
        // No agent has such a name: one that keeps deepening its rows would be walked until
        // the names no longer fit a request, each step split over more and more requests.
        if (has_name_beyond_snmp(*binds)) {
            (void)logger()->write(kPmcLogError,
                                  "[CPmcGetData::get_data] a name of more than %u "
                                  "sub-identifiers after %s.",
                                  static_cast<unsigned>(kPmsMaxSubIds), previous.c_str());
            code = kPmcWalkOutOfBounds;
            break;
        }
        CPmcOwned<IPmsPdu> row(pdu->clone(&code));
        if (row == nullptr)
            break;
        if (code = rows->push_back(row.get()); code != kPmsOk)
            break;
        (void)row.release(); // the caller's list has it
        previous.assign(first->get_oid()->text());
        if (code = align_columns(binds, columns.get(),
                                 first->get_oid()->text() + start->text_length() + 1);
            code != kPmsOk)
            break;
    }
    return code;
}

int32_t CPmcGetData::get_protocol(const char* address, EProtocol* kind)
{
    return pmc_get_protocol(address, kind);
}
