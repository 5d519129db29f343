// The fax cover-sheet job.
#include "ui/fax/CFaxCoverSheetJobGenerator.h"

#include <cstdlib>

#include "core/interfaces/IDataMgr.h"
#include "core/manager/CDeviceModelMgr.h"
#include "core/util/SpoolerInfo.h"
#include "platform/WinSpool.h"

namespace Qvpf {

namespace {

// Turns a fax cover-sheet record into the bytes of one printed page. Generate picks the framing by
// the "PDLKind" setting, reads the printer's name and DEVMODE, and makes a memory DC that CDcOwner
// deletes on every way out. DrawCoverSheet draws through a graphics object whose output collects
// in a spooler. The injection's Begin, the spooled drawing and the injection's End are then put
// together in that order. A missing precondition gives an empty buffer.
class CDcOwner
{
public:
    explicit CDcOwner(HDC dc) : m_dc(dc) {}
    ~CDcOwner()
    {
        if (m_dc != nullptr)
            (void)DeleteDC(m_dc);
    }
    CDcOwner(const CDcOwner&) = delete;
    CDcOwner& operator=(const CDcOwner&) = delete;
    [[nodiscard]] HDC Get() const { return m_dc; }

private:
    HDC m_dc;
};

} // namespace

std::string GetCoverPaperName(const FaxCoverSheetData& record)
{
    switch (record.Byte(kFaxCoverPaperAt)) {
    case kFaxPaperA4:
        // The code for A4 is 0, so the Empty test keeps a missing record from passing as an A4
        // one.
        return record.Empty() ? std::string() : "A4";
    case kFaxPaperLetter:
        return "Letter";
    default:
        return {};
    }
}

// Needs at least two values, taken in the order given: "210000" and "297000" give {210000,
// 297000}. atoi turns text that is no number into 0.
template <class TModel>
FaxPaperSize CFaxCoverSheetJobGenerator<TModel>::GetPageGeometry(IDataMgr& data,
                                                                 const std::string& paperName)
{
    IDeviceModelMgr* model = data.GetDeviceModelMgr();
    std::vector<std::string> values;
    if (model == nullptr || paperName.empty() ||
        model->GetOptionAttribute("PaperSize", paperName, "PaperDimension", values) != S_OK ||
        values.size() < 2)
        return {};
    return {std::atoi(values[0].c_str()), std::atoi(values[1].c_str())};
}

template <class TModel>
PdlBuffer CFaxCoverSheetJobGenerator<TModel>::Generate(IDataMgr& data, HANDLE printer,
                                                       const FaxCoverSheetData& record,
                                                       const DEVMODEW* devmode,
                                                       std::vector<CoverTextDrawn>* trace)
{
    // Cleared before the first early return, so Fills never shows those of an earlier call after a
    // failure.
    m_fills.clear();
    // dynamic_cast passes a null pointer through as null, so the one test below covers both a
    // missing model and one of another type.
    auto* model = dynamic_cast<TModel*>(data.GetDeviceModelMgr());
    if (model == nullptr || printer == nullptr || devmode == nullptr)
        return {};
    std::string pdlKind;
    if (data.GetSetting("PDLKind", pdlKind) != S_OK)
        return {};
    const std::unique_ptr<IDFaxCoverSheetInjection> injection = MakeFaxCoverSheetInjection(pdlKind);
    if (injection == nullptr)
        return {};

    // Owns the memory that printerInfo points into, so it must live until CreateDCW has used the
    // name and the DEVMODE. The level has to match the PRINTER_INFO_2W read from it.
    PrinterInfoBuffer info;
    info.printer = printer;
    info.level = 2;
    const PRINTER_INFO_2W* printerInfo =
        LoadPrinterInfo(info) ? info.As<PRINTER_INFO_2W>() : nullptr;
    if (printerInfo == nullptr || printerInfo->pPrinterName == nullptr)
        return {};
    // All drawing goes to a memory DC of the printer; the printer DC itself is not kept. The
    // memory DC only turns text into outlines, so where the printer gives no DC one of the
    // screen serves and the page is not lost.
    HDC memoryDc = nullptr;
    {
        const CDcOwner printerDc(
            CreateDCW(u"WINSPOOL", printerInfo->pPrinterName, nullptr, printerInfo->pDevMode));
        memoryDc = CreateCompatibleDC(printerDc.Get());
    }
    // Declared ahead of the print DC and the graphics, so the memory DC is deleted after both are
    // gone.
    const CDcOwner memory(memoryDc);
    if (memory.Get() == nullptr)
        return {};

    CPrintDC printDc(memory.Get(), *model, devmode);
    CXSpooler spooler;
    printDc.AttachSpooler(&spooler);
    CGraphics graphics(printDc);
    const POINT resolution = graphics.Resolution();
    // A back-end without a resolution would scale the page by an infinite factor.
    if (resolution.x <= 0 || resolution.y <= 0)
        return {};

    const std::string paperName = GetCoverPaperName(record);
    const FaxPaperSize paper = GetPageGeometry(data, paperName);
    PdlBuffer out;
    injection->Begin(paperName, paper, {resolution.x, resolution.y}, out);
    // The result of the drawing is not used: a page that stopped part way is still framed and
    // returned with what was drawn.
    CoverSheetLayout layout{graphics, memory.Get(), GDIInfo(), record, data, trace};
    (void)DrawCoverSheet(layout);
    // Copied out here because the print DC and its driver end with this call.
    m_fills = printDc.Driver().Fills();
    (void)AppendPdlBuffer(out, spooler.Buffer().Data());
    injection->End(out);
    PdlBuffer copy;
    (void)AppendPdlBuffer(copy, out.Data());
    return copy;
}

// The member definitions are in a .cpp, so a further TModel needs its own instantiation here,
// matched by an extern declaration in the header.
template class CFaxCoverSheetJobGenerator<CDeviceModelMgr>;

} // namespace Qvpf
