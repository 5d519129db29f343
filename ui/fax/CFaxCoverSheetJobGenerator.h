// The cover page of a fax job: drawn on a memory DC of the printer through the drawing
// back-end that "PDLKind" chooses, framed as one page, and handed out as a PdlBuffer.
#pragma once

#include <string>
#include <vector>

#include "ui/fax/CoverSheetLayout.h"
#include "ui/fax/FaxAddressRecord.h"
#include "ui/fax/FaxCoverSheetInjection.h"
#include "ui/fax/PdlBuffer.h"
#include "platform/WinGdi.h"

namespace Qvpf {

class CDeviceModelMgr;
class IDataMgr;

// "A4" for paper byte 0, "Letter" for 1, else empty; empty without a record.
[[nodiscard]] std::string GetCoverPaperName(const FaxCoverSheetData& record);

template <class TModel>
class CFaxCoverSheetJobGenerator
{
public:
    CFaxCoverSheetJobGenerator() = default;
    virtual ~CFaxCoverSheetJobGenerator() = default;

    // The paper's "PaperDimension" in micrometres; {0, 0} when the description has none.
    [[nodiscard]] FaxPaperSize GetPageGeometry(IDataMgr& data, const std::string& paperName);
    // A new buffer with the cover page, empty when none could be made: no model of the type, no
    // printer or DEVMODE, a "PDLKind" other than "PS" or "PCL", or a back-end
    // without a resolution. A printer that gives no DC is drawn for on a DC of the screen.
    // `trace`, when set, gets the texts drawn.
    [[nodiscard]] PdlBuffer Generate(IDataMgr& data, HANDLE printer,
                                     const FaxCoverSheetData& record, const DEVMODEW* devmode,
                                     std::vector<CoverTextDrawn>* trace = nullptr);
    // The fills the last Generate's back-end was asked for.
    [[nodiscard]] const std::vector<CRecordedFill>& Fills() const { return m_fills; }

private:
    std::vector<CRecordedFill> m_fills;
};

extern template class CFaxCoverSheetJobGenerator<CDeviceModelMgr>;

} // namespace Qvpf
