// The plug-in object through rendplug.dll: its information, hook tables and flags by host
// program, the DEVMODE calls, the device's enable, reset and disable, and the calls it leaves
// to the core.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/description/CDXDSingleton.h"
#include "core/interfaces/IDeviceModelMgr.h"
#include "core/storage/PrivateDevmodePart.h"
#include "render/base/RmPdev.h"
#include "render/base/COemPDEV.h"
#include "tests/core/devmode/DevmodeShellHarness.h"
#include "tests/render/RendplugHarness.h"
#include "platform/WinSpool.h"
#include "platform/emu/EmuMachine.h"
#include "platform/emu/EmuSystem.h"
#include "tools/sample/SamplePrinter.h"

namespace {

using QvTest::CRendplug;

std::string Option(Qvpf::IDeviceModelMgr* model, const char* feature)
{
    std::string value;
    if (model == nullptr || model->GetCurrentOptionString(feature, value) != S_OK)
        return "<none>";
    return value;
}

TEST(COemUni3Test, GetInfoAnswersSignatureVersionAndHelpersOnly)
{
    CRendplug plugin;
    ASSERT_TRUE(plugin.Loaded());
    // The needed size is reported even when the buffer is too small: 3 bytes for the signature
    // fail, but 4 is still written. A mode that is refused as invalid leaves the count alone,
    // while the publisher query sets it to 0.
    const struct
    {
        DWORD mode;
        DWORD size;
        HRESULT result;
        DWORD value;  // written when S_OK
        DWORD needed; // 99: untouched
        DWORD error;  // 0: not checked
    } cases[] = {
        {OEMGI_GETSIGNATURE, 4, S_OK, 0x51565046, 4, 0},
        {OEMGI_GETVERSION, 4, S_OK, 0x6D000000, 4, 0},
        {OEMGI_GETREQUESTEDHELPERINTERFACES, 8, S_OK, OEMPUBLISH_IPRINTCOREHELPER, 4, 0},
        {OEMGI_GETSIGNATURE, 3, E_FAIL, 0, 4, ERROR_INSUFFICIENT_BUFFER},
        {OEMGI_GETINTERFACEVERSION, 4, E_FAIL, 0, 99, ERROR_INVALID_PARAMETER},
        {OEMGI_GETPUBLISHERINFO, 4, E_FAIL, 0, 0, ERROR_NOT_SUPPORTED},
        {9, 4, E_FAIL, 0, 99, ERROR_INVALID_PARAMETER},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " size " << c.size);
        // Two DWORDs, so that the case that claims 8 bytes stays inside the buffer.
        DWORD buffer[2] = {};
        // 99 is a mark that none of the calls would write, which tells an untouched count apart
        // from a count of 0.
        DWORD needed = 99;
        SetLastError(0);
        EXPECT_EQ(plugin.Oem().GetInfo(c.mode, buffer, c.size, &needed), c.result);
        EXPECT_EQ(needed, c.needed);
        if (c.result == S_OK) {
            EXPECT_EQ(buffer[0], c.value);
        }
        if (c.error != 0) {
            EXPECT_EQ(GetLastError(), c.error);
        }
    }
    DWORD value = 0;
    SetLastError(0);
    // Buffer, size and mode are all good here, so the missing count pointer alone makes the call
    // fail.
    EXPECT_EQ(plugin.Oem().GetInfo(OEMGI_GETSIGNATURE, &value, 4, nullptr), E_FAIL);
    EXPECT_EQ(GetLastError(), DWORD{ERROR_INVALID_PARAMETER});
}

