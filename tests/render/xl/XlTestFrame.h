// A render device with a live output sink for the PCL XL tests: the sink writes to a file of its
// own or, attached, to a spooler job of the sample printer.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "render/base/RmPdev.h"
#include "render/xl/XlOutputSink.h"
#include "tools/testkit/XlFramePage.h"
#include "platform/WinTypes.h"

namespace QvTest {

inline constexpr std::u16string_view kFrameFile = u"C:\\Jobs\\xl-frame.pxl";
inline constexpr std::u16string_view kFrameJobFile = u"C:\\Jobs\\xl-frame.prn";

class CXlTestFrame
{
public:
    // The sample printer installed, a fresh render device with every cached state unknown, and
    // its sink writing to kFrameFile; with `resources`, the sample's string DLL for messages.
    explicit CXlTestFrame(bool resources = false);
    ~CXlTestFrame();
    CXlTestFrame(const CXlTestFrame&) = delete;
    CXlTestFrame& operator=(const CXlTestFrame&) = delete;

    [[nodiscard]] Qvpf::RmPdev* Pdev() { return &m_pdev; }
    [[nodiscard]] Qvpf::XlOutputSink* Sink() { return m_pdev.outputSink.get(); }
    [[nodiscard]] HMODULE Resources() const { return m_resources; }

    // Everything written so far (the buffer flushed first) and what came after a mark.
    [[nodiscard]] std::string Output();
    [[nodiscard]] size_t Mark() { return Output().size(); }
    [[nodiscard]] std::string Since(size_t mark) { return Output().substr(mark); }

    // The sink moves to a spooler job of the sample printer whose file is kFrameJobFile
    // (printer mode); false when the job cannot start.
    [[nodiscard]] bool AttachPrinter();
    // Ends the printer job: the sink closed, the document ended; the job file's bytes.
    [[nodiscard]] std::string FinishJob();

    // The page around what the writers draw (XlFramePage.h).
    int BeginPage(uint16_t dpi);
    int EndPage();

private:
    Qvpf::RmPdev m_pdev;
    HMODULE m_resources = nullptr;
    HANDLE m_printer = nullptr;
    bool m_inDoc = false;
};

} // namespace QvTest
