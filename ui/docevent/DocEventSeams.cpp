// The document events' calls into the parts still to come, answering as a document without them.
#include "ui/docevent/DocEventSeams.h"

#include <atomic>

namespace Qvpf::DocEventSeams {

namespace {

std::atomic<DialogClassFactory>& DialogClassSlot()
{
    static std::atomic<DialogClassFactory> factory{nullptr};
    return factory;
}

} // namespace

std::unique_ptr<CDspDialog> CreateDialog(const std::string& name, CSystemUIInfo& info,
                                         IDataMgr& data)
{
    const DialogClassFactory factory = DialogClassSlot().load();
    if (factory == nullptr)
        return nullptr;
    return factory(name, info, data);
}

void RegisterDialogClass(DialogClassFactory factory)
{
    DialogClassSlot().store(factory);
}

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
