// A DIRECTFAX job split into sub-jobs, through the plug-in's own objects on the sample printer:
// one whole job per sub-job (the first the driver's own, the others RAW jobs), each with the
// spooled pages and, with a sub-job list, its own header page first.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/util/TextConvert.h"
#include "render/base/COemPDEV.h"
#include "render/base/RmPdev.h"
#include "render/devicedata/DdFile.h"
#include "render/devicedata/DeviceData.h"
#include "render/job/RmDocument.h"
#include "render/job/RmHeaderPage.h"
#include "render/job/RmSubJobs.h"
#include "render/settings/RmSettings.h"
#include "render/shell/DocumentEntry.h"
#include "render/device/HeaderPageFonts.h"
#include "render/xl/XlGeometry.h"
#include "render/xl/XlPageWriter.h"
#include "render/xl/XlStateCache.h"
#include "tests/render/RendplugHarness.h"
#include "tests/support/PclInterpreter.h"
#include "tests/support/TestFiles.h"
#include "tools/ddwriter/DdWriter.h"
#include "tools/sample/SamplePrinter.h"
#include "platform/WinFile.h"
#include "platform/WinSpool.h"
#include "render/xl/XlOutputSink.h"
#include "platform/emu/EmuMachine.h"
#include "platform/emu/EmuSpooler.h"

namespace {

using namespace Qvpf;

// The bytes hold no zero, so the whole marker survives the conversion from a C string in find and
// CountOf; with a zero inside, the search would match a shorter prefix.
constexpr char kBlockHeader[] = "\x41\x52\x41\x4B\x02\x41\x4C\x01";

// A sub-job list: its header with the two list texts, then one entry per name.
std::vector<uint8_t> SubJobList(const std::vector<std::u16string>& names)
{
    // The buffer starts as zeros, so a text shorter than its field is followed by zero characters
    // and needs no terminator written by put.
    std::vector<uint8_t> list(kSubJobListHeaderBytes + names.size() * kSubJobEntryBytes, 0);
    // Writes a text as 16-bit characters, low byte first, at a byte offset. There is no bounds
    // check: at plus twice the length must stay inside the list. Character 3 of a text at 18 lands
    // in bytes 24 and 25.
    auto put = [&list](size_t at, const std::u16string& text) {
        for (size_t i = 0; i < text.size(); ++i) {
            list[at + 2 * i] = static_cast<uint8_t>(text[i]);
            list[at + 2 * i + 1] = static_cast<uint8_t>(text[i] >> 8);
        }
    };
    // The count goes into a single byte, so a list made here can describe at most 255 names.
    list[16] = static_cast<uint8_t>(names.size());
    put(18, u"Harbour office");
    put(100, u"Three pages follow");
    for (size_t n = 0; n < names.size(); ++n) {
        const size_t entry = kSubJobListHeaderBytes + n * kSubJobEntryBytes;
        list[entry] = 2; // an entry kind that prints every row
        put(entry + 2, u"Re: " + names[n]);
        put(entry + 262, names[n]);
        // The last digit is the entry's index, which gives entry 1 the text "0123-451". One
        // character is appended, so this holds for up to ten names.
        put(entry + 344, u"0123-45" + std::u16string(1, static_cast<char16_t>(u'0' + n)));
    }
    return list;
}

// Brings up the plug-in on the sample printer with a real device and then sets the split-job state
// directly in the render device, so the tests need no driver settings for it. Print drives the
// document and collects the spool files; the tests differ in the sub-job list they put in place
// first.
class RmSubJobsTest : public testing::Test
{
protected:
    // An ASSERT that fails here skips the test body, but TearDown still runs, possibly without a
    // device. The port is switched before the device is made, and the pointers taken afterwards
    // are valid only because Enable succeeded.
    void SetUp() override
    {
        ASSERT_TRUE(m_plugin.Loaded());
        // Every job of the printer gets a spool file of its own, so that the RAW jobs stay apart.
        ASSERT_TRUE(SetPort(u"LPT1:"));
        m_device = m_plugin.NewDevice();
        ASSERT_EQ(m_plugin.Enable(*m_device), S_OK);
        m_oem = static_cast<COemPDEVUni*>(QvTest::CRendplug::OemPdev(*m_device));
        m_pdev = m_oem->RenderPdev();
        ASSERT_TRUE(IsValidRmPdev(m_pdev));
        EXPECT_EQ(m_pdev->subJobs.fonts, &LookupHeaderFont) << "the render device's fonts";
        // These three fields ask for a job split in three. The list stays empty here, so a test
        // that wants header pages must fill it before calling Print.
        m_pdev->directFax = 1;
        m_pdev->subJobs.split = 1;
        m_pdev->subJobs.count = 3;
    }
    void TearDown() override
    {
        // The device is null when SetUp stopped early. The port is put back in either case, so
        // that the change does not outlast the test.
        if (m_device) {
            EXPECT_EQ(m_plugin.Disable(*m_device), S_OK);
        }
        EXPECT_TRUE(SetPort(std::u16string(QvSample::kJobFile)));
    }
    // Changes the port by reading the printer's whole level 2 record, replacing the one pointer
    // and writing the record back, which leaves the other properties as they were. Returns false
    // when opening, reading or writing fails.
    static bool SetPort(const std::u16string& port)
    {
        std::u16string name(QvSample::kPrinterName);
        // SetPrinterW needs administrative access to the printer; a handle opened with default
        // rights could read the record but not write it.
        PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
        HANDLE printer = nullptr;
        if (!OpenPrinterW(name.data(), &printer, &all))
            return false;
        // The first GetPrinterW call has no buffer and is expected to fail; its purpose is the
        // byte count in needed.
        DWORD needed = 0;
        (void)GetPrinterW(printer, 2, nullptr, 0, &needed);
        std::vector<BYTE> block(needed);
        bool ok = GetPrinterW(printer, 2, block.data(), needed, &needed) != FALSE;
        if (ok) {
            // The record's strings lie in the same block, behind the structure, so block has to
            // live until SetPrinterW returns. The same goes for text, which the port pointer now
            // refers to.
            auto* info = reinterpret_cast<PRINTER_INFO_2W*>(block.data());
            std::u16string text = port;
            info->pPortName = text.data();
            ok = SetPrinterW(printer, 2, block.data(), 0) != FALSE;
        }
        ClosePrinter(printer);
        return ok;
    }

