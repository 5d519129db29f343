// SNMP targets: the common part and the two security kinds.
#include "devmgmt/snmp/CPmsTarget.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>

#include "devmgmt/net/IPmcNetworkAddress.h"
#include "devmgmt/snmp/PmsStatus.h"
#include "devmgmt/snmp/internal/PmsObjects.h"

using NPms::set_err;

namespace {

// Secrets do not linger in memory reused or freed; volatile keeps the stores.
void wipe_text(CPmsString& text)
{
    if (text.is_empty())
        return; // the shared empty text, nothing owned
    auto* bytes = const_cast<volatile char*>(text.c_str());
    for (uint64_t i = 0; i < text.length(); ++i)
        bytes[i] = 0;
}

// The new text is copied first, as it may lie inside the old one.
void replace_secret(CPmsString& text, const char* data, uint64_t length)
{
    CPmsString fresh;
    fresh.assign(data, length);
    wipe_text(text);
    text.assign(fresh);
    // The destructor of fresh only frees its block, so the copy is wiped here first.
    wipe_text(fresh);
}

void replace_secret(CPmsString& text, const char* value)
{
    replace_secret(text, value, value != nullptr ? std::strlen(value) : 0);
}

void replace_secret(CPmsString& text, const CPmsString& value)
{
    if (&text != &value)
        replace_secret(text, value.c_str(), value.length());
}

} // namespace

// ---- Common part

CPmsTarget::~CPmsTarget() = default;

// Each face stores a pointer of one exact type, fixed before it becomes void*, because the
// receiver casts straight back to that type. An unknown id stores null.
void CPmsTarget::query_face(uint32_t id, void** out)
{
    if (out == nullptr)
        return;
    if (id == kPmsTargetFace)
        *out = static_cast<IPmsSnmpTarget*>(this);
    else if (id == kPmsTargetFaceCommon)
        *out = this;
    else
        *out = nullptr;
}

int32_t CPmsTarget::set_address(const IPmcNetworkAddress* address)
{
    // Copied before the old one ends: the address given may be the target's own.
    IPmcNetworkAddress* copy = nullptr;
    const int32_t status = address != nullptr ? address->clone(&copy) : kPmsOk;
    // Holds the copy so that one handed out along with a failing status is still ended.
    CPmcOwned<IPmcNetworkAddress> made(copy);
    // A failed clone leaves the target with no address, not with the old one; a null address
    // clears it with kPmsOk.
    m_address.reset(status == kPmsOk ? made.release() : nullptr);
    return status;
}

int32_t CPmsTarget::assign_common(const IPmsSnmpTarget* other)
{
    // The address goes first because only it can fail; version, timeout and the rest then stay
    // unchanged.
    if (const int32_t status = set_address(other->get_address()); status != kPmsOk)
        return status;
    m_version = other->get_version();
    m_timeout = other->get_timeout();
    m_retries = other->get_retries();
    m_max_message_size = other->get_max_message_size();
    m_local_port = other->get_local_port();
    return kPmsOk;
}

// Shared frame of both assign methods: guard, common part, then the kind's own fields through
// copy, whose status becomes the result. The common fields are already taken over when the part is
// missing or the copy fails.
template <class T, class F>
int32_t CPmsTarget::assign_kind(const IPmsSnmpTarget* other, uint32_t face, F&& copy)
{
    if (const std::optional<int32_t> done = NPms::assign_guard(this, other))
        return *done;
    if (const int32_t status = assign_common(other); status != kPmsOk)
        return status;
    const T* part = part_of<T>(other, face);
    return part != nullptr ? copy(*part) : kPmsBadArgument;
}

template <class T>
const T* CPmsTarget::part_of(const IPmsSnmpTarget* other, uint32_t face)
{
    void* part = nullptr;
    // query_face is not const, though the versions here write only through out; the cast lets a
    // const source be asked.
    const_cast<IPmsSnmpTarget*>(other)->query_face(face, &part);
    return static_cast<const T*>(part);
}

// ---- Community target

