// The OEM PDEV in the test's own objects: the hand-over from GetPDEVAdjustment to EnablePDEV
// on one thread and two, the print host's metafile switch, the application's colour, and what
// a reset carries from the old OEM PDEV.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "core/interfaces/IDeviceModelMgr.h"
#include "core/manager/CDeviceModelMgr.h"
#include "render/base/COemPDEV.h"
#include "render/base/DocumentInfoUni.h"
#include "render/base/RenderBridge.h"
#include "render/base/RmPdev.h"
#include "render/shell/RmModule.h"
#include "tests/render/RendplugHarness.h"
#include "platform/WinSpool.h"
#include "platform/WinSync.h"
#include "platform/emu/EmuSystem.h"

namespace {

using QvTest::CRendplug;
using QvTest::EPluginSource;

// Checks how an OEM PDEV is handed between the plug-in's calls, between threads and from one
// device to another. The fixture attaches the linked objects to a module handle before a test and
// detaches them after it. The tests build an in-process CRendplug, take devices from it and run
// them through adjustment, enable and disable, with the disable done before the plug-in goes out
// of scope. Parked and Option let them look at the thread's waiting PDEV and at the settings of a
// device's model.
std::string Option(Qvpf::IDeviceModelMgr* model, const char* feature)
{
    std::string value;
    // No model and a failed lookup give the same marker text, which stays distinct from an option
    // that is set but empty.
    if (model == nullptr || model->GetCurrentOptionString(feature, value) != S_OK)
        return "<none>";
    return value;
}

// The slot belongs to the calling thread, so this has to run on the thread whose adjustment is
// being checked. It gives null when nothing is parked there.
void* Parked()
{
    return TlsGetValue(Qvpf::GetPdevTlsSlot());
}

// The attachment has to exist before a CRendplug is built, since no DLL is loaded that would
// attach itself. If it fails, the assertion in SetUp keeps the test body from running.
class COemPDEVTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(QvTest::AttachInProcess(u"C:\\Plugin\\rendplug.dll"), nullptr);
    }
    void TearDown() override { Qvpf::RmProcessDetach(); }

    PDEV_IMAGEABLE_AREA m_area{0, 0, 100, 100};
    BOOL m_done = FALSE;
};

// Two adjustments in a row must work on one parked object. The enable then returns that same
// pointer and empties the slot, so a later enable on this thread cannot take the object again.
TEST_F(COemPDEVTest, AdjustmentParksThePdevThatEnableOnTheSameThreadTakes)
{
    CRendplug plugin(EPluginSource::InProcess);
    ASSERT_TRUE(plugin.Loaded());
    auto device = plugin.NewDevice();
    ASSERT_TRUE(device);
    ASSERT_EQ(plugin.Oem().GetPDEVAdjustment(&device->devobj, 8, &m_area, sizeof(m_area), &m_done),
              S_OK);
    void* parked = Parked();
    ASSERT_NE(parked, nullptr);
    ASSERT_EQ(plugin.Oem().GetPDEVAdjustment(&device->devobj, 16, &m_area, sizeof(m_area), &m_done),
              S_OK);
    EXPECT_EQ(Parked(), parked) << "the parked one is set up again, not another";
    PDEVOEM pdev = nullptr;
    // EnablePDEV is called directly, because CRendplug::Enable would run adjustments of its own
    // first. That is also why pdevOEM is filled in by hand below, before Disable needs it.
    ASSERT_EQ(plugin.Oem().EnablePDEV(&device->devobj, nullptr, HS_DDI_MAX, device->patterns,
                                      sizeof(GDIINFO), &device->gdi, sizeof(DEVINFO), &device->dev,
                                      nullptr, &pdev),
              S_OK);
    EXPECT_EQ(pdev, parked);
    EXPECT_EQ(Parked(), nullptr);
    device->devobj.pdevOEM = pdev;
    EXPECT_EQ(plugin.Disable(*device), S_OK);
}

