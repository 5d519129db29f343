// The adapter factory: one row per built-in adapter, in registration order.
#include "core/ddm/CDeviceModelMgrDdm.h"

#include <string>

#include "core/ddm/CDdmAdapter_SimpleMap.h"
#include "core/ddm/CDdmAdpt_Color.h"
#include "core/ddm/CDdmAdpt_CustomForm.h"
#include "core/ddm/CDdmAdpt_DeviceConfig.h"
#include "core/ddm/CDdmAdpt_DevmodeField.h"
#include "core/ddm/CDdmAdpt_Finishing.h"
#include "core/ddm/CDdmAdpt_FontStamp.h"
#include "core/ddm/CDdmAdpt_Identity.h"
#include "core/ddm/CDdmAdpt_Job.h"
#include "core/ddm/CDdmAdpt_MultiIDs.h"
#include "core/ddm/CDdmAdpt_PaperInDevice.h"
#include "core/ddm/CDdmAdpt_PaperLayout.h"
#include "core/ddm/CDdmAdpt_Password.h"

namespace Qvpf {

namespace {

// Decides which adapters a manager gets and in what order. CreateDdmAdapters reads the model
// family, the FoldingType mapping and PDLKind once, then walks a constant table from top to
// bottom. RowApplies drops the rows whose condition does not hold; for the others a maker function
// turns the shared arguments into an adapter, which goes to RegisterDdmAdapter. The order of the
// table is a priority, because an item reported by two adapters stays with the earlier one.
struct CDdmFactoryArgs
{
    IDeviceModelMgr& owner;
    CDdmFeature& table;
    DdmValueKind kind;
    uint32_t size; // bytes
    uint16_t modelFamily;
};

using DdmAdapterMaker = std::unique_ptr<CDdmAdapter> (*)(const CDdmFactoryArgs&);

// Each instantiation is a plain function whose address fits DdmAdapterMaker, which lets the table
// be constexpr. The adapter class needs a constructor taking owner, kind and size; the mapped
// table and the model family do not reach it.
template <typename Adapter>
std::unique_ptr<CDdmAdapter> Make(const CDdmFactoryArgs& args)
{
    return std::make_unique<Adapter>(args.owner, args.kind, args.size);
}

std::unique_ptr<CDdmAdapter> MakeSimpleMap(const CDdmFactoryArgs& args)
{
    // This adapter works from the mapped table, so the kind and size of its row are not passed on.
    return std::make_unique<CDdmAdapter_SimpleMap>(args.owner, args.table);
}

// The tray module's codes differ on the families of one device generation.
std::unique_ptr<CDdmAdapter> MakeTrayModule(const CDdmFactoryArgs& args)
{
    // The match is exact: 0x7C0 takes the Kisyu adapter, while 0x7C1, or the 0 that stands for an
    // untold family, takes the default.
    switch (args.modelFamily) {
    case 0x7B0:
    case 0x7C0:
    case 0x7D0:
    case 0x860:
        return Make<CDdmAdpt_TrayModuleSelect_Kisyu>(args);
    default:
        return Make<CDdmAdpt_TrayModuleSelect>(args);
    }
}

// Registered only while one of its features is unmapped.
std::unique_ptr<CDdmAdapter> MakeRequisite(const CDdmFactoryArgs& args)
{
    // HasItems can be asked of a finished adapter only, so one is built first and thrown away when
    // it has none. The null result is skipped by RegisterDdmAdapter.
    auto adapter = std::make_unique<CDdmAdpt_RequisiteFeatures>(args.owner, args.kind, args.size);
    if (!adapter->HasItems())
        return nullptr;
    return adapter;
}

// Which settings a row is created under.
enum class ERowWhen : uint8_t
{
    Always,
    FoldingUnmapped, // the description gives FoldingType no `*DdmMap:`
    NotPostScript,   // PDLKind other than "PS"
    PostScriptOrPcl,
    PostScript,
    Rdk,
};

struct DdmFactoryRow
{
    uint8_t row;
    std::string_view className;
    DdmValueKind kind;
    // Text sizes include the terminator: with a 2-byte WCHAR, 64 holds 31 characters, 84 holds 41
    // and 10 holds 4.
    uint32_t size; // bytes, for String adapters
    ERowWhen when;
    DdmAdapterMaker make; // may make nothing, which registers nothing
};

constexpr auto kEnum = DdmValueKind::Enumerated;
constexpr auto kInt = DdmValueKind::Integer;
constexpr auto kText = DdmValueKind::String;
constexpr auto kPerItem = DdmValueKind::PerItem;
constexpr auto kAlways = ERowWhen::Always;
constexpr auto kNotPs = ERowWhen::NotPostScript;

// Registration order; the first adapter registered for a number serves it.
constexpr DdmFactoryRow kDdmFactory[] = {
    {1, "CDdmAdapter_SimpleMap", kPerItem, 0, kAlways, &MakeSimpleMap},
    {2, "CDdmAdpt_OffsetCatch", kEnum, 0, kAlways, &Make<CDdmAdpt_OffsetCatch>},
    {3, "CDdmAdpt_WatermarkOptions", kEnum, 0, kAlways, &Make<CDdmAdpt_WatermarkOptions>},
    {4, "CDdmAdpt_EnableKTA", kEnum, 0, kAlways, &Make<CDdmAdpt_EnableKTA>},
    {5, "CDdmAdpt_NupType", kEnum, 2, kAlways, &Make<CDdmAdpt_NupType>},
    {6, "CDdmAdpt_DMFields", kInt, 4, kAlways, &Make<CDdmAdpt_DMFields>},
    {7, "CDdmAdpt_FormName", kText, 64, kAlways, &Make<CDdmAdpt_FormName>},
    {8, "CDdmAdpt_PunchHoleSetting", kEnum, 0, kAlways, &Make<CDdmAdpt_PunchHoleSetting>},
    {9, "CDdmAdpt_FoldingType", kEnum, 0, ERowWhen::FoldingUnmapped, &Make<CDdmAdpt_FoldingType>},
    {10, "CDdmAdpt_ResolutionPQYR", kEnum, 2, kAlways, &Make<CDdmAdpt_ResolutionPQYR>},
    {11, "CDdmAdpt_PrintQuality", kEnum, 2, kAlways, &Make<CDdmAdpt_PrintQuality>},
    {12, "CDdmAdpt_PaperWidthLength", kInt, 0, kAlways, &Make<CDdmAdpt_PaperWidthLength>},
    {13, "CDdmAdpt_DriverVersion", kInt, 0, kAlways, &Make<CDdmAdpt_DriverVersion>},
    {14, "CDdmAdpt_DMDriverVersion", kInt, 0, kAlways, &Make<CDdmAdpt_DMDriverVersion>},
    {15, "CDdmAdpt_DMStructVersion", kInt, 0, kAlways, &Make<CDdmAdpt_DMStructVersion>},
    {16, "CDdmAdpt_ModelName", kText, 64, kAlways, &Make<CDdmAdpt_ModelName>},
    {17, "CDdmAdpt_StampNameList", kText, 64, kAlways, &Make<CDdmAdpt_StampNameList>},
    {18, "CDdmAdpt_StampColor", kInt, 0, kAlways, &Make<CDdmAdpt_StampColor>},
    {19, "CDdmAdpt_MixStaple", kEnum, 0, kAlways, &Make<CDdmAdpt_MixStaple>},
    {20, "CDdmAdpt_MixPunch", kEnum, 0, kAlways, &Make<CDdmAdpt_MixPunch>},
    {21, "CDdmAdpt_Password", kPerItem, 0, kAlways, &Make<CDdmAdpt_Password>},
    {22, "CDdmAdpt_NetworkAddress", kText, 84, kAlways, &Make<CDdmAdpt_NetworkAddress>},
    {23, "CDdmAdpt_ModelID", kInt, 0, kAlways, &Make<CDdmAdpt_ModelID>},
    {24, "CDdmAdpt_DelayedPrintTime", kInt, 0, kAlways, &Make<CDdmAdpt_DelayedPrintTime>},
    {25, "CDdmAdpt_UseTabCoatPaper", kInt, 0, kAlways, &Make<CDdmAdpt_UseTabCoatPaper>},
    {26, "CDdmAdpt_DeviceName", kText, 64, kAlways, &Make<CDdmAdpt_DeviceName>},
    {27, "CDdmAdpt_SpecVersion", kInt, 0, kAlways, &Make<CDdmAdpt_SpecVersion>},
    {28, "CDdmAdpt_PunchEdge", kEnum, 0, kAlways, &Make<CDdmAdpt_PunchEdge>},
    {29, "CDdmAdpt_StapleEdge", kEnum, 0, kAlways, &Make<CDdmAdpt_StapleEdge>},
    {30, "CDdmAdpt_MarginEdge", kEnum, 0, kAlways, &Make<CDdmAdpt_MarginEdge>},
    {31, "CDdmAdpt_FolderbankNo", kText, 10, kAlways, &Make<CDdmAdpt_FolderbankNo>},
    {32, "CDdmAdpt_PasswordWithEncrypting", kPerItem, 0, kAlways,
     &Make<CDdmAdpt_PasswordWithEncrypting>},
    {33, "CDdmAdpt_ConfigEnableBidi", kEnum, 0, kAlways, &Make<CDdmAdpt_ConfigEnableBidi>},
    {34, "CDdmAdpt_TonerSave", kEnum, 0, kAlways, &Make<CDdmAdpt_TonerSave>},
    {35, "CDdmAdpt_ColorTemperature", kEnum, 0, kAlways, &Make<CDdmAdpt_ColorTemperature>},
    {36, "CDdmAdpt_GammaCorrection", kEnum, 0, kAlways, &Make<CDdmAdpt_GammaCorrection>},
    // CDdmAdpt_TrayModuleSelect_Kisyu on the families 0x7B0, 0x7C0, 0x7D0 and 0x860.
    {37, "CDdmAdpt_TrayModuleSelect", kEnum, 0, kAlways, &MakeTrayModule},
    {38, "CDdmAdpt_PaperInDevice", kEnum, 0, kAlways, &Make<CDdmAdpt_PaperInDevice>},
    {39, "CDdmAdpt_FixedQuality", kInt, 4, kAlways, &Make<CDdmAdpt_FixedQuality>},
    {40, "CDdmAdpt_CustomPaperSize", kInt, 4, kAlways, &Make<CDdmAdpt_CustomPaperSize>},
    {41, "CDdmAdpt_CustomPaperName", kText, 64, kAlways, &Make<CDdmAdpt_CustomPaperName>},
    {42, "CDdmAdpt_StampScale", kInt, 2, kAlways, &Make<CDdmAdpt_StampScale>},
    {43, "CDdmAdpt_PageComposeType", kEnum, 0, kAlways, &Make<CDdmAdpt_PageComposeType>},
    {44, "CDdmAdpt_MixPageOrientation", kEnum, 0, kAlways, &Make<CDdmAdpt_MixPageOrientation>},
    {45, "CDdmAdpt_PaperSize_PerfectBinding", kEnum, 0, kAlways,
     &Make<CDdmAdpt_PaperSize_PerfectBinding>},
    {46, "CDdmAdpt_OutputPaperSize", kEnum, 0, kNotPs, &Make<CDdmAdpt_OutputPaperSize>},
    {47, "CDdmAdpt_ProfileInputImage", kEnum, 0, kNotPs, &Make<CDdmAdpt_ProfileInputImage>},
    {48, "CDdmAdpt_FewColorPrint", kEnum, 0, kNotPs, &Make<CDdmAdpt_FewColorPrint>},
    {49, "CDdmAdpt_PrintType", kEnum, 0, kNotPs, &Make<CDdmAdpt_PrintType>},
    {50, "CDdmAdpt_AdjustObject", kEnum, 0, kNotPs, &Make<CDdmAdpt_AdjustObject>},
    {51, "CDdmAdpt_DefaultFontSize", kInt, 0, kNotPs, &Make<CDdmAdpt_DefaultFontSize>},
    {52, "CDdmAdpt_HeaderLFHeight", kInt, 0, kNotPs, &Make<CDdmAdpt_HeaderLFHeight>},
    {53, "CDdmAdpt_MemorySelect", kEnum, 0, kNotPs, &Make<CDdmAdpt_MemorySelect>},
    {54, "CDdmAdpt_GradationEnhance", kEnum, 0, kNotPs, &Make<CDdmAdpt_GradationEnhance>},
    {55, "CDdmAdpt_SeparatorOptions", kEnum, 0, ERowWhen::PostScriptOrPcl,
     &Make<CDdmAdpt_SeparatorOptions>},
    {56, "CDdmAdpt_CenterMargin", kEnum, 0, ERowWhen::PostScriptOrPcl,
     &Make<CDdmAdpt_CenterMargin>},
    {57, "CDdmAdpt_OutputPaperSize_PS", kEnum, 0, ERowWhen::PostScript,
     &Make<CDdmAdpt_OutputPaperSize_PS>},
    {58, "CDdmAdpt_NegativeImage", kEnum, 0, ERowWhen::PostScript, &Make<CDdmAdpt_NegativeImage>},
    {59, "CDdmAdpt_ICMMode", kEnum, 0, ERowWhen::Rdk, &Make<CDdmAdpt_ICMMode>},
    {60, "CDdmAdpt_RequisiteFeatures", kEnum, 2, kNotPs, &MakeRequisite},
};

// Compares PDLKind exactly, case included. With FoldingType unmapped, "PS" passes 49 of the 60
// rows, "PCL" 57, "RDK" 56 and an empty kind 55; a mapped FoldingType takes one off each.
bool RowApplies(ERowWhen when, std::string_view pdlKind, bool foldingMapped)
{
    switch (when) {
    case ERowWhen::Always:
        return true;
    case ERowWhen::FoldingUnmapped:
        return !foldingMapped;
    case ERowWhen::NotPostScript:
        // An empty or unfamiliar kind passes here as well, so a manager whose PDLKind cannot be
        // read gets these rows but not those that ask for a named kind.
        return pdlKind != "PS";
    case ERowWhen::PostScriptOrPcl:
        return pdlKind == "PS" || pdlKind == "PCL";
    case ERowWhen::PostScript:
        return pdlKind == "PS";
    case ERowWhen::Rdk:
        return pdlKind == "RDK";
    }
    // Reached only by a value outside the enumerators. The switch has no default, so compilers
    // that check for it can warn when a new ERowWhen has no case.
    return false;
}

} // namespace

// Runs from BuildDdmAdapters, after the base settings load and once the mapped table exists.
// Everything the rows depend on is read here a single time, so all rows are judged by the same
// settings.
void CDeviceModelMgrDdm::CreateDdmAdapters()
{
    // No family becomes 0, which matches no case in MakeTrayModule and so selects the plain tray
    // adapter.
    const uint16_t family = DescriptionModelFamily(*this).value_or(0);
    std::vector<std::string> folding;
    // Only the status matters; the strings are a required output that nothing reads afterwards.
    const bool foldingMapped = GetFeatureAttribute("FoldingType", "*DdmMap:", folding) == S_OK;
    std::string pdlKind;
    // A failed read counts as an empty kind, whatever the call may have left in the string.
    if (GetCurrentOptionString("PDLKind", pdlKind) != S_OK)
        pdlKind.clear();

    // Holds references to the manager and its table, so m_ddmFeatureTable must not be null here.
    // Kind and size are placeholders that each row overwrites.
    const CDdmFactoryArgs base{*this, *m_ddmFeatureTable, kEnum, 0, family};
    for (const DdmFactoryRow& row : kDdmFactory) {
        if (!RowApplies(row.when, pdlKind, foldingMapped))
            continue;
        // A fresh copy for each row. The struct has reference members, so it can be copied on
        // construction but not assigned later.
        CDdmFactoryArgs args = base;
        args.kind = row.kind;
        args.size = row.size;
        // If a maker throws bad_alloc, the loop ends and BuildDdmAdapters catches it: the adapters
        // of earlier rows stay registered, and the remaining rows are not tried.
        RegisterDdmAdapter(row.make(args));
    }
}

} // namespace Qvpf