// The host test runs at each EnableDriver and DriverDMS: the two listed programs (first 8
// characters, any case) get the full table and flags.
TEST(COemUni3Test, HookTableAndFlagsFollowTheHostProgram)
{
    CRendplug plugin;
    ASSERT_TRUE(plugin.Loaded());
    // The function indices in the order in which the table lists them. The vectors are compared
    // element by element, so moving an entry fails the test just as dropping one does.
    const std::vector<ULONG> fullOrder = {71, 18, 19, 13, 15, 37, 68, 31, 70, 53, 26, 28, 27,
                                          12, 20, 69, 16, 14, 23, 74, 35, 34, 33, 32, 24};
    std::vector<ULONG> reducedOrder;
    // The reduced table is the full one without 13, 68, 31 and 70, in the same order: 21 entries
    // out of 25.
    for (ULONG index : fullOrder)
        if (index != 13 && index != 68 && index != 31 && index != 70)
            reducedOrder.push_back(index);
    // "AcroRd32Info.exe" passes because its first eight characters are those of a listed program.
    // "ACRORD3.exe" does not, as its eighth character is the dot. The quoted path has spaces in
    // its folders, so the program name must be found by the quotes and not by the first space.
    const struct
    {
        std::u16string_view commandLine;
        bool full;
    } cases[] = {
        {u"C:\\Tools\\rendhost.exe --out pages", false},
        {u"\"C:\\Program Files\\Microsoft Office\\POWERPNT.EXE\" /p deck.pptx", true},
        {u"C:\\Reader\\acrord32.exe", true},
        {u"AcroRd32Info.exe", true},
        {u"C:\\Reader\\ACRORD3.exe", false},
        {u"C:\\Windows\\splwow64.exe", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.commandLine.begin(), c.commandLine.end()));
        QvEmu::SetCommandLine(c.commandLine);
        DRVENABLEDATA table{};
        ASSERT_EQ(plugin.Oem().EnableDriver(DDI_DRIVER_VERSION_NT5_01, sizeof(table), &table),
                  S_OK);
        EXPECT_EQ(table.iDriverVersion, DWORD{PRINTER_OEMINTF_VERSION});
        std::vector<ULONG> indices;
        for (ULONG i = 0; i < table.c; ++i) {
            indices.push_back(table.pdrvfn[i].iFunc);
            EXPECT_NE(table.pdrvfn[i].pfn, nullptr);
        }
        EXPECT_EQ(indices, c.full ? fullOrder : reducedOrder);
        DWORD flags = 0, needed = 0;
        EXPECT_EQ(plugin.Oem().DriverDMS(nullptr, &flags, sizeof(flags), &needed), S_OK);
        // The full flags hold each bit of the reduced ones and add 0x38104.
        EXPECT_EQ(flags, c.full ? 0x3A5EFu : 0x24EBu);
    }
    // The command line is set through a free function and not on the plug-in object, so it is
    // cleared here to keep the last host from reaching later tests.
    QvEmu::SetCommandLine({});
    DWORD small = 0, needed = 0;
    // Two bytes are too few for the flags, but the needed size of 4 is still reported. The call
    // after it passes neither a buffer nor a count, which must fail in the same way without a
    // write through null.
    EXPECT_EQ(plugin.Oem().DriverDMS(nullptr, &small, 2, &needed), E_NOTIMPL);
    EXPECT_EQ(needed, 4u);
    EXPECT_EQ(plugin.Oem().DriverDMS(nullptr, nullptr, 4, nullptr), E_NOTIMPL);
}

TEST(COemUni3Test, DriverDmsAddsTheTransparentHooksOfTheDevice)
{
    CRendplug plugin;
    ASSERT_TRUE(plugin.Loaded());
    auto device = plugin.NewDevice();
    ASSERT_TRUE(device);
    // The model is reached through the enabled device, so this has to come before the option can
    // be read or set.
    ASSERT_EQ(plugin.Enable(*device), S_OK);
    Qvpf::IDeviceModelMgr* model = CRendplug::Model(*device);
    ASSERT_NE(model, nullptr);
    // Against the plain 0x24EB, Type1 adds 0x10000, Type3 adds 0x8000 and Type2 adds both, which
    // gives 0x1A4EB.
    const struct
    {
        const char* method;
        DWORD flags;
    } cases[] = {{"None", 0x24EB}, {"Type1", 0x124EB}, {"Type2", 0x1A4EB}, {"Type3", 0xA4EB}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method);
        // The option is changed on the live model and the next DriverDMS already follows it, with
        // no new enable in between.
        ASSERT_EQ(model->SetCurrentOptionString("TransparentProcessMethod", c.method), S_OK);
        DWORD flags = 0, needed = 0;
        EXPECT_EQ(plugin.Oem().DriverDMS(&device->devobj, &flags, 4, &needed), S_OK);
        EXPECT_EQ(flags, c.flags);
    }
    // The option still stands at Type3 from the last round, which alone would give 0xA4EB, so the
    // full value can only come from the host program.
    QvEmu::SetCommandLine(u"POWERPNT.EXE");
    DWORD flags = 0, needed = 0;
    EXPECT_EQ(plugin.Oem().DriverDMS(&device->devobj, &flags, 4, &needed), S_OK);
    EXPECT_EQ(flags, 0x3A5EFu) << "whatever the option says";
    QvEmu::SetCommandLine({});
    EXPECT_EQ(plugin.Disable(*device), S_OK);
}

