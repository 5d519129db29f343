// The identity items: model id, the packed driver version and the versions taken from it, the
// DEVMODE's device name and versions within the sizes given, and the driver name.
#include "core/ddm/CDdmAdpt_Identity.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/util/SpoolerInfo.h"
#include "platform/WinSpool.h"
#include "platform/emu/EmuSpooler.h"
#include "tests/core/ddm/DdmTestSupport.h"

namespace {

using namespace Qvpf;
using QvTest::CDdmContext;
using QvTest::PickOneFeature;
using QvTest::PlainFeature;

// The packing is 4 bits for the first field and 6 for each of the next two: 6.13.0 is 0x6000 +
// 0x340 + 0 = 0x6340. A fourth field is ignored and a missing one counts as 0. Fields are masked,
// not clamped, so 16.64.64 loses its set bits and packs to 0.
TEST(CDdmAdpt_IdentityTest, PackedVersionTakesThreeParts)
{
    const struct
    {
        const char* version;
        uint32_t packed;
    } cases[] = {
        {"6.13.0.8", 0x6340}, {"15.63.63.9", 0xFFFF},
        {"16.64.64.0", 0},    {"6.13", 0x6340}, // the third field is missing
        {"6.13.2", 0x6342},   {"", 0},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.version);
        EXPECT_EQ(PackItemVersion(test.version), test.packed);
    }
}

TEST(CDdmAdpt_IdentityTest, ModelIdAndVersionItems)
{
    const struct
    {
        // The id is accepted in hexadecimal and in decimal. The two rows are different numbers,
        // since 0x7C5 is 1989.
        const char* modelId; // "": none
        std::string extra;
        // The expected version belongs to item 258, and the structure value to items 257, 8204 and
        // 1793. Those three take the low 16 bits of the version: 0x12345 gives 0x2345, while
        // 25408, which is 0x6340, passes unchanged.
        std::optional<int32_t> model, version, structure;
    } cases[] = {
        {"0x7C5", "", 0x7C5, 25408, 25408},
        {"1985", "", 1985, 25408, 25408},
        {"", "", std::nullopt, 25408, 25408},
        // A description mapping of 258 changes the versions that follow it.
        {"0x7C5", PickOneFeature("Version", {"V=0x12345"}, "*DdmMap: 258"), 0x7C5, 0x12345, 0x2345},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.modelId + test.extra);
        CDdmContext context(PickOneFeature("PDLKind", {"PCL"}) + test.extra, test.modelId);
        ASSERT_TRUE(context.Ready());
        EXPECT_EQ(context.Get(5137), test.model);
        EXPECT_EQ(context.Get(258), test.version);
        for (const DdmItemId item : {257, 8204, 1793})
            EXPECT_EQ(context.Get(item), test.structure) << item;
        // Read-only: a set succeeds and changes nothing.
        for (const DdmItemId item : {5137, 257, 1793})
            EXPECT_EQ(context.Set(item, 1), S_OK) << item;
        // With the mapping, item 258 is backed by a feature of the description, so the read-only
        // expectation holds just for the rows without it.
        if (test.extra.empty()) {
            EXPECT_EQ(context.Set(258, 1), S_OK);
        }
        // Reading again shows that the successful set above was ignored. In the row without a
        // model id the item must still be empty.
        EXPECT_EQ(context.Get(5137), test.model);
    }
}

