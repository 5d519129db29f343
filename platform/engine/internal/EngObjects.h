// The graphics engine's objects behind the DDI structures: colour formats, surfaces, palettes,
// and the per-call objects (clip, brush, colour translation, transform, path) the engine hands
// to drivers. Each object starts with its DDI structure, so that a pointer the driver gets back
// finds the object; objects a driver made itself are read through their public fields only.
#pragma once

#include "platform/DdiFormats.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/WinDdi.h"
#include "platform/emu/EmuRender.h"

namespace QvPlatform {

// RGB colours inside the engine are 0x00RRGGBB.
constexpr uint32_t RgbOfColorref(COLORREF c)
{
    return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}
constexpr COLORREF ColorrefOfRgb(uint32_t rgb)
{
    return RgbOfColorref(rgb); // the swap is its own inverse
}

// How a surface's or a palette's pixel values stand for colours.
struct CColorFormat
{
    ULONG mode = PAL_BGR;
    std::vector<uint32_t> table; // PAL_INDEXED: the RGB of each index
    uint32_t masks[3] = {};      // PAL_BITFIELDS: red, green, blue

    static CColorFormat Bgr() { return {}; }
    static CColorFormat Indexed(std::vector<uint32_t> rgbTable);
    static CColorFormat Bitfields(uint32_t red, uint32_t green, uint32_t blue);
    // A bitmap's format when nobody gave one: grey ramps for 1, 4 and 8 bits, 5-5-5 for 16.
    static CColorFormat DefaultFor(ULONG bitmapFormat);

    [[nodiscard]] uint32_t ToRgb(uint32_t value) const;
    // Indexed formats answer the nearest entry.
    [[nodiscard]] uint32_t FromRgb(uint32_t rgb) const;
    [[nodiscard]] bool SameAs(const CColorFormat& other) const;
};

// Bytes of a DWORD-aligned row.
LONG RowBytesOf(ULONG bitmapFormat, LONG width);

// A palette made by EngCreatePalette (its handle is this object).
struct CEngPalette
{
    CColorFormat format;
    std::vector<ULONG> entries; // as given (0x00BBGGRR for PAL_INDEXED)
};
std::shared_ptr<const CEngPalette> FindPalette(HPALETTE palette);

// Zeroed bits the engine allocates for a bitmap: a page-sized one mapped on its own, in huge
// pages where the system gives them, so that it costs a few faults rather than thousands.
class COwnBits
{
public:
    COwnBits() = default;
    COwnBits(const COwnBits&) = delete;
    COwnBits& operator=(const COwnBits&) = delete;
    ~COwnBits();
    // Null when the memory cannot be had.
    BYTE* Allocate(size_t bytes);

private:
    std::vector<BYTE> m_small;
    void* m_map = nullptr;
    size_t m_mapBytes = 0;
};

// A surface: an engine bitmap with its bits, or a device surface of a driver.
class CEngSurface
{
public:
    SURFOBJ so{}; // first: a SURFOBJ* of the engine is this object
    CColorFormat format;
    COwnBits ownBits;     // unless the creator gave the bits
    FLONG hooks = 0;      // EngAssociateSurface
    double styleUnit = 1; // pixels of a cosmetic line's style unit
    // A printer's device surface: the engine's own sheet of the page, which every drawing call
    // of the page reaches as well, and where the surface's pixel (0, 0) lies on it. What the
    // engine composes on the surface itself starts from what the sheet holds there.
    SURFOBJ* pageSheet = nullptr;
    POINTL pageSheetOffset{};
    // When no reference picture is kept, what the engine composes on the surface for a call GDI
    // gives the engine itself (the driver not hooking it) goes to the sheet as well, which then
    // need not draw that call again.
    bool sheetTakesBands = false;
    bool engineCall = false; // such a call is under way
    bool sheetFed = false;   // a band of the call went to the sheet
    uint32_t locks = 0;
    bool deletePending = false;
};

// The engine's surface behind a SURFOBJ, or null for a structure the driver made.
CEngSurface* SurfaceOf(const SURFOBJ* pso);
CEngSurface* SurfaceOfHandle(HSURF hsurf);
// The colour format of any SURFOBJ: the engine surface's own, else the default for its format.
CColorFormat FormatOf(const SURFOBJ* pso);
// Makes an engine bitmap as EngCreateBitmap does, with a colour format; null on bad arguments.
HSURF NewEngineBitmap(SIZEL size, ULONG format, bool topDown, const CColorFormat& colors);
// The standard hatch (HS_ style) as an 8 x 8 1-bit bitmap, the hatch lines set.
HSURF NewHatchBitmap(ULONG hatch, const CColorFormat& format);
// Raw pixel values of row y from column x (count pixels), and their write; the caller keeps the
// columns inside the surface.
void ReadRow(const SURFOBJ* pso, LONG y, LONG x, LONG count, uint32_t* values);
void WriteRow(SURFOBJ* pso, LONG y, LONG x, LONG count, const uint32_t* values);

// The columns WriteRow wrote on each row of a watched bitmap, [first, end) (empty when first is
// not below end): what must be cleared for the bitmap to be blank again.
struct CWrittenRows
{
    const SURFOBJ* so = nullptr;
    std::vector<std::pair<LONG, LONG>> rows;
};
// Starts WriteRow's notes on the bitmap (false when too many are watched: nothing is noted)
// and ends them.
bool WatchWrites(CWrittenRows& written);
void StopWatchingWrites(CWrittenRows& written);
// Whether a SURFOBJ has bits the engine can read and write.
bool HasBits(const SURFOBJ* pso);

// A clip: trivial, one rectangle or a region of disjoint rectangles (top to bottom, left to
// right), exclusive at right and bottom.
class CEngClip
{
public:
    CLIPOBJ co{};
    std::vector<RECTL> rects;
    size_t next = 0;           // enumeration cursor
    std::vector<RECTL> order;  // the enumeration's order
    bool madeByDriver = false; // EngCreateClip