TEST(COemUni3Test, CallsLeftToTheCore)
{
    CRendplug plugin;
    ASSERT_TRUE(plugin.Loaded());
    IPrintOemUni3& oem = plugin.Oem();
    EXPECT_EQ(oem.GetImplementedMethod(const_cast<PSTR>("FilterGraphics")), S_FALSE);
    // Starts at 7 so that the 0 checked below must have been written by the callback.
    INT result = 7;
    EXPECT_EQ(oem.CommandCallback(nullptr, 1, 0, nullptr, &result), S_OK);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(oem.ImageProcessing(nullptr, nullptr, nullptr, nullptr, 0, nullptr, nullptr),
              E_NOTIMPL);
    EXPECT_EQ(oem.MemoryUsage(nullptr, nullptr), E_NOTIMPL);
    EXPECT_EQ(oem.WritePrinter(nullptr, nullptr, 0, nullptr), E_NOTIMPL);
    EXPECT_EQ(oem.DownloadPattern(nullptr, nullptr, nullptr, nullptr, 0, nullptr), E_NOTIMPL);

    // FilterGraphics writes the whole band into the device's job through the core.
    BYTE band[] = {'Q', 'V', 'b', 'a', 'n', 'd'};
    DEVOBJ devobj{};
    devobj.hPrinter = plugin.Printer();
    // The same call is made before and after a document is started. Only the printer handle is
    // filled in, so an open job is all that separates S_FALSE from S_OK.
    EXPECT_EQ(oem.FilterGraphics(&devobj, band, sizeof(band)), S_FALSE) << "no job to write to";
    DOC_INFO_1W doc{const_cast<LPWSTR>(u"band"), nullptr, const_cast<LPWSTR>(u"RAW")};
    ASSERT_NE(StartDocPrinterW(plugin.Printer(), 1, reinterpret_cast<LPBYTE>(&doc)), 0u);
    EXPECT_EQ(oem.FilterGraphics(&devobj, band, sizeof(band)), S_OK);
    // The document is ended before the file is read back, so that the job is complete by then.
    ASSERT_TRUE(EndDocPrinter(plugin.Printer()));
    const auto job = QvEmu::HostPathOf(QvSample::kJobFile);
    ASSERT_TRUE(job);
    std::ifstream in(*job, std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()),
              "QVband");

    IUnknown* unknown = nullptr;
    EXPECT_EQ(oem.QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
    // A successful QueryInterface hands the caller a reference of its own, which has to be given
    // back.
    unknown->Release();
    // Starts as a valid pointer, so the null below shows that a refused interface clears the
    // output.
    void* other = &oem;
    EXPECT_EQ(oem.QueryInterface(IID_IClassFactory, &other), E_NOINTERFACE);
    EXPECT_EQ(other, nullptr);
}

