// The job-data container applied item by item.
#include "render/job/JobDataContainer.h"

#include <algorithm>
#include <new>
#include <vector>

#include "core/features/SettingAdjustments.h"
#include "core/util/CByteReader.h"
#include "render/base/DocumentInfoUni.h"

namespace Qvpf {

namespace {

// The header/footer record to the render device: true only when its escape answers 1.
bool SetHeaderFooter(const RenderEscapeRoute& route, std::span<BYTE> record)
{
    // A route with a surface but no escape function fails as well, since Call then answers 0.
    return route.surface != nullptr && route.Call(kRdkEscSetHeaderFooter, record) == 1;
}

// One item's effect: false when it failed.
bool ApplyItem(DocumentInfoUni& info, IDeviceModelMgr* model, uint32_t tag, std::span<BYTE> data,
               const RenderEscapeRoute& route)
{
    JobInfoBlock& record = info.jobInfo;
    switch (tag) {
    case kJobDataTagPacket:
        // The flag is raised only after the packet has loaded; a refused packet leaves it as it
        // was.
        if (!record.LoadPacket(data))
            return false;
        info.packetReceived = true;
        return true;
    case kJobDataTagFeaturePairs:
        // Counts as applied whatever becomes of the single pairs, as SetFeaturePairs reports
        // nothing back.
        SetFeaturePairs(info, model, data);
        return true;
    case kJobDataTagFaxCover:
        return record.CopyInto(EJobInfoSide::FaxCoverSheet, data);
    case kJobDataTagHeaderFooter:
        return SetHeaderFooter(route, data);
    case kJobDataTagMarkingA:
        return record.CopyInto(EJobInfoSide::MarkingData, data);
    case kJobDataTagMarkingB:
        return record.CopyInto(EJobInfoSide::MarkingData2, data);
    case kJobDataTagMarkingValues: {
        // A short item leaves the missing values 0.
        CByteReader in(data.data(), data.size());
        uint32_t values[2] = {};
        (void)(in.ReadU32LE(values[0]) && in.ReadU32LE(values[1]));
        // Both values are overwritten each time, so with several such items the last one counts.
        info.markingValues[0] = values[0];
        info.markingValues[1] = values[1];
        return true;
    }
    case kJobDataTagPescStatus:
        // Only noted here, not sent. The bytes are copied because `data` points into the
        // container's buffer, which need not outlive the load. There is one slot: a later item
        // replaces an earlier one.
        info.pendingEscape = true;
        info.pendingEscapeCode = kRdkEscSetPescStatus;
        info.pendingEscapeData.assign(data.begin(), data.end());
        return true;
    case kJobDataTagJobOwner:
        return route.Call(kRdkEscSetJobOwnerInfo, data) != kJobDataFailed;
    default:
        // An unknown tag is passed over as a success, so a container with items this code does not
        // know still loads.
        return true;
    }
}

} // namespace

// Answers 0 without calling out when the surface or the function is missing. Empty input goes out
// as a null pointer with size 0.
ULONG RenderEscapeRoute::Call(ULONG code, std::span<BYTE> input, ULONG cjOut, PVOID pvOut) const
{
    if (surface == nullptr || escape == nullptr)
        return 0;
    return escape(surface, code, static_cast<ULONG>(input.size()),
                  input.empty() ? nullptr : input.data(), cjOut, pvOut);
}

uint32_t LoadRenderData(DocumentInfoUni& info, IDeviceModelMgr* model, std::span<const BYTE> bytes,
                        const RenderEscapeRoute& route)
{
    // The size is checked before the copy, so an oversized buffer costs no allocation.
    if (bytes.data() == nullptr || bytes.size() < kJobDataMinSize || bytes.size() > kJobDataMaxSize)
        return kJobDataFailed;
    // The caller's buffer may change under us (an application's escape): every read is from the
    // copy, and the render escapes get the copy too.
    std::vector<BYTE> copy;
    try {
        copy.assign(bytes.begin(), bytes.end());
    } catch (const std::bad_alloc&) {
        return kJobDataFailed;
    }
    return LoadOwnRenderData(info, model, copy, route);
}

// Walks the container in place: four leading words, then items of tag, length, data and padding
// until the end tag. Returns the container's size, or kJobDataFailed. Items are applied as they
// are met, and those done before a failure are not undone.
uint32_t LoadOwnRenderData(DocumentInfoUni& info, IDeviceModelMgr* model, std::span<BYTE> own,
                           const RenderEscapeRoute& route)
{
    if (own.data() == nullptr || own.size() < kJobDataMinSize || own.size() > kJobDataMaxSize)
        return kJobDataFailed;
    const auto size = static_cast<uint32_t>(own.size());
    CByteReader in(own.data(), own.size());
    uint32_t prefix = 0, header = 0, version = 0, count = 0;
    // The count is only checked not to be negative as a signed number; the end tag, not the count,
    // ends the loop.
    if (!in.ReadU32LE(prefix) || !in.ReadU32LE(header) || !in.ReadU32LE(version) ||
        !in.ReadU32LE(count) || prefix != kJobDataPrefix || header < kJobDataMinHeader ||
        version < kJobDataMinVersion || static_cast<int32_t>(count) < 0)
        return kJobDataFailed;
    uint32_t tag = 0;
    // The header length counts from behind its own word at offset 4: a length of 8 covers version
    // and count and puts the first tag at 16.
    if (!in.Seek(size_t{8} + header) || !in.ReadU32LE(tag))
        return kJobDataFailed;
    uint32_t result = size;
    while (tag != kJobDataTagEnd) {
        uint32_t length = 0;
        // Checked before the span is formed, so an item cannot reach past the buffer.
        if (!in.ReadU32LE(length) || length > in.Remaining())
            return kJobDataFailed;
        const size_t at = in.Position();
        // A failed item does not stop the walk: the later ones are still applied, but the result
        // stays kJobDataFailed.
        if (!ApplyItem(info, model, tag, {own.data() + at, length}, route))
            result = kJobDataFailed;
        // Padding up to the next multiple of four; the next item's tag must follow in full.
        const size_t padded = (size_t{length} + 3) & ~size_t{3};
        // A 5-byte item moves on by 8. Where the padding would pass the end, the seek stops at the
        // end and the tag read fails, so a container without an end tag is refused.
        if (!in.Seek(std::min(at + padded, own.size())) || !in.ReadU32LE(tag))
            return kJobDataFailed;
    }
    return result;
}

// The pairs go to the model first, then their raw bytes are kept in the job information.
void SetFeaturePairs(DocumentInfoUni& info, IDeviceModelMgr* model, std::span<const BYTE> pairs)
{
    ApplyNameValuePairs(model, static_cast<DWORD>(pairs.size()), pairs.data());
    (void)info.jobInfo.CopyInto(EJobInfoSide::FeaturePairs, pairs);
}

} // namespace Qvpf