// Two sizes limit a read. The buffer must reach the end of dmSize at byte 70 before dmSize can be
// trusted, and dmSize must then cover the field: the name ends at byte 64, dmSpecVersion at 66 and
// dmDriverVersion at 68. One byte less in either size turns the read into E_FAIL.
TEST(CDdmAdpt_IdentityTest, DevmodeItemsReadOnlyWhatBothSizesCover)
{
    CDdmContext context(PickOneFeature("PDLKind", {"PCL"}));
    ASSERT_TRUE(context.Ready());
    CDeviceModelMgrDdm& manager = context.Manager();
    // The storage is a full DEVMODEW in every row and only the size passed to the manager shrinks.
    // A read that ignores the size therefore shows up as a wrong result, not as a stray memory
    // access.
    std::vector<BYTE> buffer(sizeof(DEVMODEW));
    auto* devmode = reinterpret_cast<DEVMODEW*>(buffer.data());
    constexpr auto kNameEnd = static_cast<DWORD>(sizeof(DEVMODEW::dmDeviceName));
    const struct
    {
        DdmItemId item;
        DWORD bufferSize;
        WORD dmSize;
        bool reached;
    } cases[] = {
        {1, sizeof(DEVMODEW), sizeof(DEVMODEW), true},
        {1, kNameEnd, sizeof(DEVMODEW), false}, // dmSize itself lies beyond the buffer
        {1, sizeof(DEVMODEW), kNameEnd - 2, false},
        {2, 70, 66, true},
        {2, 70, 65, false},
        {2, 69, sizeof(DEVMODEW), false}, // the buffer ends inside dmSize
        {3, 70, 68, true},
        {3, 70, 67, false},
        {3, 0, sizeof(DEVMODEW), false},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(std::to_string(test.item) + " " + std::to_string(test.bufferSize) + "/" +
                     std::to_string(test.dmSize));
        // The fill overwrites the whole structure, dmSize included, so it has to come before the
        // fields are set.
        std::memset(buffer.data(), 0x41, buffer.size()); // no terminator in the name
        devmode->dmSize = test.dmSize;
        devmode->dmSpecVersion = 0x0401;
        devmode->dmDriverVersion = 0xFFFE;
        // The copy is taken after the fields are set, so the comparison at the end of the row sees
        // nothing but what the setters did.
        const std::vector<BYTE> before = buffer;
        int32_t value = 0;
        const WCHAR* name = nullptr;
        const HRESULT get =
            test.item == 1 ? manager.GetDdmItemStringPtr(devmode, test.bufferSize, 1, &name)
                           : manager.GetDdmItemInt(devmode, test.bufferSize, test.item, &value);
        ASSERT_EQ(get, test.reached ? S_OK : E_FAIL);
        if (test.reached && test.item == 1) {
            // The name fills all 32 characters and the non-zero dmSpecVersion follows it directly.
            // A bare pointer into the DEVMODE would run on past the name, so the text returned has
            // to end after 32 characters without a terminator being written into the buffer.
            EXPECT_EQ(std::u16string(name), std::u16string(32, u'\x4141'));
        }
        if (test.reached && test.item != 1) {
            // 0xFFFE must read as 65534: the 16-bit field is widened without a sign and does not
            // become -2.
            EXPECT_EQ(value, test.item == 2 ? 0x0401 : 0xFFFE);
        }
        // Setting ignores the sizes: the version items report success even in rows where reading
        // fails. Item 1 refuses an integer because it is a text item, yet accepts a text and drops
        // it.
        EXPECT_EQ(manager.SetDdmItemInt(devmode, test.bufferSize, test.item, 7),
                  test.item == 1 ? E_FAIL : S_OK);
        EXPECT_EQ(manager.SetDdmItemString(devmode, test.bufferSize, 1, "New", 3), S_OK);
        EXPECT_EQ(buffer, before);
    }

    // The manager's own DEVMODE, and none at all.
    DEVMODEW& own = *context.Context().Devmode();
    // Get and Text on the context name no DEVMODE, so the manager falls back to its own. Once that
    // is set to null, the reads come back empty.
    own.dmDriverVersion = 0x0611;
    EXPECT_EQ(context.Get(3), 0x0611);
    manager.SetPublicDevmode(nullptr);
    EXPECT_FALSE(context.Get(2));
    EXPECT_FALSE(context.Text(1));
}

// The name comes from the spooler through the printer handle the manager holds, so the test
// changes that handle to reach drivers with names of a chosen length.
TEST(CDdmAdpt_IdentityTest, ModelNameIsTheDriversNameUpToThirtyTwoCharacters)
{
    CDdmContext context(QvSample::ESampleCore::Unidrv);
    ASSERT_TRUE(context.Ready());
    const std::u16string driver = GetPrinterDriverName(context.Context().Printer());
    ASSERT_FALSE(driver.empty());
    EXPECT_EQ(context.Text(259), driver);
    EXPECT_EQ(context.SetText(259, "Other"), S_OK);
    EXPECT_EQ(context.Text(259), driver);

    // These are the last length that fits and the first that does not. A name of 33 characters
    // makes the read fail and is not cut to 32.
    for (const size_t length : {32, 33}) {
        SCOPED_TRACE(length);
        const std::u16string name(length, u'D');
        const std::u16string printerName = length <= 32 ? u"Driver fits" : u"Driver too long";
        ASSERT_EQ(QvEmu::InstallDriver({.name = name}), ERROR_SUCCESS);
        ASSERT_EQ(QvEmu::AddPrinter({.name = printerName, .driverName = name, .port = u"LPT1:"}),
                  ERROR_SUCCESS);
        // OpenPrinterW takes a pointer to non-const characters, so the name is passed from a
        // writable copy.
        std::u16string open = printerName;
        HANDLE printer = nullptr;
        ASSERT_TRUE(OpenPrinterW(open.data(), &printer, nullptr));
        context.Manager().SetPrinter(printer);
        EXPECT_EQ(context.Text(259), length <= 32 ? std::optional(name) : std::nullopt);
        // The manager gets the context's printer back before the handle is closed, or it would go
        // on holding a closed handle into the next pass and the end of the test.
        context.Manager().SetPrinter(context.Context().Printer());
        ClosePrinter(printer);
    }
}

} // namespace
