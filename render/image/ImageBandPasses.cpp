// The library passes over queued image bands.
#include "render/image/ImageBandPasses.h"

#include <cstring>
#include <new>
#include <vector>

#include "render/base/RmPdev.h"
#include "render/color/ColorEngine.h"
#include "render/color/ImagePixels.h"
#include "render/image/ImageBands.h"
#include "render/image/ImageTypes.h"
#include "render/settings/RmSettingNames.h"
#include "render/settings/RmSettings.h"
#include "render/xl/XlJobResources.h"
#include "platform/WinMemory.h"

namespace Qvpf {

namespace {

// This table, the one below and the engine's bandSettings share one index, so their order must
// agree. Entry 0 is also the value FirstPass hands to createParamBegin.
constexpr uint16_t kBandSettingIds[4] = {291, 495, 493, 494};
constexpr uint16_t kBandSettingBits[4] = {kBandLibraryConvert, kBandDeNoise, kBandOutOfRange,
                                          kBandSetting494};

// The setting at its own type and width; false when it cannot be read.
bool ReadSetting(RmPdev* pdev, uint16_t id, uint16_t& value)
{
    uint16_t type = 0;
    uint32_t width = 0;
    uint64_t raw = 0;
    if (GetRmSetting(id, pdev, &type, &width, &raw) != kRmSettingOk)
        return false;
    // Only the setting's own width is kept: a raw value of 0x1205 read with width 1 gives 5.
    value = static_cast<uint16_t>(width == 1 ? raw & 0xFF : raw & 0xFFFF);
    return true;
}

// One band's pixels as the library sees them: a palette band expanded to 3 bytes a pixel.
struct BandView
{
    RmImageBand* band = nullptr;
    ImageDescription* image = nullptr;
    // Points into the band's locked block and is good only until UnlockBandBits or KeepExpansion.
    uint8_t* bits = nullptr;
    std::vector<uint8_t> rgb; // the expansion of a palette band
    bool palette = false;

