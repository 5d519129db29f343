// The render device that EnablePDEV makes: the papers, GDIINFO and DEVINFO, GetPDEVAdjustment's
// sizes, resets and disable; and the paper rules over settings a test sets.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "render/devicedata/DeviceData.h"
#include "render/base/RmPdev.h"
#include "render/settings/RmSettings.h"
#include "render/base/COemPDEV.h"
#include "render/device/RenderDevice.h"
#include "render/device/DeviceFonts.h"
#include "render/device/RenderPaper.h"
#include "render/shell/RmModule.h"
#include "tests/render/CoreAnswers.h"
#include "tests/render/RendplugHarness.h"
#include "tests/support/PclInterpreter.h"
#include "tests/support/TestFiles.h"
#include "tools/sample/SamplePrinter.h"
#include "platform/WinEng.h"
#include "platform/WinFile.h"
#include "platform/WinGdi.h"
#include "platform/WinMemory.h"
#include "platform/emu/EmuNls.h"
#include "platform/emu/EmuRender.h"
#include "platform/emu/EmuSpooler.h"

namespace {

using namespace Qvpf;
using QvTest::CRendplug;

// EnablePDEV over DEVMODEs of several papers and resolutions, as the core runs it; the surface
// sizes GetPDEVAdjustment gives agree with the GDIINFO.
TEST(RenderDeviceTest, EnablePdevFillsGdiInfoForPapersAndResolutions)
{
    CRendplug plugin;
    ASSERT_TRUE(plugin.Loaded());
    const struct
    {
        short paper;
        short dpi;
        ULONG horzRes, vertRes;
        LONG physX, physY, offset;
        ULONG horzMm, pattern;
    } cases[] = {
        // A4 at 600 dpi with 4.2 mm margins: 201.6 x 288.6 mm printable.
        {9, 600, 4762, 6817, 4961, 7016, 99, 202, 7},
        {9, 1200, 9524, 13635, 9921, 14031, 198, 202, 11},
        {8, 300, 3409, 4861, 3508, 4961, 50, 289, 5},
        {1, 600, 4902, 6402, 5100, 6600, 99, 208, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.paper << " at " << c.dpi);
        auto device = plugin.NewDevice();
        DEVMODEW* dm = device->devobj.pPublicDM;
        dm->dmPaperSize = c.paper;
        dm->dmPrintQuality = dm->dmYResolution = c.dpi;
        PDEV_IMAGEABLE_AREA area{};
        PDEV_PAPER_SIZE sheet{};
        BOOL done = FALSE;
        ASSERT_EQ(plugin.Oem().GetPDEVAdjustment(&device->devobj, PDEV_ADJUST_IMAGEABLE_AREA_TYPE,
                                                 &area, sizeof(area), &done),
                  S_OK);
        ASSERT_EQ(plugin.Oem().GetPDEVAdjustment(&device->devobj, PDEV_ADJUST_PAPER_SIZE_TYPE,
                                                 &sheet, sizeof(sheet), &done),
                  S_OK);
        ASSERT_EQ(plugin.Enable(*device), S_OK);
        const GDIINFO& g = device->gdi;
        EXPECT_EQ(g.ulHorzRes, c.horzRes);
        EXPECT_EQ(g.ulVertRes, c.vertRes);
        EXPECT_EQ(g.szlPhysSize.cx, c.physX);
        EXPECT_EQ(g.szlPhysSize.cy, c.physY);
        EXPECT_EQ(g.ptlPhysOffset.x, c.offset);
        EXPECT_EQ(g.ptlPhysOffset.y, c.offset);
        EXPECT_EQ(g.ulHorzSize, c.horzMm);
        EXPECT_EQ(g.ulHTPatternSize, c.pattern);
        EXPECT_EQ(g.ulLogPixelsX, ULONG(c.dpi));
        EXPECT_EQ(g.ulAspectXY, ULONG(c.dpi * 1414 / 1000));
        EXPECT_EQ(g.cBitsPixel, 24u) << "the sample prints in colour";
        EXPECT_EQ(g.ulVersion, 0x400u);
        EXPECT_EQ(g.flTextCaps, 0x19F7u);
        EXPECT_EQ(area.cx, LONG(c.horzRes));
        EXPECT_EQ(area.cy, LONG(c.vertRes));
        EXPECT_EQ(sheet.cx, c.physX);
        EXPECT_EQ(sheet.cy, c.physY);
        const DEVINFO& d = device->dev;
        EXPECT_EQ(d.flGraphicsCaps, 0x211Fu);
        EXPECT_EQ(d.iDitherFormat, ULONG{BMF_24BPP});
        EXPECT_NE(d.hpalDefault, nullptr);
        const RmPdev* record = CRendplug::OemPdev(*device)->RenderPdev();
        ASSERT_TRUE(IsValidRmPdev(record));
        EXPECT_EQ(record->effectiveResolution, c.dpi);
        EXPECT_EQ(record->devicePaper.paperWidth, record->currentPaper.paperWidth);
        EXPECT_EQ(record->copies, 1u);
        EXPECT_EQ(plugin.Disable(*device), S_OK);
    }
}

// Enables that cannot give a device: null, with no heap and no resource DLL reference left.
TEST(RenderDeviceTest, FailedEnablesLeaveNothingBehind)
{
    CRendplug plugin(QvTest::EPluginSource::InProcess);
    ASSERT_TRUE(plugin.Loaded());
    auto device = plugin.NewDevice();
    ASSERT_EQ(plugin.Enable(*device), S_OK);
    auto* oem = static_cast<COemPDEVUni*>(CRendplug::OemPdev(*device));
    ASSERT_NE(oem, nullptr);
    const uint32_t refs = ResourceModuleRefs();
    GDIINFO gdi{};
    DEVINFO dev{};
    HANDLE engine = &gdi;
    EXPECT_EQ(RmEnablePdev(nullptr, 0, nullptr, sizeof(gdi), &gdi, sizeof(dev), &dev, nullptr,
                           nullptr, plugin.Printer(), oem),
              nullptr);
    EXPECT_EQ(RmEnablePdev(nullptr, 0, nullptr, sizeof(gdi), nullptr, sizeof(dev), &dev, engine,
                           nullptr, plugin.Printer(), oem),
              nullptr);
    // A driver without its device data.
    ASSERT_TRUE(DeleteFileW((QvEmu::DriverFolder() + u"\\QVVantorC7.DDD").c_str()));
    EXPECT_EQ(RmEnablePdev(nullptr, 0, nullptr, sizeof(gdi), &gdi, sizeof(dev), &dev, engine,
                           nullptr, plugin.Printer(), oem),
              nullptr);
    EXPECT_EQ(ResourceModuleRefs(), refs);
    EXPECT_EQ(plugin.Disable(*device), S_OK);
}

// ResetPDEV as the core calls it, by the state of the old device's job: a job under way moves
// with its escape overrides, job information and (with its stream open and no one-up or
// uncounted page pending) the paper the device feeds; a job that cannot go on fails the reset
// and stays where it was; between documents nothing moves.
TEST(RenderDeviceTest, ResetHandsOverTheJobByItsState)
{
    CRendplug plugin;
    ASSERT_TRUE(plugin.Loaded());
    constexpr uint32_t kStream = kPageDocumentStarted | kPageJobOpen;
    const struct
    {
        const char* name;
        uint32_t shellFlags;
        uint32_t pageFlags;
        uint32_t oneUp, uncounted;
        HRESULT hr;
        bool moves, takesPaper;
    } cases[] = {
        {"between pages", kShellDocumentOpen | kShellJobHasPages, kStream, 0, 0, S_OK, true, true},
        {"before the first page", kShellDocumentOpen, kPageDocumentStarted, 0, 0, S_OK, true,
         false},
        {"a one-up page pending", kShellDocumentOpen, kStream, 1, 0, S_OK, true, false},
        {"pages not counted", kShellDocumentOpen, kStream, 0, 1, S_OK, true, false},
        {"a logical page open", kShellDocumentOpen, kStream | kPagePhysicalOpen | kPageLogicalOpen,
         0, 0, E_FAIL, false, false},
        {"the job aborted", kShellDocumentOpen, kPageDocumentStarted | kPageJobAborted, 0, 0,
         E_FAIL, false, false},
        {"between documents", 0, 0, 0, 0, S_OK, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto oldDevice = plugin.NewDevice();
        auto newDevice = plugin.NewDevice();
        ASSERT_EQ(plugin.Enable(*oldDevice), S_OK);
        ASSERT_EQ(plugin.Enable(*newDevice), S_OK);
        RmPdev* old = CRendplug::OemPdev(*oldDevice)->RenderPdev();
        RmPdev* next = CRendplug::OemPdev(*newDevice)->RenderPdev();
        ASSERT_TRUE(IsValidRmPdev(old) && IsValidRmPdev(next));
        old->shellFlags |= c.shellFlags;
        old->pageFlags = c.pageFlags;
        old->oneUpOverride = c.oneUp;
        old->startPageCallValue = c.uncounted;
        old->jobId = 12;
        old->jobInfoDefaults.layout = 3;
        old->jobInfo = std::make_unique<RmJobInfo>();
        const RmJobInfo* info = old->jobInfo.get();
        const DdObject* oldPaper = old->devicePaper.paperObject.get();
        const DdObject* newPaper = next->devicePaper.paperObject.get();
        ASSERT_NE(oldPaper, nullptr);
        const uint32_t newFlags = next->shellFlags;

        EXPECT_EQ(plugin.Oem().ResetPDEV(&oldDevice->devobj, &newDevice->devobj), c.hr);
        if (c.moves) {
            EXPECT_EQ(next->jobId, 12u);
            EXPECT_EQ(next->jobInfo.get(), info);
            EXPECT_EQ(next->jobInfoDefaults.layout, 3);
            EXPECT_EQ(next->pageFlags, c.pageFlags | kPageLayoutChanged);
            EXPECT_EQ(next->shellFlags & (kShellDocumentOpen | kShellTookOverJob),
                      kShellDocumentOpen | kShellTookOverJob);
            EXPECT_NE(old->shellFlags & kShellHandedOverJob, 0u);
        } else {
            EXPECT_EQ(next->jobId, 0u);
            EXPECT_EQ(next->jobInfo, nullptr);
            EXPECT_EQ(next->shellFlags | kShellHotSettingsCached,
                      newFlags | kShellHotSettingsCached)
                << "the hot settings are read again after any reset";
            EXPECT_EQ(old->shellFlags & kShellHandedOverJob, 0u);
            EXPECT_EQ(old->pageFlags, c.pageFlags) << "the job stays with the old device";
            EXPECT_EQ(old->jobInfo.get(), info);
        }
        EXPECT_EQ(next->devicePaper.paperObject.get(), c.takesPaper ? oldPaper : newPaper);
        EXPECT_EQ(old->devicePaper.paperObject.get(), c.takesPaper ? nullptr : oldPaper);
        // The old device goes first; what the new one took outlives its heap.
        EXPECT_EQ(plugin.Disable(*oldDevice), S_OK);
        ASSERT_TRUE(IsValidRmPdev(next));
        ASSERT_TRUE(next->devicePaper.paperObject);
        EXPECT_EQ(next->devicePaper.paperObject->kind, kDdKindPaper);
        EXPECT_EQ(plugin.Disable(*newDevice), S_OK);
    }
}

// The core resets the device between the pages of a document, twice: the new devices carry on
// the one job, which prints every page.
TEST(RenderDeviceTest, AJobCarriesOnAcrossResetsBetweenPages)
{
    ASSERT_EQ(QvSample::InstallSamplePrinter(), 0u);
    HDC dc =
        CreateDCW(u"WINSPOOL", std::u16string(QvSample::kPrinterName).c_str(), nullptr, nullptr);
    ASSERT_NE(dc, nullptr);
    DOCINFOW info{sizeof(DOCINFOW), u"Resets", nullptr, nullptr, 0};
    ASSERT_GT(StartDocW(dc, &info), 0);
    QvEmu::ClearRenderRecord();
    for (int page = 1; page <= 3; ++page) {
        SCOPED_TRACE(page);
        if (page > 1) {
            DEVMODEW devmode{};
            devmode.dmSize = sizeof(DEVMODEW);
            devmode.dmFields = DM_ORIENTATION;
            devmode.dmOrientation = DMORIENT_PORTRAIT;
            EXPECT_EQ(ResetDCW(dc, &devmode), dc);
        }
        EXPECT_GT(StartPage(dc), 0);
        EXPECT_GT(EndPage(dc), 0);
    }
    EXPECT_GT(EndDoc(dc), 0);
    DeleteDC(dc);

    // Each reset disables the old device before the new one goes on with the job.
    std::vector<std::string> calls;
    for (const auto& call : QvEmu::PluginCalls())
        if (call.depth == 1 && call.name != "DrvSendPage")
            calls.push_back(call.name + " " + std::to_string(call.device) + " " + call.result);
    const std::vector<std::string> expected = {
        "DrvStartPage 1 TRUE", "EnablePDEV 2 S_OK", "ResetPDEV 2 S_OK", "DisablePDEV 1 S_OK",
        "DrvStartPage 2 TRUE", "EnablePDEV 3 S_OK", "ResetPDEV 3 S_OK", "DisablePDEV 2 S_OK",
        "DrvStartPage 3 TRUE", "DrvEndDoc 3 TRUE",
    };
    std::vector<std::string> seen;
    for (const std::string& call : calls)
        if (std::find(expected.begin(), expected.end(), call) != expected.end())
            seen.push_back(call);
    EXPECT_EQ(seen, expected);

    const std::string job = QvTest::ReadHostFile(QvSample::kJobFile);
    EXPECT_EQ(job.find(") HP-PCL XL"), job.rfind(") HP-PCL XL")) << "one stream";
    EXPECT_NE(job.find("@PJL COMMENT QVJOBINFO PHYSICALPAGES=3\n"), std::string::npos);
    const QvTest::PclRun run = QvTest::RenderPclJob(job);
    if (run.result == QvTest::EPclResult::Unavailable)
        GTEST_SKIP() << "the PCL XL interpreter cannot run: " << run.report;
    EXPECT_EQ(run.result, QvTest::EPclResult::Rendered) << run.report;
    EXPECT_EQ(run.pages, 3) << run.report;
}

// The settings come from a core the test sets; the description from a real OEM PDEV.
using CSettingAnswers = QvTest::CCoreAnswers;

class RenderPaperTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The form names of the description follow the user-interface language.
        ASSERT_TRUE(QvEmu::SetUiLanguage(0x0409));
        ASSERT_TRUE(m_plugin.Loaded());
        m_device = m_plugin.NewDevice();
        ASSERT_EQ(m_plugin.Enable(*m_device), S_OK);
        m_oem = static_cast<COemPDEVUni*>(CRendplug::OemPdev(*m_device));
    }
    void TearDown() override { (void)m_plugin.Disable(*m_device); }

