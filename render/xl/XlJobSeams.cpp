// The job stream's services that the PCL XL writers call, as far as they rely on them.
#include "render/xl/XlJobSeams.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <set>
#include <string>

#include "render/module/RmPdev.h"
#include "render/xl/XlEncoders.h"
#include "render/xl/XlOperators.h"
#include "render/xl/XlStateCache.h"

namespace Qvpf {

namespace {

constexpr int32_t kOriginStep = 32767;

int32_t ClampStep(int64_t remaining, int32_t low, int32_t high)
{
    return static_cast<int32_t>(std::clamp<int64_t>(remaining, low, high));
}

// Origin steps until (x, y) is reached; at least one step with `always`.
int WriteOriginSteps(RmPdev* pdev, int64_t x, int64_t y, int32_t low, int32_t high, bool always)
{
    bool first = true;
    while (x != 0 || y != 0 || (always && first)) {
        first = false;
        const int32_t dx = ClampStep(x, low, high);
        const int32_t dy = ClampStep(y, low, high);
        if (WriteXlSetPageOrigin(pdev, static_cast<int16_t>(dx), static_cast<int16_t>(dy)) != 0)
            return -1;
        x -= dx;
        y -= dy;
    }
    return 0;
}

bool IsUnitScale(const XlObjectTransform& t)
{
    return t.scaleX == 1.0f && t.scaleY == 1.0f;
}

float ApproxHypot(float x, float y)
{
    float p = std::max(std::fabs(x), std::fabs(y));
    float q = std::min(std::fabs(x), std::fabs(y));
    if (q == 0)
        return p;
    for (int i = 0; i < 3; ++i) {
        float r = (q / p) * (q / p);
        r = r / (r + 4);
        p = p + 2 * r * p;
        q = q * r;
    }
    return p;
}

// The page CTM: the direction's rotation, the page default, the origin, scale and angle.
int WriteXlPageCtm(RmPdev* pdev, const float m[6])
{
    const float a = m[0], b = m[1], c = m[2], d = m[3];
    int32_t angle = 0;
    float sx = 0, sy = 0;
    const char* note = nullptr;
    if (b == 0 && c == 0) {
        if (a < 0 && d < 0)
            angle = 180;
        else if (!(a > 0 && d > 0))
            note = "MIRROR!!!";
        sx = std::fabs(a);
        sy = std::fabs(d);
    } else if (a == 0 && d == 0) {
        angle = 90;
        if (b > 0 && c < 0)
            angle = 270;
        else if (!(b < 0 && c > 0))
            note = "MIRROR!!!";
        sx = std::fabs(b);
        sy = std::fabs(c);
    } else {
        note = "CTM!!!";
        sx = ApproxHypot(a, b);
        sy = ApproxHypot(c, d);
    }
    if (note != nullptr && WriteXlComment(pdev, note) != 0)
        return -1;
    if (WriteXlSetPageRotation(pdev, 0) != 0 || WriteXlByte(pdev, XlOp::SetPageDefaultCTM) != 0)
        return -1;
    MarkXlClipUnknown(pdev);
    if (WriteOriginSteps(pdev, static_cast<int64_t>(m[4]), static_cast<int64_t>(m[5]), -32768,
                         32767, true) != 0)
        return -1;
    return WriteXlSetPageScale(pdev, sx, sy) == 0 && WriteXlSetPageRotation(pdev, angle) == 0 ? 0
                                                                                              : -1;
}

std::mutex& TempFileLock()
{
    static std::mutex lock;
    return lock;
}

std::set<std::u16string>& TempFiles()
{
    static auto* files = new std::set<std::u16string>; // lives to process exit
    return *files;
}

} // namespace

int ApplyXlObjectTransform(RmPdev* pdev, const XlObjectTransform& t)
{
    if (WriteOriginSteps(pdev, t.originX, t.originY, -kOriginStep, kOriginStep, false) != 0)
        return -1;
    if (t.angle != 0 && WriteXlSetPageRotation(pdev, t.angle) != 0)
        return -1;
    if (!IsUnitScale(t) && WriteXlSetPageScale(pdev, t.scaleX, t.scaleY) != 0)
        return -1;
    return 0;
}

int UndoXlObjectTransform(RmPdev* pdev, const XlObjectTransform& t)
{
    if (!IsUnitScale(t) && WriteXlSetPageScale(pdev, 1.0f / t.scaleX, 1.0f / t.scaleY) != 0)
        return -1;
    if (t.angle != 0 && WriteXlSetPageRotation(pdev, -t.angle) != 0)
        return -1;
    return WriteOriginSteps(pdev, -static_cast<int64_t>(t.originX),
                            -static_cast<int64_t>(t.originY), -kOriginStep, kOriginStep, false);
}

int WriteXlSetPageOrigin(RmPdev* pdev, int16_t x, int16_t y)
{
    if (WriteXlSInt16Xy(pdev, x, y) != 0 || WriteXlAttrId(pdev, XlAttr::PageOrigin) != 0 ||
        WriteXlByte(pdev, XlOp::SetPageOrigin) != 0)
        return -1;
    MarkXlClipUnknown(pdev);
    return 0;
}

int WriteXlSetPageRotation(RmPdev* pdev, int32_t angle)
{
    if (angle < -360 || angle > 360)
        angle %= 360;
    if (WriteXlSInt16Attr(pdev, static_cast<int16_t>(angle), XlAttr::PageAngle) != 0 ||
        WriteXlByte(pdev, XlOp::SetPageRotation) != 0)
        return -1;
    MarkXlClipUnknown(pdev);
    return 0;
}

int WriteXlSetPageScale(RmPdev* pdev, float x, float y)
{
    if (WriteXlReal32Xy(pdev, x, y) != 0 || WriteXlAttrId(pdev, XlAttr::PageScale) != 0 ||
        WriteXlByte(pdev, XlOp::SetPageScale) != 0)
        return -1;
    MarkXlClipUnknown(pdev);
    return 0;
}

int WriteXlComment(RmPdev* pdev, const char* text)
{
    if (text == nullptr)
        return -1;
    const auto length = static_cast<uint32_t>(std::strlen(text));
    return WriteXlUByteArray(pdev, length, reinterpret_cast<const uint8_t*>(text)) == 0 &&
                   WriteXlAttrId(pdev, XlAttr::CommentData) == 0 &&
                   WriteXlByte(pdev, XlOp::Comment) == 0
               ? 0
               : -1;
}

int SetPageCtm(RmPageState* state, const XlMatrix& matrix)
{
    if (state == nullptr)
        return -1;
    if (state->ctm.valid != 0 && std::memcmp(state->ctm.m, matrix.m, sizeof(matrix.m)) == 0)
        return 0;
    if (WriteXlPageCtm(state->pdev, matrix.m) != 0)
        return -1;
    std::memcpy(state->ctm.m, matrix.m, sizeof(matrix.m));
    return 0;
}

int ResetPageCtm(RmPageState* state)
{
    if (state == nullptr)
        return -1;
    if (state->cacheResetMode == 1)
        (void)ResetXlStateCache(state->pdev);
    (void)ResetXlStateCache(state->pdev);
    std::fill(std::begin(state->ctm.m), std::end(state->ctm.m), 0.0f);
    return 0;
}

int GetNupCellRect(RmCellRect* rect, const RmPageState* state, const RmLayoutState* layout,
                   uint32_t index, uint32_t side)
{
    (void)state;
    (void)side;
    if (rect == nullptr || layout == nullptr || index >= layout->nupCells)
        return -1;
    const uint32_t n = layout->nupCells;
    // Cells along the sheet's longer side: 2 and 8 lie in one and two rows of the long side.
    uint32_t along = 1;
    while (along * along < n)
        ++along;
    if (n == 2 || n == 8)
        along = n / (n == 2 ? 1 : 2);
    const uint32_t across = (n + along - 1) / along;
    const bool portrait = layout->sheetHeight > layout->sheetWidth;
    const uint32_t columns = portrait ? across : along;
    const uint32_t rows = portrait ? along : across;
    const uint32_t column = index % columns;
    const uint32_t row = index / columns;
    const int64_t w = layout->sheetWidth;
    const int64_t h = layout->sheetHeight;
    rect->left = static_cast<int32_t>(w * column / columns);
    rect->right = static_cast<int32_t>(w * (column + 1) / columns);
    rect->top = static_cast<int32_t>(h * row / rows);
    rect->bottom = static_cast<int32_t>(h * (row + 1) / rows);
    return 0;
}

int WriteXlLine(RmPdev* pdev, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    return WriteXlByte(pdev, XlOp::NewPath) == 0 && WriteXlSetCursor(pdev, x1, y1) == 0 &&
                   WriteXlLinePath(pdev, x2, y2) == 0 && WriteXlByte(pdev, XlOp::PaintPath) == 0
               ? 0
               : -1;
}

int ConcatMatrix(XlMatrix* out, const XlMatrix* a, const XlMatrix* b)
{
    if (out == nullptr || a == nullptr || b == nullptr)
        return -1;
    const float* p = a->m;
    const float* q = b->m;
    const XlMatrix r{{p[0] * q[0] + p[1] * q[2], p[0] * q[1] + p[1] * q[3],
                      p[2] * q[0] + p[3] * q[2], p[2] * q[1] + p[3] * q[3],
                      p[4] * q[0] + p[5] * q[2] + q[4], p[4] * q[1] + p[5] * q[3] + q[5]}};
    *out = r;
    return 0;
}

void RegisterTempFile(LPCWSTR path)
{
    if (path == nullptr)
        return;
    std::lock_guard guard(TempFileLock());
    TempFiles().insert(path);
}

void UnregisterTempFile(LPCWSTR path)
{
    if (path == nullptr)
        return;
    std::lock_guard guard(TempFileLock());
    TempFiles().erase(path);
}

int PurgeRegisteredTempFiles()
{
    return 0;
}

bool IsTempFileRegistered(LPCWSTR path)
{
    std::lock_guard guard(TempFileLock());
    return path != nullptr && TempFiles().count(path) != 0;
}

} // namespace Qvpf
