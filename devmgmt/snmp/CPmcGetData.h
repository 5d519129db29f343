// The get-data object: GETs read as integers or text, SETs of integers, and column walks with
// GETNEXT, over one device.
#pragma once

#include <cstddef>
#include <cstdint>

#include "devmgmt/net/IPmcNetworkAddress.h"
#include "devmgmt/snmp/CPmsList.h"
#include "devmgmt/snmp/internal/PmcRequestCore.h"

// The answer holds no (or no further) binding; a SET refused with noSuchName or noAccess.
constexpr int32_t kPmcNoVarBind = -7;
// A walk reached one of its bounds without leaving its column: kPmcMaxWalkRows rows, more
// requests than one per column and row on average (splits included), or an answer naming an
// object beyond SNMP's kPmsMaxSubIds sub-identifiers. The rows stay.
constexpr int32_t kPmcWalkOutOfBounds = -213;
// Rows one walk collects at most: far beyond any printer table, small enough to bound memory.
constexpr uint64_t kPmcMaxWalkRows = 10000;

// The SNMPv3 settings handed to init, read only there. Texts are zero-terminated or null. An
// authentication pass phrase lent by an owner that registered a key cache for it (a handle's USM
// parameters: pms_register_key_cache) makes the requests keep their keys there.
struct PmcUsmData
{
    const char* user_name;  // the target keeps at most 32 characters
    int32_t security_level; // level code of the USM plug-in
    int32_t auth_protocol;
    int32_t priv_protocol;
    const char* auth_pass_phrase;
    const char* priv_pass_phrase;
    const char* context;
};

// One short sequence of requests to one device: create, set the community, init once, add the
// variables, run a request, read, release. Belongs to one thread; not copied.
class CPmcGetData
{
public:
    using EProtocol = IPmcNetworkAddress::EProtocol;

    virtual void release();
    // Copies at most 255 characters of the text; the rest is cut.
    virtual void set_community(const char* text);
    // Address (the kind taken as given), target (USM for SNMP mode 2, else community access as
    // SNMPv1) and PDU. max_message_size 0 or above the kind's limit takes the limit: 1400 for
    // IPv4 and IPv6, 546 for IPX. -2 for a null address text or a second init, -3 out of memory.
    virtual int32_t init(const char* address, EProtocol kind, uint16_t port, int32_t snmp_mode,
                         const PmcUsmData* usm, int32_t timeout_ms, int32_t retries,
                         uint32_t max_message_size);
    // A binding of the OID (with ".0" when instance is set) and a NULL value; -2 for an
    // invalid text.
    virtual int32_t add_oid_string(const char* oid, bool instance);
    // A binding of oid "." instance (nothing appended for a null or empty instance) and an
    // INTEGER value.
    virtual int32_t add_oid_value(const char* oid, const char* instance, int32_t value);
    // A SET of the bindings: 0, also for most error statuses; -7 for noSuchName or noAccess.
    virtual int32_t set_data();
    // Walks the column with GETNEXT and appends one PDU per row to rows (the caller's). The
    // PDU's bindings name the columns, column first; bindings of an answer beyond those are
    // dropped (logged once), so each row and request has one per column. Each step asks the
    // columns of the first column's table from the row index that column reached, so a column
    // missing a row gives that row a cell of a later one (its name tells) and then falls in line
    // again; columns of other tables go on from their own answers. Ends with 0 when the
    // first answer leaves
    // the column, carries an error status or an exception value, or does not move past the
    // previous name in numeric order; -7 for an answer without bindings; -213 at a bound of
    // kPmcWalkOutOfBounds; a session's code. Rows appended stay on failure.
    virtual int32_t get_data(CPmsPduList* rows, const char* column);
    // A GET; the first answer value's text, up to its first zero byte and cut at capacity - 1,
    // into destination. An empty text leaves destination untouched. -7 without bindings.
    virtual int32_t get_string(char* destination, size_t capacity);
    // A GET; the signed integer view (INTEGER: the number, every other kind -1) of the first
    // count answer values. -7 when the answer has fewer; those stored stay.
    virtual int32_t get_integers(int32_t* values, int32_t count);
    virtual int32_t get_integer(int32_t* value);
    // The kind of an address text by the socket service, and its code.
    virtual int32_t get_protocol(const char* address, EProtocol* kind);
    virtual ~CPmcGetData() = default;

    CPmcGetData() = default;
    CPmcGetData(const CPmcGetData&) = delete;
    CPmcGetData& operator=(const CPmcGetData&) = delete;

    // For tests: the target init made, lent.
    [[nodiscard]] IPmsSnmpTarget* get_target() const { return m_core.target(); }
    [[nodiscard]] IPmsPdu* get_pdu() const { return m_core.m_pdu.get(); }

private:
    // Sends the PDU as the type through a dispatcher of its own.
    int32_t request(int32_t type);

    CPmcRequestCore m_core;
};

// A new get-data object with community "public"; null with -3 in *error (may be null).
[[nodiscard]] CPmcGetData* pmc_create_get_data(int32_t* error = nullptr);
