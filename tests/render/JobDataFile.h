// The job-data file the user-interface side leaves for the coming job of the sample printer.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/util/FileHelpers.h"
#include "core/util/SpoolerInfo.h"
#include "tests/support/JobDataWriter.h"
#include "tools/sample/SamplePrinter.h"
#include "platform/WinFile.h"
#include "platform/WinSpool.h"

namespace QvTest {

// The path the user-interface side names the coming job's file by: with the clock standing
// still, the job is submitted by the same user on the same machine at the time a probe job shows.
inline std::u16string NextJobDataPath()
{
    std::u16string name(QvSample::kPrinterName);
    HANDLE printer = nullptr;
    EXPECT_TRUE(OpenPrinterW(name.data(), &printer, nullptr));
    DOC_INFO_1W doc{const_cast<LPWSTR>(u"probe"), nullptr, const_cast<LPWSTR>(u"RAW")};
    Qvpf::JobInfoBuffer job{
        {}, printer, StartDocPrinterW(printer, 1, reinterpret_cast<LPBYTE>(&doc)), 1};
    EXPECT_TRUE(Qvpf::LoadJobInfo(job));
    const std::u16string file = JobDataFileName(*job.As<JOB_INFO_1W>());
    (void)EndDocPrinter(printer);
    ClosePrinter(printer);
    std::u16string folder;
    EXPECT_TRUE(Qvpf::GetTempFolderPath(folder));
    return folder + file;
}

inline void WriteJobData(const std::u16string& path, const std::vector<BYTE>& bytes)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    EXPECT_TRUE(WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
    CloseHandle(file);
}

} // namespace QvTest
