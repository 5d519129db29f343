// The merge as the shells run it: the DEVMODE-emulation rules of the rendering side, the TrueType
// preset of a new part, and the pushes of a customised edition into either core (its customised
// defaults on the first merge, its locks on every merge, resolution and paper-tray selection).
#include "core/devmode/CDevmodeHandler.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/manager/CDeviceModelMgr.h"
#include "core/util/CoreDriverKind.h"
#include "platform/WinSpool.h"
#include "platform/emu/EmuMachine.h"
#include "platform/emu/EmuNls.h"
#include "platform/emu/EmuPrintCore.h"
#include "tests/core/devmode/DevmodeShellHarness.h"
#include "tests/core/storage/StorageTestSupport.h"
#include "tests/support/TestFiles.h"

namespace {

using namespace Qvpf;
using QvTest::CCoreDevmode;
using QvTest::CDevmodeShellHarness;
using QvTest::EShellKind;
using Calls = std::vector<std::vector<std::string>>;

// A PickOne feature kept in the private part, one byte; options are "name" or "name=ddm".
std::string Feature(const std::string& name, const std::string& defaultOption,
                    const std::vector<std::string>& options, const std::string& extra = "")
{
    std::string text = "*Feature: " + name + "\n{\n*OEMDataType: OEMDM_MUST\n*DataType: BYTE\n" +
                       "*InputType: PickOne\n" + extra + "*DefaultOption: " + defaultOption + "\n";
    int value = 0;
    for (const std::string& option : options) {
        const size_t equals = option.find('=');
        text += "*Option: " + option.substr(0, equals) + "\n{\n*Value: " + std::to_string(value++) +
                "\n";
        if (equals != std::string::npos)
            text += "*DdmMap: " + option.substr(equals + 1) + "\n";
        text += "}\n";
    }
    return text + "}\n";
}

std::string BaseDescription()
{
    return "*ModelID: 0x7C5\n*RegSubKey: Halden\\QVOffice\n" +
           Feature("PDLKind", "PCL", {"PCL", "RDK"}) +
           Feature("TrueTypeFont", "UsePrinterFont",
                   {"UseTrueTypeFontReplacePrinterFont", "UseTrueTypeFont", "UsePrinterFont"}) +
           Feature("ApplyZoomToApplication", "Off", {"Off", "On"}) +
           Feature("DevmodeEmulation", "On", {"Off", "On"}) +
           Feature("OutputColor", "Color", {"Color", "Gray", "Auto"}) +
           Feature("BypassPaperType", "Plain", {"Plain=0", "Thick=1", "Labels=3"}) +
           Feature("PaperTraySelectionMethod", "Application", {"Driver", "Application"});
}

constexpr char kGpd[] = "*GPDSpecVersion: \"1.0\"\n"
                        "*Feature: PaperSize\n{\n*DefaultOption: A4\n"
                        "*Option: A4\n{\n}\n*Option: Letter\n{\n}\n}\n"
                        "*Feature: Duplex\n{\n*DefaultOption: NONE\n*Option: NONE\n{\n}\n"
                        "*Option: VERTICAL\n{\n}\n*Option: HORIZONTAL\n{\n}\n}\n"
                        "*Feature: InputBin\n{\n*DefaultOption: Tray1\n*Option: Tray1\n{\n}\n"
                        "*Option: Tray2\n{\n}\n}\n";
constexpr char kPpd[] =
    "*PPD-Adobe: \"4.3\"\n*OpenUI *PageSize/Page Size: PickOne\n"
    "*DefaultPageSize: A4\n*PageSize A4/A4: \"\"\n*PageSize Letter/Letter: \"\"\n"
    "*CloseUI: *PageSize\n*OpenUI *Duplex/Duplex: PickOne\n*DefaultDuplex: None\n"
    "*Duplex None/Off: \"\"\n*Duplex DuplexTumble/Short: \"\"\n"
    "*Duplex DuplexNoTumble/Long: \"\"\n*CloseUI: *Duplex\n"
    "*OpenUI *InputSlot/Source: PickOne\n*DefaultInputSlot: Upper\n"
    "*InputSlot Upper/Upper: \"\"\n*InputSlot Lower/Lower: \"\"\n*CloseUI: *InputSlot\n";

class CDevmodeMergeTest : public QvTest::CStoragePrinterTest
{
protected:
    void TearDown() override
    {
        m_helperUni.reset();
        m_helperPS.reset();
        SetIsPostScriptCore(kCoreNotKnown);
        (void)QvEmu::SetUserLocale(0);
        CStoragePrinterTest::TearDown();
    }

