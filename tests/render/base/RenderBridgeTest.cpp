// The render bridge and the paper utility over the sample printer's OEM PDEV, resets of render
// devices, and the job-control block the bridge gives at the start of a job.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/interfaces/IDeviceModelMgr.h"
#include "core/jobcontrol/JobInfoBlock.h"
#include "render/devicedata/DdObject.h"
#include "render/devicedata/DeviceData.h"
#include "render/devicedata/FontSubstitution.h"
#include "render/base/RmPdev.h"
#include "render/base/COemPDEV.h"
#include "render/base/DocumentInfoUni.h"
#include "render/device/PaperUtility.h"
#include "render/base/RenderBridge.h"
#include "render/device/RenderDevice.h"
#include "tests/render/RendplugHarness.h"
#include "tests/support/PclInterpreter.h"
#include "tests/support/TestFiles.h"
#include "tools/ddwriter/DdWriter.h"
#include "platform/WinMemory.h"
#include "platform/WinSpool.h"
#include "platform/emu/EmuMachine.h"
#include "platform/emu/EmuNls.h"
#include "platform/emu/EmuSpooler.h"

namespace {

using namespace Qvpf;
using QvTest::CRendplug;

// Exercises the render bridge, the paper utility, device resets and helper-library paths against a
// sample printer whose plug-in runs in-process. The fixture enables one device per test and takes
// everything else from it: m_oem is that device's OEM PDEV and m_model the model manager it
// returns, so both are borrowed pointers tied to m_device. Tests change options through m_model
// and read the effect back through calls that take m_oem or a CCWPaperUtility over the same model.
// Tests that need an altered description skip the fixture, build their own variant and pair Enable
// with Disable themselves.
class RenderBridgeTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The form names of the description follow the user-interface language.
        ASSERT_TRUE(QvEmu::SetUiLanguage(0x0409));
        Open(m_plugin);
    }
    // Disables whatever device m_device holds at the end, which need not be the one SetUp opened:
    // the reset test swaps in its second device.
    void TearDown() override { (void)m_plugin.Disable(*m_device); }

    // An ASSERT here returns only from this function. Because SetUp calls it, a fatal failure
    // still keeps the test body from running.
    void Open(CRendplug& plugin)
    {
        ASSERT_TRUE(plugin.Loaded());
        m_device = plugin.NewDevice();
        ASSERT_EQ(plugin.Enable(*m_device), S_OK);
        // The static_cast does not check the real type, so this relies on the plug-in having built
        // a COemPDEVUni. A null pointer stays null through the cast and is caught by the next
        // line.
        m_oem = static_cast<COemPDEVUni*>(CRendplug::OemPdev(*m_device));
        ASSERT_NE(m_oem, nullptr);
        m_model = m_oem->GetDeviceModelMgr();
    }
    // A failed ASSERT leaves only this helper, so the calling test runs on with the old option;
    // the feature name in the message tells which call it was.
    void Set(const char* feature, const char* option)
    {
        ASSERT_EQ(m_model->SetCurrentOptionString(feature, option), S_OK) << feature;
    }

    CRendplug m_plugin{QvTest::EPluginSource::InProcess};
    std::unique_ptr<QvTest::CTestDevice> m_device;
    COemPDEVUni* m_oem = nullptr;
    IDeviceModelMgr* m_model = nullptr;
};

TEST_F(RenderBridgeTest, TextCopiesFailWhenTheTerminatorDoesNotFit)
{
    // The limit under test is the size passed in each call, not the real 8 bytes of the array.
    // Sizes include the terminator.
    char buffer[8] = {};
    EXPECT_EQ(GetFeatureOptionA(m_oem, "OutputColor", 5, buffer), 0) << "\"Color\" needs 6 bytes";
    EXPECT_EQ(GetFeatureOptionA(m_oem, "OutputColor", 6, buffer), 1);
    EXPECT_STREQ(buffer, "Color");
    EXPECT_EQ(GetFeatureOptionA(m_oem, "NoSuchFeature", 8, buffer), 0);
    EXPECT_EQ(GetFeatureOptionA(nullptr, "OutputColor", 8, buffer), 0);
    EXPECT_EQ(GetDescriptionKeywordA(m_oem, "*RMColorDevice:", 6, buffer), 1);
    EXPECT_STREQ(buffer, "COLOR");
    EXPECT_EQ(GetDescriptionKeywordA(m_oem, "*RMColorDevice:", 5, buffer), 0);
    char scrambled[kScrambledChars] = {};
    // The text has 20 characters. It is refused as a whole, not cut to the 16 that are allowed.
    EXPECT_EQ(ScrambleToBase64A("a much longer secret", scrambled), 0)
        << "longer than 16 characters";
    EXPECT_EQ(ScrambleToBase64A("ab", scrambled), 1);
    // Only a non-empty result is required, so the test does not depend on the exact scrambled
    // text.
    EXPECT_GT(std::strlen(scrambled), 0u);
    EXPECT_EQ(CanSelectPaperTypeWhenDuplex(m_oem, "Plain"), 0) << "the sample has no such macro";
    EXPECT_EQ(IsOutputColorEnforced(m_plugin.Printer()), 0);
}