    uint8_t* Pixels() { return palette ? rgb.data() : bits; }
    // One operand is widened first, so the product is computed in 32 unsigned bits.
    uint32_t Count() const { return uint32_t{image->width} * image->height; }
};

// Leaves the band locked even when it fails, so the caller must unlock it on every path. Only RGB
// and palette bands are accepted; any other kind gives -1.
int OpenBand(RmImageBand* band, BandView& view)
{
    view.band = band;
    view.image = BandImage(band);
    view.bits = LockBandBits(band);
    if (view.image == nullptr || view.bits == nullptr)
        return -1;
    view.palette = view.image->kind == kImageIndexedColor;
    if (!view.palette)
        return view.image->kind == kImageRgb ? 0 : -1;
    // The exception is turned into a result code here, so that the caller still gets to unlock the
    // band.
    try {
        view.rgb.resize(size_t{view.Count()} * 3);
    } catch (const std::bad_alloc&) {
        return -2;
    }
    BandPixels header;
    header.bitsPerPixel = view.image->bitsPerPixel;
    header.width = view.image->width;
    header.rows = view.image->height;
    header.byteCount = view.image->rawBytes;
    header.paletteEntries = view.image->paletteCount;
    header.palette = view.image->palette;
    BandPixels out;
    return ExpandPaletteBand(header, view.bits, &out, static_cast<uint32_t>(view.rgb.size()),
                             view.rgb.data()) == 0
               ? 0
               : -8;
}

// The band's bits replaced by its RGB expansion.
int KeepExpansion(BandView& view)
{
    const size_t bytes = view.rgb.size();
    // The new block is made and locked before the old one is touched, so running out of memory
    // leaves the band as it was.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes);
    if (block == nullptr)
        return -2;
    auto* bits = static_cast<uint8_t*>(GlobalLock(block));
    if (bits == nullptr) {
        (void)GlobalFree(block);
        return -2;
    }
    std::memcpy(bits, view.rgb.data(), bytes);
    (void)GlobalUnlock(block);
    // This also clears the band's remembered pointer. Without that, the next LockBandBits would
    // return the address of the block freed below.
    UnlockBandBits(view.band);
    (void)GlobalFree(view.band->bits);
    view.band->bits = block;
    // The description has to change together with the bits, as the flush sends the band by its
    // kind and rawBytes.
    view.image->kind = kImageRgb;
    view.image->bitsPerPixel = 24;
    view.image->paletteCount = 0;
    view.image->paletteBytes = 0;
    view.image->rawBytes = static_cast<uint32_t>(bytes);
    view.palette = false;
    return 0;
}

// Shows the library every band between the begin and end calls, because its judgement covers the
// whole image. RGB bands also get their corrections here, for good. The flags are passed by
// reference, so that a step the library declines is dropped for SecondPass.
int FirstPass(RmColorEngine* engine, ImageBandList* bands, RmPdev* pdev, uint16_t& flags)
{
    OskEntryPoints& osk = engine->osk;
    const intptr_t ctx = engine->oskContext;
    const bool wopa = (flags & (kBandDeNoise | kBandOutOfRange)) != 0;
    if ((flags & kBandLibraryConvert) != 0 &&
        osk.createParamBegin(ctx, engine->bandSettings[0]) != 0)
        return -6;
    if (wopa && osk.createWopaParamBegin(ctx) != 0)
        return -6;
    for (RmImageBand* band = bands->first; band != nullptr; band = band->next) {
        BandView view;
        int result = OpenBand(band, view);
        if (result == 0) {
            std::vector<uint8_t> work;
            if (!view.palette) {
                // The corrections are made on a copy, which goes back into the band only after the
                // library calls for it have succeeded. A palette band is shown as expanded and its
                // expansion is then dropped; SecondPass makes it again.
                work.assign(view.bits, view.bits + size_t{view.Count()} * 3);
                (void)ApplyBandCorrections(pdev, engine, work.data(), view.image->width,
                                           view.image->height);
            }
            const uint8_t* shown = view.palette ? view.rgb.data() : work.data();
            const int w = view.image->width, rows = view.image->height;
            if ((flags & kBandLibraryConvert) != 0 && osk.createParam(ctx, shown, w, rows) != 0)
                result = -6;
            else if (wopa && osk.wopaExtract(ctx, shown, w, rows) != 0)
                result = -6;
            else if (!view.palette)
                std::memcpy(view.bits, work.data(), work.size());
        }
        // Unlocked before the result is looked at, so a failure does not leave the band locked.
        UnlockBandBits(band);
        if (result != 0)
            return result;
    }
    if ((flags & kBandLibraryConvert) != 0) {
        const int end = osk.createParamEnd(ctx);
        // An answer of 1 means no conversion: the bit is cleared and SecondPass skips
        // colorConvert. Anything else but 0 is a failure.
        if (end == 1)
            flags = static_cast<uint16_t>(flags & ~kBandLibraryConvert);
        else if (end != 0)
            return -6;
    }
    // The judgement has to wait until all bands have been extracted, and SecondPass relies on it
    // for its noise and range calls.
    if (wopa && osk.wopaJudge(ctx, nullptr, 0, 0) != 0)
        return -6;
    return 0;
}

// Works in place on each band in a fixed order: conversion, noise, range question, tone. Each step
// sees the pixels left by the one before, and a failure skips the band's remaining steps and ends
// the pass.
int SecondPass(RmColorEngine* engine, ImageBandList* bands, uint16_t flags)
{
    OskEntryPoints& osk = engine->osk;
    const intptr_t ctx = engine->oskContext;
    for (RmImageBand* band = bands->first; band != nullptr; band = band->next) {
        BandView view;
        int result = OpenBand(band, view);
        bool converted = false;
        if (result == 0) {
            // For a palette band these are the pixels of the expansion, not of the band, so
            // changes are lost unless KeepExpansion stores them.
            uint8_t* pixels = view.Pixels();
            const int w = view.image->width, rows = view.image->height;
            if ((flags & kBandLibraryConvert) != 0) {
                if (osk.colorConvert(ctx, pixels, pixels, w, rows) != 0)
                    result = -6;
                converted = true;
            }
            if (result == 0 && (flags & kBandDeNoise) != 0) {
                if (osk.wopaDeNoise(ctx, pixels, pixels, w, rows) != 0)
                    result = -6;
                converted = true;
            }
            if (result == 0 && (flags & kBandOutOfRange) != 0) {
                uint32_t value = 0;
                band->outOfRangeAsked = 1;
                if (osk.wopaGetInfoOor(ctx, &value) != 0) {
                    result = -6;
                } else {
                    band->outOfRangeCalled = 1;
                    band->outOfRangeValue = value;
                }
                // An answer of 1 or 2 makes a palette band keep its RGB form even if no pixel was
                // changed by the library.
                converted = converted || value == 1 || value == 2;
            }
            if (result == 0 && (flags & kBandTone) != 0)
                ApplyToneMatrix(engine->bandTone, pixels, pixels, view.Count());
            if (result == 0 && view.palette && converted)
                result = KeepExpansion(view);
        }
        // After KeepExpansion the band is already unlocked, and this call does nothing.
        UnlockBandBits(band);
        if (result != 0)
            return result;
    }
    return 0;
}

} // namespace

int PrepareBandProcessing(RmPdev* pdev, SIZEL destination, uint32_t bitsPerPixel,
                          uint32_t sourceKind, uint8_t rop3)
{
    // Without a colour engine there are no band steps to choose, which counts as success.
    RmColorEngine* engine = pdev != nullptr ? pdev->colorEngine.get() : nullptr;
    if (engine == nullptr)
        return 0;
    uint16_t colorMode = 0;
    if (!ReadSetting(pdev, kRmSettingColorMode, colorMode))
        return -1;
    bool any = false;
    // All four values are stored before any flag is set, so a setting that cannot be read ends the
    // call with the engine's flags unchanged.
    for (int i = 0; i < 4; ++i) {
        if (!ReadSetting(pdev, kBandSettingIds[i], engine->bandSettings[i]))
            return -1;
        any = any || engine->bandSettings[i] != 0;
    }
    // The flags are built afresh from the engine's tables; only the conversion bit is carried over
    // from the blit before.
    uint16_t flags = engine->bandFlags & kBandLibraryConvert;
    if (engine->bandTone != nullptr)
        flags |= kBandTone;
    if (engine->colorTable != nullptr)
        flags |= kBandColorTable;
    if (engine->profile2 != nullptr)
        flags |= kBandProfile2;
    int result = 0;
    if (engine->oskContext != 0 && any) {
        // Mirrored blits have negative extents; the tracker gets sizes, so -200 and 200 are the
        // same to it.
        const auto a = static_cast<uint32_t>(destination.cx < 0 ? -destination.cx : destination.cx);
        const auto b = static_cast<uint32_t>(destination.cy < 0 ? -destination.cy : destination.cy);
        const int track =
            TrackImageContinuation(&pdev->imageContinuation, a, b, bitsPerPixel, sourceKind, rop3);
        if (track == kImageNotFollowed || track == kImageNew) {
            // The bands of the image before go before this blit's.
            engine->bandFlags = flags;
            if (FlushPendingBands(pdev, 0) != 0)
                result = -1;
        }
        // The carried bit goes too, so that the steps below depend on this image alone. Settings
        // of 1, 0, 2, 0 give kBandLibraryConvert and kBandOutOfRange; an image that is not
        // followed gets no library step.
        flags = static_cast<uint16_t>(flags & ~kBandLibrarySteps);
        if (track == kImageNew || track == kImageContinues)
            for (int i = 0; i < 4; ++i)
                if (engine->bandSettings[i] != 0)
                    flags |= kBandSettingBits[i];
    }
    if (colorMode == 1)
        flags |= kBandGrey;
    if (engine->fixedLut != nullptr)
        flags |= kBandFixed;
    // Stored even when the flush failed, so the engine then describes the new blit, not the one
    // before.
    engine->bandFlags = flags;
    return result;
}

int ProcessImageBands(RmColorEngine* engine, ImageBandList* bands, RmPdev* pdev, bool library)
{
    if (engine == nullptr || bands == nullptr)
        return -1;
    // A local copy: what FirstPass clears in it holds for this image's bands and does not reach
    // the engine.
    uint16_t flags = engine->bandFlags;
    if (!library || engine->oskContext == 0)
        flags = static_cast<uint16_t>(flags & ~kBandLibrarySteps);
    // With none of these steps set the bands stay untouched. kBandGrey is not in the test and does
    // not start the passes by itself.
    if ((flags & (kBandLibrarySteps | kBandTone | kBandFixed | kBandColorTable | kBandProfile2)) ==
        0)
        return 0;
    const bool param = (flags & kBandLibraryConvert) != 0;
    const bool wopa = (flags & (kBandDeNoise | kBandOutOfRange)) != 0;
    const OskEntryPoints& osk = engine->osk;
    // All entry points of a group are checked before the first call, so a library that lacks one
    // fails before a pixel has changed.
    if ((param && (osk.createParamBegin == nullptr || osk.createParam == nullptr ||
                   osk.createParamEnd == nullptr || osk.colorConvert == nullptr ||
                   osk.deleteParam == nullptr)) ||
        (wopa && (osk.createWopaParamBegin == nullptr || osk.wopaExtract == nullptr ||
                  osk.wopaJudge == nullptr || osk.wopaDeNoise == nullptr ||
                  osk.wopaGetInfoOor == nullptr || osk.wopaDeleteHandle == nullptr)))
        return -6;
    int result = FirstPass(engine, bands, pdev, flags);
    if (result == 0)
        result = SecondPass(engine, bands, flags);
    // Decided by the value taken before the passes, so the library's data is released after a
    // failure too, and also when FirstPass has cleared the conversion bit.
    if (param)
        engine->osk.deleteParam(engine->oskContext);
    if (wopa)
        engine->osk.wopaDeleteHandle(engine->oskContext);
    return result;
}

} // namespace Qvpf
