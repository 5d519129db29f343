// The sheet's caller record.
#include "ui/printer/CSystemUIInfo.h"

#include <vector>

#include "core/util/LanguageHelpers.h"
#include "core/util/SpoolerInfo.h"
#include "ui/printer/PrinterState.h"
#include "platform/WinSpool.h"

namespace Qvpf {

namespace {

// DetectUiHost's request kinds.
constexpr int32_t kRequestDeviceSheet = 0;
constexpr int32_t kRequestUserDefaults = 1;
constexpr int32_t kRequestDocument = 2;
constexpr int32_t kRequestNoParameters = 3;

} // namespace

// An early return leaves the members not yet filled at their defaults, so mayChange stays 0 unless
// the parameters were seen.
CSystemUIInfo::CSystemUIInfo(const PROPSHEETUI_INFO* info, int32_t kind) : sheetKind(kind)
{
    if (info == nullptr)
        return;
    comPropSheet = info->hComPropSheet;
    comPropSheetCallback = info->pfnComPropSheet;
    parameters = reinterpret_cast<const OEMUIPSPARAM*>(info->lParamInit);
    if (parameters == nullptr)
        return;
    hasParameters = 1;
    printer = parameters->hPrinter;
    if (parameters->pPrinterName != nullptr)
        printerName = parameters->pPrinterName;
    // The permission flag differs by sheet kind, so a sheet must be tested against its own one to
    // lock the right settings.
    const DWORD noPermission = kind == kDocumentSheet ? DM_NOPERMISSION_DOC : DM_NOPERMISSION;
    mayChange = (parameters->dwFlags & noPermission) == 0 ? 1 : 0;
}

int32_t CSystemUIInfo::GetHostKind(HWND from, int32_t* match)
{
    // kHostOther doubles as "not asked yet": once another kind is found, later calls return it
    // with its title result, and `from` no longer matters.
    if (m_hostKind == kHostOther) {
        int32_t request = kRequestNoParameters;
        // Parameters with DM_USER_DEFAULT on a document sheet ask as kind 1, the one for which
        // DetectUiHost tests the window title; a CPrintingUIInfo has no parameters and asks as 3.
        if (hasParameters != 0 && parameters != nullptr)
            request = sheetKind == kDeviceSheet                      ? kRequestDeviceSheet
                      : (parameters->dwFlags & DM_USER_DEFAULT) != 0 ? kRequestUserDefaults
                                                                     : kRequestDocument;
        int32_t found = kTitleNotTested;
        m_hostKind = DetectUiHost(from, GetPrinterDriverName(printer), request, found);
        titleMatch = found;
    }
    if (match != nullptr)
        *match = titleMatch;
    return m_hostKind;
}

bool CSystemUIInfo::GetHelpFile(std::u16string& file)
{
    file.clear();
    std::vector<std::u16string> candidates;
    (void)GetHelpFileCandidates(printer, candidates);
    const std::u16string suffix = UiLanguageSuffix(0);
    const std::u16string* shortest = nullptr;
    for (const std::u16string& candidate : candidates) {
        // The first file with the language suffix in its path wins at once. Without one the
        // shortest wins, the earlier on a tie: of "qv.chm" and "qv_de.chm" that is "qv.chm".
        if (!suffix.empty() && candidate.find(suffix) != std::u16string::npos) {
            file = candidate;
            return true;
        }
        if (shortest == nullptr || candidate.size() < shortest->size())
            shortest = &candidate;
    }
    if (shortest == nullptr)
        return false;
    file = *shortest;
    return true;
}

CPrintingUIInfo::CPrintingUIInfo(HANDLE handle)
{
    sheetKind = kDocumentSheet;
    if (handle == nullptr)
        return;
    printer = handle;
    printerName = GetPrinterName(handle);
    mayChange = 1;
}

} // namespace Qvpf
