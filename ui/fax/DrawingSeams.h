// What the cover page calls of the drawing back-ends still to come: the screen's resolution, a
// print DC whose back-end the page description's kind chooses, the graphics object over it, and
// its font, brush and path. Until the back-ends draw, each one records the paths it is asked to
// fill and writes nothing into the spooler, so the cover page holds only its frame. Retired by
// ui/watermark/, the room of the drawing layer and its back-ends.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "ui/fax/PdlBuffer.h"
#include "platform/WinGdi.h"
#include "platform/WinTypes.h"

namespace Qvpf {

class IDeviceModelMgr;

// The screen's LOGPIXELSX and LOGPIXELSY (the desktop's DC).
struct GDIInfo
{
    GDIInfo();
    int32_t dpiX = 0;
    int32_t dpiY = 0;
};

class CFont
{
public:
    explicit CFont(const LOGFONTW& font) : m_font(font) {}
    [[nodiscard]] const LOGFONTW& LogFont() const { return m_font; }

private:
    LOGFONTW m_font;
};

class CSolidBrush
{
public:
    explicit CSolidBrush(COLORREF color) : m_color(color) {}
    [[nodiscard]] COLORREF Color() const { return m_color; }

private:
    COLORREF m_color;
};

// Points and point types of a DC's closed path.
class CPath
{
public:
    explicit CPath(HDC dc) : m_dc(dc) {}
    // GetPath of the DC; false when it has no closed path. An empty path reads as true.
    [[nodiscard]] bool Read();
    [[nodiscard]] const std::vector<POINT>& Points() const { return m_points; }
    [[nodiscard]] const std::vector<BYTE>& Types() const { return m_types; }

private:
    HDC m_dc;
    std::vector<POINT> m_points;
    std::vector<BYTE> m_types;
};

// One fill the back-end was asked for: the path, the brush's colour and the world transform.
struct CRecordedFill
{
    std::vector<POINT> points;
    std::vector<BYTE> types;
    COLORREF color = 0;
    XFORM transform{};
};

// The drawing back-end of a print DC.
class IXDriver
{
public:
    virtual ~IXDriver() = default;
    // Both the DEVMODE's dmPrintQuality; false without a DEVMODE.
    [[nodiscard]] virtual bool GetResolution(POINT& resolution) const = 0;
    // Fills the path with the brush through the transform into the spooler.
    [[nodiscard]] virtual bool FillPath(const CPath& path, const CSolidBrush& brush,
                                        const XFORM& transform) = 0;
    // The fills asked for so far (the recording back-end's only output).
    [[nodiscard]] virtual const std::vector<CRecordedFill>& Fills() const = 0;
};

// A print DC over a memory DC: its back-end is chosen by "PDLKind" and writes into the attached
// spooler.
class CPrintDC
{
public:
    CPrintDC(HDC memoryDc, IDeviceModelMgr& model, const DEVMODEW* devmode);
    ~CPrintDC();
    CPrintDC(const CPrintDC&) = delete;
    CPrintDC& operator=(const CPrintDC&) = delete;

    // Not owned; null detaches.
    void AttachSpooler(CXSpooler* spooler) { m_spooler = spooler; }
    [[nodiscard]] CXSpooler* Spooler() const { return m_spooler; }
    [[nodiscard]] HDC Dc() const { return m_dc; }
    [[nodiscard]] IXDriver& Driver() { return *m_driver; }

private:
    HDC m_dc;
    CXSpooler* m_spooler = nullptr;
    std::unique_ptr<IXDriver> m_driver;
};

// Drawing through a print DC's back-end with a world transform (identity at first).
class CGraphics
{
public:
    explicit CGraphics(CPrintDC& dc);

    // The back-end's resolution; {0, 0} when it has none.
    [[nodiscard]] POINT Resolution() const { return m_resolution; }
    void ResetTransform();
    // Scales the world transform (CombineTransform); false, unchanged, for a zero factor.
    [[nodiscard]] bool ScaleTransform(double x, double y);
    [[nodiscard]] const XFORM& Transform() const { return m_transform; }
    [[nodiscard]] bool FillPath(const CPath& path, const CSolidBrush& brush);
    [[nodiscard]] IXDriver& Driver() { return m_dc.Driver(); }

private:
    CPrintDC& m_dc;
    POINT m_resolution{};
    XFORM m_transform{};
};

} // namespace Qvpf