    CEngClip();
    ~CEngClip();
    CEngClip(const CEngClip&) = delete;
    CEngClip& operator=(const CEngClip&) = delete;
    // The clip of a call: the region (device pixels) cut to the bounds; no region: trivial.
    static std::unique_ptr<CEngClip> Of(const std::vector<RECTL>* region, const RECTL& bounds);
};
CEngClip* ClipOf(const CLIPOBJ* pco);
// The rectangles a drawing may touch: a trivial or null clip gives the bounds given.
std::vector<RECTL> ClipRects(const CLIPOBJ* pco, const RECTL& bounds);

// A path: sub-paths of records, each record lines or Béziers.
class CEngPath
{
public:
    struct CRecord
    {
        FLONG flags = 0;
        std::vector<POINTFIX> points;
    };
    PATHOBJ po{};
    std::vector<CRecord> records;
    size_t next = 0;

    CEngPath();
    ~CEngPath();
    CEngPath(const CEngPath&) = delete;
    CEngPath& operator=(const CEngPath&) = delete;
    // Sets fl and cCurves from the records.
    void Finish(bool ellipse);
};
CEngPath* PathOf(const PATHOBJ* ppo);
// The engine's path for a region: one closed rectangle sub-path each.
std::unique_ptr<CEngPath> PathOfRects(const std::vector<RECTL>& rects);

// A transform.
class CEngXform
{
public:
    XFORMOBJ xo{};
    XFORML m{1, 0, 0, 1, 0, 0};

    CEngXform();
    ~CEngXform();
    CEngXform(const CEngXform&) = delete;
    CEngXform& operator=(const CEngXform&) = delete;
    explicit CEngXform(const XFORML& matrix);
};
CEngXform* XformOf(const XFORMOBJ* pxo);

// A colour translation between two formats. flXlate is XO_TRIVIAL for equal direct formats and
// XO_TABLE for an indexed source.
class CEngXlate
{
public:
    XLATEOBJ xo{};
    CColorFormat source;
    CColorFormat destination;
    std::vector<ULONG> table;
    std::vector<ULONG> sourceEntries; // cGetPalette answers, 0x00BBGGRR
    std::vector<ULONG> destinationEntries;