// Printable areas from the description's 1/1200 inch in tenths of a millimetre: by the option
// named like the form, else by the option whose *DdmMap: is the paper id.
TEST_F(RenderBridgeTest, PrintableValuesComeInTenthsOfAMillimetre)
{
    int32_t a = 0;
    int32_t b = 0;
    const struct
    {
        int16_t id;
        const char16_t* form;
        int32_t x, y, width, height;
    } cases[] = {
        {9, u"A4", 42, 42, 2015, 2885},
        {9, u"No such form", 42, 42, 2015, 2885},
        {8, nullptr, 42, 42, 2885, 4115},
    };
    // The first two rows give the same values by different routes: "A4" is found by name, while
    // the unknown form falls back to paper id 9. The third has no form name at all and is found by
    // id 8.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        ASSERT_EQ(GetPrintableOrigin(m_oem, c.id, c.form, &a, &b), 1);
        EXPECT_EQ(a, c.x);
        EXPECT_EQ(b, c.y);
        ASSERT_EQ(GetPrintableArea(m_oem, c.id, c.form, &a, &b), 1);
        EXPECT_EQ(a, c.width);
        EXPECT_EQ(b, c.height);
    }
    // Neither the name nor id 77 matches an option, so there is nothing to fall back to.
    EXPECT_EQ(GetPrintableOrigin(m_oem, 77, u"No such form", &a, &b), 0);
    // A4 does exist, so the 0 comes from the missing output pointer alone.
    EXPECT_EQ(GetPrintableOrigin(m_oem, 9, u"A4", nullptr, &b), 0);
    ASSERT_EQ(GetCustomPrintableOrigin(m_oem, &a, &b), 1);
    EXPECT_EQ(a, 42);
    ASSERT_EQ(GetMaxPrintableSize(m_oem, &a, &b), 1);
    // The sample's maximum width is 13631 units: 13631 * 254 / 1200 = 2885.2, giving 2885. Its
    // height of 23600 units is 4995.3, giving 4995.
    EXPECT_EQ(a, 2885);
    EXPECT_EQ(b, 4995);
    EXPECT_EQ(GetMinCustomPaperSize(m_oem, &a, &b), 0) << "the sample gives no *MinSize:";
}

TEST(RenderBridgeVariantTest, MaxPrintableSizeWithoutAHeightGivesZero)
{
    // The replacement widens the maximum to 14040 and puts a *MinSize: where the height stood, so
    // one variant serves both the missing height and the minimum size.
    const auto samples =
        QvTest::SampleVariant({{"*MaxPrintableWidth: 13631\r\n        *MaxPrintableHeight: 23600",
                                "*MaxPrintableWidth: 14040\r\n        *MinSize: (4252, 5999)"}},
                              "QVVantorC7_Paper.dxdi");
    CRendplug plugin(QvTest::EPluginSource::InProcess, samples);
    ASSERT_TRUE(plugin.Loaded());
    auto device = plugin.NewDevice();
    ASSERT_EQ(plugin.Enable(*device), S_OK);
    auto* oem = static_cast<COemPDEVUni*>(CRendplug::OemPdev(*device));
    int32_t width = 0;
    // Starts at -1 so that the expected 0 proves the call wrote the height.
    int32_t height = -1;
    ASSERT_EQ(GetMaxPrintableSize(oem, &width, &height), 1);
    // 14040 * 254 / 1200 = 2971.8, so the conversion rounds to the nearest tenth instead of
    // cutting off.
    EXPECT_EQ(width, 2972);
    EXPECT_EQ(height, 0);
    ASSERT_EQ(GetMinCustomPaperSize(oem, &width, &height), 1);
    // 4252 units are 900.01 tenths of a millimetre and 5999 are 1269.8, which round to 900 and
    // 1270.
    EXPECT_EQ(width, 900);
    EXPECT_EQ(height, 1270);
    EXPECT_EQ(plugin.Disable(*device), S_OK);
}

