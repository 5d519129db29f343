// The record of the Unidrv stand-in's render side, for tests and host programs: each call into a
// rendering plug-in, each engine service with the band it drew, the engine's live objects, and
// reference pictures of the pages a printer DC prints.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/WinDdi.h"
#include "platform/WinTypes.h"
#include "platform/emu/EmuPicture.h"

namespace QvEmu {

// One call into the plug-in. Arguments and results are text that a test can compare: DDI
// objects are written out as the engine's services enumerate them (paths as their records in
// 28.4 units, clips as their rectangles, brushes, fonts, glyph runs with their text).
struct CPluginCall
{
    uint64_t sequence = 0; // shared with the engine calls: their order
    uint32_t device = 0;   // the device (1, 2, ... as its machine made them); 0 for module calls
    int depth = 0;         // 1 for a call of the core, 2 and more for calls made while one runs
    std::string name;      // "DllGetClassObject", "EnablePDEV", "DrvBitBlt", ...
    std::string arguments;
    std::string result;  // "S_OK", "E_FAIL", "0x80004001", "TRUE", "FALSE", a number
    DWORD lastError = 0; // the thread's last error after the call
};

// One engine service call, made by the plug-in or by GDI for a call the plug-in does not take.
struct CEngineCall
{
    uint64_t sequence = 0;
    std::string name; // "EngLineTo", "EngCreatePalette", ...
    std::string arguments;
    std::string result;
    bool byPlugin = false; // made from inside a plug-in call
    // A drawing service on a device surface: the band it drew and sent back, and where.
    std::optional<CPicture> band;
    RECT bandRect{};
};

// The last calls of each record, oldest first: at most RenderRecordBound() of each.
std::vector<CPluginCall> PluginCalls();
std::vector<CEngineCall> EngineCalls();
// Forgets both records (the machine's switch does too).
void ClearRenderRecord();
// Recording is on by default; off, nothing is kept and no arguments are written out.
void SetRenderRecording(bool on);
// How many calls each record keeps, a setting of the machine: past it the oldest go. At least 1;
// the machine's switch restores the default.
constexpr size_t kDefaultRenderRecordBound = 4096;
void SetRenderRecordBound(size_t calls);
size_t RenderRecordBound();

// The engine's live objects, and totals since the machine started.
struct CEngineObjects
{
    uint32_t surfaces = 0;
    uint32_t palettes = 0;
    uint32_t paths = 0;
    uint32_t clips = 0;
    uint32_t realizedBrushes = 0;
    uint32_t fonts = 0;
    uint64_t palettesMade = 0;
    uint64_t palettesDeleted = 0;
    uint64_t brushesRealized = 0;
    uint64_t realizationsFreed = 0;
};
CEngineObjects EngineObjects();

// From the next page on, every page of the printer DC is drawn a second time by the engine
// alone on a white sheet of the device's paper at its resolution: what the page must show.
// False for a DC that is no printer DC.
bool KeepReferencePictures(HDC printerDc);
// The pictures of the pages ended since, in order; they are handed over and forgotten.
std::vector<CPicture> TakeReferencePictures(HDC printerDc);

// A device font as the engine realizes it for a text call, to hand to the driver's font calls:
// face `face` (1 to DEVINFO.cFonts) at ppemX by ppemY device pixels per em of 1000 notional units,
// its baseline turned `angle` radians counter-clockwise. The object lives as long as the pointer.
std::shared_ptr<FONTOBJ> MakeDeviceFontObject(ULONG face, double ppemX, double ppemY,
                                              double angle = 0);
// A pattern brush as the engine hands it to the driver's DrvRealizeBrush, without a pattern of
// its own: the driver may allocate its realization (BRUSHOBJ_pvAllocRbrush) on it. The object
// and the realization live as long as the pointer.
std::shared_ptr<BRUSHOBJ> MakeBrushObject();

// A path as the engine hands it to a driver's path calls: its records in order, each with its
// PD_ flags and 28.4 points (a sub-path's first record starting with its first point), marked
// PO_ELLIPSE when `ellipse`. The object lives as long as the pointer.
struct CPathRecord
{
    FLONG flags = 0;
    std::vector<POINTFIX> points;
};
std::shared_ptr<PATHOBJ> MakePathObject(const std::vector<CPathRecord>& records,
                                        bool ellipse = false);
// A clip as the engine hands it to a driver: none (trivial), one rectangle (DC_RECT) or a region
// of disjoint rectangles (DC_COMPLEX) that CLIPOBJ_ppoGetPath gives as a path; device pixels,
// exclusive at right and bottom. The object lives as long as the pointer.
std::shared_ptr<CLIPOBJ> MakeClipObject(const std::vector<RECTL>& region);
// A transform object of the matrix.
std::shared_ptr<XFORMOBJ> MakeXformObject(const XFORML& matrix);

} // namespace QvEmu
