// The byte buffer that carries an encoded message between the sessions, the codec and sockets.
#pragma once

#include <cstdint>

// How the block is freed.
constexpr int32_t kPmsBlockLibrary = 1;  // the library's allocator
constexpr int32_t kPmsBlockCrt = 2;      // the C run-time's free
constexpr int32_t kPmsBlockBorrowed = 0; // never freed

class CPmsRawPacket
{
public:
    CPmsRawPacket() = default;
    CPmsRawPacket(const CPmsRawPacket&) = delete;
    CPmsRawPacket& operator=(const CPmsRawPacket&) = delete;

    // Destroys it, freeing an owned block.
    virtual void release();
    // Frees a block already held, then takes this one; data start = base.
    virtual void attach(uint8_t* block, uint64_t capacity, int32_t kind);
    // The base, forgotten without freeing.
    virtual uint8_t* detach(uint64_t* capacity);
    virtual void free_block();
    [[nodiscard]] virtual uint8_t* get_base() const { return m_base; }
    [[nodiscard]] virtual uint64_t get_capacity() const { return m_capacity; }
    // A fresh block of the library's allocator; false when memory runs out.
    [[nodiscard]] virtual bool allocate(uint64_t size);
    [[nodiscard]] virtual uint8_t* get_data_start() const { return m_data_start; }
    virtual void set_data_offset(uint64_t offset) { m_data_start = m_base + offset; }
    // Capacity minus the distance from base to data start.
    [[nodiscard]] virtual uint64_t get_data_length() const
    {
        return m_capacity - static_cast<uint64_t>(m_data_start - m_base);
    }
    virtual ~CPmsRawPacket();

private:
    uint8_t* m_base = nullptr;
    uint8_t* m_data_start = nullptr;
    uint64_t m_capacity = 0;
    int32_t m_kind = kPmsBlockLibrary;
};

// An empty buffer: code 0, or -3 and null.
[[nodiscard]] CPmsRawPacket* pms_create_raw_packet(int32_t* code);
