// The colour engine: what the settings ask for, the plan of each conversion, and the image and
// colour library through its stand-in.
#include "render/color/ColorEngine.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "render/base/COemPDEV.h"
#include "render/base/RmPdev.h"
#include "render/settings/RmSettings.h"
#include "tests/render/CoreAnswers.h"
#include "tests/render/RendplugHarness.h"
#include "tests/render/color/IccFixtures.h"
#include "tests/support/TestFiles.h"
#include "tools/outside/OutsideRecorder.h"
#include "tools/sample/SamplePrinter.h"
#include "platform/WinModule.h"
#include "platform/emu/EmuMachine.h"
#include "platform/emu/EmuSpooler.h"

using namespace Qvpf;

namespace {

constexpr char16_t kProfilePath[] = u"C:\\Profiles\\display.icm";

// A PDEV whose settings are the core answers the test sets; the colour settings apply
// (setting 293 is 2) and the job is in colour without the library unless a test says so.
struct CColorDevice
{
    // pdev.deviceModel points at the core member beside it, so a copied CColorDevice would still
    // take its answers from the original object.
    RmPdev pdev;
    QvTest::CCoreAnswers core;
    explicit CColorDevice(const std::map<DdmItemId, int32_t>& settings = {},
                          const std::map<DdmItemId, std::u16string>& texts = {})
    {
        pdev.magic = pdev.closingMagic = kRmPdevMagic;
        pdev.deviceModel = &core;
        core.ints = {{293, 2}, {270, 0}, {291, 0}, {495, 0}, {493, 0}, {494, 0}};
        // Overrides replace a default or add a new answer, so a case lists just what differs:
        // {270, 1} turns the default 0 into a monochrome job.
        for (const auto& [id, value] : settings)
            core.ints[id] = value;
        core.strings = texts;
        // This comes last because the magic numbers, the model pointer and the answers must be in
        // place before the settings are cached.
        CacheRmSettings(&pdev, false);
    }
};

using Pixel = std::array<uint8_t, 3>; // blue, green, red

} // namespace

TEST(ColorEngineTest, SettingsGiveTheInitFlags)
{
    QvTest::WriteHostFile(kProfilePath, QvTest::DisplayProfile());
    const struct
    {
        const char* name;
        // A tone step needs its switches and a non-zero amount: 1314 and 273 alone give 0, and
        // adding 275 = 10 gives 0x0001. Grey (1326) goes with the tone of its kind, so it gives
        // nothing when the amounts are all zero, and monochrome (270 = 1) drops it.
        std::map<DdmItemId, int32_t> settings;
        std::map<DdmItemId, std::u16string> texts;
        // These two are PDEV fields, not settings, so the loop stores them after the constructor
        // has cached the answers. Mode 2 with sheet state 0 selects the fixed correction (0x0800);
        // the same mode with state 1 goes back to the library (0x0400).
        int32_t specialMode, sheetColorState;
        // One bit per feature: 0x0001 and 0x0002 are tone and grey for kind 0, 0x000C is the pair
        // for kind 1, 0x0010 the band tone, 0x0060 the common pair, 0x0080 the temperature, 0x0100
        // and 0x0200 the profiles, 0x0400 the library and 0x0800 the fixed correction.
        uint16_t flags;
    } cases[] = {
        {"nothing asked", {}, {}, 0, 0, 0},
        {"kind 0 tone", {{1314, 1}, {273, 1}, {275, 10}}, {}, 0, 0, 0x0001},
        {"kind 0 tone and grey", {{1314, 1}, {273, 1}, {283, 10}, {1326, 1}}, {}, 0, 0, 0x0003},
        {"no grey in monochrome",
         {{270, 1}, {1314, 1}, {273, 1}, {275, 10}, {1326, 1}},
         {},
         0,
         0,
         0x0001},
        {"kind 0 asked, all zero", {{1314, 1}, {273, 1}, {1326, 1}}, {}, 0, 0, 0},
        {"kind 1 tone and grey", {{1314, 1}, {273, 2}, {280, -5}, {1327, 1}}, {}, 0, 0, 0x000C},
        {"band tone", {{1314, 1}, {273, 4}, {285, 3}}, {}, 0, 0, 0x0010},
        {"common tone and grey", {{273, 7}, {274, 20}, {1327, 1}}, {}, 0, 0, 0x0060},
        {"temperature", {{286, 1}, {287, 0}, {288, 3}}, {}, 0, 0, 0x0080},
        {"first profile", {{286, 2}, {1303, 1}}, {{1832, kProfilePath}}, 0, 0, 0x0100},
        {"first profile, no path", {{286, 2}, {1303, 1}}, {}, 0, 0, 0},
        {"second is the first",
         {{286, 2}, {1303, 1}, {1304, 1}, {1305, 1}},
         {{1832, kProfilePath}},
         0,
         0,
         0x0300},
        {"second alone", {{286, 2}, {1304, 1}, {1305, 0}}, {{1833, kProfilePath}}, 0, 0, 0x0200},
        {"library", {{494, 1}}, {}, 0, 0, 0x0400},
        {"fixed correction replaces the library", {{291, 1}}, {}, 2, 0, 0x0800},
        {"no fixed correction on a page that disables it", {{291, 1}}, {}, 2, 1, 0x0400},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CColorDevice d(c.settings, c.texts);
        d.pdev.specialColorMode = c.specialMode;
        d.pdev.sheetColorState = c.sheetColorState;
        RmColorEngine engine;
        ColorSettings settings;
        EXPECT_EQ(ReadColorSettings(&d.pdev, &engine, &settings), c.flags);
    }
}