// What the adjustment's surface record read from the driver files serves the enable that
// follows, which then tells the core what an enable of its own would; it never serves another
// printer.
TEST_F(COemPDEVTest, AdjustmentsDriverFilesServeTheEnableThatFollowsOnly)
{
    CRendplug plugin(EPluginSource::InProcess);
    ASSERT_TRUE(plugin.Loaded());
    // One device is enabled after an adjustment and the other without one. The second supplies the
    // values that the first has to match.
    auto adjusted = plugin.NewDevice();
    auto plain = plugin.NewDevice();
    ASSERT_TRUE(adjusted && plain);
    ASSERT_EQ(
        plugin.Oem().GetPDEVAdjustment(&adjusted->devobj, 8, &m_area, sizeof(m_area), &m_done),
        S_OK);
    auto* parked = static_cast<Qvpf::COemPDEVUni*>(Parked());
    ASSERT_NE(parked, nullptr);
    auto enable = [&](QvTest::CTestDevice& device) {
        PDEVOEM pdev = nullptr;
        EXPECT_EQ(plugin.Oem().EnablePDEV(&device.devobj, nullptr, HS_DDI_MAX, device.patterns,
                                          sizeof(GDIINFO), &device.gdi, sizeof(DEVINFO),
                                          &device.dev, nullptr, &pdev),
                  S_OK);
        device.devobj.pdevOEM = pdev;
    };
    // The adjusted device goes first, since the parked PDEV is waiting in this thread's slot and
    // the other device's enable would take it.
    enable(*adjusted);
    enable(*plain);
    ASSERT_EQ(adjusted->devobj.pdevOEM, parked);
    ASSERT_NE(parked->RenderPdev(), nullptr);
    EXPECT_TRUE(parked->RenderPdev()->deviceData);
    EXPECT_EQ(parked->RenderPdev()->outputColorEnforced,
              static_cast<uint32_t>(Qvpf::IsOutputColorEnforced(adjusted->devobj.hPrinter)));
    // The enable has already taken the files, so asking again with the right printer gives
    // nothing.
    EXPECT_FALSE(parked->TakeDriverFiles(adjusted->devobj.hPrinter).deviceData) << "nothing stays";
    // Both devices started from the same GDIINFO values in NewDevice, so a difference in any byte
    // would come from the enable.
    EXPECT_EQ(std::memcmp(&adjusted->gdi, &plain->gdi, sizeof(GDIINFO)), 0);
    EXPECT_EQ(adjusted->dev.cFonts, plain->dev.cFonts);
    EXPECT_EQ(adjusted->dev.flGraphicsCaps, plain->dev.flGraphicsCaps);
    EXPECT_EQ(
        std::memcmp(&adjusted->dev.lfDefaultFont, &plain->dev.lfDefaultFont, sizeof(LOGFONTW)), 0);

    // Kept for one printer: another printer's enable does not get it, nor does a second take.
    int otherPrinter = 0;
    // The address of a local serves as a handle that differs from the device's. Asking with it
    // also drops what was kept, so the right printer gets nothing from the take that follows.
    parked->KeepDriverFiles({std::make_unique<Qvpf::DeviceData>(), 1}, adjusted->devobj.hPrinter);
    EXPECT_FALSE(parked->TakeDriverFiles(&otherPrinter).deviceData);
    EXPECT_FALSE(parked->TakeDriverFiles(adjusted->devobj.hPrinter).deviceData);
    EXPECT_EQ(plugin.Disable(*adjusted), S_OK);
    EXPECT_EQ(plugin.Disable(*plain), S_OK);
}

TEST_F(COemPDEVTest, ThePdevParkedOnOneThreadStaysThereUntilItsDisableDriver)
{
    CRendplug plugin(EPluginSource::InProcess);
    ASSERT_TRUE(plugin.Loaded());
    auto device = plugin.NewDevice();
    ASSERT_TRUE(device);
    void* parkedThere = nullptr;
    // The adjustment runs on a thread of its own, so the parked PDEV sits in that thread's slot
    // and stays out of reach of the others.
    std::thread adjust([&] {
        (void)plugin.Oem().GetPDEVAdjustment(&device->devobj, 8, &m_area, sizeof(m_area), &m_done);
        parkedThere = Parked();
        // The core's other thread enables the device meanwhile.
        std::thread enable([&] {
            PDEVOEM pdev = nullptr;
            EXPECT_EQ(plugin.Oem().EnablePDEV(&device->devobj, nullptr, HS_DDI_MAX,
                                              device->patterns, sizeof(GDIINFO), &device->gdi,
                                              sizeof(DEVINFO), &device->dev, nullptr, &pdev),
                      S_OK);
            device->devobj.pdevOEM = pdev;
        });
        enable.join();
        EXPECT_EQ(Parked(), parkedThere);
        // Called on the thread that parked the PDEV, because the slot it has to empty is visible
        // only from there.
        EXPECT_EQ(plugin.Oem().DisableDriver(), S_OK);
        EXPECT_EQ(Parked(), nullptr);
    });
    // The join comes before the checks below, as the threads write parkedThere and pdevOEM without
    // a lock.
    adjust.join();
    ASSERT_NE(parkedThere, nullptr);
    EXPECT_NE(device->devobj.pdevOEM, nullptr);
    // The new PDEV was made while the parked one still existed, so different addresses do mean two
    // objects and not memory used again.
    EXPECT_NE(device->devobj.pdevOEM, parkedThere) << "a new one for the other thread";
    EXPECT_EQ(plugin.Disable(*device), S_OK);
}