TEST_F(RenderBridgeTest, PaperIdsComeFromTheOptionsMap)
{
    // Built once, before the options change. The ids below follow each Set, so the utility must
    // read the current option from the model on every call.
    CCWPaperUtility paper(m_model);
    Set("PaperSize", "A4");
    // The ids are the Windows DMPAPER values: 9 is A4, 8 is A3, and 256 is DMPAPER_USER for a
    // custom size.
    EXPECT_EQ(paper.GetPaperSizeId(), 9);
    Set("PaperSize", "SpecifySize");
    EXPECT_EQ(paper.GetPaperSizeId(), 256);
    Set("PaperSize", "A3");
    EXPECT_EQ(paper.GetPaperSizeId(), 8);
    char name[32] = {};
    EXPECT_EQ(GetPaperSizeOptionA(m_oem, name), 1);
    EXPECT_STREQ(name, "A3");
    // Strictly within 1000 micrometres of the option's dimension (A4: 209994 x 296989).
    EXPECT_EQ(paper.FindPaperIdByDimension(209994 + 999, 296989 - 999), 9);
    // This call and the next each move a single side by exactly 1000, so width and height are
    // shown to be limited separately.
    EXPECT_EQ(paper.FindPaperIdByDimension(209994 + 1000, 296989), 0);
    EXPECT_EQ(paper.FindPaperIdByDimension(209994, 296989 - 1000), 0);
    int16_t id = 0;
    std::string option;
    // The current paper is A3 at this point, so getting A4 shows that the default does not follow
    // the current selection.
    ASSERT_TRUE(paper.GetDefaultPaperSize(id, option));
    EXPECT_EQ(option, "A4");
    EXPECT_EQ(id, 9);
    EXPECT_EQ(GetDefaultPaperId(nullptr, name, sizeof(name)), 9);
    EXPECT_STREQ(name, "A4");
    int32_t a = 0, b = 0, c = 0, d = 0;
    ASSERT_TRUE(paper.GetImageableArea("A4", a, b, c, d));
    // The outputs come in the order left, bottom, right, top and are edges in micrometres from the
    // top left corner, not margins. Right minus left is 201527 and bottom minus top is 288522,
    // which agrees with the 2015 by 2885 tenths of a millimetre that GetPrintableArea gives for
    // A4.
    EXPECT_EQ(a, 4233);   // left
    EXPECT_EQ(b, 292755); // bottom
    EXPECT_EQ(c, 205760); // right
    EXPECT_EQ(d, 4233);   // top
    EXPECT_EQ(paper.GetFormName("A4").substr(0, 2), u"A4")
        << "the edition's own form or the built-in one";
}

TEST_F(RenderBridgeTest, MarginRecordsComeFromTheMarginFeatures)
{
    MarginRecord record;
    CCWPaperUtility paper(m_model);
    EXPECT_FALSE(paper.IsSpecifyMarginsOn());
    EXPECT_EQ(GetSpecifiedMarginRecord(m_oem, &record), 0) << "SpecifyMargins is Off";
    Set("SpecifyMargins", "On");
    Set("Margins_Left", "30");
    ASSERT_EQ(GetSpecifiedMarginRecord(m_oem, &record), 1);
    EXPECT_EQ(record.paperId, 256) << "the general row";
    // Only the left margin was set, so the 30 shows up there while the right margin keeps the
    // value it already had.
    EXPECT_EQ(record.left, 30);
    EXPECT_EQ(record.right, 42);
    EXPECT_FALSE(paper.FillMarginRecord(9, 9, 7, record)) << "no such row";
}

TEST(RenderBridgeVariantTest, AMissingMarginFeatureZeroesTheRecord)
{
    const auto samples = QvTest::SampleVariant({{"*Feature: Margins_Top", "*Feature: Margins_Up"}},
                                               "QVVantorC7_RenderDevice.dxdi");
    CRendplug plugin(QvTest::EPluginSource::InProcess, samples);
    ASSERT_TRUE(plugin.Loaded());
    auto device = plugin.NewDevice();
    ASSERT_EQ(plugin.Enable(*device), S_OK);
    // Every field starts non-zero, so the zeros read below can only come from the failed call.
    MarginRecord record{1, 2, 3, 4, 5, 6};
    EXPECT_FALSE(CCWPaperUtility(CRendplug::Model(*device)).FillMarginRecord(9, 9, 6, record));
    EXPECT_EQ(record.left, 0);
    EXPECT_EQ(record.devmodePaperSize, 0);
    EXPECT_EQ(plugin.Disable(*device), S_OK);
}