TEST(ColorEngineTest, TemperatureAndGammaCodesComeFromTheTable)
{
    // Settings 287 and 288 are indexes into tables, not values: 0 selects 5000 K and 3 selects
    // gamma code 22.
    CColorDevice d({{286, 1}, {287, 0}, {288, 3}});
    RmColorEngine engine;
    ColorSettings settings;
    (void)ReadColorSettings(&d.pdev, &engine, &settings);
    EXPECT_EQ(settings.temperature, 5000);
    EXPECT_EQ(settings.gammaCode, 22);
    // The same settings object is read into again, so the zeros below also show that the 5000 and
    // 22 of the first read do not linger.
    CColorDevice past({{286, 1}, {287, 6}, {288, 12}});
    (void)ReadColorSettings(&past.pdev, &engine, &settings);
    EXPECT_EQ(settings.temperature, 0);
    EXPECT_EQ(settings.gammaCode, 0) << "past the table: the builder refuses it";
}

TEST(ColorEngineTest, SetUpToleratesAMissingProfileButNotAMissingCore)
{
    QvTest::WriteHostFile(kProfilePath, QvTest::DisplayProfile());
    // A missing file and one that is no profile: both left out, the engine made.
    QvTest::WriteHostFile(u"C:\\Profiles\\garbage.icm", std::string(300, 'x'));
    // The garbage file has 300 bytes, more than a profile header needs, so it is its content that
    // gets it refused and not its length. Either way creation returns 0 and the engine simply has
    // no profile tables.
    for (const char16_t* path : {u"C:\\Profiles\\missing.icm", u"C:\\Profiles\\garbage.icm"}) {
        CColorDevice d({{286, 2}, {1303, 1}, {1304, 1}, {1305, 1}}, {{1832, path}});
        RmColorEngine* engine = nullptr;
        ASSERT_EQ(CreateColorEngine(&engine, &d.pdev, &d.core, nullptr, nullptr), 0);
        ASSERT_NE(engine, nullptr);
        EXPECT_EQ(engine->profile1, nullptr);
        EXPECT_EQ(engine->profile2, nullptr) << "the second follows the first";
        EXPECT_EQ(DestroyColorEngine(&engine), 0);
        EXPECT_EQ(engine, nullptr);
    }
    {
        CColorDevice d({{286, 2}, {1303, 1}, {1304, 1}, {1305, 1}}, {{1832, kProfilePath}});
        RmColorEngine* engine = nullptr;
        ASSERT_EQ(CreateColorEngine(&engine, &d.pdev, &d.core, nullptr, nullptr), 0);
        ASSERT_NE(engine->profile1, nullptr);
        // With setting 1305 at 1 both pointers name one table, so DestroyColorEngine has to
        // release it once and not once per pointer.
        EXPECT_EQ(engine->profile2, engine->profile1);
        EXPECT_EQ(DestroyColorEngine(&engine), 0);
    }
    CColorDevice d;
    RmColorEngine* engine = nullptr;
    // Without a core nothing is created, and the caller's pointer stays null, so there is nothing
    // to destroy after the -1.
    EXPECT_EQ(CreateColorEngine(&engine, &d.pdev, nullptr, nullptr, nullptr), -1);
    EXPECT_EQ(engine, nullptr);
    EXPECT_EQ(CreateColorEngine(nullptr, &d.pdev, &d.core, nullptr, nullptr), -1);
    EXPECT_EQ(DestroyColorEngine(nullptr), -1);
}

