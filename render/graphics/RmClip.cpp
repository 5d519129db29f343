// Clip objects as PCL XL clips, and the copy of the active path clip that spares resending it.
#include "render/graphics/RmClip.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

#include "render/base/RmPdev.h"
#include "render/graphics/RmPath.h"
#include "render/image/ImageBands.h"
#include "render/xl/XlStateCache.h"
#include "platform/WinEng.h"
#include "platform/WinMemory.h"

namespace Qvpf {

namespace {

// A path as records and points of its own: the engine's point buffers last only until its next
// record.
struct PathSnapshot
{
    std::vector<PATHDATA> records;
    std::vector<POINTFIX> points;
    // Size of the block StoreCopy lays out: 16 bytes a record (a 64-bit PATHDATA: two 32-bit
    // fields and a pointer) and 8 a point. One record with 4 points takes (2 + 4) * 8 = 48 bytes.
    // The sum is 64-bit so that StoreCopy can test it against the 32-bit limit.
    uint64_t Bytes() const { return (2 * uint64_t{records.size()} + points.size()) * 8; }
};

// A given list wins over the path object, even when its records are null; that, or having neither
// source, yields an empty snapshot.
PathSnapshot Snapshot(PATHOBJ* path, const PathRecordList* list)
{
    PathSnapshot out;
    const auto add = [&](const PATHDATA& record) {
        // The pointer stays null because `points` may still move as it grows; StoreCopy sets the
        // pointers once the final block exists.
        out.records.push_back({record.flags, record.count, nullptr});
        // A record without points gets count 0, so the counts always add up to points.size().
        // StoreCopy relies on that sum when it deals out the points.
        if (record.count != 0 && record.pptfx != nullptr)
            out.points.insert(out.points.end(), record.pptfx, record.pptfx + record.count);
        else
            out.records.back().count = 0;
    };
    if (list != nullptr) {
        for (uint32_t i = 0; list->records != nullptr && i < list->count; ++i)
            add(list->records[i]);
    } else if (path != nullptr) {
        PATHOBJ_vEnumStart(path);
        PATHDATA record{};
        BOOL more = TRUE;
        while (more) {
            // PATHOBJ_bEnum returns FALSE together with the last record, so the record is added
            // after the call whatever `more` says.
            more = PATHOBJ_bEnum(path, &record);
            if (record.count == 0 && !more && out.records.empty())
                break; // an empty path
            add(record);
        }
    }
    return out;
}

// The caller must have matched the record count and byte size first, since the loops index the
// copy by the snapshot's sizes. Points are compared by value; the records' pointers are ignored,
// being null in the snapshot.
bool SameAsCopy(const RmClipState& clip, const PathSnapshot& path)
{
    const auto* records = reinterpret_cast<const PATHDATA*>(clip.pathCopy.Get());
    for (size_t i = 0; i < path.records.size(); ++i)
        if (records[i].flags != path.records[i].flags || records[i].count != path.records[i].count)
            return false;
    const auto* points = reinterpret_cast<const POINTFIX*>(records + path.records.size());
    for (size_t i = 0; i < path.points.size(); ++i)
        if (points[i].x != path.points[i].x || points[i].y != path.points[i].y)
            return false;
    return true;
}

// The copy replaced by the path: kClipPathCopied, or kClipPathUncopied with no copy kept.
int StoreCopy(RmPdev* pdev, const PathSnapshot& path)
{
    RmClipState& clip = pdev->clip;
    // The old copy goes first, so when the allocation fails no stale path is left to be matched
    // later.
    clip.pathCopy.Reset();
    clip.pathCopyBytes = 0;
    clip.pathCopyRecords = 0;
    const uint64_t bytes = path.Bytes();
    void* block = bytes <= std::numeric_limits<uint32_t>::max() && pdev->heap != nullptr
                      ? HeapAlloc(pdev->heap, 0, static_cast<SIZE_T>(bytes))
                      : nullptr;
    if (block == nullptr)
        return kClipPathUncopied;
    clip.pathCopy = CHeapBlock<uint8_t>(pdev->heap, static_cast<uint8_t*>(block));
    auto* records = static_cast<PATHDATA*>(block);
    // Points follow the records directly in the same block, the layout SameAsCopy reads back.
    auto* points = reinterpret_cast<POINTFIX*>(records + path.records.size());
    std::copy(path.points.begin(), path.points.end(), points);
    for (size_t i = 0; i < path.records.size(); ++i) {
        records[i] = path.records[i];
        // Each record gets its own run of the shared points: with counts 3 and 4, the first starts
        // at point 0 and the second at point 3.
        records[i].pptfx = points;
        points += path.records[i].count;
    }
    clip.pathCopyBytes = static_cast<uint32_t>(bytes);
    clip.pathCopyRecords = static_cast<uint32_t>(path.records.size());
    return kClipPathCopied;
}

// The clip kind, unless the printer's clip state as last sent says otherwise: a page reset,
// PopGS or page transform leaves the printer's clip unknown while the kind would still say
// what was set before.
void FollowPrinterClip(RmPdev* pdev)
{
    RmClipState& clip = pdev->clip;
    uint32_t expected = kXlClipUnknown;
    if (clip.kind == kRmClipNone)
        expected = kXlClipPage;
    else if (clip.kind == kRmClipRectangle)
        expected = kXlClipRectangle;
    else if (clip.kind == kRmClipPath)
        expected = kXlClipPath;
    // Only the kinds are compared, not coordinates or paths. Once the kind is unknown,
    // SetClipForObject starts again from the page clip.
    if (pdev->xlState.clipState != expected)
        clip.kind = kRmClipUnknown;
}

bool ClearClip(RmPdev* pdev)
{
    if (pdev->clip.kind == kRmClipNone)
        return true;
    if (WriteXlSetClipToPage(pdev) != 0)
        return false;
    pdev->clip.kind = kRmClipNone;
    return true;
}

// Shared edges count as inside, so a rectangle lies inside itself.
bool Inside(const RECTL& inner, const RECTL& outer)
{
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

bool SetRectangleClip(RmPdev* pdev, RECTL bounds, const RECTL* objectRect)
{
    RmClipState& clip = pdev->clip;
    // Edges are put in order first, as Inside and the comparison with the active rectangle need
    // left <= right and top <= bottom.
    if (bounds.left > bounds.right)
        std::swap(bounds.left, bounds.right);
    if (bounds.top > bounds.bottom)
        std::swap(bounds.top, bounds.bottom);
    // A clip that holds the whole object cuts nothing: an object from 10 to 50 under a clip from 0
    // to 100 needs only the page clip. This is tested first, so even an identical active rectangle
    // is dropped here.
    if (objectRect != nullptr && Inside(*objectRect, bounds))
        return ClearClip(pdev);
    const RECTL active{clip.rect[0], clip.rect[1], clip.rect[2], clip.rect[3]};
    // `rect` describes the printer's clip only while the kind is rectangle, hence the kind is
    // tested along with it.
    if (clip.kind == kRmClipRectangle && std::memcmp(&active, &bounds, sizeof(RECTL)) == 0)
        return true;
    // A rectangle clip intersects the printer's clip: only one inside the active rectangle may
    // go on top of it.
    const bool direct =
        clip.kind == kRmClipNone || (clip.kind == kRmClipRectangle && Inside(bounds, active));
    // With 0 to 100 active, a new 50 to 150 would shrink to 50 to 100, so the page clip is
    // restored first. The kind is unknown during the write, so a failure makes the next call start
    // over.
    if (!direct) {
        clip.kind = kRmClipUnknown;
        if (WriteXlSetClipToPage(pdev) != 0)
            return false;
        clip.kind = kRmClipNone;
    }
    if (WriteXlSetClipRectangle(pdev, bounds.left, bounds.top, bounds.right, bounds.bottom) != 0) {
        clip.kind = kRmClipUnknown;
        return false;
    }
    clip.kind = kRmClipRectangle;
    clip.rect[0] = bounds.left;
    clip.rect[1] = bounds.top;
    clip.rect[2] = bounds.right;
    clip.rect[3] = bounds.bottom;
    return true;
}

bool SetPathClip(RmPdev* pdev, PATHOBJ* path, const PathRecordList* records)
{
    // This must run while the kind still names the active clip, because a path can only be found
    // the same while the kind is path.
    const int update = UpdateClipPathCopy(pdev, path, records);
    if (update == kClipPathFailed)
        return false;
    if (update == kClipPathSame)
        return true;
    RmClipState& clip = pdev->clip;
    if (!ClearClip(pdev))
        return false;
    // The kind stays unknown until the path, clip mode and clip replace are all written; a failure
    // in between then forces a page clip on the next call.
    clip.kind = kRmClipUnknown;
    PathRecordList copy{reinterpret_cast<const PATHDATA*>(clip.pathCopy.Get()),
                        clip.pathCopyRecords};
    // Without a copy the path is written from its source. Nothing is then kept to compare with, so
    // the same path is sent again next time.
    const int written = update == kClipPathCopied ? WriteXlPathFromPathobj(pdev, nullptr, &copy)
                                                  : WriteXlPathFromPathobj(pdev, path, records);
    if (written != 1 || WriteXlSetClipMode(pdev) != 0 || WriteXlSetClipReplace(pdev) != 0)
        return false;
    clip.kind = kRmClipPath;
    return true;
}

// A queued image band's clip, as copied when it was queued.
int WriteBandClip(RmPdev* pdev, const BandClip& band)
{
    if (band.hasClip == 0)
        return SetClipForObject(pdev, nullptr, nullptr, nullptr);
    // A local copy, because SetClipForObject takes a non-const clip object while the band is
    // const.
    CLIPOBJ clip = band.clip;
    if (clip.iDComplexity != DC_COMPLEX)
        return SetClipForObject(pdev, &clip, &band.target, nullptr);
    // Null records would make SetClipForObject ask the engine for the path of this local copy,
    // which is not the engine's own object.
    if (band.records == nullptr || band.pathRecords == 0)
        return 0;
    const PathRecordList records{band.records, band.pathRecords};
    return SetClipForObject(pdev, &clip, &band.target, &records);
}

// The image bands sit below this room: they reach its clips through the writer they are given,
// set before any job can run.
[[maybe_unused]] const bool kBandClipWriterSet = (SetBandClipWriter(&WriteBandClip), true);

} // namespace

int IsUnclippedLayer(const RmPdev* pdev)
{
    if (pdev == nullptr)
        return 0;
    const RmJobOptions& o = pdev->jobOptions;
    // This test comes before the header/footer one, so a stamp with neither value set gives 0 even
    // when both switches are on.
    if (pdev->stampSwitch && o.StampPerSheet == 0 && o.StampPerPage == 0)
        return 0;
    if (pdev->headerFooterSwitch)
        return pdev->clip.headerFooterClip == 0 ? 1 : 0;
    return pdev->stampSwitch && o.StampPerSheet != 0 ? 1 : 0;
}

int UpdateClipPathCopy(RmPdev* pdev, PATHOBJ* path, const PathRecordList* records)
{
    if (pdev == nullptr)
        return kClipPathFailed;
    const PathSnapshot snapshot = Snapshot(path, records);
    if (snapshot.records.empty() || snapshot.points.empty())
        return kClipPathFailed;
    const RmClipState& clip = pdev->clip;
    // The copy outlives a change to a rectangle or page clip, so equal contents count only while
    // the kind is path. The two size checks also keep SameAsCopy within the block.
    if (clip.kind == kRmClipPath && clip.pathCopy && snapshot.Bytes() == clip.pathCopyBytes &&
        snapshot.records.size() == clip.pathCopyRecords && SameAsCopy(clip, snapshot))
        return kClipPathSame;
    return StoreCopy(pdev, snapshot);
}

int SetClipForObject(RmPdev* pdev, CLIPOBJ* clip, const RECTL* objectRect,
                     const PathRecordList* records)
{
    if (pdev == nullptr)
        return 0;
    FollowPrinterClip(pdev);
    // An unknown clip is reset to the page before anything else, as a rectangle would only
    // intersect whatever the printer still has.
    if (pdev->clip.kind == kRmClipUnknown) {
        if (WriteXlSetClipToPage(pdev) != 0)
            return 0;
        pdev->clip.kind = kRmClipNone;
    }
    if (clip == nullptr || clip->iDComplexity == DC_TRIVIAL)
        return ClearClip(pdev) ? 1 : 0;
    if (clip->iDComplexity == DC_RECT)
        return SetRectangleClip(pdev, clip->rclBounds, objectRect) ? 1 : 0;
    if (clip->iDComplexity != DC_COMPLEX)
        return 0;
    PATHOBJ* path = records == nullptr ? CLIPOBJ_ppoGetPath(clip) : nullptr;
    if (records == nullptr && path == nullptr)
        return 0;
    const bool done = SetPathClip(pdev, path, records);
    // The path from CLIPOBJ_ppoGetPath belongs to the caller and is deleted on success and failure
    // alike, but only after SetPathClip, which may read it a second time when no copy could be
    // kept.
    if (path != nullptr)
        EngDeletePath(path);
    return done ? 1 : 0;
}

// The unknown kind makes the next SetClipForObject send the page clip first. `rect` can keep its
// old values, as it is read only under a rectangle kind.
void ForgetClipState(RmPdev* pdev)
{
    if (pdev == nullptr)
        return;
    pdev->clip.pathCopy.Reset();
    pdev->clip.pathCopyBytes = 0;
    pdev->clip.pathCopyRecords = 0;
    pdev->clip.kind = kRmClipUnknown;
}

} // namespace Qvpf