TEST_F(RenderBridgeTest, JobControlBlockIsExactAndPrintsAroundABlankSession)
{
    // The PDEV takes ownership of the document record; the second half of the test replaces it
    // with another.
    m_oem->SetDocumentInfo(std::make_unique<DocumentInfoUni>());
    BYTE* block = nullptr;
    DWORD length = 0;
    EXPECT_EQ(MakeJobControlBlock(m_oem, nullptr, &length, TRUE, 0), 0);
    ASSERT_EQ(MakeJobControlBlock(m_oem, &block, &length, TRUE, 0), 1);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(GlobalSize(block), SIZE_T{length}) << "no terminator";
    // The block carries no terminator, so the text must be built from its length. It is copied
    // because the block is freed on the next line while the header is needed again at the end.
    const std::string header(reinterpret_cast<const char*>(block), length);
    // Takes the pointer's address and sets it to null, so the same variable can receive the second
    // block.
    FreeHeldBuffer(&block);
    EXPECT_EQ(block, nullptr);
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test.
    EXPECT_EQ(header.rfind("\x1B%-12345X@PJL", 0), 0u);
    EXPECT_NE(header.find("@PJL JOB MODE=PRINTER\n"), std::string::npos);
    EXPECT_NE(header.find("@PJL ENTER LANGUAGE=PCLXL\n"), std::string::npos);
    // The user interface's packet: the record is not filled from the system.
    auto sent = std::make_unique<DocumentInfoUni>();
    sent->packetReceived = true;
    // Kept before the move because the PDEV owns the record afterwards; the pointer is only
    // borrowed.
    DocumentInfoUni* info = sent.get();
    m_oem->SetDocumentInfo(std::move(sent));
    ASSERT_EQ(MakeJobControlBlock(m_oem, &block, &length, TRUE, 0), 1);
    FreeHeldBuffer(&block);
    EXPECT_EQ(info->jobInfo.Model(), nullptr) << "the record was not given the model to fill from";
    // The leading 'x' makes sure that the empty string is written by the call and was not there
    // before.
    char type[kJobTypeChars] = {'x'};
    EXPECT_EQ(GetJobTypeA(type, info), 1);
    EXPECT_STREQ(type, "");
    // The header ends by entering PCL XL, so the session can follow directly. The escape sequence
    // after it returns to PJL, where EOJ closes the JOB that the header opened.
    QVPF_EXPECT_PCL_RENDERS(header + QvTest::BlankPclXlSession() + "\x1B%-12345X@PJL EOJ\n");
}

TEST_F(RenderBridgeTest, FixupsUnstackMailBins)
{
    JobInfoBlock record;
    EXPECT_FALSE(ApplyJobInfoFixups(nullptr, &record));
    Set("OffsetStacking", "Job");
    Set("OutputMethod", "MailBin3");
    std::string stacking;
    // A false result does not mean that nothing changed: the stacking option is still rewritten
    // from Job to None, as the next lines check.
    EXPECT_FALSE(ApplyJobInfoFixups(m_model, &record)) << "no mailbox bin moved";
    ASSERT_EQ(m_model->GetCurrentOptionString("OffsetStacking", stacking), S_OK);
    EXPECT_EQ(stacking, "None");
}

TEST_F(RenderBridgeTest, JobClientIdNeedsAJobMonitorOf256OrMore)
{
    char id[kJobClientIdChars] = {};
    Set("JobMon_IF_Version", "255");
    EXPECT_EQ(GetJobClientIdA(nullptr, m_oem, id), 0);
    Set("JobMon_IF_Version", "256");
    // The version is all that differs from the failing call, so the null first argument is not
    // what made that one fail.
    EXPECT_EQ(GetJobClientIdA(nullptr, m_oem, id), 1);
    EXPECT_GT(std::strlen(id), 0u);
    EXPECT_EQ(GetJobClientIdA(nullptr, nullptr, id), 0);
}