    CEngXlate(const CColorFormat& from, const CColorFormat& to);
    ~CEngXlate();
    CEngXlate(const CEngXlate&) = delete;
    CEngXlate& operator=(const CEngXlate&) = delete;
    [[nodiscard]] ULONG Translate(ULONG value) const;
};
// A translation's answer for any XLATEOBJ (engine or driver made); null translates nothing.
ULONG TranslateColor(const XLATEOBJ* pxlo, ULONG value);
// The same, the XLATEOBJ looked up once for all the pixels of a call.
struct CTranslation
{
    const XLATEOBJ* xlo = nullptr;
    const CEngXlate* own = nullptr;
    [[nodiscard]] ULONG operator()(ULONG value) const;
};
CTranslation TranslationOf(const XLATEOBJ* pxlo);

// Source pixel values to the RGB they stand for on a target: through the translation when the
// call has one (its answers read in the target's format), else in the source's own format. A row
// goes in one pass: a table for sources of up to 8 bits (and 16-bit ones of many pixels), the
// identity and the red-blue swap of the byte orders without a call a pixel.
class CRowColors
{
public:
    // `pixels`: about how many values the call converts, for whether a table pays.
    CRowColors(const XLATEOBJ* pxlo, int sourceBits, const CColorFormat& source,
               const CColorFormat& target, size_t pixels);
    // The values in place.
    void Convert(uint32_t* values, size_t count) const;
    // One value, the path the row's ways stand for.
    [[nodiscard]] uint32_t operator()(uint32_t value) const;
    // Whether every converted value is 0x00RRGGBB whatever the row holds.
    [[nodiscard]] bool GivesRgbOnly() const
    {
        return m_way == EWay::Low24 || m_way == EWay::Swap24;
    }

private:
    enum class EWay
    {
        PerPixel,
        Table,
        Low24, // the value's low 24 bits are the RGB
        Swap24 // the same with red and blue swapped
    };
    const XLATEOBJ* m_xlo;
    CTranslation m_translate;
    const CColorFormat& m_source;
    const CColorFormat& m_target;
    EWay m_way = EWay::PerPixel;
    std::vector<uint32_t> m_table;
};

class CDdiDevice;

// A brush of a call, with what the engine needs to draw it and to have the driver realize it.
class CEngBrush
{
public:
    enum class EKind
    {
        Solid,
        Null,
        Hatch,
        Pattern
    };
    BRUSHOBJ bo{};
    EKind kind = EKind::Solid;
    uint32_t rgb = 0; // Solid: the colour; Hatch: the hatch lines
    uint32_t backgroundRgb = 0xFFFFFF;
    ULONG hatch = 0;                         // HS_ style
    HSURF pattern = nullptr;                 // Hatch and Pattern: an engine bitmap (owned)
    std::unique_ptr<CEngXlate> patternXlate; // pattern format to the target's
    bool monochrome = false;                 // a 1-bit pattern
    BYTE foregroundBit = 1; // the bit value the foreground ROP paints (ROP4 without a mask)
    // Realization.
    CDdiDevice* device = nullptr; // the driver asked to realize it
    SURFOBJ* target = nullptr;
    std::vector<BYTE> realization;
    bool realizeTried = false;

    CEngBrush();
    ~CEngBrush();
    CEngBrush(const CEngBrush&) = delete;
    CEngBrush& operator=(const CEngBrush&) = delete;
};
CEngBrush* BrushOf(const BRUSHOBJ* pbo);
// The RGB of pattern pixel (x, y) of a brush whose pattern bitmap is tile (null: none), for a
// target of the format; x and y wrap around the tile.
uint32_t BrushPixel(const CEngBrush& brush, const CEngSurface* tile, LONG x, LONG y,
                    const CColorFormat& target);

// Live objects and totals, for the machine's record.
QvEmu::CEngineObjects EngineCounts();
// Object registry: pointer identity of live objects of each kind.
enum class EEngObject
{
    Surface,
    Palette,
    Path,
    Clip,
    Xform,
    Xlate,
    Brush,
    Font,
    String
};
void RegisterObject(EEngObject kind, const void* object);
void UnregisterObject(EEngObject kind, const void* object);
bool IsObject(EEngObject kind, const void* object);
void CountRealization(bool made);

} // namespace QvPlatform