// Each row: the settings, the kind, the pixel in, the steps planned, the result and the bytes out.
TEST(ColorEngineTest, PlansFollowTheSettings)
{
    const struct
    {
        const char* name;
        // Settings 454 and 455 work as masks over the kinds: 1 allows kind 0, 2 allows kind 1 and
        // 3 covers both. That is why 455 = 2 turns a grey pixel of kind 1 into one byte but leaves
        // the same pixel of kind 0 as three.
        std::map<DdmItemId, int32_t> settings;
        int kind;
        Pixel in;
        // Plan bits seen here: 0x01 grey output, 0x02 tone, 0x04 grey gain, 0x08 temperature, 0x20
        // black-only. These are not the init flags: tone on a grey pixel plans 0x05, with the gain
        // in place of the tone matrix, so 90 becomes 95 and the amount is added once.
        uint16_t plan;
        // A result of 1 means three bytes per pixel were written, 2 means one grey byte; a caller
        // must look at it before reading the output.
        int result;
        std::vector<uint8_t> out;
    } cases[] = {
        {"nothing to do", {}, 0, {10, 20, 30}, 0, 1, {10, 20, 30}},
        {"grey kept as grey", {{455, 1}}, 0, {90, 90, 90}, 0x01, 2, {90}},
        {"colours stay colours", {{455, 3}}, 1, {10, 20, 30}, 0, 1, {10, 20, 30}},
        {"kind 1 grey", {{455, 2}}, 1, {70, 70, 70}, 0x01, 2, {70}},
        {"kind 0 not allowed by 2", {{455, 2}}, 0, {70, 70, 70}, 0, 1, {70, 70, 70}},
        {"grey gain",
         {{455, 1}, {1314, 1}, {273, 1}, {275, 10}, {1326, 1}},
         0,
         {90, 90, 90},
         0x05,
         2,
         {95}},
        {"tone on colours",
         {{455, 1}, {1314, 1}, {273, 1}, {275, 10}, {1326, 1}},
         0,
         {10, 20, 30},
         0x02,
         1,
         {15, 25, 35}},
        {"black-only in monochrome", {{270, 1}, {454, 1}}, 0, {200, 200, 200}, 0x20, 1, {0, 0, 0}},
        {"white stays white", {{270, 1}, {454, 3}}, 0, {255, 255, 255}, 0x20, 1, {255, 255, 255}},
        {"black-only is per kind", {{270, 1}, {454, 2}}, 0, {200, 200, 200}, 0, 1, {200, 200, 200}},
        {"no colour steps with black-only",
         {{270, 1}, {454, 1}, {1314, 1}, {273, 1}, {275, 10}},
         0,
         {10, 20, 30},
         0x20,
         1,
         {0, 0, 0}},
        {"temperature",
         {{286, 1}, {287, 1}, {288, 3}},
         0,
         {128, 128, 128},
         0x08,
         1,
         {129, 129, 129}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CColorDevice d(c.settings);
        RmColorEngine* engine = nullptr;
        ASSERT_EQ(CreateColorEngine(&engine, &d.pdev, &d.core, nullptr, nullptr), 0);
        // The buffer holds three bytes even for a grey result, and the comparison below covers
        // just the bytes the row expects.
        uint8_t out[3] = {};
        EXPECT_EQ(ConvertColors(engine, 0, 0, &d.pdev, c.in.data(), out, 1, 1, c.kind, true),
                  c.result);
        // Each kind keeps its own plan, so looking at the other field would show a plan that this
        // call did not make.
        EXPECT_EQ(c.kind == 1 ? engine->patternPlanFlags : engine->solidPlanFlags, c.plan);
        EXPECT_EQ(std::vector<uint8_t>(out, out + c.out.size()), c.out);
        (void)DestroyColorEngine(&engine);
    }
}

TEST(ColorEngineTest, GreyTestAndStampLayer)
{
    CColorDevice d(std::map<DdmItemId, int32_t>{{455, 1}});
    RmColorEngine* engine = nullptr;
    ASSERT_EQ(CreateColorEngine(&engine, &d.pdev, &d.core, nullptr, nullptr), 0);
    const uint8_t colour[] = {10, 20, 30};
    uint8_t out[3] = {};
    // The second argument settles the grey question: 0 tests the pixels, 1 takes them as colour
    // and 2 takes them as grey, even when they are not, as here.
    EXPECT_EQ(ConvertColors(engine, 2, 0, &d.pdev, colour, out, 1, 1, 0, true), 2)
        << "the caller says grey";
    // The weights 85, 86 and 85 add up to 256, so the division keeps the range: (40 * 85 + 20 *
    // 86) / 256 = 5120 / 256 = 20.
    EXPECT_EQ(out[0], ((10 + 30) * 85 + 20 * 86) / 256);
    const uint8_t grey[] = {40, 40, 40};
    EXPECT_EQ(ConvertColors(engine, 1, 1, &d.pdev, grey, out, 1, 1, 0, true), 1)
        << "the caller says colour: no scan";
    // Drawing into the stamp layer plans nothing.
    d.pdev.headerFooterSwitch = 1;
    // Argument 0 asks for the pixel test and setting 455 allows grey, so without the switch this
    // grey pixel would come back as 2.
    EXPECT_EQ(ConvertColors(engine, 0, 0, &d.pdev, grey, out, 1, 1, 0, true), 1);
    EXPECT_EQ(engine->solidPlanFlags, 0);
    // 65536 is one more than 16 bits can hold and has its own error, -5; an unknown kind and a
    // null source give -1. The stamp layer switch is still on, so these checks apply even where
    // nothing would be planned.
    EXPECT_EQ(ConvertColors(engine, 0, 0, &d.pdev, grey, out, 65536, 1, 0, true), -5);
    EXPECT_EQ(ConvertColors(engine, 0, 0, &d.pdev, grey, out, 1, 1, 2, true), -1);
    EXPECT_EQ(ConvertColors(engine, 0, 0, &d.pdev, nullptr, out, 1, 1, 0, true), -1);
    (void)DestroyColorEngine(&engine);
}

TEST(ColorEngineTest, FixedCorrectionRunsFirstAndGreyResultsTurnGrey)
{
    CColorDevice d(std::map<DdmItemId, int32_t>{{455, 1}});
    // Setting 291 stays at 0 here, so mode 2 by itself is enough for the engine to get its fixed
    // table. It must be set before the engine is created.
    d.pdev.specialColorMode = 2;
    RmColorEngine* engine = nullptr;
    ASSERT_EQ(CreateColorEngine(&engine, &d.pdev, &d.core, nullptr, nullptr), 0);
    ASSERT_NE(engine->fixedLut, nullptr);
    // The PDEV now owns the engine, so this test must not call DestroyColorEngine as the others
    // do; the raw pointer stays usable while d lives.
    d.pdev.colorEngine.reset(engine); // the page's colour check asks the PDEV for it
    const uint8_t white[] = {255, 255, 255};
    uint8_t out[3] = {};
    // The caller says colour, which would normally rule out grey. After the fixed correction the
    // result is tested afresh, so white gives 0x40 for the correction plus 0x01 for grey, while
    // the blue below stays in colour with 0x40.
    EXPECT_EQ(ConvertColors(engine, 1, 1, &d.pdev, white, out, 1, 1, 0, true), 2);
    EXPECT_EQ(engine->solidPlanFlags, 0x41) << "white stays white and is grey";
    EXPECT_EQ(out[0], 255);
    const uint8_t blue[] = {255, 0, 0};
    EXPECT_EQ(ConvertColors(engine, 1, 1, &d.pdev, blue, out, 1, 1, 0, true), 1);
    EXPECT_EQ(engine->solidPlanFlags, 0x40);
}

namespace {

// The sample printer's plug-in for the description's library names and the driver folder; the
// library stand-in's record through the module the engine loaded.
class ColorLibraryTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_plugin.Loaded());
        m_device = m_plugin.NewDevice();
        ASSERT_EQ(m_plugin.Enable(*m_device), S_OK);
        // The engine finds the library names and driver folder through this pointer, so it has to
        // be set before a test creates an engine.
        m_d.pdev.oemPdev = static_cast<COemPDEVUni*>(QvTest::CRendplug::OemPdev(*m_device));
    }
    void TearDown() override { (void)m_plugin.Disable(*m_device); }

    template <class F>
    F Proc(HMODULE module, const char* name)
    {
        // GetProcAddress returns a generic function pointer; going through void (*)() first keeps
        // compilers from warning about a cast between unlike function types.
        return reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
    }
    std::vector<std::string> Calls(HMODULE module)
    {
        // The strings are copied out of the module, so the list remains valid after the module is
        // freed.
        std::vector<std::string> calls;
        const int count = Proc<QvOutsideCallCountProc>(module, "QvOutsideCallCount")();
        for (int i = 0; i < count; ++i)
            calls.emplace_back(Proc<QvOutsideCallEntryProc>(module, "QvOutsideCallEntry")(i));
        return calls;
    }
    // Holds its own reference so the record outlives the engine.
    HMODULE HoldInterface()
    {
        // Loading the same path again gives the engine this same module with its count raised, so
        // both see one record. The reset clears what earlier calls left behind. A null result is
        // handed back, since a fatal gtest assertion cannot be used in a function that returns a
        // value.
        const std::u16string path = QvEmu::DriverFolder() + u"\\QVOskIF.dll";
        HMODULE module = LoadLibraryW(path.c_str());
        if (module != nullptr)
            Proc<QvOutsideResetProc>(module, "QvOutsideReset")();
        return module;
    }

    // Members are destroyed in reverse order: m_d goes first, so its oemPdev pointer does not
    // outlast the device, and the device goes before the plug-in that made it.
    QvTest::CRendplug m_plugin{QvTest::EPluginSource::InProcess};
    std::unique_ptr<QvTest::CTestDevice> m_device;
    CColorDevice m_d{{{494, 1}}};
};

} // namespace

