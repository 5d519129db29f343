// The PCL XL tests' render device and page wrapper.
#include "tests/render/xl/XlTestFrame.h"

#include "render/xl/XlEncoders.h"
#include "render/xl/XlStateCache.h"
#include "tests/support/TestFiles.h"
#include "platform/WinModule.h"
#include "platform/WinSpool.h"
#include "platform/emu/EmuSpooler.h"
#include "tools/sample/SamplePrinter.h"

namespace QvTest {

using namespace Qvpf;

CXlTestFrame::CXlTestFrame(bool resources)
{
    (void)QvSample::InstallSamplePrinter();
    m_pdev.magic = kRmPdevMagic;
    m_pdev.closingMagic = kRmPdevMagic;
    m_pdev.pageState.pdev = &m_pdev;
    (void)ResetXlStateCache(&m_pdev);
    if (resources) {
        const std::u16string dll = QvEmu::DriverFolder() + u"\\QVVC7Str.dll";
        m_resources = LoadLibraryExW(dll.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    }
    m_pdev.outputSink = CreateXlOutputSink(m_resources);
    if (m_pdev.outputSink != nullptr)
        (void)OpenSinkFile(m_pdev.outputSink, std::u16string(kFrameFile).c_str());
}

CXlTestFrame::~CXlTestFrame()
{
    if (m_printer != nullptr) {
        if (m_inDoc)
            (void)EndDocPrinter(m_printer);
        (void)ClosePrinter(m_printer);
    }
    FreeXlOutputSink(m_pdev.outputSink);
    if (m_resources != nullptr)
        (void)FreeLibrary(m_resources);
}

std::string CXlTestFrame::Output()
{
    (void)FlushOutputSink(Sink());
    return ReadHostFile(Sink() != nullptr && Sink()->file != INVALID_HANDLE_VALUE ? kFrameFile
                                                                                  : kFrameJobFile);
}

bool CXlTestFrame::AttachPrinter()
{
    std::u16string name(QvSample::kPrinterName);
    if (!OpenPrinterW(name.data(), &m_printer, nullptr))
        return false;
    std::u16string document = u"PCL XL frame";
    std::u16string output(kFrameJobFile);
    std::u16string raw = u"RAW";
    DOC_INFO_1W info{document.data(), output.data(), raw.data()};
    if (StartDocPrinterW(m_printer, 1, reinterpret_cast<LPBYTE>(&info)) == 0)
        return false;
    m_inDoc = true;
    if (CloseSinkFile(Sink()) != 0)
        return false;
    Sink()->printer = m_printer;
    QvEmu::ClearPrinterWrites();
    return true;
}

std::string CXlTestFrame::FinishJob()
{
    (void)CloseOutputSink(Sink());
    if (m_inDoc)
        (void)EndDocPrinter(m_printer);
    m_inDoc = false;
    return ReadHostFile(kFrameJobFile);
}

int CXlTestFrame::BeginPage(uint16_t dpi)
{
    static constexpr char kHeader[] = ") HP-PCL XL;2;1;Qvpf test frame\r\n";
    RmPdev* p = Pdev();
    const bool ok = WriteSinkBlock(Sink(), sizeof(kHeader) - 1, kHeader) == sizeof(kHeader) - 1 &&
                    WriteXlUByteAttr(p, 0, 134) == 0 && // Measure eInch
                    WriteXlUInt16Xy(p, dpi, dpi) == 0 &&
                    WriteXlAttrId(p, 137) == 0 &&       // UnitsPerMeasure
                    WriteXlUByteAttr(p, 0, 143) == 0 && // ErrorReport eNoReporting
                    WriteXlByte(p, 0x41) == 0 &&        // BeginSession
                    WriteXlUByteAttr(p, 0, 136) == 0 && // SourceType eDefaultDataSource
                    WriteXlUByteAttr(p, 1, 130) == 0 && // DataOrg eBinaryLowByteFirst
                    WriteXlByte(p, 0x48) == 0 &&        // OpenDataSource
                    WriteXlUByteAttr(p, 0, 40) == 0 &&  // Orientation ePortraitOrientation
                    WriteXlUByteAttr(p, 2, 37) == 0 &&  // MediaSize eA4Paper
                    WriteXlByte(p, 0x43) == 0;          // BeginPage
    p->layout.resolutionX = dpi;
    p->layout.resolutionY = dpi;
    // A4 in pixels at the resolution.
    p->layout.sheetWidth = static_cast<int32_t>(2100LL * dpi / 254);
    p->layout.sheetHeight = static_cast<int32_t>(2970LL * dpi / 254);
    (void)ResetXlStateCache(p);
    return ok ? 0 : -1;
}

int CXlTestFrame::EndPage()
{
    RmPdev* p = Pdev();
    return WriteXlByte(p, 0x44) == 0 && WriteXlByte(p, 0x49) == 0 && WriteXlByte(p, 0x42) == 0 ? 0
                                                                                               : -1;
}

} // namespace QvTest
