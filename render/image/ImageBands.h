// Images queued as bands while the colour engine converts in batches: each band keeps a copy
// of its clip and its description, and every band waiting is written, in order, before anything
// else is drawn on the page.
#pragma once

#include <cstdint>

#include "render/image/ImageTypes.h"
#include "render/xl/XlJobResources.h"
#include "platform/WinDdi.h"

namespace Qvpf {

struct RmPdev;
struct RmColorEngine;

// The clip a band had when it was queued: the target, the clip object's header and, for a
// complex clip, its path as records {flags, count, points} followed by the points (28.4).
struct BandClip
{
    RECTL target{};
    uint32_t hasClip = 0; // 0: no clip object
    CLIPOBJ clip{};
    uint32_t pathRecords = 0;
    const PATHDATA* records = nullptr; // pathRecords entries
};

// Sets the printer's clip for a flushed band: 1 when it now matches, 0 on failure. The path
// writer, which owns the printer's clip state, gives its own; until it does, a band whose clip
// cuts anything cannot be written.
using BandClipWriter = int (*)(RmPdev* pdev, const BandClip& clip);
// The writer before.
BandClipWriter SetBandClipWriter(BandClipWriter writer);

// True while the colour engine converts image bands in batches (its outside library shows every
// band of an image before converting them).
[[nodiscard]] bool ColorEngineBatchesBands(const RmColorEngine* engine);

// The clip object's header and, for a complex clip, a copy of its path, into `block` (the band's
// record after the description); the bytes needed when `block` is null. 0 for a clip whose path
// cannot be had.
uint32_t CaptureBandClip(CLIPOBJ* clip, const RECTL& target, uint8_t* block, uint32_t capacity);

// Appends the image (its description and its bits, `bits` a movable block, locked, of
// image.rawBytes bytes) with a copy of the clip. The band then owns the block, unlocked:
// 0 queued; -2 out of memory; -1 another failure (the caller keeps the block).
int QueueImageBand(RmPdev* pdev, const ImageDescription& image, HGLOBAL bits, CLIPOBJ* clip,
                   const RECTL& target);

// The band's description, clip and bits (locked by LockBandBits until UnlockBandBits); null
// for a band of no record.
[[nodiscard]] ImageDescription* BandImage(RmImageBand* band);
[[nodiscard]] BandClip BandClipOf(RmImageBand* band);
uint8_t* LockBandBits(RmImageBand* band);
void UnlockBandBits(RmImageBand* band);

// Writes every band, first to last, each freed once written: 1 (also for an empty list), 0 at
// the first failure.
int FlushImageBands(RmPdev* pdev);
// Has the colour engine convert the queued bands, then writes them: 0; -1 with every band
// freed when anything failed. Every drawing call calls it before it draws.
int FlushPendingBands(RmPdev* pdev, int flag);

} // namespace Qvpf