    // The core, the shell and a new printer DEVMODE made through it. A fatal failure when the
    // core description is refused or the defaults are not made.
    void Start(EShellKind kind, QvEmu::EPrintCoreKind coreKind, const std::string& description)
    {
        m_description = QvTest::MakeTextDescription(description);
        std::string error;
        m_core = QvEmu::CPrintCore::FromText(
            coreKind, coreKind == QvEmu::EPrintCoreKind::Unidrv ? kGpd : kPpd, error);
        ASSERT_TRUE(m_core) << error;
        m_shell = std::make_unique<CDevmodeShellHarness>(kind, m_description);
        // Defaults of an earlier description must not be served for this one.
        (void)DeletePrinterDataExW(Printer(), u"PrinterDriverData", u"Default OEM DevMode");
        m_helperUni.reset();
        m_helperPS.reset();
        // The helper is bound to a DEVMODE of its own; every push names the DEVMODE it means.
        m_scratch = std::make_unique<CCoreDevmode>(*m_core, 0);
        if (coreKind == QvEmu::EPrintCoreKind::Unidrv)
            m_helperUni = m_core->HelperUni(m_scratch->Public(), m_scratch->Size());
        else
            m_helperPS = m_core->HelperPS(m_scratch->Public(), m_scratch->Size());
        m_shell->PublishCoreHelper(m_helperUni.get(), m_helperPS.get());
        m_current = QvTest::NewCoreDevmode(*m_shell, *m_core, Printer());
        ASSERT_TRUE(m_current);
    }

    // A copy of the current DEVMODE, as an application holds it.
    std::unique_ptr<CCoreDevmode> Copy()
    {
        auto copy = std::make_unique<CCoreDevmode>(*m_core, m_current->PartSize());
        copy->Bytes() = m_current->Bytes();
        return copy;
    }

    HRESULT Merge(CCoreDevmode& application)
    {
        m_core->ClearCalls();
        OEMDMPARAM param = QvTest::MakeDevmodeParam(Printer(), &application, m_current.get());
        return m_shell->DevMode(OEMDM_MERGE, &param);
    }

    // The SetOptions pairs the core received since the last merge began.
    Calls Pushed() const
    {
        Calls pushed;
        for (const QvEmu::CPrintCoreCall& call : m_core->Calls()) {
            if (call.method == QvEmu::EPrintCoreMethod::SetOptions) {
                EXPECT_TRUE(call.resolveConflicts);
                pushed.push_back(call.arguments);
            }
        }
        return pushed;
    }

    std::string Setting(CCoreDevmode& devmode, const char* feature)
    {
        return QvTest::PartSetting(*m_description, Printer(), devmode, feature);
    }
    void SetSetting(CCoreDevmode& devmode, const char* feature, const char* value)
    {
        ASSERT_TRUE(QvTest::SetPartOption(*m_description, Printer(), devmode, feature, value))
            << feature << "=" << value;
    }

    void WriteConfig(const std::string& text) { WriteDriverFile(u"QVOffice.cfg", text); }
    // The sample printer's configuration file, with more lines at the end of its DME section.
    void WriteSampleConfig(const std::string& moreDme = "")
    {
        const std::string sample = QvTest::ReadHostFile(
            QvEmu::WindowsPathOf(QvTest::SourceDir() / "samples" / "QVVantorC7.cfg"));
        ASSERT_FALSE(sample.empty());
        WriteConfig(sample + "\r\n" + moreDme);
    }

