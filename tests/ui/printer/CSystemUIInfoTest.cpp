// The sheet's caller record: what it takes from the core's sheet call, its host kind by sheet
// kind and flags, and the print-time record made from a printer handle.
#include "ui/printer/CSystemUIInfo.h"

#include <gtest/gtest.h>

#include <string>

#include "core/util/CHandleOwner.h"
#include "platform/WinSpool.h"
#include "tools/sample/SamplePrinter.h"

namespace {

TEST(CSystemUIInfoTest, HostKindAndPermissionFollowTheSheetKindAndFlags)
{
    // Each row pairs a sheet kind and its flags with the expected host kind and permission.
    // Without parameters there is no host sheet and no permission, even for a document sheet with
    // no flags set.
    const struct
    {
        const char* name;
        int32_t sheetKind;
        DWORD flags;
        bool parameters;
        int32_t hostKind;
        uint8_t mayChange;
    } cases[] = {
        {"document", Qvpf::kDocumentSheet, 0, true, Qvpf::kHostApplicationDocument, 1},
        {"document, user defaults", Qvpf::kDocumentSheet, DM_USER_DEFAULT, true,
         Qvpf::kHostUserDefaults, 1},
        {"document without permission", Qvpf::kDocumentSheet, DM_NOPERMISSION_DOC, true,
         Qvpf::kHostApplicationDocument, 0},
        // The device sheet's own bit; the document sheet's means nothing to it.
        {"device", Qvpf::kDeviceSheet, DM_NOPERMISSION_DOC, true, Qvpf::kHostDeviceSheet, 1},
        {"device without permission", Qvpf::kDeviceSheet, DM_NOPERMISSION, true,
         Qvpf::kHostDeviceSheet, 0},
        {"no parameters", Qvpf::kDocumentSheet, 0, false, Qvpf::kHostNoSheet, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OEMUIPSPARAM param{};
        param.dwFlags = c.flags;
        PROPSHEETUI_INFO info{};
        // The parameters reach the record as a pointer in lParamInit, and 0 there means none were
        // given.
        info.lParamInit = c.parameters ? reinterpret_cast<LPARAM>(&param) : 0;
        Qvpf::CSystemUIInfo record(&info, c.sheetKind);
        EXPECT_EQ(record.HostKind(), Qvpf::kHostOther) << "not asked yet";
        // Permission is settled on construction, before the host kind has been asked for.
        EXPECT_EQ(record.mayChange, c.mayChange);
        // Starts at -1 so that the check below can tell whether the call wrote to it.
        int32_t match = -1;
        EXPECT_EQ(record.GetHostKind(nullptr, &match), c.hostKind);
        EXPECT_NE(match, -1);
        // Found once and kept.
        param.dwFlags ^= DM_USER_DEFAULT;
        // The flag flipped above would turn the row "document" into the user defaults kind if the
        // flags were read again. The null left out here shows that the match is optional.
        EXPECT_EQ(record.GetHostKind(nullptr), c.hostKind);
    }
}

TEST(CSystemUIInfoTest, PrintingRecordTakesThePrintersName)
{
    ASSERT_EQ(QvSample::InstallSamplePrinter(), DWORD{ERROR_SUCCESS});
    // A copy that can be written to, because OpenPrinterW takes a non-const name.
    std::u16string name(QvSample::PrinterNameOf(QvSample::ESampleCore::Unidrv));
    Qvpf::CPrinterHandle printer;
    ASSERT_TRUE(OpenPrinterW(name.data(), printer.Out(), nullptr));
    const Qvpf::CPrintingUIInfo record(printer.Get());
    EXPECT_EQ(record.printerName, name);
    EXPECT_EQ(record.mayChange, 1);
    EXPECT_EQ(record.sheetKind, Qvpf::kDocumentSheet);
    // A null printer handle is accepted and gives a record with no name and no permission to
    // change.
    const Qvpf::CPrintingUIInfo empty(nullptr);
    EXPECT_TRUE(empty.printerName.empty());
    EXPECT_EQ(empty.mayChange, 0);
}

} // namespace