    // A record over the test's settings and the printer's device data.
    std::unique_ptr<RmPdev> Record()
    {
        auto pdev = std::make_unique<RmPdev>();
        pdev->magic = pdev->closingMagic = kRmPdevMagic;
        pdev->printer = m_plugin.Printer();
        pdev->oemPdev = m_oem;
        pdev->deviceModel = &m_settings;
        pdev->colorDeviceKind = 2;
        pdev->deviceData = LoadDeviceData(pdev->printer);
        CacheRmSettings(pdev.get(), false);
        return pdev;
    }

    CRendplug m_plugin{QvTest::EPluginSource::InProcess};
    std::unique_ptr<QvTest::CTestDevice> m_device;
    COemPDEVUni* m_oem = nullptr;
    CSettingAnswers m_settings;
};

TEST_F(RenderPaperTest, UnitsConvertAndRound)
{
    EXPECT_EQ(TenthsMmToPaperUnits(2100), 152390u);
    EXPECT_EQ(PaperUnitsToTenthsMm(152390), 2100);
    EXPECT_EQ(MicronsToPaperUnits(25400), 18432u);
    EXPECT_EQ(TenthsMmToPixels(2016, 600), 4762);
    EXPECT_EQ(TenthsMmToPixels(42, 600), 99);
    EXPECT_EQ(TenthsMmToPixels(2100, 600), 4961) << "0.63 of a pixel rounds up";
    for (int id : {256, 262, 266, 287, 301})
        EXPECT_TRUE(IsCustomPaperId(id)) << id;
    for (int id : {9, 255, 267, 286, 302})
        EXPECT_FALSE(IsCustomPaperId(id)) << id;
}