// The print job's side of a DEVMODE: the size, the stored default, and the merge of the
// dialog's DEVMODE into it, through the plug-in.
TEST(COemUni3Test, DevModeGivesDefaultsAndMergesTheDialogsDevmode)
{
    CRendplug plugin;
    ASSERT_TRUE(plugin.Loaded());
    auto first = plugin.NewDevice();
    ASSERT_TRUE(first);
    const WORD size = plugin.PrivateSize();
    EXPECT_EQ(size % 4, 0);
    // The private part of a device's DEVMODE, read afresh from the DEVOBJ on each use. It is the
    // size bytes that the store comparison and the merge work on.
    auto partOf = [&](QvTest::CTestDevice& device) {
        return static_cast<BYTE*>(device.devobj.pOEMDM);
    };
    // The first default is built and stored; the next comes from the store.
    std::vector<BYTE> stored(size + 16);
    DWORD type = 0, needed = 0;
    ASSERT_EQ(GetPrinterDataExW(plugin.Printer(), u"PrinterDriverData", u"Default OEM DevMode",
                                &type, stored.data(), static_cast<DWORD>(stored.size()), &needed),
              DWORD{ERROR_SUCCESS});
    // The buffer was made 16 bytes larger than the private part and is now cut to what the store
    // really holds, so a stored value that is too long shows up as a difference instead of as a
    // failed read.
    stored.resize(needed);
    EXPECT_EQ(stored, std::vector<BYTE>(partOf(*first), partOf(*first) + size));
    // The private part begins with its own size at offset 0, which is checked after the merge, and
    // has its signature at offset 4.
    EXPECT_EQ(Qvpf::PeekU32LE(partOf(*first) + 4), Qvpf::kPrivatePartSignature);
    auto second = plugin.NewDevice();
    ASSERT_TRUE(second);
    EXPECT_EQ(std::vector<BYTE>(partOf(*second), partOf(*second) + size), stored);

    // The dialog's DEVMODE: A3, landscape, with stapling; the core has merged its public part
    // already.
    const auto description = Qvpf::CDXDSingleton::GetInstance().Get(plugin.Printer());
    ASSERT_TRUE(description);
    // The dialog starts from the stored default and changes a single private option, so a
    // "TopLeft" found later must have come through the merge.
    QvTest::CCoreDevmode dialog(plugin.Core(), size);
    std::copy(stored.begin(), stored.end(), dialog.Part());
    ASSERT_TRUE(QvTest::SetPartOption(*description, plugin.Printer(), dialog, "Staple", "TopLeft"));
    // dmFields says which members count, so the bits are set together with the values.
    for (DEVMODEW* dm : {dialog.Public(), second->devobj.pPublicDM}) {
        dm->dmFields |= DM_PAPERSIZE | DM_ORIENTATION;
        dm->dmPaperSize = DMPAPER_A3;
        dm->dmOrientation = DMORIENT_LANDSCAPE;
    }
    OEMDMPARAM merge{};
    merge.cbSize = sizeof(merge);
    merge.hPrinter = plugin.Printer();
    merge.pPublicDMIn = dialog.Public();
    merge.pOEMDMIn = dialog.Part();
    merge.pPublicDMOut = second->devobj.pPublicDM;
    merge.pOEMDMOut = partOf(*second);
    // This is the size of the private part alone, without the public DEVMODE.
    merge.cbBufSize = size;
    EXPECT_EQ(plugin.Oem().DevMode(OEMDM_MERGE, &merge), S_OK);
    EXPECT_EQ(Qvpf::PeekU32LE(partOf(*second)), size);
    // Enabled only after the merge, since the model is read from the DEVMODE as it then stands.
    // Staple comes from the private part, while the paper size was set in the public one.
    ASSERT_EQ(plugin.Enable(*second), S_OK);
    Qvpf::IDeviceModelMgr* model = CRendplug::Model(*second);
    EXPECT_EQ(Option(model, "Staple"), "TopLeft");
    EXPECT_EQ(Option(model, "PaperSize"), "A3");
    EXPECT_EQ(plugin.Disable(*second), S_OK);

    EXPECT_EQ(plugin.Oem().DevMode(OEMDM_MERGE, nullptr), S_OK) << "no block: nothing done";
    // An unknown mode is answered with S_OK as well, even with a complete block.
    EXPECT_EQ(plugin.Oem().DevMode(99, &merge), S_OK);
}