// The print host spools a job as a metafile when it draws a watermark or header, unless the
// printer takes RAW data only.
TEST_F(COemPDEVTest, PrintHostSpoolsAMetafileForWatermarksUnlessThePrinterIsRawOnly)
{
    // The watermark's default changes from empty to "Draft", so the jobs below carry a watermark
    // without any change to the DEVMODE.
    const auto samples = QvTest::SampleVariant(
        {{"*DdmMap: 297\n    *DefaultOption: \"\"", "*DdmMap: 297\n    *DefaultOption: \"Draft\""}},
        "QVVantorC7_Items.dxdi");
    // Of the three rows only the first has both the splwow64 host and a printer that takes more
    // than RAW data, and it alone expects "True".
    const struct
    {
        std::u16string_view host;
        bool rawOnly;
        const char* metafile;
    } cases[] = {
        {u"C:\\Windows\\splwow64.exe", false, "True"},
        {u"C:\\Windows\\SPLWOW64.EXE", true, "False"},
        {u"C:\\Tools\\rendhost.exe", false, "False"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.host.begin(), c.host.end()));
        CRendplug plugin(EPluginSource::InProcess, samples);
        ASSERT_TRUE(plugin.Loaded());
        DWORD needed = 0;
        // Called without a buffer, it just reports the number of bytes needed, so its result is
        // not checked.
        GetPrinterW(plugin.Printer(), 2, nullptr, 0, &needed);
        std::vector<BYTE> info(needed);
        ASSERT_TRUE(GetPrinterW(plugin.Printer(), 2, info.data(), needed, &needed));
        auto* printer = reinterpret_cast<PRINTER_INFO_2W*>(info.data());
        // The flag is set or cleared explicitly, so a round does not depend on the attributes the
        // printer had before.
        printer->Attributes = c.rawOnly ? printer->Attributes | PRINTER_ATTRIBUTE_RAW_ONLY
                                        : printer->Attributes & ~PRINTER_ATTRIBUTE_RAW_ONLY;
        ASSERT_TRUE(SetPrinterW(plugin.Printer(), 2, info.data(), 0));
        // The host's name has to be in place before the enable below, which settles the metafile
        // option.
        QvEmu::SetCommandLine(c.host);
        auto device = plugin.NewDevice();
        ASSERT_TRUE(device);
        ASSERT_EQ(plugin.Enable(*device), S_OK);
        // This shows that the watermark is on, so a "False" on the next line comes from the host
        // or the RAW flag and not from a job without one.
        EXPECT_EQ(Option(CRendplug::Model(*device), "wmName"), "Draft");
        EXPECT_EQ(Option(CRendplug::Model(*device), "MetafileSpool"), c.metafile);
        EXPECT_EQ(plugin.Disable(*device), S_OK);
    }
    // The command line outlives the plug-in objects, so it is emptied again for the tests that
    // follow.
    QvEmu::SetCommandLine({});
}

TEST_F(COemPDEVTest, ApplicationColourIsKeptOnlyWhenTheSwitchIsOn)
{
    for (const bool on : {false, true}) {
        SCOPED_TRACE(on);
        // The search text runs from the feature's name up to its value, so the replacement lands
        // on this feature's default and not on another's. In the "Off" round the text is replaced
        // by itself, which still checks that it is there.
        const std::string head = "ApplicationSpecifyDmColor\n{\n    *OEMDataType: TEMPORARY\n"
                                 "    *DataType: BYTE\n    *InputType: PickOne\n"
                                 "    *DefaultOption: ";
        const auto samples = QvTest::SampleVariant({{head + "Off", head + (on ? "On" : "Off")}});
        CRendplug plugin(EPluginSource::InProcess, samples);
        ASSERT_TRUE(plugin.Loaded());
        auto device = plugin.NewDevice();
        ASSERT_TRUE(device);
        ASSERT_EQ(plugin.Enable(*device), S_OK);
        auto* pdev = static_cast<Qvpf::COemPDEVUni*>(CRendplug::OemPdev(*device));
        EXPECT_EQ(pdev->SavedOutputColor(), on ? "Color" : "");
        EXPECT_EQ(plugin.Disable(*device), S_OK);
    }
}

