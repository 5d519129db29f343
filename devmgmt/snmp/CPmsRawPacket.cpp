// The raw packet buffer.
#include "devmgmt/snmp/CPmsRawPacket.h"

#include <cstdlib>
#include <new>

#include "devmgmt/snmp/PmsStatus.h"

// Manages one byte block together with the rule for freeing it. A block comes in through allocate
// or attach, and leaves through detach, which gives it to the caller, or free_block, which frees
// it unless it is borrowed.
CPmsRawPacket::~CPmsRawPacket()
{
    free_block();
}

void CPmsRawPacket::release()
{
    delete this;
}

void CPmsRawPacket::attach(uint8_t* block, uint64_t capacity, int32_t kind)
{
    // Must run before m_kind changes, as the old kind decides whether the old block is freed.
    free_block();
    m_base = block;
    m_data_start = block;
    m_capacity = capacity;
    m_kind = kind;
}

uint8_t* CPmsRawPacket::detach(uint64_t* capacity)
{
    uint8_t* base = m_base;
    if (capacity != nullptr)
        *capacity = m_capacity;
    m_base = m_data_start = nullptr;
    m_capacity = 0;
    return base;
}

void CPmsRawPacket::free_block()
{
    // Both allocators are the C run-time's here.
    if (m_kind == kPmsBlockLibrary || m_kind == kPmsBlockCrt)
        std::free(m_base);
    m_base = m_data_start = nullptr;
    m_capacity = 0;
}

bool CPmsRawPacket::allocate(uint64_t size)
{
    if (size >= SIZE_MAX)
        return false;
    // malloc(0) may return null, which would read as out of memory, so one byte is requested while
    // the capacity stays 0.
    auto* block = static_cast<uint8_t*>(std::malloc(size > 0 ? size : 1));
    if (block == nullptr)
        return false;
    attach(block, size, kPmsBlockLibrary);
    return true;
}

CPmsRawPacket* pms_create_raw_packet(int32_t* code)
{
    auto* packet = new (std::nothrow) CPmsRawPacket;
    if (code != nullptr)
        *code = packet != nullptr ? kPmsOk : kPmsNoMemory;
    return packet;
}
