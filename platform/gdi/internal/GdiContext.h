// GDI's device contexts: their attributes and coordinates, the surfaces their drawing goes to
// (a printer's device surface and a sheet of the page drawn by the engine alone, for reference
// pictures and what the engine composes on the device; or a memory DC's bitmap), and the DDI
// objects GDI builds for one call on one of them.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/WinGdi.h"
#include "platform/emu/EmuPicture.h"
#include "platform/engine/internal/EngObjects.h"
#include "platform/engine/internal/EngText.h"
#include "platform/gdi/internal/GdiObjects.h"

namespace QvPlatform {

class CDdiDevice;
class CDocEvents;
class CPrinterDriver;
class CScriptedRenderer;

// One surface a DC draws on. Device coordinates of the DC plus offset are the surface's.
struct CDcTarget
{
    SURFOBJ* so = nullptr;
    POINTL offset{};
    RECTL bounds{}; // surface coordinates drawing may reach
    CColorFormat format;
    CDdiDevice* device = nullptr; // the driver of a printer's surface
    bool beziers = true;          // paths may carry Béziers (DEVINFO's GCAPS_BEZIERS)
    bool reference = false;       // the engine's sheet of a printer DC's page
};

// A path as GDI builds it, in device pixels (28.4).
struct CFigure
{
    POINTFIX start{};
    struct CSegment
    {
        bool bezier = false;
        std::vector<POINTFIX> points;
    };
    std::vector<CSegment> segments;
    bool closed = false;
};
struct CFigures
{
    std::vector<CFigure> figures;
    bool ellipse = false;
};

// The DC's font as realized: a TrueType face or a device font, with its size in device pixels.
struct CRealFont
{
    std::shared_ptr<CFontFace> face;
    ULONG deviceFace = 0; // 1 to DEVINFO.cFonts for a device font
    const IFIMETRICS* metrics = nullptr;
    int unitsPerEm = 1000;
    double ppemX = 0; // device pixels per em, horizontally and vertically
    double ppemY = 0;
    double angle = 0; // escapement, radians counter-clockwise
    bool simBold = false;
    bool simItalic = false;
    LOGFONTW lf{};
};

class CDc
{
public:
    enum class EKind
    {
        Printer,
        Memory,
        Screen
    };
    explicit CDc(EKind k);
    ~CDc();
    CDc(const CDc&) = delete;
    CDc& operator=(const CDc&) = delete;

    EKind kind;
    // Coordinates.
    int mapMode = MM_TEXT;
    POINT windowOrg{}, viewportOrg{};
    SIZE windowExt{1, 1}, viewportExt{1, 1};
    POINT current{}; // logical
    // Attributes.
    COLORREF textColor = 0;
    COLORREF bkColor = 0xFFFFFF;
    int bkMode = OPAQUE;
    int rop2 = R2_COPYPEN;
    int fillMode = ALTERNATE;
    UINT textAlign = 0;
    int stretchMode = BLACKONWHITE;
    POINT brushOrg{};
    COLORREF dcBrushColor = 0xFFFFFF; // DC_BRUSH's
    // Selected objects and their handles.
    std::shared_ptr<CGdiPen> pen;
    std::shared_ptr<CGdiBrush> brush;
    std::shared_ptr<CGdiFont> font;
    std::shared_ptr<CGdiBitmap> bitmap;
    HGDIOBJ penHandle = nullptr, brushHandle = nullptr, fontHandle = nullptr,
            bitmapHandle = nullptr;
    // A memory DC's own 1x1 monochrome bitmap, selected until the application selects its own;
    // it behaves as a stock object and goes with the DC.
    HGDIOBJ defaultBitmap = nullptr;
    std::optional<std::vector<RECTL>> clip; // device pixels
    // A window's DC: the top-level window's surface, where the DC's origin lies on it, and the
    // part of it the window may draw (device pixels; a paint's update region cut in).
    std::shared_ptr<CGdiBitmap> windowSurface;
    POINTL windowOrigin{};
    std::vector<RECTL> visible;
    HWND window = nullptr;
    HGDIOBJ paletteHandle = nullptr; // SelectPalette's; null: the default one
    int graphicsMode = GM_COMPATIBLE;
    // GM_ADVANCED's world transform (SetWorldTransform): eM11, eM12, eM21, eM22, eDx, eDy.
    double world[6] = {1, 0, 0, 1, 0, 0};
    bool worldSet = false; // not the identity
    // The path under construction (BeginPath) or done (EndPath).
    bool pathOpen = false;
    bool pathDone = false;
    CFigures path;
    // A printer DC: its printer's driver (the rendering plug-in under Unidrv), or else the
    // scripted renderer (which draws nothing); the document events of its printer's handler, if
    // it has one.
    std::unique_ptr<CPrinterDriver> printer;
    std::unique_ptr<CScriptedRenderer> scripted;
    std::unique_ptr<CDocEvents> events;
    bool informationOnly = false; // CreateICW: no document
    bool keepReferences = false;
    bool sheetPending = false; // a page is open whose sheet its first drawing call makes
    HSURF referenceSheet = nullptr;
    SURFOBJ* referenceSo = nullptr;
    HSURF spareSheet = nullptr; // the last page's, for the next page the DC prints
    SURFOBJ* spareSo = nullptr;
    // What was written on each sheet (null when its writes are not watched).
    std::unique_ptr<CWrittenRows> referenceWritten;
    std::unique_ptr<CWrittenRows> spareWritten;
    std::vector<QvEmu::CPicture> pictures;
    struct CDeviceFont
    {
        ULONG face = 0;
        const IFIMETRICS* metrics = nullptr;
        std::u16string faceName;
        std::u16string familyName;
    };
    std::vector<CDeviceFont> deviceFonts;
    bool deviceFontsRead = false;

