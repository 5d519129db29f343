// What the user-interface plug-in hands the rendering plug-in for one job: the job-data
// container with its items, the job-information packet of the job's record, and the job-data file
// that carries a container when no escape can. The rendering plug-in reads all three byte for
// byte, so their layouts must not change.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/WinTypes.h"

namespace Qvpf {

class JobInfoBlock;

// Item tags the user interface writes.
namespace JobDataTag {
inline constexpr uint32_t kJobInfo = 0x1002;         // the job-information packet
inline constexpr uint32_t kFeaturePairs = 0x2001;    // "keyword\0option\0" ... "\0"
inline constexpr uint32_t kFaxCoverSheet = 0x2003;   // the cover sheet's record
inline constexpr uint32_t kHeaderFooter = 0x2004;    // 768-byte header and footer record
inline constexpr uint32_t kMarkingData = 0x2005;     // document-security marking data
inline constexpr uint32_t kMarkingReceived = 0x2006; // marking data the renderer answered
inline constexpr uint32_t kMarkingValues = 0x2007;   // two 32-bit values of the marking
inline constexpr uint32_t kStatus = 0x2008;          // 12-byte status block
inline constexpr uint32_t kJobOwner = 0x2009;        // job-owner block
} // namespace JobDataTag

inline constexpr uint32_t kJobDataContainerPrefix = 0xFFFFFFFE;
inline constexpr uint32_t kJobDataContainerVersion = 0x10000;
inline constexpr uint32_t kJobDataContainerFixed = 28; // header, counts and end mark
// The renderer refuses larger containers; the sender keeps under the same bound.
inline constexpr uint32_t kJobDataContainerMax = 32u << 20;

// The container of one job's items, serialised in the order they were added. Not thread-safe.
class CRenderSendData
{
public:
    CRenderSendData();
    CRenderSendData(const CRenderSendData&) = delete;
    CRenderSendData& operator=(const CRenderSendData&) = delete;
    virtual ~CRenderSendData();

    // The size added; 0 (nothing added) for a size of 0, null data, or an item that would take
    // the container past kJobDataContainerMax.
    virtual uint32_t AddItem(uint32_t tag, uint32_t size, const void* data);
    // The block's size and the block, which stays valid until the container changes or goes; 0
    // when an out-argument is null or there is no item.
    virtual uint32_t Serialize(uint32_t* size, const BYTE** block);

    [[nodiscard]] size_t ItemCount() const { return m_items.size(); }

private:
    struct Item
    {
        uint32_t tag;
        uint32_t size;
        std::vector<BYTE> data; // rounded up to four bytes, padding zero
    };

    uint32_t m_itemBytes = 0; // the items' data rounded, without their 8-byte heads
    std::vector<BYTE> m_block;
    std::vector<Item> m_items;
    bool m_changed = false;
};

// The packet's size: 16 plus 12 and the data of each set entry.
[[nodiscard]] uint32_t JobInfoPacketSize(const JobInfoBlock& info);
// The packet of the record's set entries, ids in increasing order; its size, or 0 when `buffer`
// is smaller.
uint32_t WriteJobInfoPacket(const JobInfoBlock& info, std::span<BYTE> buffer);
// The same over a record's bytes in the JobInfoBlock layout; slots and data outside them are
// left out.
[[nodiscard]] uint32_t JobInfoPacketSize(std::span<const BYTE> record);
uint32_t WriteJobInfoPacket(std::span<const BYTE> record, std::span<BYTE> buffer);

// The job-data file of the printer's job: its name from the spooler's record of the job, in the
// temporary folder. The file holds account records and passwords, so it is only ever created new
// (an existing file of that name is someone else's), never in the Windows folder, and removed
// again when it cannot be written whole. True with the file's path in `path` when the whole block
// was written.
bool WriteJobDataFile(HANDLE printer, DWORD jobId, std::span<const BYTE> block,
                      std::u16string* path = nullptr);

} // namespace Qvpf
