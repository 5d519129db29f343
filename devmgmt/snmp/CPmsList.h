// The owning list of the library: circular, doubly linked, with a sentinel and an element policy.
#pragma once

#include <cstdint>
#include <new>

#include "devmgmt/net/PmcOwned.h"

#include "devmgmt/snmp/IPmsPdu.h"
#include "devmgmt/snmp/IPmsSnmpPacket.h"
#include "devmgmt/snmp/PmsStatus.h"

// What the list does with its elements: adopt gives the pointer to store (null: -3), release
// ends one.
template <class T>
struct CPmsElementPolicy
{
    T* (*adopt)(T* element);
    void (*release)(T* element);
};

// The owning policy: stores the element itself and ends it with its release.
template <class T>
constexpr CPmsElementPolicy<T> kPmsOwningPolicy = {
    [](T* element) { return element; },
    [](T* element) { CPmcEnd()(element); },
};

template <class T>
class CPmsList;

// The position of a walk over one list; made and released by that list.
template <class T>
class CPmsListIterator
{
    friend class CPmsList<T>;
    typename CPmsList<T>::CNode* m_node = nullptr;
};

template <class T>
class CPmsList
{
public:
    explicit CPmsList(CPmsElementPolicy<T> policy = kPmsOwningPolicy<T>) : m_policy(policy) {}
    CPmsList(const CPmsList&) = delete;
    CPmsList& operator=(const CPmsList&) = delete;

    // null -2; -3 when adoption or the node fails, the list unchanged.
    int32_t push_front(T* element) { return insert_before(m_head.m_next, element); }
    int32_t push_back(T* element) { return insert_before(&m_head, element); }
    // Removes and releases; nothing when empty.
    void pop_front()
    {
        if (m_count > 0)
            m_policy.release(unlink(m_head.m_next));
    }
    void pop_back()
    {
        if (m_count > 0)
            m_policy.release(unlink(m_head.m_previous));
    }
    void clear()
    {
        while (m_count > 0)
            pop_front();
    }
    [[nodiscard]] uint64_t size() const { return m_count; }
    // On the first element (at the end when empty); -3 and null when out of memory.
    [[nodiscard]] CPmsListIterator<T>* new_iterator(int32_t* err)
    {
        auto* iterator = new (std::nothrow) CPmsListIterator<T>;
        if (err != nullptr)
            *err = iterator != nullptr ? kPmsOk : kPmsNoMemory;
        if (iterator != nullptr)
            iterator->m_node = m_head.m_next;
        return iterator;
    }
    void reset_iterator(CPmsListIterator<T>* iterator)
    {
        if (iterator != nullptr)
            iterator->m_node = m_head.m_next;
    }
    void release_iterator(CPmsListIterator<T>* iterator) { delete iterator; }
    // Lent; null at the end or for a null iterator.
    [[nodiscard]] T* current(const CPmsListIterator<T>* iterator) const
    {
        return iterator != nullptr && iterator->m_node != &m_head ? iterator->m_node->m_element
                                                                  : nullptr;
    }
    void next(CPmsListIterator<T>* iterator)
    {
        if (iterator != nullptr && iterator->m_node != &m_head)
            iterator->m_node = iterator->m_node->m_next;
    }
    // Removes the element at the iterator without releasing it (the caller took it with current)
    // and moves to the next one.
    void erase(CPmsListIterator<T>* iterator)
    {
        if (iterator == nullptr || m_count == 0 || iterator->m_node == &m_head)
            return;
        CNode* node = iterator->m_node;
        iterator->m_node = node->m_next;
        (void)unlink(node);
    }
    [[nodiscard]] const CPmsElementPolicy<T>& element_policy() const { return m_policy; }
    // Releases all elements and the list.
    void release() { delete this; }

private:
    friend class CPmsListIterator<T>;
    struct CNode
    {
        CNode* m_next;
        CNode* m_previous;
        T* m_element;
    };

    ~CPmsList() { clear(); }

    int32_t insert_before(CNode* position, T* element)
    {
        if (element == nullptr)
            return kPmsBadArgument;
        T* adopted = m_policy.adopt(element);
        if (adopted == nullptr)
            return kPmsNoMemory;
        auto* node = new (std::nothrow) CNode{position, position->m_previous, adopted};
        if (node == nullptr)
            return kPmsNoMemory;
        position->m_previous->m_next = node;
        position->m_previous = node;
        ++m_count;
        return kPmsOk;
    }

    T* unlink(CNode* node)
    {
        node->m_previous->m_next = node->m_next;
        node->m_next->m_previous = node->m_previous;
        T* element = node->m_element;
        delete node;
        --m_count;
        return element;
    }

    CPmsElementPolicy<T> m_policy;
    CNode m_head{&m_head, &m_head, nullptr}; // the sentinel
    uint64_t m_count = 0;
};

// The answers of a broadcast, one packet each.
using IPmsSnmpPacketList = CPmsList<IPmsSnmpPacket>;
using CPmsSnmpPacketList = CPmsList<IPmsSnmpPacket>;
// One PDU per answer of a table walk.
using CPmsPduList = CPmsList<IPmsPdu>;

// New empty lists with the owning policy; err 0, or -3 and null.
[[nodiscard]] IPmsSnmpPacketList* pms_create_packet_list(int32_t* err);
[[nodiscard]] CPmsPduList* pms_create_pdu_list(int32_t* err);