    // The surfaces a drawing call goes to, the DC's own first; none for a screen DC.
    std::vector<CDcTarget> Targets();
    [[nodiscard]] int DpiX() const;
    [[nodiscard]] int DpiY() const;
    // The size of the DC's own surface in device pixels.
    [[nodiscard]] SIZEL SurfaceSize() const;

    // Logical to device: x * sx + tx.
    void Mapping(double& sx, double& sy, double& tx, double& ty) const;
    [[nodiscard]] POINTL ToDevice(POINT p) const;
    [[nodiscard]] POINTFIX ToFix(POINT p) const;
    // A logical point of fractions to device 28.4, rounded once.
    [[nodiscard]] POINTFIX ToFixExact(double x, double y) const;
    // World and map mode together, logical to device.
    [[nodiscard]] XFORML WorldToDevice() const;
    // The world transform's linear part as it acts on device vectors (row vectors, as XFORM);
    // the identity without one.
    void DeviceLinear(double m[4]) const;
    // The world turns or shears: shapes and blits no longer keep their axes.
    [[nodiscard]] bool Turned() const { return worldSet && (world[1] != 0 || world[2] != 0); }
    // Device lengths of logical ones (magnitudes).
    [[nodiscard]] double DeviceX(double logical) const;
    [[nodiscard]] double DeviceY(double logical) const;
    // The device fonts of a printer DC, read once through DrvQueryFont.
    const std::vector<CDeviceFont>& DeviceFonts();
    // The selected font realized for the DC.
    CRealFont RealizeFont();
    // Starts and ends the engine's sheet of a page: the page as the engine draws it alone, kept
    // as a reference picture when asked, and on a device surface without bits what the engine
    // reads back for what it composes there itself. The page's first drawing call makes it
    // (Targets); End keeps it for the DC's next page, Drop ends it without a picture and frees
    // it.
    void BeginReferencePage();
    void EndReferencePage();
    void DropReferencePage();
    void MakeReferenceSheet();
};

// Whether the engine's bands of a call on the target went to its sheet of the page as well
// (EngObjects.h, CEngSurface::sheetTakesBands); Start forgets the last call's.
void StartSheetFeed(const CDcTarget& t);
bool SheetFed(const CDcTarget& t);

// Draws on each target (draw answers a BOOL for one); the answer is the DC's own surface's, what
// the reference sheet gets being a record only.
// A reference sheet that took the engine's bands of the call on the DC's surface draws nothing.
template <class F>
BOOL DrawOnTargets(const std::vector<CDcTarget>& targets, F&& draw)
{
    BOOL result = TRUE;
    bool fed = false;
    for (const CDcTarget& t : targets) {
        if (t.reference && fed)
            continue;
        if (!t.reference)
            StartSheetFeed(t);
        const BOOL r = draw(t);
        if (!t.reference) {
            result = r;
            fed = SheetFed(t);
        }
    }
    return result;
}

std::shared_ptr<CDc> FindDc(HDC dc);
// The same for the GDI calls: ERROR_INVALID_HANDLE set when there is none.
std::shared_ptr<CDc> Dc(HDC dc);
HDC NewDc(std::shared_ptr<CDc> dc);
std::shared_ptr<CDc> RemoveDc(HDC dc);
// DCs alive now.
size_t CountDcs();

// Objects GDI builds for one call on one target.
// The clip: the DC's region (and, on a reference sheet, the printable area) cut to the target;
// trivial when nothing cuts the object's bounds (surface coordinates).
std::unique_ptr<CEngClip> ClipFor(const CDc& dc, const CDcTarget& t, const RECTL& objectBounds);
// The same, held as well to device pixels of the DC (a turned shape's) when they are given.
std::unique_ptr<CEngClip> ClipFor(const CDc& dc, const CDcTarget& t, const RECTL& objectBounds,
                                  const std::vector<RECTL>* within);
std::unique_ptr<CEngBrush> BrushFor(const CDc& dc, const CDcTarget& t, const CGdiBrush& brush);
std::unique_ptr<CEngBrush> SolidBrushFor(const CDcTarget& t, COLORREF color);
// The mix of a fill: the DC's ROP2, with a transparent background for hatch and monochrome
// pattern brushes in TRANSPARENT background mode.
MIX MixFor(const CDc& dc, const CGdiBrush* brush);
// The path for a target: records of the figures offset onto it, Béziers flattened where the
// target takes none.
std::unique_ptr<CEngPath> PathFor(const CFigures& figures, const CDcTarget& t);
// The line attributes of a pen, with the style array they point to.
struct CLineAttrs
{
    LINEATTRS la{};
    std::vector<FLOAT_LONG> style;
};
CLineAttrs LineFor(const CDc& dc, const CGdiPen& pen);
// The device pixels the figures fill (pixel centres inside), as rows of runs within a rectangle.
std::vector<RECTL> FiguresRegion(const CFigures& figures, FLONG fillMode, const RECTL& within);
// The translation from a bitmap's colours to the target's; monochrome bitmaps take the DC's
// text and background colours.
std::unique_ptr<CEngXlate> XlateFor(const CDc& dc, const CDcTarget& t, const SURFOBJ* source);

// The text's characters as the DC's font lays them out: each one's advance in device pixels
// (whole ones), the device pixels of one logical unit across, and the logical height of a line.
// GetTextExtentPoint32W of any piece is the sum of its advances over the unit, rounded: one
// layout measures every piece of a text. False when the DC has no font.
struct CTextAdvances
{
    std::vector<double> advances;
    double deviceX = 1;
    LONG height = 0;
};
bool TextAdvances(HDC dc, std::u16string_view text, CTextAdvances& out);

} // namespace QvPlatform
