// One DEVMODE of the sample printer taken through the DevMode calls a printing dialog and a
// print job make, through the shells' dispatch: size, defaults, conversion of an older part and
// the merge of an application's DEVMODE, checked to the byte.
#include "tests/core/devmode/DevmodeShellHarness.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/description/CDXDSingleton.h"
#include "core/storage/PrivateDevmodePart.h"
#include "core/util/CoreDriverKind.h"
#include "platform/WinSpool.h"
#include "tools/sample/SamplePrinter.h"

namespace {

using namespace Qvpf;
using Bytes = std::vector<BYTE>;

class DevmodeShellHarnessTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(QvSample::InstallSamplePrinter(), DWORD{ERROR_SUCCESS});
        std::u16string name(QvSample::kPrinterName);
        PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
        ASSERT_TRUE(OpenPrinterW(name.data(), &m_printer, &defaults));
        (void)CDXDSingleton::GetInstance().Reload(m_printer);
        m_description = CDXDSingleton::GetInstance().Get(m_printer);
        ASSERT_TRUE(m_description);
        std::string error;
        m_core = QvEmu::CPrintCore::Open(m_printer, error);
        ASSERT_TRUE(m_core) << error;
    }
    void TearDown() override
    {
        if (m_printer != nullptr)
            ClosePrinter(m_printer);
        SetIsPostScriptCore(kCoreNotKnown);
    }

    std::string Setting(QvTest::CCoreDevmode& devmode, const char* feature)
    {
        return QvTest::PartSetting(*m_description, m_printer, devmode, feature);
    }
    void SetSetting(QvTest::CCoreDevmode& devmode, const char* feature, const char* value)
    {
        ASSERT_TRUE(QvTest::SetPartOption(*m_description, m_printer, devmode, feature, value))
            << feature << "=" << value;
    }

    HANDLE m_printer = nullptr;
    std::shared_ptr<const CDeviceDescription_PlugIn> m_description;
    std::shared_ptr<QvEmu::CPrintCore> m_core;
};

// The header a merge leaves: size, signature, version twice, the sample's model, flags.
Bytes Header(uint32_t size, BYTE firstMerge)
{
    Bytes header(kPrivatePartHeaderSize, 0);
    for (const uint32_t base : {0u, 12u}) {
        PokeU32LE(&header[base], size);
        PokeU32LE(&header[base + 4], kPrivatePartSignature);
        PokeU32LE(&header[base + 8], kPrivatePartVersion);
    }
    PokeU32LE(&header[kPartModelIdOffset], 0x7C5);
    header[kPartFirstMergeOffset] = firstMerge;
    header[kPartLetterRegionOffset] = 1; // en-US
    return header;
}

Bytes Blob(const Bytes& part)
{
    return {part.begin() + kPrivatePartHeaderSize, part.end()};
}

