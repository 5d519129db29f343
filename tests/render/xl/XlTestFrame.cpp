// The PCL XL tests' render device and page wrapper.
#include "tests/render/xl/XlTestFrame.h"

#include "render/xl/XlStateCache.h"
#include "tests/support/TestFiles.h"
#include "platform/WinModule.h"
#include "platform/WinSpool.h"
#include "platform/emu/EmuSpooler.h"
#include "tools/sample/SamplePrinter.h"
#include "tools/testkit/XlFramePage.h"

namespace QvTest {

using namespace Qvpf;

CXlTestFrame::CXlTestFrame(bool resources)
{
    (void)QvSample::InstallSamplePrinter();
    m_pdev.magic = kRmPdevMagic;
    m_pdev.closingMagic = kRmPdevMagic;
    // Points into this object, so a frame that was copied or moved would still refer to the old
    // one.
    m_pdev.pageState.pdev = &m_pdev;
    (void)ResetXlStateCache(&m_pdev);
    if (resources) {
        const std::u16string dll = QvEmu::DriverFolder() + u"\\QVVC7Str.dll";
        // Mapped as data: its resources can be read, but its code does not run.
        m_resources = LoadLibraryExW(dll.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    }
    m_pdev.outputSink.reset(CreateXlOutputSink(m_resources));
    if (m_pdev.outputSink != nullptr)
        (void)OpenSinkFile(m_pdev.outputSink.get(), std::u16string(kFrameFile).c_str());
}

// The sink was created with the module handle, so it goes before the module is freed. After
// FinishJob m_inDoc is off, so the document is not ended twice.
CXlTestFrame::~CXlTestFrame()
{
    if (m_printer != nullptr) {
        if (m_inDoc)
            (void)EndDocPrinter(m_printer);
        (void)ClosePrinter(m_printer);
    }
    m_pdev.outputSink.reset();
    if (m_resources != nullptr)
        (void)FreeLibrary(m_resources);
}

// Flushes first, since bytes still held by the sink would be missing from the file. An open sink
// file selects the frame file; otherwise the job file is read.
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
    // Set before the next step can fail, so the destructor ends the document in that case too.
    m_inDoc = true;
    if (CloseSinkFile(Sink()) != 0)
        return false;
    Sink()->printer = m_printer;
    QvEmu::ClearPrinterWrites();
    return true;
}

// The sink closes first, so whatever it still sends falls inside the document.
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
    return BeginXlFramePage(Pdev(), dpi);
}

int CXlTestFrame::EndPage()
{
    return EndXlFramePage(Pdev());
}

} // namespace QvTest
