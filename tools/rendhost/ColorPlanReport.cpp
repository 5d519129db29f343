// rendhost's colour report.
#include "tools/rendhost/ColorPlanReport.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "render/base/RmPdev.h"
#include "render/color/ColorEngine.h"
#include "render/settings/RmSettings.h"
#include "tests/render/CoreAnswers.h"
#include "platform/WinFile.h"

namespace QvRendhost {
namespace {

using namespace Qvpf;

// Runs a few solid colours through the colour engine under different sets of settings and prints
// what the engine built, the converted values and the steps taken. A profile is first copied to
// the path that the last plan names in its settings. Each plan then gets a device structure and an
// engine of its own, so nothing carries over from one to the next.
constexpr char16_t kProfilePath[] = u"C:\\ProgramData\\Qvpf\\display.icm";

// One set of answers for the device model, keyed by setting number, with the heading to print.
// Empty maps leave the settings unanswered, as in the plan for the defaults.
struct CPlan
{
    const char* title;
    std::map<DdmItemId, int32_t> ints;
    std::map<DdmItemId, std::u16string> strings;
};

// Names follow the table's order, not the order in which the steps run: kPlanTone | kPlanGrey
// gives "grey, tone". A bit missing from the table is not shown, and a value without any listed
// bit gives "none".
std::string Steps(uint16_t flags)
{
    static constexpr std::pair<uint16_t, const char*> kSteps[] = {
        {kPlanFixed, "fixed"},        {kPlanGrey, "grey"},
        {kPlanGreyGain, "grey gain"}, {kPlanColorTable, "colour table"},
        {kPlanProfile, "profile"},    {kPlanLibrary, "library"},
        {kPlanTone, "tone"},          {kPlanBlackOnly, "black-only"}};
    std::string text;
    for (const auto& [bit, name] : kSteps)
        if ((flags & bit) != 0)
            text += (text.empty() ? "" : ", ") + std::string(name);
    return text.empty() ? "none" : text;
}

// The display profile the tests write with LittleCMS, placed on the machine.
bool PlaceProfile()
{
    std::ifstream in(std::filesystem::path(QVPF_SOURCE_DIR) / "tests/data/color/display.icm",
                     std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    // A file that cannot be opened reads as empty too, so this one test covers both cases.
    if (bytes.empty())
        return false;
    (void)CreateDirectoryW(u"C:\\ProgramData\\Qvpf", nullptr);
    HANDLE file = CreateFileW(kProfilePath, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    // A short write counts as a failure, since half a profile would be no use to the engine.
    const bool ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written,
                              nullptr) != FALSE &&
                    written == bytes.size();
    CloseHandle(file);
    return ok;
}

// The answers must be in place before CacheRmSettings reads them, and the cache filled before the
// engine is created. Returns false just when the engine cannot be created; the converted colours
// are printed, not judged.
bool ShowPlan(const CPlan& plan)
{
    RmPdev pdev;
    pdev.magic = pdev.closingMagic = kRmPdevMagic;
    QvTest::CCoreAnswers core;
    core.ints = plan.ints;
    core.strings = plan.strings;
    pdev.deviceModel = &core;
    CacheRmSettings(&pdev, false);
    RmColorEngine* engine = nullptr;
    if (CreateColorEngine(&engine, &pdev, &core, nullptr, nullptr) != 0)
        return false;
    // Lists what exists after creation by looking at the engine's pointers, so a setting that led
    // to nothing does not appear.
    std::vector<std::string> built;
    if (engine->colorTable != nullptr)
        built.push_back(engine->colorTable->keepWhite != 0 ? "colour table (matrix, white kept)"
                                                           : "colour table (matrix)");
    if (engine->profile1 != nullptr)
        built.push_back(engine->profile1->mode == 1 ? "profile (17-point grid)"
                                                    : "profile (matrix)");
    if (engine->solidTone != nullptr)
        built.push_back("tone");
    // The job's plug-in device loads the library beside the driver; this engine has none.
    if ((engine->initFlags & kColorInitLibrary) != 0)
        built.push_back("image library asked for (settings 291, 493-495; loaded in a job)");
    std::string line;
    for (const std::string& part : built)
        line += (line.empty() ? " " : "; ") + part;
    std::printf("%s\n  init flags 0x%04X:%s\n", plan.title, engine->initFlags,
                line.empty() ? " nothing to build" : line.c_str());
    // Written blue, green, red, like the pixels: {0, 0, 255} is pure red, and {50, 160, 30} prints
    // as RGB 30 160 50.
    static constexpr uint8_t kColours[][3] = {
        {255, 255, 255}, {128, 128, 128}, {0, 0, 255}, {50, 160, 30}, {0, 0, 0}};
    for (const auto& in : kColours) {
        uint8_t out[3] = {};
        const int result = ConvertColors(engine, 0, 0, &pdev, in, out, 1, 1, 0, true);
        // Pixels are blue, green, red in memory: shown as red, green, blue.
        std::printf("  RGB %3d %3d %3d -> ", in[2], in[1], in[0]);
        // A result of 2 means one grey value in out[0]; the other two bytes are then left out of
        // the line.
        if (result == 2)
            std::printf("grey %3d", out[0]);
        else
            std::printf("RGB %3d %3d %3d", out[2], out[1], out[0]);
        // Read after the conversion, so that the flags printed are those the engine holds once
        // this colour has gone through.
        std::printf("  (steps: %s)\n", Steps(engine->solidPlanFlags).c_str());
    }
    (void)DestroyColorEngine(&engine);
    return true;
}

} // namespace

bool ShowColorPlans()
{
    std::printf("\nColour plans of solid colours (kind 0), through the job's colour engine:\n");
    const bool placed = PlaceProfile();
    // Setting 293 (2) lets the colour settings apply; 286 picks the colour matching.
    const CPlan plans[] = {
        {"The sample printer's default settings", {}, {}},
        {"5000 K, gamma 2.2 (settings 293 = 2, 286 = 1, 287 = 0, 288 = 3)",
         {{293, 2}, {286, 1}, {287, 0}, {288, 3}},
         {}},
        {"A display profile written by LittleCMS (sRGB primaries, D65, gamma 2.2; settings 293 = "
         "2, 286 = 2, 1303 = 1, 1832 its path)",
         {{293, 2}, {286, 2}, {1303, 1}},
         {{1832, kProfilePath}}},
    };
    // A profile that could not be placed makes the result false, but the plans are still shown.
    bool ok = placed;
    // ShowPlan stands before `ok`, so a failed plan does not keep the later ones from running.
    for (const CPlan& plan : plans)
        ok = ShowPlan(plan) && ok;
    return ok;
}

} // namespace QvRendhost