CPmsCommunityTarget::~CPmsCommunityTarget()
{
    std::free(m_community);
}

// Passes itself as its concrete type, so the visitor reaches the community without asking for a
// face.
int32_t CPmsCommunityTarget::accept(IPmsTargetVisitor* visitor)
{
    if (visitor == nullptr)
        return kPmsBadArgument;
    return visitor->translate_community_header(this);
}

// Drops only the community; address, version and the other common settings stay.
void CPmsCommunityTarget::clear()
{
    std::free(m_community);
    m_community = nullptr;
}

// Starts from a new community target and hands it to the shared helper with this one as the
// source; err serves both steps.
IPmsSnmpTarget* CPmsCommunityTarget::clone(int32_t* err) const
{
    return NPms::assign_into(pms_create_community_target(err), this, err);
}

int32_t CPmsCommunityTarget::assign(const IPmsSnmpTarget* other)
{
    return assign_kind<CPmsCommunityTarget>(other, kPmsTargetFaceCommunity,
                                            [this](const CPmsCommunityTarget& source) {
                                                return set_community(source.get_community());
                                            });
}

// Only the kind and the community count; address, version, port and the like are not compared.
bool CPmsCommunityTarget::equals(const IPmsSnmpTarget* other) const
{
    if (other == nullptr || other->security_kind() != kPmsSecurityCommunity)
        return false;
    const auto* part = part_of<CPmsCommunityTarget>(other, kPmsTargetFaceCommunity);
    if (part == nullptr)
        return false;
    const char* theirs = part->get_community();
    // strcmp must not see null. Two targets without a community are equal, but no community and an
    // empty one differ.
    if (m_community == nullptr || theirs == nullptr)
        return m_community == theirs;
    return std::strcmp(m_community, theirs) == 0;
}

// Answers its own id and the next one up with the concrete type, and leaves the rest, a null out
// included, to the base.
void CPmsCommunityTarget::query_face(uint32_t id, void** out)
{
    if (out != nullptr && (id == kPmsTargetFaceCommunity || id == kPmsTargetFaceCommunity + 1))
        *out = this;
    else
        CPmsTarget::query_face(id, out);
}

int32_t CPmsCommunityTarget::set_community(const char* text)
{
    // The community already stored, or null when there is none, needs no work.
    if (text == m_community)
        return kPmsOk;
    char* copy = nullptr;
    int32_t status = kPmsOk;
    if (text != nullptr) {
        const size_t length = std::strlen(text);
        copy = static_cast<char*>(std::malloc(length + 1));
        if (copy != nullptr)
            std::memcpy(copy, text, length + 1);
        else
            status = kPmsNoMemory;
    }
    // Freed only after the copy is made, as text may point into the old community.
    std::free(m_community);
    m_community = copy;
    return status;
}

// ---- USM target

CPmsUsmTarget::~CPmsUsmTarget()
{
    // CPmsString frees its block without wiping it, so a new text field that holds a secret must
    // join this list.
    for (CPmsString* text :
         {&m_user_name, &m_auth_pass_phrase, &m_priv_pass_phrase, &m_context_name})
        wipe_text(*text);
}

int32_t CPmsUsmTarget::accept(IPmsTargetVisitor* visitor)
{
    if (visitor == nullptr)
        return kPmsBadArgument;
    return visitor->translate_usm_header(this);
}

IPmsSnmpTarget* CPmsUsmTarget::clone(int32_t* err) const
{
    return NPms::assign_into(pms_create_usm_target(err), this, err);
}

int32_t CPmsUsmTarget::assign(const IPmsSnmpTarget* other)
{
    return assign_kind<CPmsUsmTarget>(
        other, kPmsTargetFaceUsm, [this](const CPmsUsmTarget& source) {
            replace_secret(m_user_name, source.m_user_name);
            m_security_level = source.m_security_level;
            m_auth_protocol = source.m_auth_protocol;
            m_priv_protocol = source.m_priv_protocol;
            replace_secret(m_auth_pass_phrase, source.m_auth_pass_phrase);
            replace_secret(m_priv_pass_phrase, source.m_priv_pass_phrase);
            replace_secret(m_context_name, source.m_context_name);
            // Only the pointer is copied: both targets then use one cache, which neither owns.
            m_key_cache = source.m_key_cache;
            // The only step here that reports a failure; the fields above have already been
            // replaced by then.
            return m_engine_id.set(source.m_engine_id.data(), source.m_engine_id.length());
        });
}

