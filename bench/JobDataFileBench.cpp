// StartDoc's job-data step with a 1 MB job-data file (found by the job's record, checked, read,
// applied item by item and deleted) beside reading and deleting the same file alone.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "core/util/FileHelpers.h"
#include "core/util/SpoolerInfo.h"
#include "render/base/DocumentInfoUni.h"
#include "render/job/CEscapeStreamData.h"
#include "tests/support/JobDataWriter.h"
#include "tools/sample/SamplePrinter.h"
#include "bench/support/BenchPrinter.h"
#include "platform/WinFile.h"
#include "platform/WinSpool.h"
#include "platform/emu/EmuMachine.h"

namespace {

using QvBench::Die;

// A job of the sample printer and its job-data file's path and bytes: the job-information
// packet, 4 KB of feature pairs, a 1 MB fax cover sheet and the marking values.
struct CJobData
{
    HANDLE printer = nullptr;
    DWORD jobId = 0;
    // The temp folder plus the name that JobDataFileName makes from the job's JOB_INFO_1 record,
    // so it is known only once the job has been started.
    std::u16string path;
    std::vector<BYTE> bytes;
};

// Built on the first call and kept for the process, so both benchmarks share one printer handle,
// one job and one set of bytes. Only the path and the bytes are prepared here; WriteJobData puts
// the file on disk.
CJobData& Job()
{
    static CJobData d = [] {
        CJobData s;
        QvEmu::UseFreshMachine();
        if (QvSample::InstallSamplePrinter() != ERROR_SUCCESS)
            Die("cannot install the sample printer");
        // OpenPrinterW takes a non-const name, hence the writable copy of the constant.
        std::u16string name(QvSample::kPrinterName);
        if (!OpenPrinterW(name.data(), &s.printer, nullptr))
            Die("cannot open the sample printer");
        DOC_INFO_1W doc{const_cast<LPWSTR>(u"Bench"), nullptr, const_cast<LPWSTR>(u"RAW")};
        s.jobId = StartDocPrinterW(s.printer, 1, reinterpret_cast<LPBYTE>(&doc));
        // Level 1 has to match the JOB_INFO_1W that the buffer is read as below.
        Qvpf::JobInfoBuffer job{{}, s.printer, s.jobId, 1};
        std::u16string folder;
        // The zero job id is tested first, so no record is asked for when StartDocPrinterW failed.
        if (s.jobId == 0 || !Qvpf::LoadJobInfo(job) || !Qvpf::GetTempFolderPath(folder))
            Die("no job");
        s.path = folder + QvTest::JobDataFileName(*job.As<JOB_INFO_1W>());
        std::string pairs;
        // Each name ends in the length reached so far, which keeps the names distinct: Feature0
        // and its option take 16 bytes, so the next is Feature16, then Feature33. The length is
        // tested before a pair is added, so the text may end a few bytes past 4096.
        while (pairs.size() < 4096)
            pairs += std::string("Feature") + std::to_string(pairs.size()) + '\0' + "Option" + '\0';
        s.bytes = QvTest::CJobDataWriter()
                      .Add(0x1002, QvTest::JobInfoPacket({{17, 4, QvTest::BytesOf("Print")}}))
                      .Add(0x2001, QvTest::BytesOf(pairs))
                      .Add(0x2003, std::vector<BYTE>(1u << 20, 0x5A))
                      .Add(0x2007, std::vector<BYTE>(8, 1))
                      .Bytes();
        return s;
    }();
    return d;
}

// Both benchmarks consume the file in every pass, so this runs once per iteration. CREATE_ALWAYS
// also replaces a file left from an earlier run.
void WriteJobData(const CJobData& d)
{
    HANDLE file = CreateFileW(d.path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    // A short write counts as a failure, since the throughput is worked out from the full size of
    // the bytes.
    if (file == INVALID_HANDLE_VALUE ||
        !WriteFile(file, d.bytes.data(), static_cast<DWORD>(d.bytes.size()), &written, nullptr) ||
        written != d.bytes.size())
        Die("cannot write the job-data file");
    // The handle was opened without sharing, so the timed code could not open the file while it
    // stayed open.
    CloseHandle(file);
}

void BM_StartDocJobDataFile(benchmark::State& state)
{
    CJobData& d = Job();
    for (auto _ : state) {
        // Writing the file and constructing the record stay out of the timing. The record's
        // destruction at the end of the loop body is timed.
        state.PauseTiming();
        WriteJobData(d);
        Qvpf::DocumentInfoUni info;
        state.ResumeTiming();
        // Stopping here keeps a load that found nothing from being timed as a very fast one.
        if (!Qvpf::CEscapeStreamData().Load(d.printer, d.jobId, nullptr, info, {}))
            Die("the file was not loaded");
        benchmark::DoNotOptimize(info.jobInfo.SideBuffer(Qvpf::EJobInfoSide::FaxCoverSheet));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * d.bytes.size()));
}
BENCHMARK(BM_StartDocJobDataFile)->Unit(benchmark::kMicrosecond);

void BM_ReadJobDataFile(benchmark::State& state)
{
    CJobData& d = Job();
    // Kept across iterations, so only the first resize allocates and fills the memory; later
    // passes read into the same block.
    std::vector<BYTE> buffer;
    for (auto _ : state) {
        state.PauseTiming();
        WriteJobData(d);
        state.ResumeTiming();
        HANDLE file = CreateFileW(d.path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
        LARGE_INTEGER size{};
        DWORD read = 0;
        if (file == INVALID_HANDLE_VALUE || !GetFileSizeEx(file, &size))
            Die("cannot open the job-data file");
        buffer.resize(static_cast<size_t>(size.QuadPart));
        if (!ReadFile(file, buffer.data(), static_cast<DWORD>(buffer.size()), &read, nullptr))
            Die("cannot read the job-data file");
        // The handle does not share deletion, so it must be closed before DeleteFileW can succeed.
        CloseHandle(file);
        DeleteFileW(d.path.c_str());
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * d.bytes.size()));
}
BENCHMARK(BM_ReadJobDataFile)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
