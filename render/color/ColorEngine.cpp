// The job's colour engine: set-up from the settings, the outside library, and the per-call plan.
#include "render/color/ColorEngine.h"

#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "render/base/RmOwners.h"
#include "render/base/RmPdev.h"
#include "render/base/RmStampLayer.h"
#include "render/base/RmTraceLog.h"
#include "render/base/RmUtil.h"
#include "render/devicedata/FontSubstitution.h"
#include "render/settings/RmSettings.h"
#include "render/xl/XlColorCheck.h"

#include "platform/WinModule.h"

namespace Qvpf {

// The position of each name matters: LoadImageLibrary looks the names up in this order and copies
// the addresses as one block over OskEntryPoints. Adding, removing or moving a name therefore
// needs the same change to the members of that structure.
const char* const kOskEntryNames[kOskEntryCount] = {
    "OSK_LoadOSK32",           "OSK_FreeOSK32",
    "OSK_CreateParam_Begin32", "OSK_CreateParam32",
    "OSK_CreateParam_End32",   "OSK_DeleteParam32",
    "OSK_ColorConvert32",      "OSK_CreateWOPAParam_Begin",
    "OSK_WOPADeleteHandle",    "OSK_WOPAExtract",
    "OSK_WOPAJudge",           "OSK_WOPADeNoise",
    "OSK_WOPAGetInfoSpLogo",   "OSK_WOPAConvSpLogo",
    "OSK_WOPAGetInfoOor",      "OSK_WOPAPkCorrect",
};

namespace {

// Settings of the colour engine, by the numbers the render settings give them.
constexpr uint16_t kSettingAdjustTarget = 273; // bits 1, 2, 4: kind 0, kind 1, image bands
// The three numbers of a triple lie four apart, and the four triples interleave: 274 to 277 hold
// the first value of common, solid, pattern and band, 278 to 281 the second, 282 to 285 the third.
// BuildToneMatrix gets all three, BuildGreyAdjust only the first and third.
constexpr uint16_t kSettingCommonTone[3] = {274, 278, 282};
constexpr uint16_t kSettingSolidTone[3] = {275, 279, 283};
constexpr uint16_t kSettingPatternTone[3] = {276, 280, 284};
constexpr uint16_t kSettingBandTone[3] = {277, 281, 285};
constexpr uint16_t kSettingColorMatching = 286; // 1 temperature and gamma, 2 profiles
constexpr uint16_t kSettingTemperature = 287;
constexpr uint16_t kSettingGamma = 288;
// The order is not numeric, and it counts: index 3, setting 494, is the one BuildConversionPlan
// tests for the library step. The other three only help decide whether the library is loaded.
constexpr uint16_t kSettingBandLibrary[4] = {291, 495, 493, 494};
// This setting and the next hold one bit per kind, 1 for kind 0 and 2 for kind 1. Values above 3
// count as off.
constexpr uint16_t kSettingBlackOnly = 454;
constexpr uint16_t kSettingGreyAllowed = 455;
constexpr uint16_t kSettingProfile1On = 1303;
constexpr uint16_t kSettingProfile2On = 1304;
// 1 shares the first profile's table and 0 loads the path of setting 1833. Any other value leaves
// the second profile out.
constexpr uint16_t kSettingProfile2IsFirst = 1305;
// 1 gives each kind its own triple, picked by the bits of setting 273. With any other value a
// single set bit there applies the common triple to all kinds.
constexpr uint16_t kSettingPerKindAdjust = 1314;
constexpr uint16_t kSettingSolidGreyOn = 1326;
constexpr uint16_t kSettingPatternGreyOn = 1327;
constexpr uint16_t kSettingProfile1Path = 1832;
constexpr uint16_t kSettingProfile2Path = 1833;

// Temperatures by setting 287 (0-5), gamma codes by 4 + setting 288 (0-9).
constexpr int32_t kTemperatureGamma[14] = {5000, 6500, 9300, 0, 10, 14, 18, 22, 26, 0, 0, 0, 0, 0};

// The longest ANSI path a profile is loaded from, with its terminator.
constexpr size_t kProfilePathBytes = 258;

// Leaves value untouched when the setting cannot be read, so callers must test the result.
bool ReadWord(RmPdev* pdev, uint16_t id, uint16_t& value)
{
    uint16_t type = kRmTypeUInt16;
    uint32_t width = 2;
    uint64_t raw = 0;
    if (GetRmSetting(id, pdev, &type, &width, &raw) != kRmSettingOk)
        return false;
    // Copies the first two bytes of raw as they lie in memory, which are its low half-word on a
    // little-endian machine.
    std::memcpy(&value, &raw, sizeof(value));
    return true;
}

// Stops at the first setting that cannot be read, so out may then be partly filled.
bool ReadTriple(RmPdev* pdev, const uint16_t (&ids)[3], int16_t (&out)[3])
{
    for (int i = 0; i < 3; ++i) {
        uint16_t v = 0;
        if (!ReadWord(pdev, ids[i], v))
            return false;
        // Keeps the 16 bits and reads them as signed: a stored 65535 becomes -1.
        out[i] = static_cast<int16_t>(v);
    }
    return true;
}

bool AnyNonZero(const int16_t (&v)[3])
{
    return v[0] != 0 || v[1] != 0 || v[2] != 0;
}

// The path setting's text; false when it cannot be read.
bool ReadPath(RmPdev* pdev, uint16_t id, std::u16string& path)
{
    uint16_t type = kRmTypeString;
    uint32_t width = 0;
    uint64_t raw = 0;
    if (GetRmSetting(id, pdev, &type, &width, &raw) != kRmSettingOk)
        return false;
    const WCHAR* text = nullptr;
    // For a string setting the 64-bit raw value carries a pointer to the text, so its bytes are
    // copied into a pointer. The text itself is then copied into path.
    std::memcpy(&text, &raw, sizeof(text));
    path.clear();
    // The setting holds at most 129 units.
    for (size_t i = 0; text != nullptr && text[i] != 0 && i < 129; ++i)
        path.push_back(text[i]);
    return true;
}

// Tested at set-up, to build the fixed table, and again for each conversion, because the state it
// reads belongs to the PDEV and not to the engine.
bool FixedCorrectionMode(const RmPdev* pdev)
{
    return pdev->sheetColorState != 1 && pdev->specialColorMode != 0;
}

// Why a profile is left out, for the trace.
const char* IccRefusal(int result)
{
    switch (result) {
    case kIccRefusedPath:
        return "its path is refused";
    case kIccCannotOpen:
        return "it cannot be opened";
    case kIccNotAProfile:
        return "it is no ICC profile";
    case kIccNotRgbDisplayOrScanner:
        return "it is no RGB display or scanner profile";
    case kIccUnusable:
        return "it has neither curves and a matrix nor a lut8 or lut16 lookup table (a version 4 "
               "profile's lutAtoB table is not read)";
    case kIccNoMemory:
        return "there is no memory for it";
    default:
        return "it cannot be read";
    }
}

// Returns 0 or one of the refusal codes that IccRefusal puts into words. An empty path or a failed
// conversion returns before the trace line; later refusals are traced.
int LoadProfile(ColorTable* table, const std::u16string& path)
{
    LPSTR ansi = nullptr;
    int32_t length = 0;
    if (path.empty() || !WideToAnsiAlloc(path.c_str(), &ansi, &length))
        return kIccRefusedPath;
    int result = kIccRefusedPath;
    // The length excludes the terminator, so 257 bytes still fit the limit of 258 and 258 bytes
    // are refused.
    if (static_cast<size_t>(length) < kProfilePathBytes)
        result = LoadIccProfile(table, ansi);
    if (result != 0)
        (void)WriteTraceLine("ICC profile %.258s left out: %s.", ansi, IccRefusal(result));
    // The converted path is needed up to the trace line, so it is freed only here, for success and
    // refusal alike.
    GlobalFree(ansi);
    return result;
}

// Works in two stages: the interface DLL is loaded and its entry points resolved, then that DLL is
// given the path of the image library to open. Failure is not reported; it shows only as
// oskContext staying 0, which switches the library step off.
void LoadImageLibrary(RmColorEngine* engine, RmPdev* pdev, HANDLE printer)
{
    LPWSTR interfacePath = BuildHelperDllPath(pdev, printer, kImageLibraryInterface);
    if (interfacePath == nullptr)
        return;
    // The handle goes straight into the engine, so DestroyColorEngine unloads the DLL whichever
    // later stage fails.
    engine->oskModule = LoadLibraryW(interfacePath);
    GlobalFree(interfacePath);
    if (engine->oskModule == nullptr)
        return;
    void* procs[kOskEntryCount] = {};
    bool all = true;
    for (int i = 0; i < kOskEntryCount; ++i) {
        procs[i] = reinterpret_cast<void*>(GetProcAddress(engine->oskModule, kOskEntryNames[i]));
        all = all && procs[i] != nullptr;
    }
    // The block copy below needs a structure made of exactly this many pointers. The check catches
    // a wrong size but not a wrong order.
    static_assert(sizeof(OskEntryPoints) == sizeof(procs));
    std::memcpy(&engine->osk, procs, sizeof(procs));
    // A library without every entry point stays loaded, unused, until the engine goes.
    if (!all)
        return;
    LPWSTR enginePath = BuildHelperDllPath(pdev, printer, kImageLibrary);
    if (enginePath == nullptr)
        return;
    // This is reached only with every entry point found, so a nonzero context also means that each
    // pointer in osk can be called.
    engine->oskContext = engine->osk.loadOsk(enginePath);
    GlobalFree(enginePath);
}

} // namespace

// Turns the settings into kColorInit flags, fills settings with the values behind them and writes
// the engine's bandSettings. A setting that cannot be read ends the work with the flags gathered
// so far, so the library and fixed flags, decided last, depend on all the reads before them.
uint16_t ReadColorSettings(RmPdev* pdev, RmColorEngine* engine, ColorSettings* settings)
{
    if (pdev == nullptr || engine == nullptr || settings == nullptr)
        return 0;
    uint16_t flags = 0;
    uint16_t mode = 0, perKind = 0, target = 0, matching = 0, solidGrey = 0, patternGrey = 0;
    if (!ReadWord(pdev, kRmSettingColorMode, mode) ||
        !ReadWord(pdev, kSettingPerKindAdjust, perKind) ||
        !ReadWord(pdev, kSettingAdjustTarget, target) ||
        !ReadWord(pdev, kSettingColorMatching, matching) ||
        !ReadWord(pdev, kSettingSolidGreyOn, solidGrey) ||
        !ReadWord(pdev, kSettingPatternGreyOn, patternGrey))
        return flags;
    for (int i = 0; i < 4; ++i)
        if (!ReadWord(pdev, kSettingBandLibrary[i], engine->bandSettings[i]))
            return flags;
    settings->monochrome = mode == 1;
    const bool colour = !settings->monochrome;

    if (perKind == 1) {
        if ((target & 1) != 0) {
            if (!ReadTriple(pdev, kSettingSolidTone, settings->solid))
                return flags;
            // A triple of zeros sets no flag, so the table pointer stays null and the plan leaves
            // the tone step out.
            if (AnyNonZero(settings->solid)) {
                flags |= kColorInitSolidTone;
                // The grey pair is asked for only in a colour job, because BuildConversionPlan
                // never allows the grey step in a monochrome one.
                if (colour && solidGrey == 1)
                    flags |= kColorInitSolidGrey;
            }
        }
        if ((target & 2) != 0) {
            if (!ReadTriple(pdev, kSettingPatternTone, settings->pattern))
                return flags;
            if (AnyNonZero(settings->pattern)) {
                flags |= kColorInitPatternTone;
                if (colour && patternGrey == 1)
                    flags |= kColorInitPatternGrey;
            }
        }
        if ((target & 4) != 0) {
            if (!ReadTriple(pdev, kSettingBandTone, settings->band))
                return flags;
            if (AnyNonZero(settings->band))
                flags |= kColorInitBandTone;
        }
    } else if ((target & 7) != 0) {
        // Any of the three bits is enough here: with only bit 4 set, the common triple still
        // serves solid, pattern and band.
        if (!ReadTriple(pdev, kSettingCommonTone, settings->common))
            return flags;
        if (AnyNonZero(settings->common)) {
            flags |= kColorInitCommonTone;
            if (colour && (solidGrey == 1 || patternGrey == 1))
                flags |= kColorInitCommonGrey;
        }
    }

    if (matching == 1) {
        uint16_t temperature = 0, gamma = 0;
        if (!ReadWord(pdev, kSettingTemperature, temperature) ||
            !ReadWord(pdev, kSettingGamma, gamma))
            return flags;
        // Values past the table leave a code the table builder refuses.
        settings->temperature = temperature <= 5 ? kTemperatureGamma[temperature] : 0;
        // The gamma codes start at index 4 of the shared table: setting 2 gives entry 6, which is
        // 18, while settings 5 to 9 give 0.
        settings->gammaCode = gamma <= 9 ? kTemperatureGamma[4 + gamma] : 0;
        flags |= kColorInitTemperature;
    } else if (matching == 2) {
        uint16_t first = 0, second = 0;
        if (!ReadWord(pdev, kSettingProfile1On, first) ||
            !ReadWord(pdev, kSettingProfile2On, second))
            return flags;
        // The path is read whatever the switch says, and a failed read returns before either
        // profile flag is set.
        if (!ReadPath(pdev, kSettingProfile1Path, settings->profile1Path))
            return flags;
        if (first == 1 && !settings->profile1Path.empty())
            flags |= kColorInitProfile1;
        if (second == 1) {
            if (!ReadWord(pdev, kSettingProfile2IsFirst, settings->profile2SameAsFirst) ||
                !ReadPath(pdev, kSettingProfile2Path, settings->profile2Path))
                return flags;
            if ((settings->profile2SameAsFirst == 1 && !settings->profile1Path.empty()) ||
                (settings->profile2SameAsFirst == 0 && !settings->profile2Path.empty()))
                flags |= kColorInitProfile2;
        }
    }

    // One nonzero value among the four is enough to ask for the library.
    for (uint16_t v : engine->bandSettings)
        if (v != 0)
            flags |= kColorInitLibrary;
    // The fixed correction excludes the library: its flag is taken back, so InitColorEngine never
    // loads the DLL in this mode.
    if (FixedCorrectionMode(pdev)) {
        flags &= static_cast<uint16_t>(~kColorInitLibrary);
        flags |= kColorInitFixed;
    }
    return flags;
}

// Builds what initFlags asks for, so the flags must already be in the engine. Tables live in the
// engine's own stores, and the pointers to them stay null when a table is not wanted or fails to
// build. Only profiles and the fixed table report a failure.
int InitColorEngine(RmColorEngine* engine, RmPdev* pdev, HANDLE printer,
                    const ColorSettings& settings)
{
    if (engine == nullptr || pdev == nullptr)
        return -1;
    const uint16_t flags = engine->initFlags;
    int result = 0;

    // Tone matrices and grey pairs; a common one serves every kind.
    const auto tone = [](ToneMatrix& store, const int16_t(&v)[3]) {
        // A null result means "no tone step", so a matrix that cannot be built is left out without
        // an error.
        return BuildToneMatrix(&store, v[0], v[1], v[2]) == 0 ? &store : nullptr;
    };
    const auto grey = [](GreyAdjust& store, const int16_t(&v)[3]) {
        return BuildGreyAdjust(&store, v[0], v[2]) == 0 ? &store : nullptr;
    };
    // All three pointers share the solid store. The per-kind flags below cannot overwrite it, as
    // ReadColorSettings sets either the common flag or per-kind ones, never both.
    if ((flags & kColorInitCommonTone) != 0)
        engine->solidTone = engine->patternTone = engine->bandTone =
            tone(engine->solidToneStore, settings.common);
    if ((flags & kColorInitCommonGrey) != 0)
        engine->solidGreyAdjust = engine->patternGreyAdjust =
            grey(engine->solidGreyStore, settings.common);
    if ((flags & kColorInitSolidTone) != 0)
        engine->solidTone = tone(engine->solidToneStore, settings.solid);
    if ((flags & kColorInitSolidGrey) != 0)
        engine->solidGreyAdjust = grey(engine->solidGreyStore, settings.solid);
    if ((flags & kColorInitPatternTone) != 0)
        engine->patternTone = tone(engine->patternToneStore, settings.pattern);
    if ((flags & kColorInitPatternGrey) != 0)
        engine->patternGreyAdjust = grey(engine->patternGreyStore, settings.pattern);
    if ((flags & kColorInitBandTone) != 0)
        engine->bandTone = tone(engine->bandToneStore, settings.band);

    if ((flags & kColorInitTemperature) != 0 &&
        BuildTemperatureTable(&engine->temperatureStore, settings.temperature,
                              settings.gammaCode) == 0)
        engine->colorTable = &engine->temperatureStore;

    if ((flags & kColorInitProfile1) != 0) {
        if (LoadProfile(&engine->profile1Store, settings.profile1Path) == 0)
            engine->profile1 = &engine->profile1Store;
        else
            result = -3;
    }
    // The second profile is tried only when the first loaded or was not asked for, so -3 is not
    // replaced by -4.
    if ((flags & kColorInitProfile2) != 0 && result == 0) {
        if (settings.profile2SameAsFirst == 1)
            engine->profile2 = engine->profile1;
        else if (LoadProfile(&engine->profile2Store, settings.profile2Path) == 0)
            engine->profile2 = &engine->profile2Store;
        else
            result = -4;
    }

    // The test of the context keeps a library that is already open from being loaded a second
    // time.
    if ((flags & kColorInitLibrary) != 0 && engine->oskContext == 0)
        LoadImageLibrary(engine, pdev, printer);

    // A failure here replaces an earlier -3 or -4 with -7. CreateColorEngine tolerates the first
    // two but gives up the whole engine on -7.
    if ((flags & kColorInitFixed) != 0) {
        if (BuildFixedLut(&engine->fixedStore, pdev) == 0)
            engine->fixedLut = &engine->fixedStore;
        else
            result = -7;
    }
    return result;
}

// Returns 0 with an engine the caller must pass to DestroyColorEngine, or a negative value with
// the output set to null. The output is cleared before the other arguments are tested, so it is
// defined on each failure except a null slot.
int CreateColorEngine(RmColorEngine** engine, RmPdev* pdev, IDeviceModelMgr* model,
                      HMODULE resourceModule, HANDLE printer)
{
    (void)resourceModule;
    if (engine == nullptr)
        return -1;
    *engine = nullptr;
    if (pdev == nullptr || model == nullptr)
        return -1;
    std::unique_ptr<RmColorEngine> made;
    ColorSettings settings;
    try {
        made = std::make_unique<RmColorEngine>();
    } catch (const std::bad_alloc&) {
        return -2;
    }
    // The settings must be read first: InitColorEngine works from the stored flags and from the
    // values filled in here.
    made->initFlags = ReadColorSettings(pdev, made.get(), &settings);
    const int result = InitColorEngine(made.get(), pdev, printer, settings);
    // A profile that does not load is only left out.
    if (result != 0 && result != -3 && result != -4) {
        // Ownership is released before the call because DestroyColorEngine deletes the engine
        // itself; keeping it in made as well would delete it twice.
        RmColorEngine* failed = made.release();
        (void)DestroyColorEngine(&failed);
        return result;
    }
    *engine = made.release();
    return 0;
}

// Clears the caller's pointer at once, so a second call with the same slot finds null and returns
// 0. Only a null slot is an error.
int DestroyColorEngine(RmColorEngine** slot)
{
    if (slot == nullptr)
        return -1;
    // The engine is deleted when this goes out of scope, after the steps below, which still need
    // its tables and entry points.
    std::unique_ptr<RmColorEngine> engine(*slot);
    *slot = nullptr;
    if (engine == nullptr)
        return 0;
    // The second profile may be the first: each table is freed once.
    if (engine->profile2 == engine->profile1)
        engine->profile2 = nullptr;
    FreeColorTable(engine->colorTable);
    FreeColorTable(engine->profile1);
    FreeColorTable(engine->profile2);
    // The context is released through functions inside the DLL, so this has to come before
    // FreeLibrary unmaps their code.
    const OskEntryPoints& osk = engine->osk;
    if (engine->oskContext != 0) {
        if (osk.deleteParam != nullptr)
            osk.deleteParam(engine->oskContext);
        if (osk.wopaDeleteHandle != nullptr)
            osk.wopaDeleteHandle(engine->oskContext);
        if (osk.freeOsk != nullptr)
            osk.freeOsk(engine->oskContext);
    }
    if (engine->oskModule != nullptr)
        (void)FreeLibrary(engine->oskModule);
    engine->oskModule = nullptr;
    engine->osk = OskEntryPoints{};
    engine->oskContext = 0;
    return 0;
}

// The slot cleared here is this function's own parameter; the smart pointer that calls it looks
// after its own copy.
void RmColorEngineFree::operator()(RmColorEngine* engine) const
{
    (void)DestroyColorEngine(&engine);
}

namespace {

// One conversion call's settings, tables and steps.
struct ConversionPlan
{
    bool monochrome = false;
    bool greyAllowed = false;
    bool blackOnly = false;
    uint16_t flags = 0;
    // Points into the engine, so ApplyConversionPlan can record a change of plan that it makes
    // after the fixed table.
    uint16_t* planFlags = nullptr; // the engine's word for the call's kind
    const FixedLut* fixedLut = nullptr;
    const ColorTable* colorTable = nullptr;
    const ColorTable* profile1 = nullptr;
    const ToneMatrix* tone = nullptr;
    const GreyAdjust* greyPair = nullptr;
};

// The call's kind picks its tables; the settings, the pixels and the layer being drawn pick the
// steps.
ConversionPlan BuildConversionPlan(RmColorEngine* engine, int colorResult, int colorKnown,
                                   RmPdev* pdev, const uint8_t* source, uint32_t width,
                                   uint32_t height, int kind, bool solid)
{
    // The tables are picked by kind, but their steps are switched on only further down. Settings
    // and PDEV state are read anew for each call, so one engine can give different plans.
    ConversionPlan plan;
    plan.monochrome = GetRmSettingValue(pdev, kRmSettingColorMode, kRmTypeUInt16) == 1;
    const auto greyWanted =
        static_cast<uint8_t>(GetRmSettingValue(pdev, kSettingGreyAllowed, kRmTypeByte));
    const auto blackWanted =
        static_cast<uint8_t>(GetRmSettingValue(pdev, kSettingBlackOnly, kRmTypeByte));
    const uint8_t kindBit = kind == 1 ? 2 : 1;
    // With kind 1 the bit is 2, so a setting of 2 or 3 allows grey and 1 does not. A setting of 6
    // has the bit as well, but is above 3 and counts as off.
    plan.greyAllowed = !plan.monochrome && (greyWanted & kindBit) != 0 && greyWanted <= 3;
    plan.blackOnly = plan.monochrome && (blackWanted & kindBit) != 0 && blackWanted <= 3;
    plan.tone = kind == 1 ? engine->patternTone : engine->solidTone;
    plan.greyPair = kind == 1 ? engine->patternGreyAdjust : engine->solidGreyAdjust;
    plan.fixedLut = FixedCorrectionMode(pdev) ? engine->fixedLut : nullptr;
    plan.colorTable = engine->colorTable;
    plan.profile1 = engine->profile1;
    plan.planFlags = kind == 1 ? &engine->patternPlanFlags : &engine->solidPlanFlags;

    uint16_t flags = 0;
    // While a stamp or header is drawn the flags stay 0, and the pixels are copied unchanged as
    // RGB.
    if (IsStampOrHeaderMode(pdev) == 0) {
        const size_t count = static_cast<size_t>(width) * height;
        bool grey = false;
        // A colorResult of 2 is taken as grey at once. A result of 1 with colorKnown 1 is taken as
        // colour, and anything else costs a scan of the pixels: colorKnown 0 with colorResult 1 is
        // scanned.
        if (plan.greyAllowed) {
            if (colorResult == 2)
                grey = true;
            else if (!(colorKnown == 1 && colorResult == 1))
                grey = ScanRgbForColor(source, count * 3, width, height, 24, 1) == 2;
        }
        if (grey)
            flags |= kPlanGrey | (plan.greyPair != nullptr ? kPlanGreyGain : 0);
        if (engine->bandSettings[3] != 0 && solid)
            flags |= kPlanLibrary;
        // Tone, colour table and profile are left out where the output would drop their effect:
        // for grey pixels in a colour job and for black-only output in a monochrome one.
        if (plan.monochrome ? !plan.blackOnly : !grey) {
            if (plan.tone != nullptr)
                flags |= kPlanTone;
            if (plan.colorTable != nullptr)
                flags |= kPlanColorTable;
            if (plan.profile1 != nullptr)
                flags |= kPlanProfile;
        }
        if (plan.blackOnly)
            flags |= kPlanBlackOnly;
        if (plan.fixedLut != nullptr)
            flags |= kPlanFixed;
    }
    // The flags go both to this call's plan and to the engine's word for the kind.
    plan.flags = *plan.planFlags = flags;
    return plan;
}

// The plan's steps in their order on a copy of the pixels: 1 for RGB output, 2 for grey, or a
// negative value.
int ApplyConversionPlan(ConversionPlan& plan, RmColorEngine* engine, RmPdev* pdev,
                        const uint8_t* source, uint8_t* destination, uint32_t width,
                        uint32_t height)
{
    const size_t count = static_cast<size_t>(width) * height;
    uint16_t flags = plan.flags;
    if (flags == 0) {
        // memmove allows source and destination to overlap, as in a conversion in place.
        std::memmove(destination, source, count * 3);
        return 1;
    }
    // The steps run on a private copy, so the source is never altered through it, and a
    // destination that is the same buffer does no harm.
    std::vector<uint8_t> work;
    try {
        work.assign(source, source + count * 3);
    } catch (const std::bad_alloc&) {
        return -2;
    }
    if ((flags & kPlanFixed) != 0) {
        ApplyFixedLut(plan.fixedLut->grid.data(), work.data(), work.data(), count);
        // The fixed table can change whether the pixels have colour, so they are checked again
        // after it. Results 2 and 3 turn the call into a grey one when grey is allowed, and the
        // colour steps are dropped.
        const int check = CheckImageForColor(pdev, work.data(), work.size(), width, height, nullptr,
                                             0, kBitmapFormatRgb, 24);
        if (plan.greyAllowed && (check == 2 || check == 3)) {
            flags |= kPlanGrey | (plan.greyPair != nullptr ? kPlanGreyGain : 0);
            flags &= static_cast<uint16_t>(~(kPlanTone | kPlanColorTable | kPlanProfile));
            plan.flags = *plan.planFlags = flags;
        }
    }
    // Grey output is one byte per pixel, so only count bytes of the destination are written, not
    // three times as many.
    if ((flags & kPlanGrey) != 0) {
        for (size_t p = 0; p < count; ++p) {
            const uint8_t* px = work.data() + p * 3;
            // The weights 85, 86 and 85 add up to 256, so the result stays within a byte. For 200,
            // 100, 50 it is (250 * 85 + 100 * 86) / 256 = 29850 / 256, cut to 116.
            destination[p] = px[0] == px[1] && px[1] == px[2]
                                 ? px[0]
                                 : static_cast<uint8_t>(((px[0] + px[2]) * 85 + px[1] * 86) / 256);
        }
        if ((flags & kPlanGreyGain) != 0)
            ApplyGreyAdjust(plan.greyPair, destination, destination, count);
        // Returns before the remaining steps; the 2 tells the caller to read single bytes instead
        // of triples.
        return 2;
    }
    if ((flags & kPlanColorTable) != 0)
        ApplyColorTable(plan.colorTable, work.data(), work.data(), count);
    if ((flags & kPlanProfile) != 0)
        ApplyColorTable(plan.profile1, work.data(), work.data(), count);
    // The plan sets this flag without looking at the context, so a library that did not load is
    // skipped here. The count test protects the reads of the first three bytes.
    if ((flags & kPlanLibrary) != 0 && engine->oskContext != 0 && count > 0) {
        uint16_t v[3] = {work[0], work[1], work[2]};
        // The entry point changes the three 16-bit words in place. A nonzero answer ends the call
        // before anything has been written to the destination.
        if (engine->osk.wopaPkCorrect(engine->oskContext, &v[0], &v[1], &v[2]) != 0)
            return -6;
        for (int i = 0; i < 3; ++i)
            work[i] = static_cast<uint8_t>(v[i]);
    }
    if ((flags & kPlanTone) != 0)
        ApplyToneMatrix(plan.tone, work.data(), work.data(), count);
    // Runs last, so it judges the pixels as the tone step left them: exactly 255, 255, 255 stays
    // white, and even 254, 255, 255 becomes black.
    if ((flags & kPlanBlackOnly) != 0)
        for (size_t p = 0; p < count; ++p) {
            uint8_t* px = work.data() + p * 3;
            const uint8_t v = px[0] == 255 && px[1] == 255 && px[2] == 255 ? 255 : 0;
            px[0] = px[1] = px[2] = v;
        }
    // The RGB result is copied out only when every step is done, so the failures above leave the
    // destination as it was.
    std::memcpy(destination, work.data(), work.size());
    return 1;
}

} // namespace

// Returns 1 when the destination holds RGB triples, 2 when it holds one grey byte per pixel, and a
// negative value on failure. The destination needs room for three bytes per pixel, since the
// choice is made only during the call.
int ConvertColors(RmColorEngine* engine, int colorResult, int colorKnown, RmPdev* pdev,
                  const uint8_t* source, uint8_t* destination, uint32_t width, uint32_t height,
                  int kind, bool solid)
{
    if (engine == nullptr || pdev == nullptr || source == nullptr || destination == nullptr ||
        (kind != 0 && kind != 1))
        return -1;
    // The limit keeps the pixel count within 32 bits: 65535 * 65535 is 4294836225.
    if (width > 65535 || height > 65535)
        return -5;
    ConversionPlan plan = BuildConversionPlan(engine, colorResult, colorKnown, pdev, source, width,
                                              height, kind, solid);
    return ApplyConversionPlan(plan, engine, pdev, source, destination, width, height);
}

} // namespace Qvpf