    std::shared_ptr<CDeviceDescription_PlugIn_bin> m_description;
    std::shared_ptr<QvEmu::CPrintCore> m_core;
    std::unique_ptr<CCoreDevmode> m_scratch;
    QvEmu::ComOwner<IPrintCoreHelperUni> m_helperUni;
    QvEmu::ComOwner<IPrintCoreHelperPS> m_helperPS;
    std::unique_ptr<CDevmodeShellHarness> m_shell;
    std::unique_ptr<CCoreDevmode> m_current;
};

// The sample's rules: ICM method never passed on, collate as asked, the application's tray 15
// is tray 1, media numbers of other drivers become the device's.
TEST_F(CDevmodeMergeTest, RenderingMergeAppliesTheSamplesEmulationRules)
{
    ASSERT_NO_FATAL_FAILURE(WriteSampleConfig());
    ASSERT_NO_FATAL_FAILURE(
        Start(EShellKind::Render, QvEmu::EPrintCoreKind::Unidrv, BaseDescription()));
    ASSERT_TRUE(m_shell->Handler()->HasDmeRules());
    const auto application = Copy();
    // What the core merged of the application's public part already.
    DEVMODEW* out = m_current->Public();
    out->dmFields = DM_ORIENTATION | DM_ICMMETHOD | DM_NUP;
    out->dmCollate = 1;
    out->dmDefaultSource = 15;
    out->dmMediaType = 3;
    const DEVMODEW before = *out;

    ASSERT_EQ(Merge(*application), S_OK);
    EXPECT_EQ(out->dmFields,
              DWORD{DM_ORIENTATION | DM_DEFAULTSOURCE | DM_PRINTQUALITY | DM_YRESOLUTION});
    EXPECT_EQ(out->dmDefaultSource, 1);
    EXPECT_EQ(out->dmMediaType, 514u);

    // A public part too short for the fields the rules rewrite is refused untouched.
    DEVMODEW shortOut = before;
    shortOut.dmSize = offsetof(DEVMODEW, dmMediaType);
    OEMDMPARAM param = QvTest::MakeDevmodeParam(Printer(), application.get(), m_current.get());
    param.pPublicDMOut = &shortOut;
    EXPECT_EQ(m_shell->Handler()->ApplyDmeRules(&param), E_FAIL);
    EXPECT_EQ(shortOut.dmDefaultSource, 15);
    EXPECT_EQ(m_shell->Handler()->ApplyDmeRules(nullptr), E_FAIL);

    // The same merge with emulation switched off in the part, or without the rules' section,
    // leaves the public part as the core merged it (bar DM_NUP, which every merge clears).
    for (const bool sectionKept : {true, false}) {
        SCOPED_TRACE(sectionKept);
        ASSERT_NO_FATAL_FAILURE(
            SetSetting(*application, "DevmodeEmulation", sectionKept ? "Off" : "On"));
        if (!sectionKept) {
            WriteConfig("[Halden_Morvik_QV_Vantor_Color_7]\r\nColorMode.display=show\r\n");
            m_shell = std::make_unique<CDevmodeShellHarness>(EShellKind::Render, m_description);
            m_shell->PublishCoreHelper(m_helperUni.get(), nullptr);
        }
        *out = before;
        ASSERT_EQ(Merge(*application), S_OK);
        EXPECT_EQ(out->dmFields, before.dmFields & ~DWORD{DM_NUP});
        EXPECT_EQ(out->dmDefaultSource, 15);
        EXPECT_EQ(out->dmMediaType, 3u);
    }
}

// Rules that keep the user's resolution, set the colour from the application's and take its
// media type as the bypass paper type.
TEST_F(CDevmodeMergeTest, EmulationRulesTakeUserResolutionColourAndBypassPaper)
{
    ASSERT_NO_FATAL_FAILURE(
        WriteSampleConfig("resolution.merge=0\r\ncolor.mode=2\r\nmedia.merge=1\r\n"));
    ASSERT_NO_FATAL_FAILURE(
        Start(EShellKind::Render, QvEmu::EPrintCoreKind::Unidrv, BaseDescription()));
    const auto application = Copy();
    application->Public()->dmColor = DMCOLOR_COLOR;
    DEVMODEW* out = m_current->Public();
    out->dmFields = DM_ORIENTATION;
    out->dmPrintQuality = 300;
    out->dmYResolution = 300;
    out->dmMediaType = 3; // media 3 of other drivers is the device's 514: Thick

    // Without a per-user DEVMODE the resolution stays.
    ASSERT_EQ(Merge(*application), S_OK);
    EXPECT_EQ(out->dmPrintQuality, 300);
    EXPECT_NE(out->dmFields & DM_MEDIATYPE, 0u);
    EXPECT_EQ(Setting(*m_current, "OutputColor"), "Auto");
    EXPECT_EQ(Setting(*m_current, "BypassPaperType"), "Thick");

    QvTest::CCoreDevmode user(*m_core, 0);
    user.Public()->dmPrintQuality = 1200;
    user.Public()->dmYResolution = 1200;
    PRINTER_INFO_9W info{user.Public()};
    ASSERT_TRUE(SetPrinterW(Printer(), 9, reinterpret_cast<BYTE*>(&info), 0));
    application->Public()->dmColor = DMCOLOR_MONOCHROME;
    out->dmMediaType = 3;
    ASSERT_EQ(Merge(*application), S_OK);
    EXPECT_EQ(out->dmPrintQuality, 1200);
    EXPECT_EQ(out->dmYResolution, 1200);
    EXPECT_EQ(Setting(*m_current, "OutputColor"), "Gray");
}

// A new part gets the TrueType preset once: bitmaps in Cyrillic and Greek countries, printer
// fonts substituted elsewhere, nothing under an administrator's font preset or for RDK.
TEST_F(CDevmodeMergeTest, FirstMergeSetsTheTrueTypePreset)
{
    const struct
    {
        const char* what;
        LCID locale;
        const char* pdl;
        const char* config;
        SHORT expected;
    } cases[] = {
        {"United States", 0x0409, "PCL", "", DMTT_SUBDEV},
        {"Russia", 0x0419, "PCL", "", DMTT_BITMAP},
        {"Greece", 0x0408, "PCL", "", DMTT_BITMAP},
        {"font preset", 0x0419, "PCL", "[QV_Office_Driver]\r\nFont_subst.default=1\r\n",
         DMTT_DOWNLOAD},
        {"RDK", 0x0419, "RDK", "", DMTT_DOWNLOAD},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(QvEmu::SetUserLocale(c.locale));
        WriteConfig(c.config);
        ASSERT_NO_FATAL_FAILURE(
            Start(EShellKind::UserInterface, QvEmu::EPrintCoreKind::Unidrv, BaseDescription()));
        const auto application = Copy();
        ASSERT_NO_FATAL_FAILURE(SetSetting(*application, "PDLKind", c.pdl));
        m_current->Public()->dmTTOption = DMTT_DOWNLOAD;
        ASSERT_EQ(Merge(*application), S_OK);
        EXPECT_EQ(m_current->Public()->dmTTOption, c.expected);

        // The part is no longer new: the user's choice stays.
        m_current->Public()->dmTTOption = DMTT_DOWNLOAD;
        const auto again = Copy();
        ASSERT_EQ(Merge(*again), S_OK);
        EXPECT_EQ(m_current->Public()->dmTTOption, DMTT_DOWNLOAD);
    }
}

// A customised edition: its defaults and locks, written for either core. Its resolution
// feature is the core's: "DriverResolution" (Unidrv) or "Resolution" (PostScript).
std::string EditionDescription(QvEmu::EPrintCoreKind core, const std::string& resolution)
{
    auto customised = [](const char* flag, const std::string& option) {
        return std::string("*CustomizeFlag: ") + flag + "\n*CustomizedDefault: " + option + "\n";
    };
    const bool unidrv = core == QvEmu::EPrintCoreKind::Unidrv;
    return BaseDescription() + "*PDCTID: QV-EDITION-1\n" +
           "*Feature: Duplex\n{\n*OEMDataType: OEMDM_MUST\n*DataType: BYTE\n"
           "*InputType: PickOne\n*GPDKeywordMap: Duplex\n*PPDKeywordMap: Duplex\n" +
           customised("DefaultOption", "DuplexShortEdge") +
           "*DefaultOption: None\n*Option: None\n{\n*Value: 0\n*GPDKeywordMap: NONE\n"
           "*PPDKeywordMap: None\n}\n*Option: DuplexShortEdge\n{\n*Value: 1\n"
           "*GPDKeywordMap: HORIZONTAL\n*PPDKeywordMap: DuplexTumble\n}\n}\n" +
           // The core has no paper type: a refused push that is no failure.
           Feature("PaperType", "Plain", {"Plain", "Thick"},
                   "*GPDKeywordMap: MediaType\n*PPDKeywordMap: MediaType\n" +
                       customised("NotChange", "Thick")) +
           // Neither core has the colour mode: the public colour is set directly.
           "*Feature: ColorMode\n{\n*OEMDataType: PUBDM\n*DataType: BYTE\n*InputType: PickOne\n"
           "*GPDKeywordMap: ColorMode\n*PPDKeywordMap: ColorModel\n" +
           customised("NotChange", "Mono") +
           "*DefaultOption: Color\n*Option: Color\n{\n*GPDKeywordMap: COLOR\n"
           "*PPDKeywordMap: CMYK\n}\n*Option: Mono\n{\n*GPDKeywordMap: MONO\n"
           "*PPDKeywordMap: Gray\n}\n}\n" +
           Feature("InputBin", "Tray1", {"Tray1=1", "Tray2=3"},
                   "*GPDKeywordMap: InputBin\n" + customised("NotChange", "Tray2")) +
           Feature("MultipleUp", "1Up", {"1Up=1", "2Up=2"}, customised("DefaultOption", "2Up")) +
           (unidrv ? Feature("DriverResolution", "Auto", {"Auto", "dpi300", "dpi600", "dpi1200"},
                             customised("DefaultOption", resolution))
                   : Feature("Resolution", "DPI600", {"DPI600", "DPI1200"},
                             "*PPDKeywordMap: Resolution\n" +
                                 customised("DefaultOption", resolution)));
}

// First merge: the region's paper, then the customised defaults of the first-merge list (the
// core's own keywords), the locked tray, and the PostScript list under the PostScript core.
// Every later merge, on either side, pushes what the edition locks.
TEST_F(CDevmodeMergeTest, CustomisedEditionPushesItsDefaultsFirstAndItsLocksAlways)
{
    const struct
    {
        QvEmu::EPrintCoreKind core;
        const char* resolution;
        Calls first;
        Calls later;
    } cases[] = {
        {QvEmu::EPrintCoreKind::Unidrv,
         "dpi600",
         {{"PaperSize", "Letter"},
          {"MediaType", ""}, // no option map: the Unidrv core gets none
          {"Duplex", "HORIZONTAL"},
          {"ColorMode", "MONO"},
          {"InputBin", "Tray2"}},
         {{"ColorMode", "MONO"}, {"MediaType", ""}, {"InputBin", "Tray2"}}},
        {QvEmu::EPrintCoreKind::PostScript,
         "DPI1200",
         {{"PageSize", "Letter"},
          {"%MetafileSpooling", "False"},
          {"MediaType", "Thick"},
          {"Resolution", "DPI1200"},
          {"Duplex", "DuplexTumble"},
          {"ColorModel", "Gray"},
          {"InputSlot", "Tray2"},
          {"%PagePerSheet", "2"}},
         {{"InputSlot", "Tray2"}, {"ColorModel", "Gray"}, {"MediaType", "Thick"}}},
    };
    for (const auto& c : cases) {
        const bool unidrv = c.core == QvEmu::EPrintCoreKind::Unidrv;
        SCOPED_TRACE(unidrv ? "Unidrv" : "PostScript");
        ASSERT_NO_FATAL_FAILURE(
            Start(EShellKind::UserInterface, c.core, EditionDescription(c.core, c.resolution)));
        const auto application = Copy();
        application->Public()->dmColor = DMCOLOR_COLOR;
        m_current->Public()->dmColor = DMCOLOR_COLOR;
        const DWORD fields = m_current->Public()->dmFields;
        ASSERT_EQ(Merge(*application), S_OK);
        EXPECT_EQ(Pushed(), c.first);
        EXPECT_EQ(m_current->Public()->dmColor, DMCOLOR_MONOCHROME) << "refused by the core";
        constexpr DWORD kRuleBits = DM_ICMMETHOD | DM_SCALE | DM_NUP | DM_COLLATE;
        EXPECT_EQ(m_current->Public()->dmFields & ~kRuleBits, fields & ~kRuleBits)
            << "the pushes leave the application's fields";

        m_current->Public()->dmColor = DMCOLOR_COLOR;
        const auto again = Copy();
        ASSERT_EQ(Merge(*again), S_OK);
        EXPECT_EQ(Pushed(), c.later);
        EXPECT_EQ(m_current->Public()->dmColor, DMCOLOR_MONOCHROME);

        if (unidrv) {
            m_shell = std::make_unique<CDevmodeShellHarness>(EShellKind::Render, m_description);
            m_shell->PublishCoreHelper(m_helperUni.get(), nullptr);
            const auto job = Copy();
            ASSERT_EQ(Merge(*job), S_OK);
            EXPECT_EQ(Pushed(), c.later);
        }
    }
}

// The customised resolution goes into the public resolution fields; "Auto" writes nothing.
TEST_F(CDevmodeMergeTest, CustomisedResolutionIsWrittenToThePublicFields)
{
    const struct
    {
        QvEmu::EPrintCoreKind core;
        const char* resolution;
        SHORT expected;
    } cases[] = {
        {QvEmu::EPrintCoreKind::Unidrv, "dpi600", 600},
        {QvEmu::EPrintCoreKind::Unidrv, "dpi1200", 1200},
        {QvEmu::EPrintCoreKind::Unidrv, "Auto", -4},
        {QvEmu::EPrintCoreKind::PostScript, "DPI1200", 1200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.resolution);
        const bool unidrv = c.core == QvEmu::EPrintCoreKind::Unidrv;
        ASSERT_NO_FATAL_FAILURE(
            Start(EShellKind::UserInterface, c.core, EditionDescription(c.core, c.resolution)));
        const auto application = Copy();
        ASSERT_NO_FATAL_FAILURE(
            SetSetting(*application, unidrv ? "DriverResolution" : "Resolution", c.resolution));
        m_current->Public()->dmPrintQuality = -4;
        m_current->Public()->dmYResolution = -4;
        ASSERT_EQ(Merge(*application), S_OK);
        EXPECT_EQ(m_current->Public()->dmPrintQuality, c.expected);
        EXPECT_EQ(m_current->Public()->dmYResolution, c.expected);
    }
}

// While the application picks the tray, the locked tray goes to the core; a core that refuses it
// gets the tray's number in the public paper source instead.
TEST_F(CDevmodeMergeTest, PaperTraySelectionPushesTheLockedTrayOrItsNumber)
{
    const struct
    {
        const char* what;
        const char* method;
        bool refused;
        Calls pushed;
        SHORT source;
    } cases[] = {
        {"application picks", "Application", false, {{"InputBin", "Tray2"}}, 7},
        {"refused", "Application", true, {{"InputBin", "Tray2"}}, 3},
        {"driver picks", "Driver", false, {}, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(Start(EShellKind::Render, QvEmu::EPrintCoreKind::Unidrv,
                                      EditionDescription(QvEmu::EPrintCoreKind::Unidrv, "Auto")));
        ASSERT_NO_FATAL_FAILURE(SetSetting(*m_current, "PaperTraySelectionMethod", c.method));
        m_current->Public()->dmDefaultSource = 7;
        const auto application = Copy();
        if (c.refused)
            m_core->FailCalls(QvEmu::EPrintCoreMethod::SetOptions, E_INVALIDARG);
        ASSERT_EQ(Merge(*application), S_OK);
        Calls trays;
        for (const QvEmu::CPrintCoreCall& call : m_core->Calls())
            if (call.method == QvEmu::EPrintCoreMethod::SetOptions &&
                call.arguments.front() == "InputBin")
                trays.push_back(call.arguments);
        EXPECT_EQ(trays, c.pushed);
        EXPECT_EQ(m_current->Public()->dmDefaultSource, c.source);
        m_core->ClearFailures();
    }
}

// An edition that printer data marks as not customised makes the rendering side push nothing.
TEST_F(CDevmodeMergeTest, PrinterDataSaysNotCustomised)
{
    ASSERT_NO_FATAL_FAILURE(Start(EShellKind::Render, QvEmu::EPrintCoreKind::Unidrv,
                                  EditionDescription(QvEmu::EPrintCoreKind::Unidrv, "dpi600")));
    DWORD zero = 0;
    ASSERT_EQ(SetPrinterDataExW(Printer(), u"PrinterDriverData", u"CustomizedDriver", REG_DWORD,
                                reinterpret_cast<BYTE*>(&zero), sizeof(zero)),
              DWORD{ERROR_SUCCESS});
    const auto application = Copy();
    EXPECT_FALSE(m_shell->Handler()->ApplyCustomizedSettings(
        m_current->Public(), {m_current->Part(), m_current->PartSize()}, m_helperUni.get()));
    ASSERT_EQ(Merge(*application), S_OK);
    EXPECT_EQ(Pushed(), (Calls{}));
}

// The PostScript printer features of a customised edition, set through the dialog's manager:
// the locked and the customised ones, under the PostScript core only.
TEST_F(CDevmodeMergeTest, CustomisedPrinterFeaturesAreSetUnderPostScriptOnly)
{
    auto customised = [](const char* flag, const char* option) {
        return std::string("*CustomizeFlag: ") + flag + "\n*CustomizedDefault: " + option + "\n";
    };
    ASSERT_NO_FATAL_FAILURE(
        Start(EShellKind::UserInterface, QvEmu::EPrintCoreKind::PostScript,
              EditionDescription(QvEmu::EPrintCoreKind::PostScript, "DPI1200") +
                  Feature("AddEuro", "False", {"False", "True"}, customised("NotChange", "True")) +
                  Feature("JobTimeOut", "0", {"0", "60"}, customised("DefaultOption", "60")) +
                  Feature("WaitTimeOut", "300", {"300", "600"})));
    CDeviceModelMgr manager;
    manager.SetDeviceDescription(m_description.get());
    manager.SetCoreHelperPS(m_helperPS.get());
    manager.SetPrinter(Printer());
    manager.SetPublicDevmode(m_current->Public());
    manager.SetPrivateDevmode({m_current->Part(), m_current->PartSize()});
    ASSERT_EQ(manager.Initialize(kInitModeUserInterface), S_OK);
    manager.LoadSettings(Printer(), 4, false, false);
    auto option = [&manager](const char* feature) {
        std::string value;
        return manager.GetCurrentOptionString(feature, value) == S_OK ? value : "<none>";
    };

    ASSERT_EQ(manager.SetCurrentOptionString("JobTimeOut", "0"), S_OK);
    ASSERT_EQ(option("JobTimeOut"), "0");
    CDevmodeHandler handler(Printer(), CDevmodeHandler::kCallerUserInterface, m_description);
    EXPECT_TRUE(handler.ApplyCustomizedPrinterFeatures(&manager));
    EXPECT_EQ(option("AddEuro"), "True");
    EXPECT_EQ(option("JobTimeOut"), "60");
    EXPECT_EQ(option("WaitTimeOut"), "300");

    ASSERT_EQ(manager.SetCurrentOptionString("JobTimeOut", "0"), S_OK);
    SetIsPostScriptCore(kUnidrvCore);
    EXPECT_TRUE(handler.ApplyCustomizedPrinterFeatures(&manager));
    EXPECT_EQ(option("JobTimeOut"), "0");
    EXPECT_TRUE(handler.ApplyCustomizedPrinterFeatures(nullptr));
}

// Under the PostScript core the dialog's merge keeps the application's collation only when the
// spooler (metafile spooling) or the device collates.
TEST_F(CDevmodeMergeTest, PostScriptMergeKeepsCollationOnlyWhereSomeoneCollates)
{
    ASSERT_NO_FATAL_FAILURE(
        Start(EShellKind::UserInterface, QvEmu::EPrintCoreKind::PostScript, BaseDescription()));
    auto spooling = [this](const char* option) {
        const PRINT_FEATURE_OPTION pair{"%MetafileSpooling", option};
        DWORD written = 0;
        DWORD result = 0;
        ASSERT_EQ(m_helperPS->SetOptions(m_current->Public(), m_current->Size(), FALSE, &pair, 1,
                                         &written, &result),
                  S_OK);
    };
    auto deviceCollates = [this](DWORD result) {
        ASSERT_EQ(SetPrinterDataExW(Printer(),
                                    u"PrinterDriverData\\DriverSettings\\Capabilities\\"
                                    u"DC_COLLATE_LOCALMACHINE",
                                    u"Result", REG_DWORD, reinterpret_cast<BYTE*>(&result),
                                    sizeof(result)),
                  DWORD{ERROR_SUCCESS});
    };
    const struct
    {
        const char* what;
        std::function<void()> arrange;
        bool kept;
    } cases[] = {
        {"first merge turns spooling off", [] {}, false},
        {"spooler collates", [&] { spooling("True"); }, true},
        {"device collates",
         [&] {
             spooling("False");
             deviceCollates(1);
         },
         true},
        {"device does not", [&] { deviceCollates(0); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.arrange();
        m_current->Public()->dmFields |= DM_COLLATE;
        m_current->Public()->dmCollate = DMCOLLATE_TRUE;
        const auto application = Copy();
        ASSERT_EQ(Merge(*application), S_OK);
        EXPECT_EQ((m_current->Public()->dmFields & DM_COLLATE) != 0, c.kept);
    }
}

} // namespace
