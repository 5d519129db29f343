// Splitting a request that does not fit, or that the agent refused as tooBig, and merging the
// answers back into the caller's PDU.
#include <cstdint>
#include <utility>

#include "devmgmt/log/CPmcLogCategoryHandle.h"
#include "devmgmt/net/PmcNetStatus.h"
#include "devmgmt/net/PmcOwned.h"
#include "devmgmt/snmp/CPmsVarBindList.h"
#include "devmgmt/snmp/PmsStatus.h"
#include "devmgmt/snmp/RequestSession.h"

namespace {

IPmcLogCategory* logger()
{
    return CPmcLogCategoryHandle::snmp().get();
}

// Moves every binding of from to the end of to, in order; one to refuses is lost.
void move_binds(CPmsVarBindList* from, IPmsPdu* to)
{
    // A null list counts as empty, so a PDU whose binding list was never made needs no check by
    // the caller.
    while (from != nullptr && from->count() > 0) {
        CPmcOwned<CPmsVarBind> bind(from->pop_front());
        // Ownership passes only on success: bind lets go of an accepted binding and destroys a
        // refused one at the end of the round.
        if (to->push_back(bind.get()) == kPmsOk)
            (void)bind.release();
    }
}

} // namespace

// Undoes a split for fragment_pdu and fragment_process. The PDU may have no binding list at this
// point; push_back makes one on first need. Both extra and rest may be null.
void RequestSession::restore(IPmsPdu* pdu, CPmsPduList* list, IPmsPdu* extra,
                             CPmcOwned<CPmsVarBindList> rest)
{
    // In the request's order: the fragments' bindings, the one not yet listed, the rest.
    const int32_t type = pdu->get_type();
    (void)merge_fragments(list, pdu);
    // merge_fragments gave the PDU the first fragment's type and perhaps an error. A GET (0) whose
    // first fragment was already answered would otherwise come back as a Response (2) and could
    // not be sent again.
    pdu->set_type(type);
    pdu->set_error_status(0);
    pdu->set_error_index(0);
    if (extra != nullptr)
        move_binds(extra->get_var_binds(), pdu);
    move_binds(rest.get(), pdu);
}

// Deals the bindings out in order to n clones of the PDU, the first all % n of them taking one
// more: 10 bindings for n = 3 give 4, 3 and 3. On success the PDU keeps an empty list, which
// merge_fragments fills again.
CPmcOwned<CPmsPduList> RequestSession::fragment_pdu(IPmsPdu* pdu, uint64_t n, int32_t* code)
{
    CPmcOwned<CPmsPduList> list(pms_create_pdu_list(code));
    if (list == nullptr)
        return nullptr;
    CPmcOwned<CPmsVarBindList> binds(pdu->take_var_binds());
    const uint64_t all = binds != nullptr ? binds->count() : 0;
    const uint64_t per = n == 0 ? 0 : all / n;
    const uint64_t extra = n == 0 ? 0 : all % n;
    // Zero when n is 0 or exceeds the number of bindings, for example 1 binding for n = 2. The
    // bindings go back untouched, and this refusal is what finally stops the recursion of
    // fragment_process.
    if (per == 0) {
        (void)logger()->write(kPmcLogError,
                              "[RequestSession::fragment_pdu] can't fragment the packet[%d] any "
                              "more.",
                              pdu->get_request_id());
        pdu->set_var_binds(binds.release());
        *code = kPmsCannotSplit;
        return nullptr;
    }
    for (uint64_t i = 0; i < n; ++i) {
        // Cloned without bindings: they are out of the PDU.
        CPmcOwned<IPmsPdu> fragment(pdu->clone(code));
        CPmcOwned<CPmsVarBindList> share(
            fragment != nullptr ? binds->split_front(i < extra ? per + 1 : per, code) : nullptr);
        const bool shared = share != nullptr;
        if (shared)
            fragment->set_var_binds(share.release());
        if (shared && list->push_back(fragment.get()) == kPmsOk) {
            (void)fragment.release(); // the list has it
            continue;
        }
        restore(pdu, list.get(), shared ? fragment.get() : nullptr, std::move(binds));
        // A refusal by push_back leaves no status in code, so it would pass for success with a
        // null list.
        if (*code == kPmsOk)
            *code = kPmsNoMemory;
        return nullptr;
    }
    CPmsVarBindList* left = binds.release();
    pdu->set_var_binds(left);
    if (left->count() > 0) {
        (void)logger()->write(kPmcLogError,
                              "[RequestSession::fragment_pdu] vb size of a fragmented packet is "
                              "zero.");
        *code = kPmcSocketFailed;
        return nullptr;
    }
    *code = kPmsOk;
    return list;
}

// Empties the fragments into the PDU in list order, which is the order of the original bindings.
// With a null PDU nothing is moved.
int32_t RequestSession::merge_fragments(CPmsPduList* list, IPmsPdu* pdu)
{
    int32_t code = kPmsOk;
    auto* at = list->new_iterator(&code);
    if (at == nullptr)
        return code;
    if (pdu != nullptr) {
        if (IPmsPdu* first = list->current(at))
            pdu->set_type(first->get_type());
        pdu->set_error_status(0);
        pdu->set_error_index(0);
    }
    int64_t offset = 0;
    for (IPmsPdu* fragment = list->current(at); fragment != nullptr;
         list->next(at), fragment = list->current(at)) {
        if (pdu == nullptr)
            continue;
        // Only the first failing fragment is reported. Its index is shifted by the bindings before
        // it: after a fragment of 4, index 2 in the second fragment becomes 6.
        if (pdu->get_error_status() == 0 && fragment->get_error_status() != 0) {
            pdu->set_error_status(fragment->get_error_status());
            pdu->set_error_index(offset + fragment->get_error_index());
        }
        CPmsVarBindList* binds = fragment->get_var_binds();
        // Counted before move_binds, which leaves the fragment's list empty.
        offset += binds != nullptr ? static_cast<int64_t>(binds->count()) : 0;
        move_binds(binds, pdu);
    }
    list->release_iterator(at);
    return kPmsOk;
}

int32_t RequestSession::fragment_process(IPmsPdu* pdu, IPmsSnmpTarget* target, uint64_t n)
{
    int32_t code = kPmsOk;
    const CPmcOwned<CPmsPduList> list = fragment_pdu(pdu, n, &code);
    if (list == nullptr)
        return code;
    (void)logger()->write(kPmcLogInfo,
                          "[RequestSession::fragment_process] packet[%d] is fragmented to %d.",
                          pdu->get_request_id(), static_cast<int>(list->size()));
    auto* at = list->new_iterator(&code);
    if (at == nullptr)
        return code;
    for (IPmsPdu* fragment = list->current(at); fragment != nullptr && code == kPmsOk;
         list->next(at), fragment = list->current(at)) {
        uint64_t again = 0;
        code = send_and_receive(fragment, target, &again);
        // A fragment may itself be too large or be answered tooBig; it is then split in place and
        // holds its merged answer before the loop goes on. Each split is into at least two, so the
        // shares keep shrinking.
        if (again != 0)
            code = fragment_process(fragment, target, again);
    }
    list->release_iterator(at);
    if (code != kPmsOk) {
        // The caller's bindings come back rather than being lost with the fragments.
        restore(pdu, list.get(), nullptr, nullptr);
        return code;
    }
    return merge_fragments(list.get(), pdu);
}
