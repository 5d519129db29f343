// What the user-interface plug-in sends the rendering plug-in for a job, written from the
// formats themselves: the job-data container with its items, and the job-data file's name from
// the job's spooler record.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/WinSpool.h"

namespace QvTest {

inline void PutU32(std::vector<BYTE>& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<BYTE>(value >> (8 * i)));
}

inline std::vector<BYTE> BytesOf(std::string_view text)
{
    return {text.begin(), text.end()};
}

// The container: prefix -2, header size 12, version 0x10000, item count, item bytes, the items
// each padded to four bytes, and the end mark {-1, 0}.
class CJobDataWriter
{
public:
    CJobDataWriter& Add(uint32_t tag, const std::vector<BYTE>& data)
    {
        PutU32(m_items, tag);
        PutU32(m_items, static_cast<uint32_t>(data.size()));
        m_items.insert(m_items.end(), data.begin(), data.end());
        m_items.resize((m_items.size() + 3) & ~size_t{3}, 0);
        ++m_count;
        return *this;
    }
    [[nodiscard]] std::vector<BYTE> Bytes() const
    {
        std::vector<BYTE> out;
        PutU32(out, 0xFFFFFFFE);
        PutU32(out, 12);
        PutU32(out, 0x10000);
        PutU32(out, m_count);
        PutU32(out, static_cast<uint32_t>(m_items.size()));
        out.insert(out.end(), m_items.begin(), m_items.end());
        PutU32(out, 0xFFFFFFFF);
        PutU32(out, 0);
        return out;
    }

private:
    std::vector<BYTE> m_items;
    uint32_t m_count = 0;
};

// A job-information packet: magic "IJvQ", version 2, item count, payload bytes; then each item's
// id, type, length and bytes.
struct CPacketItem
{
    uint32_t id;
    uint32_t type;
    std::vector<BYTE> bytes;
};
inline std::vector<BYTE> JobInfoPacket(const std::vector<CPacketItem>& items)
{
    std::vector<BYTE> body;
    for (const CPacketItem& item : items) {
        PutU32(body, item.id);
        PutU32(body, item.type);
        PutU32(body, static_cast<uint32_t>(item.bytes.size()));
        body.insert(body.end(), item.bytes.begin(), item.bytes.end());
    }
    std::vector<BYTE> out;
    PutU32(out, 0x51764A49);
    PutU32(out, 2);
    PutU32(out, static_cast<uint32_t>(items.size()));
    PutU32(out, static_cast<uint32_t>(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// The job-data file's name: 83 key bytes (submission time without the weekday; the user name's
// last 20 characters at 9; the machine name's first 15 at 51; UTF-16LE, zero-filled), each as
// two characters of "01234567890ABCDEF", then ".fif".
inline std::u16string JobDataFileName(const JOB_INFO_1W& job)
{
    BYTE key[83] = {};
    const SYSTEMTIME& t = job.Submitted;
    key[0] = static_cast<BYTE>(t.wYear);
    key[1] = static_cast<BYTE>(t.wYear >> 8);
    key[2] = static_cast<BYTE>(t.wMonth);
    key[3] = static_cast<BYTE>(t.wDay);
    key[4] = static_cast<BYTE>(t.wHour);
    key[5] = static_cast<BYTE>(t.wMinute);
    key[6] = static_cast<BYTE>(t.wSecond);
    key[7] = static_cast<BYTE>(t.wMilliseconds);
    key[8] = static_cast<BYTE>(t.wMilliseconds >> 8);
    auto put = [&](size_t at, std::u16string_view text) {
        for (char16_t c : text) {
            key[at++] = static_cast<BYTE>(c);
            key[at++] = static_cast<BYTE>(c >> 8);
        }
    };
    std::u16string_view user = job.pUserName != nullptr ? job.pUserName : u"";
    std::u16string_view machine = job.pMachineName != nullptr ? job.pMachineName : u"";
    put(9, user.size() > 20 ? user.substr(user.size() - 20) : user);
    put(51, machine.substr(0, 15));
    const char16_t digits[] = u"01234567890ABCDEF";
    std::u16string name;
    for (BYTE b : key) {
        name += digits[b >> 4];
        name += digits[b & 15];
    }
    return name + u".fif";
}

} // namespace QvTest