TEST(FontNameRecordTest, FindsTheRecordByItsWideName)
{
    // Zero-filled on purpose: the zeros terminate the two names written below, and the untouched
    // third record is the empty one that ends the search.
    std::vector<BYTE> table(3 * kFontNameRecordBytes, 0);
    // kFontNameRecordNameAt counts 16-bit units while kFontNameRecordBytes counts bytes, hence the
    // doubling of the first only.
    auto name = [&](size_t record, std::u16string_view text) {
        std::memcpy(table.data() + record * kFontNameRecordBytes + kFontNameRecordNameAt * 2,
                    text.data(), text.size() * 2);
    };
    name(0, u"Courier");
    name(1, u"Helvetica");
    EXPECT_EQ(FindFontNameRecord(table.data(), 3, "Helvetica"),
              table.data() + kFontNameRecordBytes);
    EXPECT_EQ(FindFontNameRecord(table.data(), 3, "Times"), nullptr) << "the empty record ends it";
    EXPECT_EQ(FindFontNameRecord(nullptr, 3, "Courier"), nullptr);
}

// A reset between documents moves nothing; with a document open the job moves to the new record,
// whose papers stay its own when the old one is freed.
TEST_F(RenderBridgeTest, ResetsHandTheRunningJobToTheNewRecord)
{
    auto second = m_plugin.NewDevice();
    ASSERT_EQ(m_plugin.Enable(*second), S_OK);
    RmPdev* old = m_oem->RenderPdev();
    RmPdev* next = CRendplug::OemPdev(*second)->RenderPdev();
    ASSERT_TRUE(IsValidRmPdev(old) && IsValidRmPdev(next));
    // With no document open the reset still reports success, so only unchanged flags can show that
    // no job was handed over.
    const uint32_t before = next->shellFlags;
    EXPECT_EQ(RmResetPdev(old, next), 1);
    EXPECT_EQ(next->shellFlags, before);
    EXPECT_EQ(old->shellFlags & kShellHandedOverJob, 0u);

    // Setting the flags by hand imitates a job that has already printed pages, without running
    // one.
    old->shellFlags |= kShellDocumentOpen | kShellJobHasPages;
    old->jobId = 7;
    EXPECT_EQ(RmResetPdev(old, next), 1);
    EXPECT_EQ(next->jobId, 7u);
    // The mask leaves out unrelated flags. The new record must hold both copied job flags and also
    // its own mark of having taken the job over.
    EXPECT_EQ(next->shellFlags & (kShellDocumentOpen | kShellJobHasPages | kShellTookOverJob),
              kShellDocumentOpen | kShellJobHasPages | kShellTookOverJob);
    EXPECT_NE(old->shellFlags & kShellHandedOverJob, 0u);
    // Clears any earlier error, so the code read below must have been set by the failing reset.
    SetLastError(0);
    EXPECT_EQ(RmResetPdev(old, nullptr), 0);
    EXPECT_EQ(GetLastError(), DWORD{ERROR_INVALID_PARAMETER});

    // The old device goes first; the new record's papers and tables live on.
    EXPECT_EQ(m_plugin.Disable(*m_device), S_OK);
    EXPECT_TRUE(IsValidRmPdev(next));
    // Were the paper object shared with the old record without being kept alive, freeing the old
    // device just above would break it. Key 9 is A4.
    ASSERT_TRUE(next->currentPaper.paperObject);
    EXPECT_EQ(next->currentPaper.paperObject->key, 9);
    EXPECT_NE(next->fontSubstitutionTable.Get(), nullptr);
    // Destroys the device that is already disabled and leaves the live one for TearDown to
    // disable. From here on m_oem and m_model still point into the old device and must not be
    // used.
    m_device = std::move(second);
}

// The driver DLL's folder with its backslash, and a helper library's path in it.
TEST_F(RenderBridgeTest, HelperLibrariesLieBesideTheDriver)
{
    // The caller owns the returned string and frees it with GlobalFree, so the text is copied
    // first.
    LPWSTR folder = GetDriverDllFolder(m_plugin.Printer());
    ASSERT_NE(folder, nullptr);
    const std::u16string text(folder);
    GlobalFree(folder);
    EXPECT_EQ(text.back(), u'\\');
    EXPECT_EQ(text, QvEmu::DriverFolder() + u"\\");
    // A bare record is enough here: both magic values and the OEM PDEV are set, and no render
    // device stands behind it.
    RmPdev pdev;
    pdev.magic = pdev.closingMagic = kRmPdevMagic;
    pdev.oemPdev = m_oem;
    LPWSTR path = BuildHelperDllPath(&pdev, m_plugin.Printer(), 1);
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(std::u16string(path), text + u"QVOsk.dll");
    GlobalFree(path);
    EXPECT_EQ(BuildHelperDllPath(&pdev, m_plugin.Printer(), 5), nullptr) << "no *RMMMRDLL:";
    EXPECT_EQ(GetDriverDllFolder(nullptr), nullptr);
}

} // namespace
