// Splitting a request that does not fit, or that the agent refused as tooBig, and merging the
// answers back into the caller's PDU.
#include <cstdint>

#include "devmgmt/log/CPmcLogCategoryHandle.h"
#include "devmgmt/net/PmcNetStatus.h"
#include "devmgmt/snmp/CPmsVarBindList.h"
#include "devmgmt/snmp/PmsStatus.h"
#include "devmgmt/snmp/RequestSession.h"

namespace {

IPmcLogCategory* logger()
{
    return CPmcLogCategoryHandle::snmp().get();
}

// Moves every binding of from to the end of to, in order.
void move_binds(IPmsPdu* from, IPmsPdu* to)
{
    CPmsVarBindList* binds = from->get_var_binds();
    while (binds != nullptr && binds->count() > 0) {
        CPmsVarBind* bind = binds->pop_front();
        if (to->push_back(bind) != kPmsOk)
            bind->release();
    }
}

} // namespace

void RequestSession::restore(IPmsPdu* pdu, CPmsPduList* list, IPmsPdu* extra, CPmsVarBindList* rest)
{
    // In the request's order: the fragments' bindings, the one not yet listed, the rest.
    const int32_t type = pdu->get_type();
    (void)merge_fragments(list, pdu);
    pdu->set_type(type);
    pdu->set_error_status(0);
    pdu->set_error_index(0);
    if (extra != nullptr)
        move_binds(extra, pdu);
    while (rest != nullptr && rest->count() > 0) {
        CPmsVarBind* bind = rest->pop_front();
        if (pdu->push_back(bind) != kPmsOk)
            bind->release();
    }
    if (rest != nullptr)
        rest->release();
}

CPmsPduList* RequestSession::fragment_pdu(IPmsPdu* pdu, uint64_t n, int32_t* code)
{
    CPmsPduList* list = pms_create_pdu_list(code);
    if (list == nullptr)
        return nullptr;
    CPmsVarBindList* binds = pdu->take_var_binds();
    const uint64_t all = binds != nullptr ? binds->count() : 0;
    const uint64_t per = n == 0 ? 0 : all / n;
    const uint64_t extra = n == 0 ? 0 : all % n;
    if (per == 0) {
        (void)logger()->write(kPmcLogError,
                              "[RequestSession::fragment_pdu] can't fragment the packet[%d] any "
                              "more.",
                              pdu->get_request_id());
        pdu->set_var_binds(binds);
        list->release();
        *code = kPmsCannotSplit;
        return nullptr;
    }
    for (uint64_t i = 0; i < n; ++i) {
        // Cloned without bindings: they are out of the PDU.
        IPmsPdu* fragment = pdu->clone(code);
        CPmsVarBindList* share =
            fragment != nullptr ? binds->split_front(i < extra ? per + 1 : per, code) : nullptr;
        if (share != nullptr)
            fragment->set_var_binds(share);
        if (share == nullptr || list->push_back(fragment) != kPmsOk) {
            restore(pdu, list, share != nullptr ? fragment : nullptr, binds);
            if (fragment != nullptr)
                fragment->release();
            list->release();
            if (*code == kPmsOk)
                *code = kPmsNoMemory;
            return nullptr;
        }
    }
    pdu->set_var_binds(binds);
    if (binds->count() > 0) {
        (void)logger()->write(kPmcLogError,
                              "[RequestSession::fragment_pdu] vb size of a fragmented packet is "
                              "zero.");
        list->release();
        *code = kPmcSocketFailed;
        return nullptr;
    }
    *code = kPmsOk;
    return list;
}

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
        if (pdu->get_error_status() == 0 && fragment->get_error_status() != 0) {
            pdu->set_error_status(fragment->get_error_status());
            pdu->set_error_index(offset + fragment->get_error_index());
        }
        const CPmsVarBindList* binds = fragment->get_var_binds();
        offset += binds != nullptr ? static_cast<int64_t>(binds->count()) : 0;
        move_binds(fragment, pdu);
    }
    list->release_iterator(at);
    return kPmsOk;
}

int32_t RequestSession::fragment_process(IPmsPdu* pdu, IPmsSnmpTarget* target, uint64_t n)
{
    int32_t code = kPmsOk;
    CPmsPduList* list = fragment_pdu(pdu, n, &code);
    if (list == nullptr)
        return code;
    (void)logger()->write(kPmcLogInfo,
                          "[RequestSession::fragment_process] packet[%d] is fragmented to %d.",
                          pdu->get_request_id(), static_cast<int>(list->size()));
    auto* at = list->new_iterator(&code);
    if (at == nullptr) {
        list->release();
        return code;
    }
    for (IPmsPdu* fragment = list->current(at); fragment != nullptr && code == kPmsOk;
         list->next(at), fragment = list->current(at)) {
        uint64_t again = 0;
        code = send_and_receive(fragment, target, &again);
        if (again != 0)
            code = fragment_process(fragment, target, again);
    }
    list->release_iterator(at);
    if (code != kPmsOk) {
        // The caller's bindings come back rather than being lost with the fragments.
        restore(pdu, list, nullptr, nullptr);
        list->release();
        return code;
    }
    code = merge_fragments(list, pdu);
    list->release();
    return code;
}
