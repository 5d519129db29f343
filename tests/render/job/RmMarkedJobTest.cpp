// A marked job of the sample printer through rendplug.dll, end to end: the job data brings the
// marking blocks and two outputs, the whole job goes to a temp file, the recording marking
// library is set up in its order and makes both outputs, and each prints in a job of its own.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/util/PrinterData.h"
#include "core/util/TextConvert.h"
#include "render/job/JobDataContainer.h"
#include "tests/render/JobDataFile.h"
#include "tests/render/MarkingLibrary.h"
#include "tests/render/RendplugHarness.h"
#include "tests/support/JobDataWriter.h"
#include "tests/support/PclInterpreter.h"
#include "tests/support/TestFiles.h"
#include "tools/sample/SamplePrinter.h"
#include "platform/WinFile.h"
#include "platform/WinGdi.h"
#include "platform/WinSpool.h"
#include "platform/emu/EmuMachine.h"
#include "platform/emu/EmuResources.h"
#include "platform/emu/EmuSpooler.h"

namespace {

constexpr uint64_t kClock = 134100000000000000ull; // the submission time of the job

// The sample with the marking switch mapped to its setting and the device's marking keyword.
constexpr char kGuardmark[] = "*Feature: Guardmark\n"
                              "{\n"
                              "    *OEMDataType: OEMDM\n"
                              "    *DataType: BYTE\n"
                              "    *InputType: PickOne\n"
                              "    *DefaultOption: Off\n"
                              "    *Option: Off\n"
                              "    {\n"
                              "        *Value: 0\n"
                              "    }\n"
                              "    *Option: On\n"
                              "    {\n"
                              "        *Value: 1\n"
                              "    }\n";
constexpr char kMarkedGuardmark[] = "*CapSupport_ENABLE_GMB_INTERACTION: True\n"
                                    "*Feature: Guardmark\n"
                                    "{\n"
                                    "    *OEMDataType: OEMDM\n"
                                    "    *DataType: BYTE\n"
                                    "    *InputType: PickOne\n"
                                    "    *DdmMap: 1339\n"
                                    "    *DefaultOption: Off\n"
                                    "    *Option: Off\n"
                                    "    {\n"
                                    "        *Value: 0\n"
                                    "        *DdmMap: 0\n"
                                    "    }\n"
                                    "    *Option: On\n"
                                    "    {\n"
                                    "        *Value: 1\n"
                                    "        *DdmMap: 1\n"
                                    "    }\n";

constexpr char16_t kModel[] = u"Halden Morvik QV Vantor Color 7";

// Output n of the library: the job file's bytes behind a PJL comment naming n.
std::string Marked(const std::string& job, intptr_t n)
{
    return "\x1B%-12345X@PJL COMMENT marked " + std::to_string(n) + "\r\n" + job;
}

class RmMarkedJobTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(QvSample::InstallSamplePrinter(QvTest::SampleVariant(
                      {{kGuardmark, kMarkedGuardmark}}, "QVVantorC7_JobControl.dxdi")),
                  0u);
        QvEmu::SetClock(kClock);
        // The resource module holds the number the library is created with.
        QvEmu::CResourceModuleBuilder strings;
        ASSERT_TRUE(strings.AddString(0x0409, 8308, u"1234"));
        ASSERT_TRUE(strings.Save(QvEmu::DriverFolder() + u"\\QVRmStr.dll"));
        std::u16string name(QvSample::kPrinterName);
        HANDLE printer = nullptr;
        PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
        ASSERT_TRUE(OpenPrinterW(name.data(), &printer, &all));
        EXPECT_TRUE(Qvpf::SetPrinterDataString(printer, u"", u"ResourseStringdll", u"QVRmStr.dll"));
        ClosePrinter(printer);
    }

    // The job data: both marking blocks, the marking flag and two outputs.
    void LeaveMarkingJobData()
    {
        const std::u16string path = QvTest::NextJobDataPath();
        const std::vector<BYTE> values = {1, 0, 0, 0, 2, 0, 0, 0};
        QvTest::WriteJobData(path, QvTest::CJobDataWriter()
                                       .Add(Qvpf::kJobDataTagMarkingA, {'m', 'a', 'r', 'k'})
                                       .Add(Qvpf::kJobDataTagMarkingB, {'s', 'e', 't'})
                                       .Add(Qvpf::kJobDataTagMarkingValues, values)
                                       .Bytes());
    }

    // One page through the driver; EndDoc's answer.
    static int PrintPage()
    {
        HDC dc = CreateDCW(u"WINSPOOL", std::u16string(QvSample::kPrinterName).c_str(), nullptr,
                           nullptr);
        EXPECT_NE(dc, nullptr);
        if (dc == nullptr)
            return 0;
        DOCINFOW info{sizeof(DOCINFOW), u"Marked", nullptr, nullptr, 0};
        EXPECT_GT(StartDocW(dc, &info), 0);
        EXPECT_GT(StartPage(dc), 0);
        SelectObject(dc, GetStockObject(BLACK_BRUSH));
        EXPECT_TRUE(Rectangle(dc, 600, 600, 2400, 1800));
        EXPECT_GT(EndPage(dc), 0);
        const int ended = EndDoc(dc);
        DeleteDC(dc);
        return ended;
    }
};

} // namespace

