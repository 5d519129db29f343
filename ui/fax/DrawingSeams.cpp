// The drawing back-ends' stand-in: it records each fill and writes nothing.
#include "ui/fax/DrawingSeams.h"

#include <memory>

#include "platform/WinUser.h"

namespace Qvpf {

namespace {

// Puts a recorder in place of a drawing back-end: CGraphics hands each path it is asked to fill,
// with the current world transform, to the print DC's driver, which stores a copy in a list and
// draws nothing. CPath::Read has to run before such a fill, since a new CPath holds no points. The
// resolution is asked of the driver once, while the CGraphics is built.
constexpr XFORM kIdentity = {1, 0, 0, 1, 0, 0};

class CRecordingXDriver : public IXDriver
{
public:
    explicit CRecordingXDriver(const DEVMODEW* devmode)
        : m_quality(devmode != nullptr ? devmode->dmPrintQuality : 0), m_has(devmode != nullptr)
    {}
    bool GetResolution(POINT& resolution) const override
    {
        if (!m_has)
            return false;
        resolution = {m_quality, m_quality};
        return true;
    }
    bool FillPath(const CPath& path, const CSolidBrush& brush, const XFORM& transform) override
    {
        m_fills.push_back({path.Points(), path.Types(), brush.Color(), transform});
        return true;
    }
    const std::vector<CRecordedFill>& Fills() const override { return m_fills; }

private:
    LONG m_quality;
    bool m_has;
    std::vector<CRecordedFill> m_fills;
};

} // namespace

GDIInfo::GDIInfo()
{
    const HDC screen = GetDC(nullptr);
    if (screen == nullptr)
        return;
    dpiX = GetDeviceCaps(screen, LOGPIXELSX);
    dpiY = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
}

bool CPath::Read()
{
    m_points.clear();
    m_types.clear();
    // With a size of 0 GetPath answers just the number of points, so the arrays can be sized
    // before the second call fills them; -1 means the DC has no closed path.
    const int count = GetPath(m_dc, nullptr, nullptr, 0);
    if (count < 0)
        return false;
    if (count == 0)
        return true;
    m_points.resize(static_cast<size_t>(count));
    m_types.resize(static_cast<size_t>(count));
    if (GetPath(m_dc, m_points.data(), m_types.data(), count) != count) {
        m_points.clear();
        m_types.clear();
        return false;
    }
    return true;
}

// Both back-ends ("PS" and "PCL") record alike until they draw.
CPrintDC::CPrintDC(HDC memoryDc, IDeviceModelMgr&, const DEVMODEW* devmode)
    : m_dc(memoryDc), m_driver(std::make_unique<CRecordingXDriver>(devmode))
{}

CPrintDC::~CPrintDC() = default;

CGraphics::CGraphics(CPrintDC& dc) : m_dc(dc), m_transform(kIdentity)
{
    if (!dc.Driver().GetResolution(m_resolution))
        m_resolution = {0, 0};
}

void CGraphics::ResetTransform()
{
    m_transform = kIdentity;
}

bool CGraphics::ScaleTransform(double x, double y)
{
    if (x == 0 || y == 0)
        return false;
    // CombineTransform applies the current transform first and this scale after it, so factors
    // multiply: 2 and then 3 give 6.
    const XFORM scale = {static_cast<FLOAT>(x), 0, 0, static_cast<FLOAT>(y), 0, 0};
    // The result goes to a separate matrix, so a failed call leaves m_transform as it was.
    XFORM combined{};
    if (!CombineTransform(&combined, &m_transform, &scale))
        return false;
    m_transform = combined;
    return true;
}

bool CGraphics::FillPath(const CPath& path, const CSolidBrush& brush)
{
    return m_dc.Driver().FillPath(path, brush, m_transform);
}

} // namespace Qvpf
