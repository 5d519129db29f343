// The capability classes by index.
#include "ui/caps/CapsCompute.h"

#include "ui/caps/CDevCaps.h"
#include "platform/WinGdi.h"

namespace Qvpf {

namespace {

// The computations of this row are not in the plug-in yet: the core driver answers.
std::unique_ptr<CDevCaps> LeftToCore(const CCapsMakeArgs&)
{
    return nullptr;
}

using enum ECapsCore;

constexpr CCapsRow kCapsRows[] = {
    {DC_PAPERS, PostScript, "CDevCap_PaperCaps_PS", kCapsListSuccess, true, LeftToCore},
    {DC_PAPERS, Unidrv, "CDevCap_PaperCaps_Uni", kCapsListSuccess, true, LeftToCore},
    {DC_PAPERSIZE, PostScript, "CDevCap_PaperCaps_PS", kCapsListSuccess, true, LeftToCore},
    {DC_PAPERSIZE, Unidrv, "CDevCap_PaperCaps_Uni", kCapsListSuccess, true, LeftToCore},
    {DC_MINEXTENT, Either, "CDevCap_xxxExtentCaps", S_OK, true, LeftToCore},
    {DC_MAXEXTENT, Either, "CDevCap_xxxExtentCaps", S_OK, true, LeftToCore},
    {DC_BINS, Either, "CDevCap_InputBinCaps", kCapsListSuccess, true, LeftToCore},
    {DC_DUPLEX, Either, "CDevCap_Duplex", S_OK, true, LeftToCore},
    {DC_BINNAMES, Either, "CDevCap_InputBinCaps", kCapsListSuccess, true, LeftToCore},
    {DC_ENUMRESOLUTIONS, Either, "CDevCap_EnumResolutions", kCapsListSuccess, true, LeftToCore},
    {DC_TRUETYPE, Either, "CDevCap_TrueType", S_OK, false, LeftToCore},
    {DC_PAPERNAMES, PostScript, "CDevCap_PaperCaps_PS", kCapsListSuccess, true, LeftToCore},
    {DC_PAPERNAMES, Unidrv, "CDevCap_PaperCaps_Uni", kCapsListSuccess, true, LeftToCore},
    {DC_ORIENTATION, Either, "CDevCap_OrientationCaps", S_OK, false, LeftToCore},
    {DC_COLLATE, PostScript, "CDevCap_CollateCaps_PS", kCapsListSuccess, true, LeftToCore},
    {DC_COLLATE, Unidrv, "CDevCap_CollateCaps", S_OK, false, LeftToCore},
    {DC_STAPLE, Either, "CDevCap_Staple", S_OK, true, LeftToCore},
    {DC_COLORDEVICE, Unidrv, "CDevCap_ColorDevice", S_OK, true, LeftToCore},
    {DC_NUP, Either, "CDevCap_NupCaps", kCapsListSuccess, false, LeftToCore},
};

} // namespace

std::span<const CCapsRow> CapsRows()
{
    return kCapsRows;
}

const CCapsRow* FindCapsRow(std::span<const CCapsRow> rows, WORD capability, bool postScript)
{
    const ECapsCore core = postScript ? PostScript : Unidrv;
    for (const CCapsRow& row : rows)
        if (row.capability == capability && (row.core == Either || row.core == core))
            return &row;
    return nullptr;
}

} // namespace Qvpf