// GetPDEVAdjustment's sizes come from a short-lived render device and agree with the GDIINFO of
// the device EnablePDEV makes; DisablePDEV frees it.
TEST(COemUni3Test, EnablePdevMakesARenderDeviceAndDisableFreesIt)
{
    CRendplug plugin;
    ASSERT_TRUE(plugin.Loaded());
    auto device = plugin.NewDevice();
    ASSERT_TRUE(device);
    // Each refused call below has one argument wrong: the request number 4, no buffer, no device,
    // and a buffer of 8 bytes. The last call then has them all right and fills the area.
    PDEV_IMAGEABLE_AREA area{1, 2, 3, 4};
    BOOL done = FALSE;
    EXPECT_EQ(plugin.Oem().GetPDEVAdjustment(&device->devobj, 4, &area, sizeof(area), &done),
              S_FALSE);
    EXPECT_EQ(plugin.Oem().GetPDEVAdjustment(&device->devobj, 8, nullptr, 16, &done), S_FALSE);
    EXPECT_EQ(plugin.Oem().GetPDEVAdjustment(nullptr, 8, &area, sizeof(area), &done), S_FALSE);
    EXPECT_EQ(plugin.Oem().GetPDEVAdjustment(&device->devobj, 8, &area, 8, &done), S_FALSE)
        << "a buffer short of the request";
    EXPECT_EQ(plugin.Oem().GetPDEVAdjustment(&device->devobj, 8, &area, sizeof(area), &done), S_OK);
    EXPECT_TRUE(done);

    ASSERT_EQ(plugin.Enable(*device), S_OK);
    Qvpf::COemPDEVBase* pdev = CRendplug::OemPdev(*device);
    ASSERT_NE(pdev, nullptr);
    EXPECT_TRUE(Qvpf::IsValidRmPdev(pdev->RenderPdev()));
    EXPECT_EQ(area.cx, static_cast<LONG>(device->gdi.ulHorzRes));
    EXPECT_EQ(area.cy, static_cast<LONG>(device->gdi.ulVertRes));
    EXPECT_EQ(pdev->PrinterHandle(), plugin.Printer());
    // The private DEVMODE has not changed since the enable, so the device must recognise it as its
    // own.
    EXPECT_TRUE(pdev->IsSameOemDevmode(static_cast<const BYTE*>(device->devobj.pOEMDM)));
    EXPECT_EQ(Option(CRendplug::Model(*device), "OutputColor"), "Color");

    // With no OEM PDEV in the block there is nothing to free, and the call still succeeds.
    DEVOBJ empty{};
    EXPECT_EQ(plugin.Oem().DisablePDEV(&empty), S_OK);
    SetLastError(0);
    // Called directly, so that the last error and the cleared pointer can be checked. The pdev
    // fetched above must not be used from here on.
    EXPECT_EQ(plugin.Oem().DisablePDEV(&device->devobj), S_OK);
    EXPECT_EQ(GetLastError(), DWORD{0});
    EXPECT_EQ(device->devobj.pdevOEM, nullptr);
}

// A reset carries dmTTOption and dmICMMethod between full public DEVMODEs, then resets the render
// devices; with no document open that moves nothing.
TEST(COemUni3Test, ResetPdevCopiesFullPublicFieldsThenResetsTheRenderDevices)
{
    CRendplug plugin;
    ASSERT_TRUE(plugin.Loaded());
    auto oldDevice = plugin.NewDevice();
    auto newDevice = plugin.NewDevice();
    ASSERT_TRUE(oldDevice && newDevice);
    EXPECT_EQ(plugin.Oem().ResetPDEV(&oldDevice->devobj, &newDevice->devobj), S_OK)
        << "no OEM PDEVs: nothing to do";
    ASSERT_EQ(plugin.Enable(*oldDevice), S_OK);
    ASSERT_EQ(plugin.Enable(*newDevice), S_OK);
    // 220 bytes is the whole public DEVMODE. With 156 neither field is carried, though dmTTOption
    // lies within the first 156 bytes: the size decides for both fields together.
    for (const WORD oldSize : {WORD{220}, WORD{156}}) {
        SCOPED_TRACE(oldSize);
        DEVMODEW* from = oldDevice->devobj.pPublicDM;
        DEVMODEW* to = newDevice->devobj.pPublicDM;
        from->dmSize = oldSize;
        from->dmTTOption = DMTT_DOWNLOAD;
        from->dmICMMethod = DMICMMETHOD_DEVICE;
        // The target is put back to other values in each round, or the values copied in the 220
        // round would still be there in the 156 round.
        to->dmTTOption = DMTT_SUBDEV;
        to->dmICMMethod = DMICMMETHOD_NONE;
        EXPECT_EQ(plugin.Oem().ResetPDEV(&oldDevice->devobj, &newDevice->devobj), S_OK);
        EXPECT_EQ(to->dmTTOption, oldSize == 220 ? DMTT_DOWNLOAD : DMTT_SUBDEV);
        EXPECT_EQ(to->dmICMMethod, DWORD(oldSize == 220 ? DMICMMETHOD_DEVICE : DMICMMETHOD_NONE));
        // The full size is restored, so the shortened DEVMODE does not reach the disable below.
        from->dmSize = 220;
    }
    EXPECT_EQ(plugin.Disable(*oldDevice), S_OK);
    EXPECT_EQ(plugin.Disable(*newDevice), S_OK);
}

} // namespace