TEST_F(RmMarkedJobTest, EachOutputOfTheLibraryPrintsInAJobOfItsOwn)
{
    QvTest::CMarkingLibrary library;
    ASSERT_TRUE(library.Loaded());
    ASSERT_TRUE(QvTest::CMarkingLibrary::RegisterModels(
        u"TYPE_1", u"\"Office A\",\"" + std::u16string(kModel) + u"\""));
    for (const char* entry : {"QVTMB_SetGMBSettings", "QVTMB_GetIDList", "QVTMB_CheckConflict",
                              "QVTMB_SetDriverSettings", "QVTMB_SetJobInfo", "QVTMB_ReleaseHandle"})
        library.answers[entry] = 1;
    library.answers["QVTMB_GetNumOfOutputs"] = 2;
    // Each output as the library writes it, with the job file it was made from.
    std::string jobFileBytes;
    std::map<intptr_t, std::string> outputs;
    std::vector<std::string> blocks;
    library.actions["QVTMB_SetGMBSettings"] = [&](const intptr_t* args) -> intptr_t {
        blocks = {
            std::string(reinterpret_cast<const char*>(args[1]), static_cast<size_t>(args[2])),
            std::string(reinterpret_cast<const char*>(args[3]), static_cast<size_t>(args[4]))};
        return 1;
    };
    library.actions["QVTMB_AddGM"] = [&](const intptr_t* args) -> intptr_t {
        jobFileBytes =
            QvTest::ReadHostFile(Qvpf::AnsiToWide(reinterpret_cast<const char*>(args[1])));
        outputs[args[4]] = Marked(jobFileBytes, args[4]);
        QvTest::WriteHostFile(Qvpf::AnsiToWide(reinterpret_cast<const char*>(args[2])),
                              outputs[args[4]]);
        return 1;
    };
    LeaveMarkingJobData();
    QvEmu::ClearPrinterWrites();
    EXPECT_GT(PrintPage(), 0);

    // The library is set up in its order, makes both outputs and is released.
    EXPECT_EQ(library.Entries(),
              (std::vector<std::string>{"QVTMB_CreateHandle", "QVTMB_SetGMBSettings",
                                        "QVTMB_GetNumOfOutputs", "QVTMB_GetNumOfIDs",
                                        "QVTMB_GetIDList", "QVTMB_CheckConflict",
                                        "QVTMB_SetDriverSettings", "QVTMB_SetJobInfo",
                                        "QVTMB_AddGM", "QVTMB_AddGM", "QVTMB_ReleaseHandle"}));
    ASSERT_FALSE(library.calls.empty());
    const QvTest::CMarkingCall& create = library.calls.front();
    EXPECT_EQ(create.texts.at(0), Qvpf::WideToAnsi(std::u16string(QvSample::kPrinterName)));
    EXPECT_EQ(create.texts.at(1), Qvpf::WideToAnsi(kModel));
    EXPECT_EQ(create.texts.at(2), "PCLXL");
    EXPECT_EQ(create.args[3], 1234);
    EXPECT_EQ(blocks, (std::vector<std::string>{"mark", "set"})) << "the job's blocks as given";
    std::vector<const QvTest::CMarkingCall*> adds;
    for (const QvTest::CMarkingCall& call : library.calls)
        if (call.entry == "QVTMB_AddGM")
            adds.push_back(&call);
    ASSERT_EQ(adds.size(), 2u);
    EXPECT_EQ(adds[0]->texts.count(3), 0u) << "no client ID for the driver's own job";
    EXPECT_EQ(adds[1]->texts.count(3), 1u);
    EXPECT_EQ(GetFileAttributesW(Qvpf::AnsiToWide(adds[0]->texts.at(1)).c_str()),
              INVALID_FILE_ATTRIBUTES)
        << "the job file goes with the job";

    // The job file is the whole job, and only the outputs reach the printer: the first in the
    // driver's own job, the second in a RAW job.
    ASSERT_EQ(outputs.size(), 2u);
    EXPECT_EQ(jobFileBytes.rfind("\x1B%-12345X@PJL", 0), 0u);
    std::map<DWORD, DWORD> bytesByJob;
    std::vector<DWORD> order;
    for (const QvEmu::CPrinterWrite& w : QvEmu::PrinterWrites()) {
        if (!bytesByJob.contains(w.jobId))
            order.push_back(w.jobId);
        bytesByJob[w.jobId] += w.written;
    }
    ASSERT_EQ(order.size(), 2u);
    EXPECT_EQ(bytesByJob[order[0]], outputs[1].size());
    EXPECT_EQ(bytesByJob[order[1]], outputs[2].size());
    for (const auto& [n, output] : outputs) {
        SCOPED_TRACE(n);
        QVPF_EXPECT_PCL_RENDERS(output);
    }
}

TEST_F(RmMarkedJobTest, WithoutTheLibraryNothingOfTheJobPrints)
{
    // The model is registered but the library's path names nothing.
    ASSERT_TRUE(QvTest::CMarkingLibrary::RegisterPath(u"C:\\Marking\\absent.dll"));
    ASSERT_TRUE(
        QvTest::CMarkingLibrary::RegisterModels(u"TYPE_1", u"\"" + std::u16string(kModel) + u"\""));
    LeaveMarkingJobData();
    QvEmu::ClearPrinterWrites();
    EXPECT_LE(PrintPage(), 0) << "the job fails";
    DWORD written = 0;
    for (const QvEmu::CPrinterWrite& w : QvEmu::PrinterWrites())
        written += w.written;
    EXPECT_EQ(written, 0u) << "a marked job never prints unmarked";
}
