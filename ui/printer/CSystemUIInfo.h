// Who opened the user interface and for which printer: what a sheet, its pages and the print-time
// prompts share about their caller.
#pragma once

#include <cstdint>
#include <string>

#include "ui/process/HostDetection.h"
#include "platform/WinOemUI.h"
#include "platform/WinTypes.h"

namespace Qvpf {

// Sheet kinds.
constexpr int32_t kDocumentSheet = 1;
constexpr int32_t kDeviceSheet = 2;

// Built from the core's sheet call; the sheet framework sets the window when a page starts.
// Nothing is owned: the handles and parameters are the core's.
class CSystemUIInfo
{
public:
    CSystemUIInfo() = default;
    // `info` and its OEMUIPSPARAM (lParamInit) may be null; without parameters the record keeps
    // no printer and its user may not change settings.
    CSystemUIInfo(const PROPSHEETUI_INFO* info, int32_t sheetKind);
    virtual ~CSystemUIInfo() = default;

    // What opened the UI (host kinds of DetectUiHost), found once through `window` and kept;
    // `titleMatch`, when given, gets which title matched.
    int32_t GetHostKind(HWND window, int32_t* titleMatch = nullptr);
    // The host kind as last found; kHostOther until GetHostKind ran.
    [[nodiscard]] int32_t HostKind() const { return m_hostKind; }
    // The driver's help file for the user's UI language, else its shortest ".chm"; false and
    // empty when the driver has none.
    virtual bool GetHelpFile(std::u16string& file);

    HANDLE printer = nullptr;
    HWND window = nullptr;
    std::u16string printerName;
    uint8_t mayChange = 0;
    int32_t titleMatch = kTitleNotTested;
    int32_t sheetKind = kDocumentSheet;
    HANDLE comPropSheet = nullptr;
    const OEMUIPSPARAM* parameters = nullptr;
    PFNCOMPROPSHEET comPropSheetCallback = nullptr;
    uint8_t hasParameters = 0;

protected:
    int32_t m_hostKind = kHostOther;
};

// For print time: a document record made from a printer handle alone, with the printer's name
// (PRINTER_INFO_4) and changes allowed; a null handle leaves it empty.
class CPrintingUIInfo : public CSystemUIInfo
{
public:
    explicit CPrintingUIInfo(HANDLE printer);
};

} // namespace Qvpf
