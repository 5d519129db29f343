// What the document events call of the parts of the user interface still to come: the
// watermark, header and footer drawing, the marking items and the PostScript watermark texts.
// Each answers as the document goes on without it: nothing is drawn, nothing is added. Retired
// when ui/watermark/ arrives.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "platform/WinGdi.h"
#include "platform/WinTypes.h"

namespace Qvpf {

class CDocEvent;
class CRenderSendData;
class IDeviceModelMgr;

inline constexpr size_t kPageInfoSize = 44;
inline constexpr size_t kHeaderFooterRecordSize = 768;

// The header and footer drawing's record of the Unidrv object.
struct HeaderFooterContext
{
    IDeviceModelMgr* model = nullptr;
    const void* description = nullptr;
    const DEVMODEW* devmode = nullptr;
    BYTE record[kHeaderFooterRecordSize] = {};
    HANDLE printer = nullptr;
    std::u16string documentName;
};

namespace DocEventSeams {

// Drawing on the application's device context: succeeds without drawing.
[[nodiscard]] bool PaintPageWatermark(IDeviceModelMgr* model, const DEVMODEW* devmode, HDC dc,
                                      std::span<const BYTE, kPageInfoSize> pageInfo);
[[nodiscard]] int32_t DrawHeaderFooter(HeaderFooterContext& context, HDC dc,
                                       std::span<const BYTE, kPageInfoSize> pageInfo,
                                       bool endOfDocument);
// Leaves the record as it is (zero from its creation).
void FillHeaderFooterRecord(HeaderFooterContext& context);
// Adds no marking items; 1.
[[nodiscard]] int32_t AddMarkingData(CDocEvent& event, CRenderSendData& container);

// The PostScript watermark texts of a page: empty.
struct PsWatermarkPage
{
    IDeviceModelMgr* model = nullptr;
    HANDLE printer = nullptr;
    const DEVMODEW* devmode = nullptr;
    uint16_t pageIndex = 0;
    bool landscape = false;
    int16_t paperLength = 0;
    int16_t paperWidth = 0;
    int16_t printQuality = 0;
    int32_t area[4] = {};
};
[[nodiscard]] std::string EndPageSetupText(const PsWatermarkPage& page);
[[nodiscard]] std::string EndSetupText(const PsWatermarkPage& page);
[[nodiscard]] std::string ShowPageText(const PsWatermarkPage& page);

} // namespace DocEventSeams

} // namespace Qvpf