// A custom size takes the custom paper object's margins, with the remainder of the paper unit
// added to the right and bottom margins; past the printable maximum the margins share the rest.
TEST(RenderCustomPaperTest, CustomSizeTakesTheUserPaperUnitRemainder)
{
    const auto samples = QvTest::SampleVariant(
        {{"*RMColorDevice: COLOR", "*RMColorDevice: COLOR\n*RMUserPaperUnit: 8"}});
    CRendplug plugin(QvTest::EPluginSource::InProcess, samples);
    ASSERT_TRUE(plugin.Loaded());
    auto device = plugin.NewDevice();
    ASSERT_EQ(plugin.Enable(*device), S_OK);
    RmPdev pdev;
    pdev.magic = pdev.closingMagic = kRmPdevMagic;
    pdev.printer = plugin.Printer();
    pdev.oemPdev = static_cast<COemPDEVUni*>(CRendplug::OemPdev(*device));
    pdev.deviceData = LoadDeviceData(pdev.printer);
    const struct
    {
        int32_t width, height;
        int32_t left, right, top, bottom;
    } cases[] = {
        {1003, 1304, 42, 45, 42, 42},
        // Wider than the printable maximum of 288.5 mm and both margins.
        {2980, 1304, 48, 47 + 4, 42, 42},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        RmPaperRecord r;
        ASSERT_EQ(SetCustomPaper(&pdev, r, c.width, c.height, {}), 1);
        ASSERT_TRUE(r.paperObject);
        EXPECT_EQ(r.paperObject->key, 262);
        EXPECT_EQ(PaperUnitsToTenthsMm(r.paperWidth), c.width);
        EXPECT_EQ(PaperUnitsToTenthsMm(r.printableLeft), c.left);
        EXPECT_EQ(PaperUnitsToTenthsMm(r.paperWidth - r.printableRight), c.right);
        EXPECT_EQ(PaperUnitsToTenthsMm(r.printableTop), c.top);
        EXPECT_EQ(PaperUnitsToTenthsMm(r.paperHeight - r.printableBottom), c.bottom);
    }
    EXPECT_EQ(plugin.Disable(*device), S_OK);
}