bool CPmsUsmTarget::equals(const IPmsSnmpTarget* other) const
{
    if (other == nullptr || other->security_kind() != kPmsSecurityUsm)
        return false;
    const auto* part = part_of<CPmsUsmTarget>(other, kPmsTargetFaceUsm);
    if (part == nullptr)
        return false;
    const auto& o = *part;
    // Engine id, key cache and the common settings play no part, so two targets with different
    // addresses can be equal.
    return m_user_name.equals(o.m_user_name) && m_security_level == o.m_security_level &&
           m_auth_protocol == o.m_auth_protocol && m_priv_protocol == o.m_priv_protocol &&
           m_auth_pass_phrase.equals(o.m_auth_pass_phrase) &&
           m_priv_pass_phrase.equals(o.m_priv_pass_phrase) &&
           m_context_name.equals(o.m_context_name);
}

// Follows the same pattern as the community target, with its own pair of ids.
void CPmsUsmTarget::query_face(uint32_t id, void** out)
{
    if (out != nullptr && (id == kPmsTargetFaceUsm || id == kPmsTargetFaceUsm + 1))
        *out = this;
    else
        CPmsTarget::query_face(id, out);
}

int32_t CPmsUsmTarget::set_user_name(const char* text)
{
    // 32 characters are accepted; 33 are refused before the stored name is touched.
    if (text != nullptr && std::strlen(text) > kMaxUserName)
        return kPmsBadArgument;
    replace_secret(m_user_name, text);
    return kPmsOk;
}

// Stored without a range check, like the two protocols below, so the status is kPmsOk for any
// value.
int32_t CPmsUsmTarget::set_security_level(int32_t level)
{
    m_security_level = level;
    return kPmsOk;
}

int32_t CPmsUsmTarget::set_auth_protocol(int32_t protocol)
{
    m_auth_protocol = protocol;
    return kPmsOk;
}

int32_t CPmsUsmTarget::set_priv_protocol(int32_t protocol)
{
    m_priv_protocol = protocol;
    return kPmsOk;
}

int32_t CPmsUsmTarget::set_auth_pass_phrase(const char* text)
{
    // replace_secret takes null as length 0, which empties the text and frees its block.
    replace_secret(m_auth_pass_phrase, text);
    return kPmsOk;
}

int32_t CPmsUsmTarget::set_priv_pass_phrase(const char* text)
{
    replace_secret(m_priv_pass_phrase, text);
    return kPmsOk;
}

int32_t CPmsUsmTarget::set_context_name(const char* text)
{
    replace_secret(m_context_name, text);
    return kPmsOk;
}

int32_t CPmsUsmTarget::set_engine_id(const uint8_t* data, uint64_t length)
{
    // A null pointer and a zero length are brought to one form, so a length without data does not
    // reach the buffer.
    if (data != nullptr && length != 0)
        (void)m_engine_id.set(data, length);
    else
        (void)m_engine_id.set(nullptr, 0);
    return kPmsOk;
}

// ---- Factories

CPmsCommunityTarget* pms_create_community_target(int32_t* err)
{
    return NPms::create_object<CPmsCommunityTarget>(err);
}

CPmsUsmTarget* pms_create_usm_target(int32_t* err)
{
    return NPms::create_object<CPmsUsmTarget>(err);
}

IPmsSnmpTarget* pms_create_target(int32_t security_kind, int32_t* err)
{
    // User-based targets are made by pms_create_usm_target instead; here their kind is refused
    // before anything is allocated.
    if (security_kind != kPmsSecurityCommunity) {
        set_err(err, kPmsBadArgument);
        return nullptr;
    }
    return pms_create_community_target(err);
}
