// Helpers of the storage tests.
#include "tests/core/storage/StorageTestSupport.h"

#include <gtest/gtest.h>

#include "core/storage/PerPrinterUserKey.h"
#include "core/util/PrinterData.h"
#include "tests/core/description/DescriptionTestSupport.h"

namespace QvTest {

// Supplies storage tests with device descriptions, layout blobs and a printer whose stored values
// they can plant and read back. Description text goes through CompileText into a DxdImage, which
// is handed to the description object that FeatureNodeOf later searches. The fixture adds the
// driver's description file in SetUp before a test body runs, gathers the handles that OpenHandle
// hands out, and closes them in TearDown. Its readers drop the status of the call, so a test
// judges them by the returned value alone.
std::unique_ptr<Qvpf::DxdImage> CompileDescriptionImage(std::string_view text)
{
    return std::make_unique<Qvpf::DxdImage>(CompileText(text));
}

std::shared_ptr<Qvpf::CDeviceDescription_PlugIn_bin> MakeTextDescription(std::string_view text)
{
    return std::make_shared<Qvpf::CDeviceDescription_PlugIn_bin>(CompileDescriptionImage(text));
}

uint32_t FeatureNodeOf(const Qvpf::CDeviceDescription_PlugIn& description, const char* feature)
{
    Qvpf::DxdNodeRef node;
    if (description.FindNode(nullptr, &node, "*Feature:", feature) != S_OK) {
        ADD_FAILURE() << "no feature " << feature;
        return 0;
    }
    return node.index;
}

std::vector<BYTE> LayoutIdOf(uint32_t stamp)
{
    // The shifts fix the byte order whatever the host's own: 0x12345678 becomes 78 56 34 12.
    return {static_cast<BYTE>(stamp), static_cast<BYTE>(stamp >> 8), static_cast<BYTE>(stamp >> 16),
            static_cast<BYTE>(stamp >> 24)};
}

bool ConfirmLayoutId(HANDLE printer, uint32_t stamp)
{
    const std::vector<BYTE> id = LayoutIdOf(stamp);
    // Both writes finish before their results are combined, so a refused first write does not keep
    // the second from being tried.
    const bool check = Qvpf::SetPrinterDataBinaryTop(printer, u"FeatureDataCache_ID_Check", id);
    const bool current = Qvpf::SetPrinterDataBinaryTop(printer, u"FeatureDataCache_ID", id);
    return check && current;
}

bool AttachLayoutBlob(Qvpf::CPreservation& object, std::vector<BYTE>& blob)
{
    // assign also clears a blob used before, so no bytes of an earlier layout remain.
    blob.assign(object.GetLayoutSize(), 0);
    return object.AttachBlob(blob);
}

std::string GetText(Qvpf::CPreservation& object, const char* keyword)
{
    std::string text;
    EXPECT_EQ(object.GetValue({}, keyword, text), S_OK) << keyword;
    return text;
}

void SetText(Qvpf::CPreservation& object, const char* keyword, const std::string& text)
{
    EXPECT_EQ(object.SetValue({}, keyword, text), S_OK) << keyword;
}

void CStoragePrinterTest::SetUp()
{
    CPrinterTest::SetUp();
    WriteDriverFile(u"QVOFFICE.DXD", "*RegSubKey: Halden\\QVOffice\r\n");
}

void CStoragePrinterTest::TearDown()
{
    // Handles are closed while the base fixture is still up. Tests must not close one from
    // OpenHandle themselves, or it would be closed twice.
    for (HANDLE handle : m_handles)
        ClosePrinter(handle);
    m_handles.clear();
    CPrinterTest::TearDown();
}

HANDLE CStoragePrinterTest::OpenHandle(DWORD access)
{
    // OpenPrinterW takes a pointer to non-const characters, so it gets a local copy of the name.
    std::u16string name = kPrinterName;
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, access};
    HANDLE handle = nullptr;
    EXPECT_TRUE(OpenPrinterW(name.data(), &handle, &defaults));
    if (handle != nullptr)
        m_handles.push_back(handle);
    return handle;
}

void CStoragePrinterTest::SetPrinterText(const std::u16string& sub, const std::u16string& name,
                                         const std::u16string& text) const
{
    // ASSERT_TRUE returns from this helper only; the calling test runs on unless it checks for
    // fatal failures itself.
    ASSERT_TRUE(Qvpf::SetPrinterDataString(Printer(), sub, name, text));
}

void CStoragePrinterTest::SetUserText(const std::u16string& sub, const std::u16string& name,
                                      const std::u16string& text) const
{
    ASSERT_TRUE(Qvpf::WritePerPrinterUserString(Printer(), sub, name, text));
}

std::u16string CStoragePrinterTest::PrinterText(const std::u16string& sub,
                                                const std::u16string& name) const
{
    // The marker lets a test tell a missing value from one stored as empty text.
    std::u16string text = u"<none>";
    static_cast<void>(Qvpf::GetPrinterDataString(Printer(), sub, name, text));
    return text;
}

std::u16string CStoragePrinterTest::UserText(const std::u16string& sub,
                                             const std::u16string& name) const
{
    std::u16string text = u"<none>";
    static_cast<void>(Qvpf::ReadPerPrinterUserString(Printer(), sub, name, text));
    return text;
}

std::vector<BYTE> CStoragePrinterTest::PrinterBinary(const std::u16string& sub,
                                                     const std::u16string& name) const
{
    // Unlike the text readers there is no marker here: a missing value and one of zero length look
    // the same.
    std::vector<BYTE> value;
    static_cast<void>(Qvpf::GetPrinterDataBinaryVector(Printer(), sub, name, value));
    return value;
}

std::vector<BYTE> CStoragePrinterTest::UserBinary(const std::u16string& sub,
                                                  const std::u16string& name) const
{
    std::vector<BYTE> value;
    static_cast<void>(Qvpf::ReadPerPrinterUserBinary(Printer(), sub, name, value));
    return value;
}

} // namespace QvTest