    // Two pages, each with as many bars as its number, as the core drives a document; the
    // bytes of every job it made, the driver's own first.
    std::vector<std::string> Print()
    {
        // The write log is emptied first, because the job ids are later collected from it and
        // writes of earlier jobs would add ids that do not belong to this document.
        QvEmu::ClearPrinterWrites();
        DOC_INFO_1W info{const_cast<LPWSTR>(u"Fax"), nullptr, const_cast<LPWSTR>(u"RAW")};
        // The spooler returns the job's id, or 0 on failure. The id is handed to DocumentStartDoc
        // and also names the first spool file read below.
        const DWORD own = StartDocPrinterW(m_plugin.Printer(), 1, reinterpret_cast<LPBYTE>(&info));
        EXPECT_NE(own, 0u);
        EXPECT_TRUE(DocumentStartDoc(m_oem, u"Fax", own));
        for (int page = 1; page <= 2; ++page) {
            StartPagePrinter(m_plugin.Printer());
            EXPECT_TRUE(DocumentStartPage(m_oem, m_pdev));
            // The page has to be started before anything is drawn on it; the colour space, pen and
            // brush then apply to the bars that follow.
            EXPECT_EQ(EnsurePageStarted(m_pdev), 0);
            EXPECT_TRUE(WriteXlSetColorSpace(m_pdev, kXlRgb) == 0 && WriteXlNullPen(m_pdev) == 0 &&
                        WriteXlBrushRgb(m_pdev, 0, 0, 0) == 0);
            // Bars are 200 units wide and start 400 apart: page 1 has one from x 600 to 800, page
            // 2 adds another from 1000 to 1200. The pages therefore differ in content.
            for (int bar = 0; bar < page; ++bar)
                EXPECT_EQ(WriteXlRectangle(m_pdev, 600 + 400 * bar, 600, 800 + 400 * bar, 2400), 0);
            EXPECT_TRUE(RmSendPage(m_pdev));
            EndPagePrinter(m_plugin.Printer());
        }
        // The document ends while the driver's own print job is still open; EndDocPrinter closes
        // that job afterwards, and the spool files are read after both.
        EXPECT_TRUE(DocumentEndDoc(m_oem, 0));
        EXPECT_TRUE(EndDocPrinter(m_plugin.Printer()));
        // The ids are kept in order of first write without duplicates, with the driver's own
        // placed in front. The tests rely on this order to match job i with sub-job i.
        std::vector<DWORD> ids{own};
        for (const QvEmu::CPrinterWrite& w : QvEmu::PrinterWrites())
            if (std::find(ids.begin(), ids.end(), w.jobId) == ids.end())
                ids.push_back(w.jobId);
        std::vector<std::string> jobs;
        for (const DWORD id : ids) {
            // Spool files are named by the job id padded to five digits: id 7 gives 00007.SPL,
            // while an id of five or more digits stays as it is.
            std::string digits = std::to_string(id);
            digits.insert(0, digits.size() < 5 ? 5 - digits.size() : 0, '0');
            jobs.push_back(QvTest::ReadHostFile(u"C:\\Windows\\System32\\spool\\PRINTERS\\" +
                                                Utf8ToWide(digits) + u".SPL"));
        }
        return jobs;
    }

