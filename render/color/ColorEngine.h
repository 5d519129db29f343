// The job's colour engine: what the settings ask of each colour, the tables built for it, the
// outside image and colour library, and the per-call conversion of colours and pixel blocks.
#pragma once

#include <cstdint>
#include <string>

#include "render/color/ColorTables.h"

#include "platform/WinTypes.h"

namespace Qvpf {

class IDeviceModelMgr;
struct RmPdev;

// initFlags: what the settings ask for.
inline constexpr uint16_t kColorInitSolidTone = 0x0001;
inline constexpr uint16_t kColorInitSolidGrey = 0x0002;
inline constexpr uint16_t kColorInitPatternTone = 0x0004;
inline constexpr uint16_t kColorInitPatternGrey = 0x0008;
inline constexpr uint16_t kColorInitBandTone = 0x0010;
inline constexpr uint16_t kColorInitCommonTone = 0x0020;
inline constexpr uint16_t kColorInitCommonGrey = 0x0040;
inline constexpr uint16_t kColorInitTemperature = 0x0080;
inline constexpr uint16_t kColorInitProfile1 = 0x0100;
inline constexpr uint16_t kColorInitProfile2 = 0x0200;
inline constexpr uint16_t kColorInitLibrary = 0x0400;
inline constexpr uint16_t kColorInitFixed = 0x0800;

// Plan steps of one conversion, applied in this order: fixed, grey, grey gain, colour table,
// profile, library correction, tone, black-only.
inline constexpr uint16_t kPlanFixed = 0x40;
inline constexpr uint16_t kPlanGrey = 0x01;
inline constexpr uint16_t kPlanGreyGain = 0x04;
inline constexpr uint16_t kPlanColorTable = 0x08;
inline constexpr uint16_t kPlanProfile = 0x10;
inline constexpr uint16_t kPlanLibrary = 0x80;
inline constexpr uint16_t kPlanTone = 0x02;
inline constexpr uint16_t kPlanBlackOnly = 0x20;

// The outside library's entry points, in the order they are looked up.
extern "C" {
using OskLoadProc = intptr_t(WINAPI*)(LPCWSTR enginePath);
using OskContextProc = void(WINAPI*)(intptr_t context);
using OskStatusProc = int(WINAPI*)(intptr_t context);
using OskBeginProc = int(WINAPI*)(intptr_t context, int setting);
using OskPixelsProc = int(WINAPI*)(intptr_t context, const BYTE* pixels, int width, int rows);
using OskConvertProc = int(WINAPI*)(intptr_t context, const BYTE* source, BYTE* destination,
                                    int width, int rows);
using OskInfoProc = int(WINAPI*)(intptr_t context, uint32_t* value);
using OskCorrectProc = int(WINAPI*)(intptr_t context, uint16_t* first, uint16_t* second,
                                    uint16_t* third);
}
struct OskEntryPoints
{
    OskLoadProc loadOsk = nullptr;
    OskContextProc freeOsk = nullptr;
    OskBeginProc createParamBegin = nullptr;
    OskPixelsProc createParam = nullptr;
    OskStatusProc createParamEnd = nullptr;
    OskContextProc deleteParam = nullptr;
    OskConvertProc colorConvert = nullptr;
    OskStatusProc createWopaParamBegin = nullptr;
    OskContextProc wopaDeleteHandle = nullptr;
    OskPixelsProc wopaExtract = nullptr;
    OskPixelsProc wopaJudge = nullptr;
    OskConvertProc wopaDeNoise = nullptr;
    OskStatusProc wopaGetInfoSpLogo = nullptr;
    OskStatusProc wopaConvSpLogo = nullptr;
    OskInfoProc wopaGetInfoOor = nullptr;
    OskCorrectProc wopaPkCorrect = nullptr;
};
inline constexpr int kOskEntryCount = 16;
// The names, in the order of OskEntryPoints.
extern const char* const kOskEntryNames[kOskEntryCount];

// What ReadColorSettings gathers besides the flags: tone triples (brightness, saturation,
// contrast) for kind 0, kind 1, image bands and the common one; temperature and gamma code.
struct ColorSettings
{
    bool monochrome = false;
    int16_t solid[3] = {}, pattern[3] = {}, band[3] = {}, common[3] = {};
    int32_t temperature = 0;
    int32_t gammaCode = 0;
    uint16_t profile2SameAsFirst = 0; // setting 1305
    std::u16string profile1Path, profile2Path;
};

// One per job, held by the PDEV.
struct RmColorEngine
{
    uint16_t initFlags = 0;
    uint16_t solidPlanFlags = 0;
    uint16_t patternPlanFlags = 0;
    uint16_t bandFlags = 0;
    ColorTable* colorTable = nullptr;
    ColorTable* profile1 = nullptr;
    ColorTable* profile2 = nullptr; // may be profile1
    ToneMatrix* solidTone = nullptr;
    ToneMatrix* patternTone = nullptr;
    ToneMatrix* bandTone = nullptr;
    GreyAdjust* solidGreyAdjust = nullptr;
    GreyAdjust* patternGreyAdjust = nullptr;
    FixedLut* fixedLut = nullptr;
    intptr_t oskContext = 0;
    // Storage the pointers above point into.
    ColorTable temperatureStore, profile1Store, profile2Store;
    ToneMatrix solidToneStore, patternToneStore, bandToneStore;
    GreyAdjust solidGreyStore, patternGreyStore;
    FixedLut fixedStore;
    HMODULE oskModule = nullptr;
    OskEntryPoints osk;
    uint16_t bandSettings[4] = {}; // settings 291, 495, 493, 494
};

// The flags the settings ask for (a setting that cannot be read ends the reading, keeping the
// flags so far) and the values the tables are built from.
[[nodiscard]] uint16_t ReadColorSettings(RmPdev* pdev, RmColorEngine* engine,
                                         ColorSettings* settings);
// Builds the tables of the flags: 0; -3 or -4 when the first or second profile failed to load
// (left out), -7 when the fixed table could not be built.
int InitColorEngine(RmColorEngine* engine, RmPdev* pdev, HANDLE printer,
                    const ColorSettings& settings);
// 0 with the new engine in the slot; -1 missing arguments; -2 out of memory; -7 when the fixed
// table cannot be built (no engine then). A profile that does not load is left out.
int CreateColorEngine(RmColorEngine** engine, RmPdev* pdev, IDeviceModelMgr* model,
                      HMODULE resourceModule, HANDLE printer);
// Frees every table once, ends the library's context and unloads it: 0; -1 for a null slot.
int DestroyColorEngine(RmColorEngine** engine);

// Converts width x height pixels of 3 bytes (blue, green, red) of kind 0 (solid colours, text) or
// 1 (patterns, blits) into destination (3 bytes per pixel). colorResult 2 says the pixels are
// grey; colorKnown 1 with colorResult 1 says they are coloured (no scan). 1 RGB result, 2 grey
// result (1 byte per pixel), -1 missing buffers or another kind, -5 dimensions over 65,535, -6
// the library failed.
int ConvertColors(RmColorEngine* engine, int colorResult, int colorKnown, RmPdev* pdev,
                  const uint8_t* source, uint8_t* destination, uint32_t width, uint32_t height,
                  int kind, bool solid);

} // namespace Qvpf