// TakeOver moves the document, the job-data flags and the constraint handler, and applies the
// document's feature pairs again to the reloaded settings.
TEST_F(COemPDEVTest, TakeOverCarriesTheDocumentAndTheConstraintHandler)
{
    CRendplug plugin(EPluginSource::InProcess);
    ASSERT_TRUE(plugin.Loaded());
    auto oldDevice = plugin.NewDevice();
    auto newDevice = plugin.NewDevice();
    ASSERT_TRUE(oldDevice && newDevice);
    ASSERT_EQ(plugin.Enable(*oldDevice), S_OK);
    ASSERT_EQ(plugin.Enable(*newDevice), S_OK);
    Qvpf::COemPDEVBase* from = CRendplug::OemPdev(*oldDevice);
    Qvpf::COemPDEVBase* to = CRendplug::OemPdev(*newDevice);

    // An old PDEV that never started a document hands nothing over.
    EXPECT_TRUE(to->TakeOver(nullptr));
    // Having nothing to hand over counts as success, both for a null source and for one without a
    // document.
    EXPECT_TRUE(to->TakeOver(from));
    EXPECT_EQ(to->GetDocumentInfo(), nullptr);

    // The constraint handler is reached through the concrete class, so the casts are checked
    // before it is used.
    auto* oldModel = dynamic_cast<Qvpf::CDeviceModelMgr*>(from->GetDeviceModelMgr());
    auto* newModel = dynamic_cast<Qvpf::CDeviceModelMgr*>(to->GetDeviceModelMgr());
    ASSERT_TRUE(oldModel && newModel);
    ASSERT_TRUE(oldModel->CreateCstHandler());
    auto document = std::make_unique<Qvpf::DocumentInfoUni>();
    // Features and options alternate, each closed by a zero, and one more zero ends the list. The
    // size passed below also counts the zero that the literal adds itself.
    const char pairs[] = "Staple\0TopLeft\0OutputColor\0Monochrome\0\0";
    ASSERT_TRUE(document->jobInfo.CopyInto(Qvpf::EJobInfoSide::FeaturePairs,
                                           {reinterpret_cast<const BYTE*>(pairs), sizeof(pairs)}));
    // Kept because ownership moves to the old PDEV and then to the new one. Finding the same
    // address there later shows that the document was moved and not copied.
    Qvpf::DocumentInfoUni* info = document.get();
    from->SetDocumentInfo(std::move(document));
    from->SetEscapeDeliveryState(Qvpf::EEscapeDelivery::Delivered);
    from->SetCreateJobMode(1);

    EXPECT_TRUE(to->TakeOver(from));
    EXPECT_EQ(to->GetDocumentInfo(), info);
    EXPECT_EQ(from->GetDocumentInfo(), nullptr);
    EXPECT_EQ(to->EscapeDeliveryState(), Qvpf::EEscapeDelivery::Delivered);
    EXPECT_EQ(to->CreateJobMode(), 1u);
    EXPECT_FALSE(oldModel->HasCstHandler());
    EXPECT_TRUE(newModel->HasCstHandler());
    // The new device was enabled before the pairs existed, so these values can only have come from
    // the take-over.
    EXPECT_EQ(Option(newModel, "Staple"), "TopLeft");
    EXPECT_EQ(Option(newModel, "OutputColor"), "Monochrome");
    EXPECT_FALSE(to->MoveConstraintHandler(from)) << "the old one holds none any more";
    EXPECT_FALSE(to->MoveConstraintHandler(nullptr));

    EXPECT_EQ(plugin.Disable(*oldDevice), S_OK);
    EXPECT_EQ(plugin.Disable(*newDevice), S_OK);
}

TEST_F(COemPDEVTest, PrivatePartCopyFollowsThePrintersSize)
{
    CRendplug plugin(EPluginSource::InProcess);
    ASSERT_TRUE(plugin.Loaded());
    auto device = plugin.NewDevice();
    ASSERT_TRUE(device);
    ASSERT_EQ(plugin.Enable(*device), S_OK);
    Qvpf::COemPDEVBase* pdev = CRendplug::OemPdev(*device);
    const auto* part = static_cast<const BYTE*>(device->devobj.pOEMDM);
    EXPECT_EQ(pdev->OemDevmodeSize(), plugin.PrivateSize());
    EXPECT_TRUE(pdev->IsSameOemDevmode(part));
    std::vector<BYTE> other(part, part + plugin.PrivateSize());
    // The last byte is changed to show that the comparison covers the whole private part. Applying
    // the same XOR again restores the byte, so the next check differs in the signature alone.
    other.back() ^= 1;
    EXPECT_FALSE(pdev->IsSameOemDevmode(other.data()));
    other.back() ^= 1;
    other[4] ^= 1; // signature
    EXPECT_FALSE(pdev->IsSameOemDevmode(other.data()));
    EXPECT_FALSE(pdev->IsSameOemDevmode(nullptr));
    // A null is refused here, whereas the restored copy further down is accepted.
    EXPECT_FALSE(pdev->SetOemDevmode(nullptr));
    other[4] ^= 1;
    EXPECT_TRUE(pdev->SetOemDevmode(other.data()));
    // The PDEV holds a copy of its own, so the caller's buffer need not outlive the call.
    EXPECT_NE(pdev->GetOemDevmode(), other.data());
    EXPECT_EQ(plugin.Disable(*device), S_OK);
}

} // namespace