TEST_F(DevmodeShellHarnessTest, DialogAndPrintJobTakeOneDevmodeThroughEveryMode)
{
    // The printing dialog: a new printer DEVMODE.
    QvTest::CDevmodeShellHarness ui(QvTest::EShellKind::UserInterface);
    // The helpers are bound to a DEVMODE of their own; every push names the DEVMODE it means.
    QvTest::CCoreDevmode scratch(*m_core, 0);
    const auto helper = m_core->HelperUni(scratch.Public(), scratch.Size());
    ui.PublishCoreHelper(helper.get(), nullptr);
    const auto current = QvTest::NewCoreDevmode(ui, *m_core, m_printer);
    ASSERT_TRUE(current);
    ASSERT_EQ(current->PartSize() % 4, 0);
    const uint32_t size = current->PartSize();
    const Bytes defaults = current->PartBytes();
    EXPECT_EQ(Bytes(defaults.begin(), defaults.begin() + 32), Header(size, 1));
    EXPECT_EQ(Setting(*current, "Punch"), "None");
    HANDLE printer = m_printer;
    DWORD type = 0;
    DWORD needed = 0;
    Bytes stored(size + 16);
    ASSERT_EQ(GetPrinterDataExW(printer, u"PrinterDriverData", u"Default OEM DevMode", &type,
                                stored.data(), static_cast<DWORD>(stored.size()), &needed),
              DWORD{ERROR_SUCCESS});
    stored.resize(needed);
    EXPECT_EQ(stored, defaults);

    // A document saved by an earlier driver (6.5, same model) brings its own settings.
    QvTest::CCoreDevmode older(*m_core, static_cast<WORD>(size));
    std::copy(defaults.begin(), defaults.end(), older.Part());
    ASSERT_NO_FATAL_FAILURE(SetSetting(older, "Punch", "2Holes"));
    PokeU32LE(older.Part() + kPartVersionOffset, 0x65000000);
    PokeU32LE(older.Part() + kPartVersion2Offset, 0x65000000);
    OEMDMPARAM convert = QvTest::MakeDevmodeParam(m_printer, &older, current.get());
    ASSERT_EQ(ui.DevMode(OEMDM_CONVERT, &convert), S_OK);
    EXPECT_EQ(Setting(*current, "Punch"), "2Holes");
    EXPECT_EQ(Blob(current->PartBytes()), Blob(older.PartBytes()));
    EXPECT_EQ(PeekU32LE(current->Part() + kPartVersionOffset), kPrivatePartVersion);

    // The application changes its copy (paper, staple, 2-up) and the dialog merges it.
    QvTest::CCoreDevmode application(*m_core, static_cast<WORD>(size));
    application.Bytes() = current->Bytes();
    ASSERT_NO_FATAL_FAILURE(SetSetting(application, "Staple", "TopLeft"));
    application.Public()->dmFields |= DM_PAPERSIZE | DM_NUP;
    application.Public()->dmPaperSize = 9;
    // What the core merged of the application's public part already.
    current->Public()->dmFields |= DM_NUP;
    current->Public()->dmICMMethod = DMICMMETHOD_SYSTEM;
    m_core->ClearCalls();
    OEMDMPARAM merge = QvTest::MakeDevmodeParam(m_printer, &application, current.get());
    ASSERT_EQ(ui.DevMode(OEMDM_MERGE, &merge), S_OK);

    const Bytes merged = current->PartBytes();
    EXPECT_EQ(Bytes(merged.begin(), merged.begin() + 32), Header(size, 0))
        << "the first merge is over";
    EXPECT_EQ(Blob(merged), Blob(application.PartBytes()));
    EXPECT_EQ(Setting(*current, "Staple"), "TopLeft");
    EXPECT_EQ(Setting(*current, "Punch"), "2Holes");
    const DEVMODEW* out = current->Public();
    EXPECT_EQ(out->dmFields & DM_NUP, 0u);
    EXPECT_NE(out->dmFields & DM_ICMMETHOD, 0u);
    EXPECT_EQ(out->dmICMMethod, DWORD{DMICMMETHOD_NONE}) << "no ICM image adjustment";
    EXPECT_EQ(out->dmICMIntent, DWORD{DMICM_SATURATE});
    std::vector<std::vector<std::string>> pushed;
    for (const QvEmu::CPrintCoreCall& call : m_core->Calls())
        if (call.method == QvEmu::EPrintCoreMethod::SetOptions)
            pushed.push_back(call.arguments);
    EXPECT_EQ(pushed, (std::vector<std::vector<std::string>>{{"PaperSize", "Letter"}}));

    // The print job: the rendering side's defaults come from the stored image, and the
    // dialog's DEVMODE merges into them unchanged.
    QvTest::CDevmodeShellHarness render(QvTest::EShellKind::Render);
    render.PublishCoreHelper(helper.get(), nullptr);
    const auto job = QvTest::NewCoreDevmode(render, *m_core, m_printer);
    ASSERT_TRUE(job);
    EXPECT_EQ(job->PartBytes(), defaults);
    m_core->ClearCalls();
    OEMDMPARAM print = QvTest::MakeDevmodeParam(m_printer, current.get(), job.get());
    ASSERT_EQ(render.DevMode(OEMDM_MERGE, &print), S_OK);
    EXPECT_EQ(job->PartBytes(), merged);
    for (const QvEmu::CPrintCoreCall& call : m_core->Calls())
        EXPECT_NE(call.method, QvEmu::EPrintCoreMethod::SetOptions) << "not a customised edition";

    EXPECT_EQ(ui.DevMode(99, &print), S_OK) << "another mode changes nothing";
    EXPECT_EQ(ui.DevMode(OEMDM_MERGE, nullptr), E_FAIL);
}

} // namespace
