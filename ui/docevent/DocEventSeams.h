// What the document events call of the parts of the user interface still to come: the fax
// library proxy, the sheet framework's dialogs, the document monitor, the web page, the escape query service, the fax cover
// sheet and the watermark, header and footer drawing. Each answers as the document goes on
// without it: checks pass, nothing is shown or drawn, nothing is added.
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
class CSystemUIInfo;
class IDataMgr;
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

// The fax library proxy: no library is loaded yet, so it offers only the plain start call and
// every start call answers 0 without asking anyone (no text, no cancel).
enum class EFaxStartCall
{
    Plain, // StartDocFax
    Ex,    // StartDocFaxEx, with the cover-sheet record
    Ex3    // StartDocFaxEx3, with the cover-sheet record when the cover sheet is supported
};
struct FaxStartAnswer
{
    int32_t answer = 0; // 1 done, 0 cancelled or not asked, other failure
    std::string text;   // the destination text of an answer 1
    bool cancelled = false;
};
[[nodiscard]] bool FaxLibraryOffersStartDocFaxEx3(CSystemUIInfo& info, IDataMgr& data);
[[nodiscard]] FaxStartAnswer StartFaxDocument(CSystemUIInfo& info, IDataMgr& data,
                                              EFaxStartCall call, HWND owner, bool coverSheet);

// The sheet framework's dialogs by layout name, run modally: no dialog class exists yet, so none
// is made. A test or host may register the one dialog class it stands in with.
class CDspDialog
{
public:
    virtual ~CDspDialog() = default;
    // 1 when the user confirmed, 2 cancelled.
    virtual int32_t Execute(HWND owner) = 0;
};
using DialogClassFactory = std::unique_ptr<CDspDialog> (*)(const std::string& name,
                                                          CSystemUIInfo& info, IDataMgr& data);
[[nodiscard]] std::unique_ptr<CDspDialog> CreateDialog(const std::string& name,
                                                       CSystemUIInfo& info, IDataMgr& data);
void RegisterDialogClass(DialogClassFactory factory);

// The escape query service: no session, so escape events are not handled.
[[nodiscard]] bool CreateDdmQuerySession(HANDLE printer, int escape, const void* input);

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
