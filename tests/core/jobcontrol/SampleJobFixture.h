// The sample printer as the rendering plug-in starts a job on a machine of fixed facts (user
// alice on OFFICE7 at 192.0.2.7, 7 March 2025 14:05:09 UTC), with the job's header and trailer as
// text.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "core/manager/CDeviceModelMgr.h"
#include "core/util/CHandleOwner.h"
#include "platform/WinSpool.h"
#include "platform/emu/EmuMachine.h"
#include "platform/emu/EmuSock.h"
#include "platform/emu/EmuSystem.h"
#include "tests/core/jobcontrol/FixedClock.h"
#include "tools/jobstart/RenderJobStart.h"
#include "tools/sample/SamplePrinter.h"

namespace QvTest {

class CSampleJobFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        QvEmu::SetUserName(u"alice");
        QvEmu::SetComputerName(u"OFFICE7");
        SetFixedClock();
        const std::string_view addresses[] = {"127.0.0.1", "192.0.2.7"};
        ASSERT_TRUE(QvEmu::SetHostAddresses("office7", addresses));
        ASSERT_EQ(QvSample::InstallSamplePrinter(), static_cast<DWORD>(ERROR_SUCCESS));
        std::u16string name(QvSample::kPrinterName);
        PRINTER_DEFAULTSW access{nullptr, nullptr, PRINTER_ALL_ACCESS};
        ASSERT_TRUE(OpenPrinterW(name.data(), m_printer.Out(), &access));
        std::string error;
        ASSERT_TRUE(m_job.Open(m_printer.Get(), error)) << error;
    }
    std::string JobControl(bool header)
    {
        const std::vector<BYTE> bytes = m_job.JobControl(header);
        return {bytes.begin(), bytes.end()};
    }

    Qvpf::CPrinterHandle m_printer;
    QvJobStart::CRenderJob m_job;
};

} // namespace QvTest
