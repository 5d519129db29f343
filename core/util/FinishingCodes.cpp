// Finishing codes from the staple, punch, fold and crease settings and the sheet orientation.
#include "core/util/FinishingCodes.h"

#include <string_view>

namespace Qvpf {

namespace {

// The option as text; a feature that cannot be read reads as the empty text.
std::string ReadOption(ISettingsQuery& settings, const char* keyword, bool* read = nullptr)
{
    std::string option;
    const bool ok = settings.GetCurrentOptionString(keyword, option) == S_OK;
    if (!ok)
        option.clear();
    if (read != nullptr)
        *read = ok;
    return option;
}

// One position option and its codes on a portrait and on a landscape sheet.
struct CPositionRow
{
    std::string_view option;
    uint16_t portrait;
    uint16_t landscape;
};

// The last row is the answer for any option not listed (its name is empty).
template <size_t N>
uint16_t CodeOf(const CPositionRow (&rows)[N], const std::string& option, bool portraitSheet)
{
    for (size_t i = 0; i + 1 < N; ++i)
        if (rows[i].option == option)
            return portraitSheet ? rows[i].portrait : rows[i].landscape;
    return portraitSheet ? rows[N - 1].portrait : rows[N - 1].landscape;
}

constexpr CPositionRow kOneStaple[] = {
    {"P_TL_L_TL", 2, 2}, {"P_TL_L_TR", 2, 4}, {"P_BL_L_TL", 8, 2}, {"P_TR_L_BR", 4, 6}, {"", 6, 8},
};
constexpr CPositionRow kTwoStaples[] = {
    {"P_L_L_T", 1, 3},
    {"P_T_L_R", 3, 5},
    {"P_B_L_L", 7, 1},
    {"", 5, 7},
};
constexpr CPositionRow kOtherStaples[] = {
    {"P_L_L_T", 12, 13},
    {"P_T_L_R", 13, 14},
    {"P_B_L_L", 15, 12},
    {"", 14, 15},
};
constexpr CPositionRow kPunchEdges[] = {
    {"P_L_L_T", 1, 2},
    {"P_T_L_R", 2, 3},
    {"P_B_L_L", 4, 1},
    {"", 3, 4},
};

struct CCodeRow
{
    std::string_view option;
    uint16_t code;
};

constexpr CCodeRow kFolds[] = {
    {"BiFoldAndStapleMultiple", 5}, {"BiFoldMutiple", 5},         {"BiFoldSingle", 4},
    {"BiFoldSingleInside", 4},      {"BiFoldSingleOutside", 4},   {"CTriFoldSingle", 3},
    {"CTriFoldSingleInside", 3},    {"CTriFoldSingleOutside", 3}, {"Off", 0},
    {"ZTriFoldSingle", 2},          {"ZTriFoldSingleInside", 2},  {"ZTriFoldSingleOutside", 2},
};

constexpr CCodeRow kCreases[] = {
    {"3FoldAccordionFold", 6},
    {"4FoldAccordionFold", 8},
    {"5FoldAccordionFold", 9},
    {"BiFold", 1},
    {"CFold", 2},
    {"DoubleGateFold", 5},
    {"DoubleParallelFold", 7},
    {"NoCrease", 0},
    {"ZFoldHalfSheet", 4},
    {"ZTriFold", 3},
};

// 0 for an option not listed.
template <size_t N>
uint16_t CodeOf(const CCodeRow (&rows)[N], const std::string& option)
{
    for (const CCodeRow& row : rows)
        if (row.option == option)
            return row.code;
    return 0;
}

bool IsOneStapleKind(const std::string& kind)
{
    return kind == "Staple1" || kind == "Stapless1";
}

bool IsPortraitSheet(ISettingsQuery& settings)
{
    return GetSheetOrientation(settings) == "Portrait";
}

} // namespace

std::string GetSheetOrientation(ISettingsQuery& settings)
{
    const bool portraitPage = ReadOption(settings, "Orientation") == "Portrait";
    const std::string nUp = ReadOption(settings, "MultipleUp");
    // 2, 6 or 8 pages on a sheet turn it; 4, 9 and 16 keep the page's orientation.
    const bool keeps = nUp == "None" || nUp == "4Up" || nUp == "9Up" || nUp == "16Up";
    return portraitPage == keeps ? "Portrait" : "Landscape";
}

uint16_t GetStapleCode(ISettingsQuery& settings)
{
    bool read = false;
    const std::string kind = ReadOption(settings, "StapleInMenu", &read);
    if (!read)
        return 0;
    if (ReadOption(settings, "FoldingType") == "BiFoldAndStapleMultiple")
        return 11;
    if (kind == "Off")
        return 0;
    // Any value but "False", a missing feature included, means mixed sizes here.
    if (ReadOption(settings, "EnableMixSizePrint") != "False")
        return IsOneStapleKind(kind) ? 9 : 10;
    if (IsOneStapleKind(kind))
        return CodeOf(kOneStaple, ReadOption(settings, "1Staple"), IsPortraitSheet(settings));
    const bool twoStaples = kind == "Staple2" || kind == "Stapless2";
    return CodeOf(twoStaples ? kTwoStaples : kOtherStaples, ReadOption(settings, "2Staple"),
                  IsPortraitSheet(settings));
}

uint16_t GetPunchCode(ISettingsQuery& settings)
{
    bool read = false;
    const std::string punch = ReadOption(settings, "PunchHoleInMenu", &read);
    if (!read || punch == "None")
        return 0;
    // Only "True" means mixed sizes here.
    if (ReadOption(settings, "EnableMixSizePrint") == "True")
        return 5;
    return CodeOf(kPunchEdges, ReadOption(settings, "2Staple"), IsPortraitSheet(settings));
}

uint16_t GetFoldCode(ISettingsQuery& settings)
{
    const uint16_t fold = CodeOf(kFolds, ReadOption(settings, "FoldingType"));
    if (ReadOption(settings, "ZFoldHalfSheet") != "On")
        return fold;
    return ReadOption(settings, "EnableMixSizePrint") == "True" ? 6 : 1;
}

uint16_t GetCreaseCode(ISettingsQuery& settings)
{
    return CodeOf(kCreases, ReadOption(settings, "Crease"));
}

} // namespace Qvpf