// Landscape turns the current record; edge-to-edge and the user's margins set the GDIINFO's
// printable area.
TEST_F(RenderPaperTest, OrientationEdgeToEdgeAndUserMarginsShapeTheSurface)
{
    const MarginRecord margins{9, 9, 50, 60, 70, 80};
    const struct
    {
        const char* name;
        std::map<DdmItemId, int32_t> settings;
        bool withMargins;
        int32_t printableWidth, printableHeight, offsetX, offsetY, paperWidth;
    } cases[] = {
        // A4 less the paper object's margins; the form the description names for A4 (its
        // edition's own of 209.994 x 296.989 mm, or the built-in one) may take 0.1 mm off.
        {"portrait", {{7, 1}}, false, 2016, 2886, 42, 42, 2100},
        {"landscape", {{7, 2}}, false, 2886, 2016, 42, 42, 2970},
        {"edge to edge", {{7, 1}, {383, 1}}, false, 2100, 2970, 0, 0, 2100},
        {"user margins", {{7, 1}, {387, 1}}, true, 2100 - 110, 2970 - 150, 50, 70, 2100},
        {"margins unset", {{7, 1}, {387, 0}}, true, 2016, 2886, 42, 42, 2100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_settings.ints = c.settings;
        m_settings.ints[20] = 600;
        m_settings.ints[262] = 267;
        auto pdev = Record();
        ASSERT_EQ(SetupPaper(pdev.get()), 1);
        EXPECT_EQ(pdev->currentPaper.landscape, c.settings.at(7) == 2 ? 1u : 0u);
        SurfaceTenths surface;
        ASSERT_TRUE(ComputeSurface(pdev.get(), c.withMargins ? &margins : nullptr, false, surface));
        EXPECT_NEAR(surface.printableWidth, c.printableWidth, 1);
        EXPECT_NEAR(surface.printableHeight, c.printableHeight, 1);
        EXPECT_EQ(surface.offsetX, c.offsetX);
        EXPECT_EQ(surface.offsetY, c.offsetY);
        EXPECT_EQ(surface.paperWidth, c.paperWidth);
    }
}

// Halftone patterns and colours follow the resolution and the colour settings.
TEST_F(RenderPaperTest, GdiInfoFollowsResolutionAndColour)
{
    const struct
    {
        int32_t dpi, colour, trueColour;
        ULONG pattern, bits, colours, format;
    } cases[] = {
        {179, 2, 0, 3, 24, 16, HT_FORMAT_4BPP},   {180, 2, 1, 5, 24, 0xFFFFFF, HT_FORMAT_4BPP},
        {1199, 1, 0, 9, 1, 2, HT_FORMAT_1BPP},    {2399, 1, 0, 13, 1, 2, HT_FORMAT_1BPP},
        {2400, 2, 0, 15, 24, 16, HT_FORMAT_4BPP},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dpi);
        m_settings.ints = {{7, 1}, {15, c.colour}, {20, c.dpi}, {262, 267}, {464, c.trueColour}};
        auto pdev = Record();
        ASSERT_EQ(SetupPaper(pdev.get()), 1);
        pdev->effectiveResolution = c.dpi;
        GDIINFO gdi{};
        ASSERT_EQ(FillGdiInfo(pdev.get(), nullptr, sizeof(gdi), &gdi), 1);
        EXPECT_EQ(gdi.ulHTPatternSize, c.pattern);
        EXPECT_EQ(gdi.cBitsPixel, c.bits);
        EXPECT_EQ(gdi.ulNumColors, c.colours);
        EXPECT_EQ(gdi.ulHTOutputFormat, c.format);
        EXPECT_EQ(gdi.denStyleStep, c.dpi / 25);
        EXPECT_EQ(pdev->jobInfoDefaults.colorCapable, 1u);
        EXPECT_EQ(pdev->jobInfoDefaults.layout, -1);
        EXPECT_EQ(pdev->pesc.colorCapability, 1u) << "page colour modes on a colour printer";
    }
    // The private escapes may ask for both sides only with the DEVMODE's duplex field.
    for (const int32_t fields : {0, static_cast<int32_t>(DM_DUPLEX)}) {
        m_settings.ints = {{6, fields}, {7, 1}, {15, 2}, {20, 600}, {262, 267}};
        auto pdev = Record();
        ASSERT_EQ(SetupPaper(pdev.get()), 1);
        GDIINFO gdi{};
        ASSERT_EQ(FillGdiInfo(pdev.get(), nullptr, sizeof(gdi), &gdi), 1);
        EXPECT_EQ(pdev->pesc.layoutCapability, fields != 0 ? 1u : 0u) << fields;
    }
}