TEST_F(ColorLibraryTest, LibraryIsLoadedCalledAndEnded)
{
    HMODULE module = HoldInterface();
    ASSERT_NE(module, nullptr);
    RmColorEngine* engine = nullptr;
    ASSERT_EQ(CreateColorEngine(&engine, &m_d.pdev, &m_d.core, nullptr, m_plugin.Printer()), 0);
    ASSERT_NE(engine->oskContext, 0);
    // Call 0 is the first recorded one, OSK_LoadOSK32, and its text is the path it was given.
    EXPECT_EQ(std::string(Proc<QvOutsideCallTextProc>(module, "QvOutsideCallText")(0)),
              std::filesystem::path(QvEmu::DriverFolder() + u"\\QVOsk.dll").string())
        << "the engine library beside the driver";

    const uint8_t colour[] = {10, 20, 30};
    uint8_t out[3] = {};
    EXPECT_EQ(ConvertColors(engine, 1, 1, &m_d.pdev, colour, out, 1, 1, 0, true), 1);
    EXPECT_EQ(engine->solidPlanFlags, 0x80);
    EXPECT_EQ((std::vector<uint8_t>(out, out + 3)), (std::vector<uint8_t>{10, 20, 30}));
    const auto arg = Proc<QvOutsideCallArgProc>(module, "QvOutsideCallArg");
    // Call 1 is the correction. Its arguments 1 to 3 are the pixel in memory order: blue, green,
    // red.
    EXPECT_EQ(arg(1, 1), 10);
    EXPECT_EQ(arg(1, 2), 20);
    EXPECT_EQ(arg(1, 3), 30);
    // The last argument marks a solid colour. With false the library is left out, which the list
    // of calls confirms: it holds two corrections for the three conversions.
    EXPECT_EQ(ConvertColors(engine, 1, 1, &m_d.pdev, colour, out, 1, 1, 0, false), 1);
    EXPECT_EQ(engine->solidPlanFlags, 0) << "only solid colours";

    // The scripted answer makes the next correction fail, and ConvertColors must pass that on as
    // -6 and not report a converted pixel.
    ASSERT_EQ(Proc<QvOutsideScriptProc>(module, "QvOutsideScript")("OSK_WOPAPkCorrect", 1, nullptr),
              1);
    EXPECT_EQ(ConvertColors(engine, 1, 1, &m_d.pdev, colour, out, 1, 1, 0, true), -6);

    EXPECT_EQ(DestroyColorEngine(&engine), 0);
    // The parameters and the handle are given up before the library is freed. The record can still
    // be read here because of the test's own module reference.
    EXPECT_EQ(Calls(module), (std::vector<std::string>{"OSK_LoadOSK32", "OSK_WOPAPkCorrect",
                                                       "OSK_WOPAPkCorrect", "OSK_DeleteParam32",
                                                       "OSK_WOPADeleteHandle", "OSK_FreeOSK32"}));
    (void)FreeLibrary(module);
}

