// GDI's device contexts: coordinates, targets, realized fonts, page sheets and the DDI
// objects of one call.
#include "platform/gdi/internal/GdiContext.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <utility>

#include "platform/WinEng.h"
#include "platform/base/NoDestructor.h"
#include "platform/engine/internal/DdiDevice.h"
#include "platform/engine/internal/EngDraw.h"
#include "platform/engine/internal/PrinterDriver.h"
#include "platform/gdi/internal/Screen.h"
#include "platform/kernel/internal/HandleSlots.h"
#include "platform/kernel/internal/Machine.h"
#include "platform/spooler/internal/DocEvents.h"

namespace QvPlatform {
namespace {

// Holds the device contexts under their handles and turns a context's state into what one drawing
// call gives the engine. A call looks up its CDc, asks Targets for the surfaces to draw on, and
// builds clip, brush, path, line attributes and colour translation for each of them. Points pass
// through the world transform and Mapping into device units, and gain a target's offset only when
// a clip or path is built. A printer page may also be drawn on a 24bpp sheet: BeginReferencePage
// requests it, Targets has it made, EndReferencePage sets it aside for reuse and DropReferencePage
// frees it.
struct CDcTable
{
    // Guards the map and `next`, not the fields of the contexts, which callers use after the lock
    // is released.
    std::mutex lock;
    // The table holds one share of each context, so a caller that already has a pointer keeps its
    // context alive past RemoveDc.
    std::unordered_map<ULONG_PTR, std::shared_ptr<CDc>> dcs;
    // DC handles are 14 mod 16, apart from every other handle of the layer.
    ULONG_PTR next = 0x3000E;
};

CDcTable& Table()
{
    // Built on first use; C++ runs this initialisation once even when several threads arrive
    // together.
    static QvPlatform::NoDestructor<CDcTable> table;
    return *table;
}

double Pi()
{
    return std::acos(-1.0);
}

// The text of an IFIMETRICS name at its offset, read only inside the block.
std::u16string NameOf(const IFIMETRICS* ifi, PTRDIFF offset)
{
    // The sign is tested before the cast, since a negative offset turned into a ULONG would be a
    // huge number.
    if (ifi == nullptr || offset <= 0 || static_cast<ULONG>(offset) >= ifi->cjThis)
        return {};
    const auto* text =
        reinterpret_cast<const char16_t*>(reinterpret_cast<const BYTE*>(ifi) + offset);
    // Room is counted in 16-bit units: a block of 200 bytes with the name at 180 leaves 10, and an
    // odd last byte is dropped.
    const size_t room = (ifi->cjThis - static_cast<ULONG>(offset)) / 2;
    size_t n = 0;
    // A name without a terminator ends at the block's edge or after 64 units, whichever comes
    // first.
    while (n < room && n < LF_FACESIZE * 2 && text[n] != 0)
        ++n;
    return std::u16string(text, n);
}

// Appends the points after p0, which the caller must have placed already. At the last step t is
// exactly 1, so the final point is p3 and the next segment joins without a gap.
void Flatten(const POINTFIX& p0, const POINTFIX& p1, const POINTFIX& p2, const POINTFIX& p3,
             std::vector<POINTFIX>& out)
{
    // The length of the control polygon is never less than that of the curve, so the step count
    // errs on the fine side.
    const double length = std::hypot(p1.x - p0.x, p1.y - p0.y) +
                          std::hypot(p2.x - p1.x, p2.y - p1.y) +
                          std::hypot(p3.x - p2.x, p3.y - p2.y);
    // Coordinates are in sixteenths of a pixel. A polygon of 1600 units is 100 pixels long and
    // gives sqrt(100) * 2 = 20 steps; a curve collapsed to one point still gives 2.
    const int n = std::clamp(static_cast<int>(std::ceil(std::sqrt(length / 16.0) * 2)), 2, 128);
    for (int i = 1; i <= n; ++i) {
        const double t = static_cast<double>(i) / n, u = 1 - t;
        const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
        out.push_back({static_cast<FIX>(std::lround(a * p0.x + b * p1.x + c * p2.x + d * p3.x)),
                       static_cast<FIX>(std::lround(a * p0.y + b * p1.y + c * p2.y + d * p3.y))});
    }
}

} // namespace

CDc::CDc(EKind k) : kind(k) {}

// The order matters. Selections are given up first, because the default bitmap is removed only
// when its selection count is zero; the sheet goes next, and the printer last.
CDc::~CDc()
{
    for (auto* object :
         {static_cast<CGdiObject*>(pen.get()), static_cast<CGdiObject*>(brush.get()),
          static_cast<CGdiObject*>(font.get()), static_cast<CGdiObject*>(bitmap.get())})
        if (object != nullptr)
            object->Unselect();
    if (defaultBitmap != nullptr) {
        const auto own = FindGdiObject(defaultBitmap);
        if (own && own->selections == 0)
            RemoveGdiObject(defaultBitmap);
    }
    // Reads the device surface through `printer`, so it has to run before the reset below.
    DropReferencePage();
    printer.reset();
}

// The pointer returned shares ownership, so the context stays valid after the lock is gone. An
// unknown handle gives null and leaves the last error alone.
std::shared_ptr<CDc> FindDc(HDC dc)
{
    CDcTable& t = Table();
    std::lock_guard guard(t.lock);
    return FindUnderHandle(t.dcs, reinterpret_cast<ULONG_PTR>(dc));
}

// The lookup for calls that report failure: unlike FindDc it sets ERROR_INVALID_HANDLE. A
// successful lookup doesn't touch the last error.
std::shared_ptr<CDc> Dc(HDC dc)
{
    auto found = FindDc(dc);
    if (!found)
        SetLastError(ERROR_INVALID_HANDLE);
    return found;
}

HDC NewDc(std::shared_ptr<CDc> dc)
{
    // The handle is chosen and entered under one lock, so that two threads don't work from the
    // same `next`.
    CDcTable& t = Table();
    std::lock_guard guard(t.lock);
    return reinterpret_cast<HDC>(EnterUnderNextHandle(t.next, t.dcs, std::move(dc)));
}

std::shared_ptr<CDc> RemoveDc(HDC dc)
{
    CDcTable& t = Table();
    std::lock_guard guard(t.lock);
    const auto it = t.dcs.find(reinterpret_cast<ULONG_PTR>(dc));
    if (it == t.dcs.end())
        return nullptr;
    // Moved out rather than destroyed by the erase: ~CDc releases objects and surfaces, and must
    // not do so while the table's lock is held.
    auto removed = std::move(it->second);
    t.dcs.erase(it);
    return removed;
}

size_t CountDcs()
{
    CDcTable& t = Table();
    std::lock_guard guard(t.lock);
    return t.dcs.size();
}

int CDc::DpiX() const
{
    if (kind == EKind::Printer && printer)
        return static_cast<int>(printer->Device().gdi.ulLogPixelsX);
    return ScreenDpi();
}

int CDc::DpiY() const
{
    if (kind == EKind::Printer && printer)
        return static_cast<int>(printer->Device().gdi.ulLogPixelsY);
    return ScreenDpi();
}

// Takes the first surface the context has: the printer's, then the selected bitmap's, then the
// window's. The fixed size at the end answers for a context with none of them.
SIZEL CDc::SurfaceSize() const
{
    if (kind == EKind::Printer && printer)
        return printer->Device().so->sizlBitmap;
    if (bitmap && bitmap->so != nullptr)
        return bitmap->so->sizlBitmap;
    if (windowSurface && windowSurface->so != nullptr)
        return windowSurface->so->sizlBitmap;
    return {1920, 1080};
}

// Gives the page part of the transform, device = logical * s + t for each axis. The world
// transform isn't included; callers that need it apply it first.
void CDc::Mapping(double& sx, double& sy, double& tx, double& ty) const
{
    double units = 0; // logical units per inch of the fixed modes
    switch (mapMode) {
    case MM_LOMETRIC:
        units = 254;
        break;
    case MM_HIMETRIC:
        units = 2540;
        break;
    case MM_LOENGLISH:
        units = 100;
        break;
    case MM_HIENGLISH:
        units = 1000;
        break;
    case MM_TWIPS:
        units = 1440;
        break;
    default:
        break;
    }
    if (units > 0) {
        // At 96 dpi MM_TWIPS gives 96 / 1440, so 720 units are 48 pixels. The y scale is negative
        // because y grows upwards in the fixed modes.
        sx = DpiX() / units;
        sy = -DpiY() / units;
    } else if (mapMode == MM_ISOTROPIC || mapMode == MM_ANISOTROPIC) {
        // A zero window extent would divide by zero, so that axis falls back to a scale of 1.
        sx = windowExt.cx != 0 ? static_cast<double>(viewportExt.cx) / windowExt.cx : 1;
        sy = windowExt.cy != 0 ? static_cast<double>(viewportExt.cy) / windowExt.cy : 1;
        if (mapMode == MM_ISOTROPIC) {
            // Both axes take the smaller magnitude, each with its own sign. A window of 100 by 100
            // on a viewport of 200 by -300 gives 2 and -3, which become 2 and -2.
            const double m = std::min(std::abs(sx), std::abs(sy));
            sx = std::copysign(m, sx);
            sy = std::copysign(m, sy);
        }
    } else {
        sx = sy = 1;
    }
    // Chosen so that the window origin lands on the viewport origin: with origins 10 and 50 and a
    // scale of 2, t is 30, and 10 * 2 + 30 = 50.
    tx = viewportOrg.x - windowOrg.x * sx;
    ty = viewportOrg.y - windowOrg.y * sy;
}

// World transform first, page mapping second; swapping them would change the result wherever the
// mapping scales or shifts. Rounding happens once, at the end, to the nearest pixel.
POINTL CDc::ToDevice(POINT p) const
{
    double sx, sy, tx, ty;
    Mapping(sx, sy, tx, ty);
    double x = p.x, y = p.y;
    if (worldSet) {
        x = p.x * world[0] + p.y * world[2] + world[4];
        y = p.x * world[1] + p.y * world[3] + world[5];
    }
    return {static_cast<LONG>(std::lround(x * sx + tx)),
            static_cast<LONG>(std::lround(y * sy + ty))};
}

// Works from the rounded device point, so the result lies on whole pixels: pixel 3 becomes 48.
// ToFixExact is the one that keeps fractions.
POINTFIX CDc::ToFix(POINT p) const
{
    const POINTL d = ToDevice(p);
    return {d.x * 16, d.y * 16};
}

// Rounds only to a sixteenth of a pixel: under an identity mapping 2.3 becomes 36.8 and then 37,
// where a whole-pixel path would give 32.
POINTFIX CDc::ToFixExact(double x, double y) const
{
    double sx, sy, tx, ty;
    Mapping(sx, sy, tx, ty);
    if (worldSet) {
        const double u = x * world[0] + y * world[2] + world[4];
        const double v = x * world[1] + y * world[3] + world[5];
        x = u;
        y = v;
    }
    const auto fix = [](double d) {
        // The clamp comes before the conversion, because a value outside the 32-bit range has no
        // defined result there.
        return static_cast<FIX>(std::lround(std::clamp(d * 16, -2.0e9, 2.0e9)));
    };
    return {fix(x * sx + tx), fix(y * sy + ty)};
}

// The product of world and page mapping as one matrix. It reads `world` without looking at
// worldSet, so `world` must hold the identity when no transform is set if this is to agree with
// ToDevice.
XFORML CDc::WorldToDevice() const
{
    double sx, sy, tx, ty;
    Mapping(sx, sy, tx, ty);
    const double* w = world;
    return {static_cast<FLOATL>(w[0] * sx),      static_cast<FLOATL>(w[1] * sy),
            static_cast<FLOATL>(w[2] * sx),      static_cast<FLOATL>(w[3] * sy),
            static_cast<FLOATL>(w[4] * sx + tx), static_cast<FLOATL>(w[5] * sy + ty)};
}

// The world's linear part seen from device space: divide by the page scale, apply the world,
// multiply by the scale again. On the diagonal the scales cancel, and translation plays no part.
void CDc::DeviceLinear(double m[4]) const
{
    double sx, sy, tx, ty;
    Mapping(sx, sy, tx, ty);
    // A device vector back to logical units, through the world, and to device units again.
    m[0] = world[0];
    // An x vector is divided by sx, turned into y by world[1] and multiplied by sy. In a fixed
    // mode with equal resolutions sy / sx is -1, which reverses the sense of a rotation. A zero
    // scale leaves the world's entry as it is.
    m[1] = sx != 0 ? world[1] * sy / sx : world[1];
    m[2] = sy != 0 ? world[2] * sx / sy : world[2];
    m[3] = world[3];
}

// Converts a length, not a position: origins and the world transform are left out and the sign is
// dropped.
double CDc::DeviceX(double logical) const
{
    double sx, sy, tx, ty;
    Mapping(sx, sy, tx, ty);
    return std::abs(logical * sx);
}

double CDc::DeviceY(double logical) const
{
    double sx, sy, tx, ty;
    Mapping(sx, sy, tx, ty);
    return std::abs(logical * sy);
}

// Lists the surfaces one call must draw on, the printer's own before its sheet. The pointers
// inside are borrowed from the context, so a list must not outlive the selection or printer it
// came from. The list is empty when there is nothing to draw on.
std::vector<CDcTarget> CDc::Targets()
{
    std::vector<CDcTarget> targets;
    if (kind == EKind::Printer && printer) {
        CPrinterDevice& d = printer->Device();
        CDcTarget t;
        t.so = d.so;
        t.bounds = {0, 0, d.so->sizlBitmap.cx, d.so->sizlBitmap.cy};
        t.format = d.ddi->Palette();
        t.device = d.ddi.get();
        // Tells PathFor whether curves may stay curves for this target or have to be flattened.
        t.beziers = (d.dev.flGraphicsCaps & GCAPS_BEZIERS) != 0;
        targets.push_back(std::move(t));
        // The page's sheet from its first drawing call on: a page left blank needs none.
        if (sheetPending)
            MakeReferenceSheet();
        if (referenceSo != nullptr) {
            CDcTarget r;
            r.so = referenceSo;
            // The sheet covers the whole physical page, so the printable area starts at the
            // physical offset. A surface of 4800 by 6400 at offset (100, 50) has bounds {100, 50,
            // 4900, 6450}, cut to the sheet where that is smaller.
            r.offset = d.gdi.ptlPhysOffset;
            r.bounds = Intersect({r.offset.x, r.offset.y, r.offset.x + d.so->sizlBitmap.cx,
                                  r.offset.y + d.so->sizlBitmap.cy},
                                 {0, 0, referenceSo->sizlBitmap.cx, referenceSo->sizlBitmap.cy});
            r.reference = true;
            targets.push_back(std::move(r));
        }
    } else if (kind == EKind::Memory && bitmap && bitmap->so != nullptr) {
        CDcTarget t;
        t.so = bitmap->so;
        t.bounds = {0, 0, t.so->sizlBitmap.cx, t.so->sizlBitmap.cy};
        t.format = FormatOf(t.so);
        targets.push_back(std::move(t));
    } else if (kind == EKind::Screen && windowSurface && windowSurface->so != nullptr) {
        CDcTarget t;
        t.so = windowSurface->so;
        t.offset = windowOrigin;
        // The bounds of what the window may reach; ClipFor cuts in the rest of it.
        RECTL b{0, 0, 0, 0};
        for (const RECTL& r : visible) {
            // The first rectangle that isn't empty replaces the zero start value; a plain union
            // with it would stretch the bounds to the origin. {10, 10, 50, 50} and {40, 20, 90,
            // 60} then give {10, 10, 90, 60}.
            if (b.right <= b.left || b.bottom <= b.top) {
                b = r;
                continue;
            }
            b = {std::min(b.left, r.left), std::min(b.top, r.top), std::max(b.right, r.right),
                 std::max(b.bottom, r.bottom)};
        }
        t.bounds = {b.left + t.offset.x, b.top + t.offset.y, b.right + t.offset.x,
                    b.bottom + t.offset.y};
        t.format = FormatOf(t.so);
        // With nothing visible the bounds stay empty and no target is added, so the call has no
        // surface to draw on.
        if (t.bounds.left < t.bounds.right && t.bounds.top < t.bounds.bottom)
            targets.push_back(std::move(t));
    }
    return targets;
}

const std::vector<CDc::CDeviceFont>& CDc::DeviceFonts()
{
    if (deviceFontsRead || kind != EKind::Printer || !printer)
        return deviceFonts;
    // Set before the queries, so a device whose fonts yield no entry isn't asked again on each
    // call.
    deviceFontsRead = true;
    CPrinterDevice& d = printer->Device();
    // Limits the loop whatever count the driver reports. Faces are numbered from 1, which leaves 0
    // free to mean "no device face" in RealizeFont.
    const ULONG count = std::min<ULONG>(d.dev.cFonts, 4096);
    for (ULONG face = 1; face <= count; ++face) {
        ULONG_PTR id = 0;
        const IFIMETRICS* ifi = d.ddi->QueryFont(face, &id);
        if (ifi == nullptr || ifi->cjThis < sizeof(IFIMETRICS))
            continue;
        // The metrics pointer is kept, not the block behind it, so the driver's block must stay in
        // place as long as this list is used.
        deviceFonts.push_back(
            {face, ifi, NameOf(ifi, ifi->dpwszFaceName), NameOf(ifi, ifi->dpwszFamilyName)});
    }
    return deviceFonts;
}

// Chooses a face first, the printer's fonts before the system's, and then works out the size in
// pixels per em from that face's metrics. Without a selected font it starts from a default
// CRealFont.
CRealFont CDc::RealizeFont()
{
    CRealFont f;
    if (font)
        f.lf = font->lf;
    // The search stops at LF_FACESIZE because a name may fill the whole array and have no
    // terminator.
    const std::u16string face(f.lf.lfFaceName,
                              std::find(f.lf.lfFaceName, f.lf.lfFaceName + LF_FACESIZE, u'\0'));
    // Kept apart from `face`: the device's default name serves only the search among device fonts,
    // while MatchFont below still gets the name as requested.
    std::u16string wanted = face;
    if (kind == EKind::Printer && printer) {
        const DEVINFO& dev = printer->Device().dev;
        // The device's default font stands for an unnamed font asking for device precision.
        if (wanted.empty() && f.lf.lfOutPrecision == OUT_DEVICE_PRECIS)
            wanted.assign(dev.lfDefaultFont.lfFaceName,
                          std::find(dev.lfDefaultFont.lfFaceName,
                                    dev.lfDefaultFont.lfFaceName + LF_FACESIZE, u'\0'));
        if (!wanted.empty())
            for (const CDeviceFont& d : DeviceFonts())
                if (EqualsNoCase(d.faceName, wanted) || EqualsNoCase(d.familyName, wanted)) {
                    // The first match wins, and a nonzero deviceFace skips the system match below.
                    f.deviceFace = d.face;
                    f.metrics = d.metrics;
                    f.unitsPerEm = d.metrics->fwdUnitsPerEm > 0 ? d.metrics->fwdUnitsPerEm : 1000;
                    break;
                }
    }
    if (f.deviceFace == 0) {
        f.face = MatchFont(face, f.lf.lfWeight, f.lf.lfItalic != 0, f.lf.lfPitchAndFamily);
        if (f.face) {
            f.metrics = f.face->Metrics();
            f.unitsPerEm = f.face->unitsPerEm;
        }
    }
    // No face was found: the result carries only the LOGFONT, so callers must test `metrics`
    // before using the sizes.
    if (f.metrics == nullptr)
        return f;
    // A negative height is the em height itself; a positive one is the cell height and is scaled
    // by em over cell. With an em of 2048 and a cell of 2560, a height of 40 gives 32. Zero means
    // 12 points, 100 pixels at 600 dpi. The lower limit of 1 keeps the division valid.
    const int cell = std::max(1, f.metrics->fwdWinAscender + f.metrics->fwdWinDescender);
    if (f.lf.lfHeight < 0)
        f.ppemY = DeviceY(-f.lf.lfHeight);
    else if (f.lf.lfHeight > 0)
        f.ppemY = DeviceY(f.lf.lfHeight) * f.unitsPerEm / cell;
    else
        f.ppemY = DpiY() * 12.0 / 72;
    // Corrects for unequal resolutions: at 600 by 1200 dpi the horizontal size is half the
    // vertical one.
    f.ppemX = f.ppemY * DpiX() / std::max(1, DpiY());
    // A requested width is the average character width and overrides the proportion above. Width
    // 10 with an em of 2048 and an average of 1024 gives 20.
    if (f.lf.lfWidth != 0 && f.metrics->fwdAveCharWidth > 0)
        f.ppemX = DeviceX(std::abs(f.lf.lfWidth)) * f.unitsPerEm / f.metrics->fwdAveCharWidth;
    // Escapement is in tenths of a degree: 900 is 90 degrees, or half of pi.
    f.angle = f.lf.lfEscapement / 10.0 * Pi() / 180;
    const bool faceBold = f.metrics->usWinWeight >= 600;
    // Emboldens only when the face isn't heavy already: weight 700 on a face of 400 is simulated,
    // on a face of 700 it isn't. Italic follows the same rule.
    f.simBold = f.lf.lfWeight >= 600 && !faceBold;
    f.simItalic = f.lf.lfItalic != 0 && (f.metrics->fsSelection & FM_SEL_ITALIC) == 0;
    return f;
}

// Only notes that the page wants a sheet; memory is taken when Targets first needs it. A sheet
// still in use from an unfinished page is left as it is.
void CDc::BeginReferencePage()
{
    sheetPending = false;
    if (kind != EKind::Printer || !printer || referenceSheet != nullptr || getenv("QV_NOSHEET"))
        return;
    CPrinterDevice& device = printer->Device();
    // A surface with bits of its own holds the page already.
    if (!keepReferences && HasBits(device.so))
        return;
    const SIZEL sheet = device.gdi.szlPhysSize;
    // An empty page size, or a side above 32768 pixels, gets no sheet.
    sheetPending = sheet.cx > 0 && sheet.cy > 0 && sheet.cx <= 0x8000 && sheet.cy <= 0x8000;
}

// Needs `printer` to be set, as it is in the branch of Targets that calls it.
void CDc::MakeReferenceSheet()
{
    // Cleared before the attempt, so a failed allocation isn't repeated at each drawing call of
    // the page.
    sheetPending = false;
    CPrinterDevice& device = printer->Device();
    // The sheet of the DC's last page serves again.
    if (spareSo != nullptr && spareSo->sizlBitmap.cx == device.gdi.szlPhysSize.cx &&
        spareSo->sizlBitmap.cy == device.gdi.szlPhysSize.cy) {
        // The sheet, its lock and its write record belong together and move as one; the spare
        // slots are left with what the page's slots held.
        std::swap(referenceSheet, spareSheet);
        std::swap(referenceSo, spareSo);
        std::swap(referenceWritten, spareWritten);
        // Blank again where the last page wrote on it, or throughout when that is not known.
        if (referenceWritten != nullptr) {
            auto* bits = static_cast<BYTE*>(referenceSo->pvScan0);
            // Each row keeps the half-open range of columns written. At 3 bytes a pixel, a range
            // of 100 to 140 clears 120 bytes from byte 300 of its row; an untouched row costs
            // nothing.
            for (size_t y = 0; y < referenceWritten->rows.size(); ++y) {
                std::pair<LONG, LONG>& r = referenceWritten->rows[y];
                if (r.first < r.second)
                    std::memset(bits + static_cast<ptrdiff_t>(y) * referenceSo->lDelta +
                                    3 * static_cast<ptrdiff_t>(r.first),
                                0xFF, 3 * static_cast<size_t>(r.second - r.first));
                // Empties the range to match the row that is blank again, so the new page records
                // only its own writes.
                r = {0, 0};
            }
        } else {
            std::memset(referenceSo->pvBits, 0xFF, referenceSo->cjBits);
        }
    } else {
        referenceSheet =
            NewEngineBitmap(device.gdi.szlPhysSize, BMF_24BPP, true, CColorFormat::Bgr());
        // On failure referenceSo stays null, and Targets then lists the device surface alone.
        referenceSo = referenceSheet != nullptr ? EngLockSurface(referenceSheet) : nullptr;
        if (referenceSo == nullptr)
            return;
        std::memset(referenceSo->pvBits, 0xFF, referenceSo->cjBits);
        // On the heap so that its address holds while ownership moves between the page's slots and
        // the spare ones: WatchWrites gets the object by reference, and StopWatchingWrites must be
        // given the same one.
        referenceWritten = std::make_unique<CWrittenRows>();
        referenceWritten->so = referenceSo;
        referenceWritten->rows.assign(static_cast<size_t>(referenceSo->sizlBitmap.cy), {0, 0});
        // Without a watch the ranges would stay empty and hide what was written, so the record is
        // dropped; its absence makes the next reuse clear the whole sheet.
        if (!WatchWrites(*referenceWritten))
            referenceWritten.reset();
    }
    if (referenceSo == nullptr)
        return;
    CEngSurface* own = SurfaceOf(device.so);
    if (CEngSurface* s = SurfaceOf(referenceSo))
        s->styleUnit = own != nullptr ? own->styleUnit : 1;
    // Only a device surface without bits is linked to the sheet.
    if (own != nullptr && !HasBits(device.so)) {
        own->pageSheet = referenceSo;
        own->pageSheetOffset = device.gdi.ptlPhysOffset;
        own->sheetTakesBands = !keepReferences;
    }
}

void CDc::EndReferencePage()
{
    if (referenceSo == nullptr && !sheetPending)
        return;
    if (keepReferences) {
        // A page nothing was drawn on is the blank sheet.
        const SIZEL sheet =
            referenceSo != nullptr ? referenceSo->sizlBitmap : printer->Device().gdi.szlPhysSize;
        // The picture starts blank, and rows are copied over it only when a sheet was made, so an
        // untouched page still adds a picture.
        QvEmu::CPicture picture = QvEmu::BlankPicture(sheet.cx, sheet.cy, DpiX());
        std::vector<uint32_t> row(static_cast<size_t>(picture.width));
        for (int y = 0; referenceSo != nullptr && y < picture.height; ++y) {
            ReadRow(referenceSo, y, 0, picture.width, row.data());
            std::copy(row.begin(), row.end(),
                      picture.pixels.begin() + static_cast<ptrdiff_t>(y) * picture.width);
        }
        pictures.push_back(std::move(picture));
    }
    // Taken out of the members first, so that DropReferencePage releases only an older spare.
    // Afterwards this sheet, still locked and watched, becomes the spare for the next page.
    const HSURF sheet = referenceSheet;
    SURFOBJ* so = referenceSo;
    std::unique_ptr<CWrittenRows> written = std::move(referenceWritten);
    referenceSheet = nullptr;
    referenceSo = nullptr;
    DropReferencePage();
    spareSheet = sheet;
    spareSo = so;
    spareWritten = std::move(written);
}

// Releases both the page's sheet and the spare. The order is fixed: stop the watches, unlock, then
// delete. All members end up null, so a second call does nothing.
void CDc::DropReferencePage()
{
    sheetPending = false;
    // The link is cleared only if it still points at this sheet, so another sheet's link survives.
    if (printer && referenceSo != nullptr)
        if (CEngSurface* own = SurfaceOf(printer->Device().so);
            own && own->pageSheet == referenceSo)
            own->pageSheet = nullptr;
    for (std::unique_ptr<CWrittenRows>* written : {&referenceWritten, &spareWritten})
        if (*written != nullptr) {
            StopWatchingWrites(**written);
            written->reset();
        }
    for (SURFOBJ** so : {&referenceSo, &spareSo})
        if (*so != nullptr)
            EngUnlockSurface(*so);
    for (HSURF* sheet : {&referenceSheet, &spareSheet})
        if (*sheet != nullptr)
            EngDeleteSurface(*sheet);
    referenceSo = spareSo = nullptr;
    referenceSheet = spareSheet = nullptr;
}

// Clears the mark before a drawing; SheetFed reads it afterwards, so the answer covers just what
// happened in between. Both concern only targets with a device.
void StartSheetFeed(const CDcTarget& t)
{
    if (t.device != nullptr)
        if (CEngSurface* own = SurfaceOf(t.so))
            own->sheetFed = false;
}

bool SheetFed(const CDcTarget& t)
{
    const CEngSurface* own = t.device != nullptr ? SurfaceOf(t.so) : nullptr;
    return own != nullptr && own->sheetFed;
}

// Builds the clip in the target's coordinates. The context's clip and visible rectangles lack the
// target's offset and are shifted here, while objectBounds must have it already.
std::unique_ptr<CEngClip> ClipFor(const CDc& dc, const CDcTarget& t, const RECTL& objectBounds)
{
    // A window's DC draws only where the window shows, whatever the application's clip.
    if (dc.windowSurface && !dc.visible.empty()) {
        // Both lists are still in the window's own coordinates here, so they can be intersected
        // before the shift.
        const std::vector<RECTL> shown =
            dc.clip ? CombineRects(*dc.clip, dc.visible, RGN_AND) : dc.visible;
        std::vector<RECTL> rects;
        for (const RECTL& r : shown)
            rects.push_back({r.left + t.offset.x, r.top + t.offset.y, r.right + t.offset.x,
                             r.bottom + t.offset.y});
        return CEngClip::Of(&rects, t.bounds);
    }
    if (!dc.clip) {
        // With no clip set, an object wholly inside the bounds passes no rectangles at all; one
        // that crosses an edge is cut to the bounds. For bounds {100, 50, 900, 950}, an object
        // starting at x = 90 takes the second way.
        const RECTL inside = Intersect(objectBounds, t.bounds);
        const bool within = inside.left == objectBounds.left && inside.top == objectBounds.top &&
                            inside.right == objectBounds.right &&
                            inside.bottom == objectBounds.bottom;
        const RECTL surface{0, 0, t.so->sizlBitmap.cx, t.so->sizlBitmap.cy};
        if (within)
            return CEngClip::Of(nullptr, surface);
        const std::vector<RECTL> bounds{t.bounds};
        return CEngClip::Of(&bounds, surface);
    }
    std::vector<RECTL> rects;
    for (const RECTL& r : *dc.clip)
        rects.push_back(
            {r.left + t.offset.x, r.top + t.offset.y, r.right + t.offset.x, r.bottom + t.offset.y});
    return CEngClip::Of(&rects, t.bounds);
}

std::unique_ptr<CEngClip> ClipFor(const CDc& dc, const CDcTarget& t, const RECTL& objectBounds,
                                  const std::vector<RECTL>* within)
{
    auto clip = ClipFor(dc, t, objectBounds);
    if (within == nullptr)
        return clip;
    // `within` comes without the target's offset, while the clip built above has it, so it is
    // shifted before the two are intersected. A null `within` sets no further limit; an empty one
    // leaves no rectangles.
    std::vector<RECTL> shifted;
    for (const RECTL& r : *within)
        shifted.push_back(
            {r.left + t.offset.x, r.top + t.offset.y, r.right + t.offset.x, r.bottom + t.offset.y});
    const std::vector<RECTL> cut = CombineRects(ClipRects(&clip->co, t.bounds), shifted, RGN_AND);
    return CEngClip::Of(&cut, {0, 0, t.so->sizlBitmap.cx, t.so->sizlBitmap.cy});
}

std::unique_ptr<CEngBrush> SolidBrushFor(const CDcTarget& t, COLORREF color)
{
    auto b = std::make_unique<CEngBrush>();
    b->kind = CEngBrush::EKind::Solid;
    b->rgb = RgbOfColorref(color);
    // The colour value depends on the target's format, so a brush made for one target doesn't
    // serve another.
    b->bo.iSolidColor = t.format.FromRgb(b->rgb);
    return b;
}

namespace {

// A copy of a pattern bitmap as an engine bitmap the brush owns.
HSURF CopySurface(const SURFOBJ* from, const CColorFormat& format)
{
    // Pixel values are copied unchanged and only the palette may differ. A monochrome pattern
    // keeps its 0 and 1 bits while the new format gives them other colours.
    HSURF copy = NewEngineBitmap(from->sizlBitmap, from->iBitmapFormat, true, format);
    if (SURFOBJ* to = copy != nullptr ? EngLockSurface(copy) : nullptr) {
        std::vector<uint32_t> row(static_cast<size_t>(from->sizlBitmap.cx));
        for (LONG y = 0; y < from->sizlBitmap.cy; ++y) {
            ReadRow(from, y, 0, from->sizlBitmap.cx, row.data());
            WriteRow(to, y, 0, from->sizlBitmap.cx, row.data());
        }
        EngUnlockSurface(to);
    }
    return copy;
}

} // namespace

std::unique_ptr<CEngBrush> BrushFor(const CDc& dc, const CDcTarget& t, const CGdiBrush& brush)
{
    // The brush flagged dcColor has no fixed colour and takes the context's current one at each
    // call.
    if (brush.style == BS_SOLID)
        return SolidBrushFor(t, brush.dcColor ? dc.dcBrushColor : brush.color);
    auto b = std::make_unique<CEngBrush>();
    // In the DDI this value means the brush isn't a solid colour and has to be realized; the solid
    // case has returned above.
    b->bo.iSolidColor = 0xFFFFFFFF;
    b->device = t.device;
    b->target = t.so;
    b->backgroundRgb = RgbOfColorref(dc.bkColor);
    if (brush.style == BS_NULL) {
        b->kind = CEngBrush::EKind::Null;
        return b;
    }
    if (brush.style == BS_HATCHED) {
        // Hatch lines are the set bits: entry 0 the background, entry 1 the hatch colour.
        b->kind = CEngBrush::EKind::Hatch;
        // Limits the style to the last one known, HS_DIAGCROSS.
        b->hatch = std::min<ULONG>(brush.hatch, HS_DIAGCROSS);
        b->rgb = RgbOfColorref(brush.color);
        const CColorFormat two = CColorFormat::Indexed({b->backgroundRgb, b->rgb});
        b->pattern = NewHatchBitmap(b->hatch, two);
        b->patternXlate = std::make_unique<CEngXlate>(two, t.format);
        b->monochrome = true;
        b->foregroundBit = 1;
        return b;
    }
    b->kind = CEngBrush::EKind::Pattern;
    // A pattern brush without a usable bitmap becomes a null brush.
    if (!brush.pattern || brush.pattern->so == nullptr) {
        b->kind = CEngBrush::EKind::Null;
        return b;
    }
    const SURFOBJ* from = brush.pattern->so;
    CColorFormat format = FormatOf(from);
    if (from->iBitmapFormat == BMF_1BPP) {
        // A monochrome pattern takes the text colour for 0 bits and the background for 1 bits.
        format = CColorFormat::Indexed({RgbOfColorref(dc.textColor), b->backgroundRgb});
        b->monochrome = true;
        b->foregroundBit = 0;
        b->rgb = RgbOfColorref(dc.textColor);
    }
    b->pattern = CopySurface(from, format);
    b->patternXlate = std::make_unique<CEngXlate>(format, t.format);
    return b;
}

// The low byte is the foreground mix and the next byte the background mix. R2_COPYPEN (13) with a
// hatched brush in transparent mode gives 0x0B0D, R2_NOP behind the lines; in opaque mode it gives
// 0x0D0D.
MIX MixFor(const CDc& dc, const CGdiBrush* brush)
{
    const MIX foreground = static_cast<MIX>(dc.rop2);
    MIX background = foreground;
    const bool monochrome =
        brush != nullptr &&
        (brush->style == BS_HATCHED || (brush->pattern && brush->pattern->bitsPerPixel == 1));
    if (monochrome && dc.bkMode == TRANSPARENT)
        background = R2_NOP;
    return foreground | (background << 8);
}

std::unique_ptr<CEngPath> PathFor(const CFigures& figures, const CDcTarget& t)
{
    auto path = std::make_unique<CEngPath>();
    // Figures are in sixteenths of a pixel, so the target's whole-pixel offset is scaled by 16 as
    // well.
    const FIX ox = t.offset.x * 16, oy = t.offset.y * 16;
    auto shift = [&](POINTFIX p) { return POINTFIX{p.x + ox, p.y + oy}; };
    for (const CFigure& figure : figures.figures) {
        if (figure.segments.empty())
            continue;
        // Marks where this figure's records begin; a record count still equal to it means that
        // none has been opened yet.
        const size_t first = path->records.size();
        POINTFIX current = figure.start;
        for (const auto& segment : figure.segments) {
            const bool bezier = segment.bezier && t.beziers;
            std::vector<POINTFIX> points;
            if (segment.bezier && !t.beziers) {
                // Three points make one curve, starting at the end of the one before; a remainder
                // of fewer than three is skipped.
                for (size_t i = 0; i + 2 < segment.points.size(); i += 3) {
                    Flatten(current, segment.points[i], segment.points[i + 1],
                            segment.points[i + 2], points);
                    current = segment.points[i + 2];
                }
            } else {
                points = segment.points;
                if (!points.empty())
                    current = points.back();
            }
            const FLONG kind = bezier ? PD_BEZIERS : 0;
            // Neighbouring segments of one kind share a record. A line, another line and then a
            // kept curve give two records. Only the figure's first one holds the start point; the
            // next continues from the last point before it.
            if (path->records.size() == first ||
                (path->records.back().flags & PD_BEZIERS) != kind) {
                CEngPath::CRecord record;
                record.flags = kind;
                if (path->records.size() == first) {
                    record.flags |= PD_BEGINSUBPATH;
                    record.points.push_back(shift(figure.start));
                }
                path->records.push_back(std::move(record));
            }
            for (const POINTFIX& p : points)
                path->records.back().points.push_back(shift(p));
        }
        if (path->records.size() > first) {
            // Set once the figure is complete, because only then is its last record known.
            path->records.back().flags |= PD_ENDSUBPATH;
            if (figure.closed)
                path->records.back().flags |= PD_CLOSEFIGURE;
        }
    }
    path->Finish(figures.ellipse);
    return path;
}

// Turns figures into rectangles one pixel high, row by row from the top and left to right, without
// joining equal rows.
std::vector<RECTL> FiguresRegion(const CFigures& figures, FLONG fillMode, const RECTL& within)
{
    CDcTarget self;
    auto path = PathFor(figures, self);
    const RECTL bounds = Intersect(PathBounds(*path, 1), within);
    std::vector<RECTL> rects;
    if (IsEmpty(bounds))
        return rects;
    CDrawTarget t;
    const CArea area{bounds};
    const auto coverage = PathCoverage(t, area, *path, nullptr, fillMode);
    for (LONG y = bounds.top; y < bounds.bottom; ++y)
        for (LONG x = bounds.left; x < bounds.right;) {
            // A pixel belongs to the region from a coverage of 128 on. Values 0, 200, 255, 128, 90
            // starting at x = 10 give one rectangle from 11 to 14, the right edge excluded.
            if (coverage[area.Index(x, y)] < 128) {
                ++x;
                continue;
            }
            const LONG start = x;
            while (x < bounds.right && coverage[area.Index(x, y)] >= 128)
                ++x;
            rects.push_back({start, y, x, y + 1});
        }
    return rects;
}

CLineAttrs LineFor(const CDc& dc, const CGdiPen& pen)
{
    CLineAttrs out;
    LINEATTRS& la = out.la;
    la.eMiterLimit = 10;
    const DWORD style = pen.style & PS_STYLE_MASK;
    if (!pen.geometric) {
        // elWidth and the style entries are unions: cosmetic lines use the integer member `l`,
        // geometric ones the float member `e`. The two must not be mixed.
        la.elWidth.l = 1;
        la.iJoin = JOIN_ROUND;
        la.iEndCap = ENDCAP_ROUND;
        // Indexed by the pen style, PS_DASH being 1 and PS_DASHDOTDOT 4; the empty entry stands in
        // for PS_SOLID. Lengths alternate between dash and gap.
        static const std::vector<LONG> kCosmetic[] = {
            {}, {3, 1}, {1, 1}, {3, 1, 1, 1}, {3, 1, 1, 1, 1, 1}};
        if (style == PS_ALTERNATE)
            la.fl |= LA_ALTERNATE;
        else if (style >= PS_DASH && style <= PS_DASHDOTDOT)
            for (LONG v : kCosmetic[style])
                out.style.push_back(FLOAT_LONG{.l = v});
        else if (style == PS_USERSTYLE)
            // A cosmetic pen's own lengths are in style units, as the stock styles' are.
            for (DWORD v : pen.userStyle)
                out.style.push_back(FLOAT_LONG{.l = static_cast<LONG>(v)});
    } else {
        la.fl = LA_GEOMETRIC;
        // A width below 1 is raised to 1, which also keeps the dash lengths below from becoming
        // zero.
        la.elWidth.e = static_cast<FLOATL>(std::max<LONG>(pen.width, 1));
        switch (pen.style & PS_JOIN_MASK) {
        case PS_JOIN_BEVEL:
            la.iJoin = JOIN_BEVEL;
            break;
        case PS_JOIN_MITER:
            la.iJoin = JOIN_MITER;
            break;
        default:
            la.iJoin = JOIN_ROUND;
            break;
        }
        switch (pen.style & PS_ENDCAP_MASK) {
        case PS_ENDCAP_SQUARE:
            la.iEndCap = ENDCAP_SQUARE;
            break;
        case PS_ENDCAP_FLAT:
            la.iEndCap = ENDCAP_BUTT;
            break;
        default:
            la.iEndCap = ENDCAP_ROUND;
            break;
        }
        const float w = la.elWidth.e;
        // Geometric dashes grow with the pen: at width 4, PS_DASH is 12 on and 4 off.
        const std::vector<float> dashes[] = {
            {}, {3 * w, w}, {w, w}, {3 * w, w, w, w}, {3 * w, w, w, w, w, w}};
        if (style >= PS_DASH && style <= PS_DASHDOTDOT)
            for (float v : dashes[style])
                out.style.push_back(FLOAT_LONG{.e = v});
        else if (style == PS_USERSTYLE)
            for (DWORD v : pen.userStyle)
                out.style.push_back(FLOAT_LONG{.e = static_cast<FLOATL>(v)});
    }
    if (!out.style.empty()) {
        la.fl |= LA_STYLED;
        la.cstyle = static_cast<ULONG>(out.style.size());
        // Points into the vector's own buffer, so `style` must not grow after this. Moving the
        // result keeps the buffer, but a copy's pstyle would still point into the original.
        la.pstyle = out.style.data();
    }
    (void)dc;
    return out;
}

std::unique_ptr<CEngXlate> XlateFor(const CDc& dc, const CDcTarget& t, const SURFOBJ* source)
{
    CColorFormat from = FormatOf(source);
    // A monochrome source on a target without a palette shows 0 bits in the text colour and 1 bits
    // in the background colour. On an indexed target it keeps its own format.
    if (source != nullptr && source->iBitmapFormat == BMF_1BPP && t.format.mode != PAL_INDEXED)
        from = CColorFormat::Indexed({RgbOfColorref(dc.textColor), RgbOfColorref(dc.bkColor)});
    return std::make_unique<CEngXlate>(from, t.format);
}

} // namespace QvPlatform