// DEVINFO's font count: the offered fonts, none when setting 292 is 1; the default font of
// setting 384 and capabilities without the do-not-journal bit when setting 1333 is set.
TEST_F(RenderPaperTest, DevInfoCountsFontsUnlessSetting292IsOne)
{
    const struct
    {
        std::map<DdmItemId, int32_t> settings;
        ULONG fonts;
        FLONG caps;
    } cases[] = {
        {{{384, 0x4148}, {20, 600}, {385, 100}}, 2, 0x211F},
        {{{384, 0x4148}, {292, 1}}, 0, 0x211F},
        {{{384, 0x4148}, {1333, 1}}, 2, 0x11F},
    };
    for (const auto& c : cases) {
        m_settings.ints = c.settings;
        auto pdev = Record();
        pdev->heap = HeapCreate(0, 8192, 0);
        ASSERT_EQ(LoadDeviceFonts(pdev.get()), 1);
        EXPECT_EQ(pdev->deviceFontCount, 2u);
        DEVINFO dev{};
        ASSERT_EQ(FillDevInfo(pdev.get(), sizeof(dev), &dev), 1);
        EXPECT_EQ(dev.cFonts, c.fonts);
        EXPECT_EQ(dev.flGraphicsCaps, c.caps);
        EXPECT_EQ(std::u16string(dev.lfDefaultFont.lfFaceName), u"Helvetica");
        HANDLE heap = pdev->heap;
        pdev.reset();
        HeapDestroy(heap);
    }
}

} // namespace
