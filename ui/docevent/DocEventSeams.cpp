// The document events' calls into the parts still to come, answering as a document without them.
#include "ui/docevent/DocEventSeams.h"

namespace Qvpf::DocEventSeams {

bool PaintPageWatermark(IDeviceModelMgr*, const DEVMODEW*, HDC,
                        std::span<const BYTE, kPageInfoSize>)
{
    return true;
}

int32_t DrawHeaderFooter(HeaderFooterContext&, HDC, std::span<const BYTE, kPageInfoSize>, bool)
{
    return 1;
}

void FillHeaderFooterRecord(HeaderFooterContext&) {}

int32_t AddMarkingData(CDocEvent&, CRenderSendData&)
{
    return 1;
}

std::string EndPageSetupText(const PsWatermarkPage&)
{
    return {};
}

std::string EndSetupText(const PsWatermarkPage&)
{
    return {};
}

std::string ShowPageText(const PsWatermarkPage&)
{
    return {};
}

} // namespace Qvpf::DocEventSeams