TEST_F(ColorLibraryTest, FifteenEntryPointsGiveNoContext)
{
    // The variant without OSK_WOPAPkCorrect in the interface library's place.
    const std::u16string installed = QvEmu::DriverFolder() + u"\\QVOskIF.dll";
    // The variant must replace the file before HoldInterface loads it; a module that is already
    // loaded would go on serving the old entry points.
    std::filesystem::copy_file(QvSample::DefaultOutsideDir() / "variants" / "QvOskNoPkCorrect.dll",
                               QvTest::HostPath(installed),
                               std::filesystem::copy_options::overwrite_existing);
    HMODULE module = HoldInterface();
    ASSERT_NE(module, nullptr);
    // Proves that the variant is the one loaded, since otherwise the missing context below could
    // have another cause.
    ASSERT_EQ(GetProcAddress(module, "OSK_WOPAPkCorrect"), nullptr);
    RmColorEngine* engine = nullptr;
    ASSERT_EQ(CreateColorEngine(&engine, &m_d.pdev, &m_d.core, nullptr, m_plugin.Printer()), 0);
    // An incomplete library is not a creation error: the engine is made without a context and
    // converts as if no library had been asked for.
    EXPECT_EQ(engine->oskContext, 0);
    EXPECT_NE(engine->oskModule, nullptr) << "loaded until the engine goes";
    const uint8_t colour[] = {10, 20, 30};
    uint8_t out[3] = {};
    EXPECT_EQ(ConvertColors(engine, 1, 1, &m_d.pdev, colour, out, 1, 1, 0, true), 1);
    EXPECT_EQ(DestroyColorEngine(&engine), 0);
    // Not even OSK_LoadOSK32 was called, so the entry points are checked before the first call
    // into the library.
    EXPECT_TRUE(Calls(module).empty()) << "no call without a context";
    (void)FreeLibrary(module);
}