    // Members are destroyed in reverse order, so the device goes before the plug-in it was made
    // from. The two raw pointers are borrowed from the device and are not freed here.
    QvTest::CRendplug m_plugin{QvTest::EPluginSource::InProcess};
    std::unique_ptr<QvTest::CTestDevice> m_device;
    COemPDEVUni* m_oem = nullptr;
    RmPdev* m_pdev = nullptr;
};

// The search resumes one character after each match, so overlapping matches count too: "aa" occurs
// twice in "aaa".
size_t CountOf(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// The sub-job list is left empty, so splitting must work from the count alone. Each job is checked
// for one complete job envelope of its own, and then rendered where the interpreter can run.
TEST_F(RmSubJobsTest, ThreeSubJobsPrintAsThreeWholeJobs)
{
    const std::vector<std::string> jobs = Print();
    ASSERT_EQ(jobs.size(), 3u) << "the driver's job and two RAW jobs";
    for (size_t i = 0; i < jobs.size(); ++i) {
        SCOPED_TRACE(i);
        const std::string& job = jobs[i];
        // A missing "@PJL" gives npos, which is not less than any position, so the check fails
        // then as well. The count after it covers a missing stream header.
        EXPECT_LT(job.find("@PJL"), job.find(") HP-PCL XL")) << "the job-control header first";
        EXPECT_EQ(CountOf(job, ") HP-PCL XL"), 1u);
        EXPECT_EQ(CountOf(job, "@PJL EOJ"), 1u);
        EXPECT_EQ(job.find(kBlockHeader), std::string::npos) << "no list, no header page";
    }
    EXPECT_EQ(m_pdev->spoolFlags, 0u) << "the spool is closed";

    // The byte checks above come first so that they still run on a machine without the
    // interpreter; what follows is skipped there.
    QVPF_SKIP_WITHOUT_PCL_INTERPRETER();
    for (size_t i = 0; i < jobs.size(); ++i) {
        SCOPED_TRACE(i);
        const QvTest::PclRun run = QvTest::RenderPclJob(jobs[i]);
        EXPECT_EQ(run.result, QvTest::EPclResult::Rendered) << run.report;
        EXPECT_EQ(run.pages, 2) << run.report;
    }
}

// With a list of three names in place, job i must carry the texts of entry i on a header page
// ahead of the two spooled pages, and no trace of the other names.
TEST_F(RmSubJobsTest, EachSubJobStartsWithItsOwnHeaderPage)
{
    ASSERT_EQ(GetRmSettingValue(m_pdev, 379, kRmTypeInt16), 0u) << "no sender of the fax's own";
    // The number of names matches the sub-job count of 3 from SetUp, so there is an entry for each
    // job.
    m_pdev->subJobs.list = SubJobList({u"Alice", u"Bob", u"Carol"});
    m_pdev->subJobs.headerKind = 2;
    const std::vector<std::string> jobs = Print();
    ASSERT_EQ(jobs.size(), 3u);
    const std::string names[] = {"Alice", "Bob", "Carol"};
    for (size_t i = 0; i < jobs.size(); ++i) {
        SCOPED_TRACE(names[i]);
        const std::string& job = jobs[i];
        const size_t block = job.find(kBlockHeader);
        ASSERT_NE(block, std::string::npos);
        EXPECT_EQ(CountOf(job, kBlockHeader), 1u);
        // The marker must lie between the first and the second "QVPC=", which puts it on the first
        // page of the job. A marker before the first one, or after the second, would fail one of
        // the two checks.
        const size_t firstPage = job.find("QVPC=");
        EXPECT_LT(firstPage, block) << "inside the header page";
        EXPECT_LT(block, job.find("QVPC=", firstPage + 1)) << "before the spooled pages";
        // The entry's texts, the list's texts; no other sub-job's.
        for (const std::string& text : {names[i], "Re: " + names[i], std::string("0123-45") +
                                                                         char('0' + i),
                                        std::string("Harbour office")})
            EXPECT_NE(job.find(text, block), std::string::npos) << text;
        // The other names are searched in the whole job rather than from the marker on, so a name
        // leaking into the job header is found too.
        for (size_t other = 0; other < 3; ++other) {
            if (other != i) {
                EXPECT_EQ(job.find(names[other]), std::string::npos) << names[other];
            }
        }
    }
}

// Covers the two lookups behind a header page without printing: the font found by its id, and the
// sub-job record found by its zero-based index. A null render device finds no font.
TEST_F(RmSubJobsTest, HeaderTextsTakeTheDeviceFontsWidths)
{
    // The first header font of the sample's device data, and a code it has no width for.
    HeaderFont font;
    ASSERT_TRUE(LookupHeaderFont(m_pdev, 1, font));
    EXPECT_EQ(font.id, 1);
    ASSERT_TRUE(font.width);
    EXPECT_GT(font.width('A'), 0);
    HeaderFont second;
    ASSERT_TRUE(LookupHeaderFont(m_pdev, 2, second));
    EXPECT_EQ(second.id, 2);
    EXPECT_FALSE(LookupHeaderFont(nullptr, 1, font));

    // A sub-job record read whole: the entry, then the list's texts behind it.
    m_pdev->subJobs.list = SubJobList({u"Alice", u"Bob"});
    // The record is filled with a non-zero byte, so any part that the load leaves unwritten shows
    // up as stray characters in the texts instead of passing for a terminator.
    std::vector<uint8_t> record(kSubJobPageRecordBytes, 0xEE);
    ASSERT_EQ(LoadSubJobRecord(m_pdev, 1, record), 0);
    HeaderPageTexts texts;
    ReadSubJobTexts(record, texts);
    EXPECT_EQ(texts.entryName, u"Bob");
    EXPECT_EQ(texts.listTexts[0], u"Harbour office");
    EXPECT_EQ(texts.listTexts[1], u"Three pages follow");
    // The fixture's sub-job count is 3, so index 2 is refused because of the list, which has two
    // entries, and not because of that count.
    EXPECT_EQ(LoadSubJobRecord(m_pdev, 2, record), -1) << "past the count";
    m_pdev->subJobs.list.clear();
    EXPECT_EQ(LoadSubJobRecord(m_pdev, 0, record), -1) << "no list";
}

// The header graphic file is copied whole from the driver's folder, in blocks; a name that
// leaves the folder, or a file that is not there, copies nothing and makes nothing.
TEST_F(RmSubJobsTest, TheHeaderGraphicFileIsCopiedWholeFromTheDriversFolderOnly)
{
    // The factor 7 is odd, so the pattern runs through all 256 byte values before it repeats.
    // Zeros, line ends and high bytes must all arrive unchanged.
    std::string graphic(40000, '\0');
    for (size_t i = 0; i < graphic.size(); ++i)
        graphic[i] = static_cast<char>(i * 7);
    QvTest::WriteHostFile(QvEmu::DriverFolder() + u"\\header.bin", graphic);
    const struct
    {
        const char* name;
        int result;
        std::string copied;
    } cases[] = {
        {"header.bin", 0, graphic},
        {"..\\header.bin", -1, ""},
        {"C:\\Jobs\\header.bin", -1, ""},
        {"absent.bin", -1, ""},
    };
    // The sample's device data is set aside while each case installs its own, and goes back at the
    // end, before TearDown disables the device.
    std::unique_ptr<DeviceData> sample = std::move(m_pdev->deviceData);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QvTools::CDdWriter w;
        for (const QvTools::EDdFile f : {QvTools::EDdFile::Ddd, QvTools::EDdFile::Cdd}) {
            w.Header(f).identification = "graphic test";
            w.Header(f).version = "QVDD:1.0.0";
            w.Header(f).formatVersion = 1280;
            w.Header(f).deviceName = "Test device";
        }
        // The file name under test is the job file string of the device data, and that is where
        // CopyHeaderGraphicFile gets it from; a new pair of files is therefore written for each
        // case.
        w.SetInfoStrings(QvTools::EDdFile::Ddd, kDdInfoJobFile, {{c.name, 0, 0}});
        ASSERT_TRUE(w.Write(*QvEmu::HostPathOf(u"C:\\Jobs\\graphic.DDD")));
        m_pdev->deviceData = std::make_unique<DeviceData>();
        ASSERT_EQ(OpenDeviceDataFiles(u"C:\\Jobs\\graphic.DDD", &m_pdev->deviceData->ddd,
                                      &m_pdev->deviceData->cdd),
                  kDdOk);
        (void)DeleteFileW(u"C:\\Jobs\\graphic.pxl");
        // Each case gets a new sink on a file deleted just before, so output of the preceding case
        // cannot be taken for a copy.
        m_pdev->outputSink.reset(CreateXlOutputSink(nullptr));
        ASSERT_EQ(OpenSinkFile(m_pdev->outputSink.get(), u"C:\\Jobs\\graphic.pxl"), 0);
        // No document was started here, so the flags for a started document and an open job are
        // set by hand. They are cleared after the case, or the device would still seem to be
        // inside a job at teardown.
        m_pdev->pageFlags = kPageDocumentStarted | kPageJobOpen;
        EXPECT_EQ(CopyHeaderGraphicFile(m_pdev), c.result);
        // The sink is closed before the file is read, so that the comparison sees the finished
        // output.
        ASSERT_EQ(CloseSinkFile(m_pdev->outputSink.get()), 0);
        EXPECT_EQ(QvTest::ReadHostFile(u"C:\\Jobs\\graphic.pxl"), c.copied);
        m_pdev->outputSink.reset();
        m_pdev->pageFlags = 0;
        (void)FreeDeviceData(m_pdev->deviceData);
    }
    // A failed lookup must not leave an empty file behind, as opening with a create mode would.
    EXPECT_EQ(GetFileAttributesW((QvEmu::DriverFolder() + u"\\absent.bin").c_str()),
              INVALID_FILE_ATTRIBUTES);
    m_pdev->deviceData = std::move(sample);
}

} // namespace
