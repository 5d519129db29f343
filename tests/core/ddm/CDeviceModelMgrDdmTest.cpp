// The manager with adapters: which adapters the factory builds for each PDLKind, routing by the
// first registration, the item list, and the answers before, after and between loads.
#include "core/ddm/CDeviceModelMgrDdm.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <span>
#include <string_view>
#include <string>
#include <vector>

#include "tests/core/ddm/DdmTestSupport.h"

namespace {

using namespace Qvpf;
using QvTest::CDdmContext;
using QvTest::PickOneFeature;
using QvTest::PlainFeature;
using Names = std::vector<std::string>;

// Names come in registration order, which matters because the first adapter to list an item serves
// it.
Names AdapterClasses(const CDeviceModelMgrDdm& manager)
{
    Names names;
    for (const auto& adapter : manager.DdmAdapters())
        names.emplace_back(adapter->ClassName());
    return names;
}

// These rows open the list for each PDLKind tried below. CDdmAdpt_FoldingType comes right after
// them, but only while the description does not map item 448, which is why it is added by the test
// and not named here.
const Names kAlwaysBefore = {
    "CDdmAdapter_SimpleMap", "CDdmAdpt_OffsetCatch",      "CDdmAdpt_WatermarkOptions",
    "CDdmAdpt_EnableKTA",    "CDdmAdpt_NupType",          "CDdmAdpt_DMFields",
    "CDdmAdpt_FormName",     "CDdmAdpt_PunchHoleSetting",
};
// Rows 10 to 45; the tray module is the model family's.
Names AlwaysAfter(const char* trayModule)
{
    return {"CDdmAdpt_ResolutionPQYR",
            "CDdmAdpt_PrintQuality",
            "CDdmAdpt_PaperWidthLength",
            "CDdmAdpt_DriverVersion",
            "CDdmAdpt_DMDriverVersion",
            "CDdmAdpt_DMStructVersion",
            "CDdmAdpt_ModelName",
            "CDdmAdpt_StampNameList",
            "CDdmAdpt_StampColor",
            "CDdmAdpt_MixStaple",
            "CDdmAdpt_MixPunch",
            "CDdmAdpt_Password",
            "CDdmAdpt_NetworkAddress",
            "CDdmAdpt_ModelID",
            "CDdmAdpt_DelayedPrintTime",
            "CDdmAdpt_UseTabCoatPaper",
            "CDdmAdpt_DeviceName",
            "CDdmAdpt_SpecVersion",
            "CDdmAdpt_PunchEdge",
            "CDdmAdpt_StapleEdge",
            "CDdmAdpt_MarginEdge",
            "CDdmAdpt_FolderbankNo",
            "CDdmAdpt_PasswordWithEncrypting",
            "CDdmAdpt_ConfigEnableBidi",
            "CDdmAdpt_TonerSave",
            "CDdmAdpt_ColorTemperature",
            "CDdmAdpt_GammaCorrection",
            trayModule,
            "CDdmAdpt_PaperInDevice",
            "CDdmAdpt_FixedQuality",
            "CDdmAdpt_CustomPaperSize",
            "CDdmAdpt_CustomPaperName",
            "CDdmAdpt_StampScale",
            "CDdmAdpt_PageComposeType",
            "CDdmAdpt_MixPageOrientation",
            "CDdmAdpt_PaperSize_PerfectBinding"};
}
// Rows 46 to 54, for every PDLKind but "PS".
const Names kNotPostScript = {
    "CDdmAdpt_OutputPaperSize", "CDdmAdpt_ProfileInputImage", "CDdmAdpt_FewColorPrint",
    "CDdmAdpt_PrintType",       "CDdmAdpt_AdjustObject",      "CDdmAdpt_DefaultFontSize",
    "CDdmAdpt_HeaderLFHeight",  "CDdmAdpt_MemorySelect",      "CDdmAdpt_GradationEnhance",
};

// The parts keep their order and repeated names are kept too, so the result can be compared
// element by element with the adapters as built.
Names Joined(std::initializer_list<Names> parts)
{
    Names joined;
    for (const Names& part : parts)
        joined.insert(joined.end(), part.begin(), part.end());
    return joined;
}

TEST(CDeviceModelMgrDdmTest, FactoryBuildsTheRowsOfEachPdlKindInOrder)
{
    // The separator pair is expected for PCL and PS, and the requisite adapter for the kinds other
    // than PS. A description without PDLKind gets the same rows as one with an unknown kind.
    const Names separator = {"CDdmAdpt_SeparatorOptions", "CDdmAdpt_CenterMargin"};
    const Names requisite = {"CDdmAdpt_RequisiteFeatures"};
    const struct
    {
        const char* pdlKind; // null: no PDLKind feature
        bool foldingMapped;
        Names tail;
        // Who serves a few telling items: output size, profile, separator, folding.
        Names servers;
    } cases[] = {
        {"PCL",
         false,
         Joined({kNotPostScript, separator, requisite}),
         {"CDdmAdpt_OutputPaperSize", "CDdmAdpt_ProfileInputImage", "CDdmAdpt_SeparatorOptions",
          "CDdmAdpt_FoldingType"}},
        {"PS",
         false,
         Joined({separator, {"CDdmAdpt_OutputPaperSize_PS", "CDdmAdpt_NegativeImage"}}),
         {"CDdmAdpt_OutputPaperSize_PS", "-", "CDdmAdpt_SeparatorOptions", "CDdmAdpt_FoldingType"}},
        {"RDK",
         true,
         Joined({kNotPostScript, {"CDdmAdpt_ICMMode"}, requisite}),
         {"CDdmAdpt_OutputPaperSize", "CDdmAdpt_ProfileInputImage", "-", "CDdmAdapter_SimpleMap"}},
        {"Other",
         false,
         Joined({kNotPostScript, requisite}),
         {"CDdmAdpt_OutputPaperSize", "CDdmAdpt_ProfileInputImage", "-", "CDdmAdpt_FoldingType"}},
        {nullptr,
         false,
         Joined({kNotPostScript, requisite}),
         {"CDdmAdpt_OutputPaperSize", "CDdmAdpt_ProfileInputImage", "-", "CDdmAdpt_FoldingType"}},
    };
    // Each case gets its own context, because adapters are built once per manager and a changed
    // PDLKind would not rebuild them.
    for (const auto& test : cases) {
        SCOPED_TRACE(test.pdlKind != nullptr ? test.pdlKind : "(none)");
        std::string description;
        if (test.pdlKind != nullptr)
            description += PickOneFeature("PDLKind", {test.pdlKind});
        // FoldingType is present in each case and only its mapping to 448 varies, so it is the
        // mapping, not the feature, that decides whether the built-in folding adapter is built.
        description += PickOneFeature("FoldingType", {"Off=0", "BiFoldSingle=4"},
                                      test.foldingMapped ? "*DdmMap: 448" : "");
        CDdmContext context(description);
        ASSERT_TRUE(context.Ready());

        // The expected list follows the factory's order: the opening rows, the folding adapter if
        // it is needed, the common rows, then the tail of this PDLKind. The context's default
        // model belongs to the family with the Kisyu tray module.
        Names expected = kAlwaysBefore;
        if (!test.foldingMapped)
            expected.emplace_back("CDdmAdpt_FoldingType");
        expected = Joined({expected, AlwaysAfter("CDdmAdpt_TrayModuleSelect_Kisyu"), test.tail});
        EXPECT_EQ(AdapterClasses(context.Manager()), expected);

        Names servers;
        // The four items are in the order of the servers column, and "-" stands for an item that
        // no adapter serves. Under PS, for example, 1304 has no server, since the rows of
        // kNotPostScript are left out.
        for (const DdmItemId item : {262, 1304, 1313, 448})
            servers.push_back(context.ServedBy(item));
        EXPECT_EQ(servers, test.servers);
        // Folding mapped by the description: its own item only, no built-in 450.
        EXPECT_EQ(context.ServedBy(450), test.foldingMapped ? "-" : "CDdmAdpt_FoldingType");
    }
}

TEST(CDeviceModelMgrDdmTest, TrayModuleAdapterFollowsTheModelFamily)
{
    // The family is not one unbroken range of numbers: 0x86F belongs to it, while the lower 0x800
    // and 0x7E0 do not. The ID may be written in decimal or hexadecimal, and a description without
    // one gets the general adapter.
    const struct
    {
        const char* modelId; // "": no `*ModelID:`
        const char* adapter;
    } cases[] = {
        {"0x7B1", "CDdmAdpt_TrayModuleSelect_Kisyu"}, {"0x7C5", "CDdmAdpt_TrayModuleSelect_Kisyu"},
        {"2000", "CDdmAdpt_TrayModuleSelect_Kisyu"}, // 0x7D0
        {"0x86F", "CDdmAdpt_TrayModuleSelect_Kisyu"}, {"0x800", "CDdmAdpt_TrayModuleSelect"},
        {"0x7E0", "CDdmAdpt_TrayModuleSelect"},       {"", "CDdmAdpt_TrayModuleSelect"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.modelId);
        CDdmContext context(PickOneFeature("PDLKind", {"PCL"}), test.modelId);
        ASSERT_TRUE(context.Ready());
        // Both tray adapters serve 4357, so the class name is what tells which of them was built.
        EXPECT_EQ(context.ServedBy(4357), test.adapter);
    }
}

TEST(CDeviceModelMgrDdmTest, RequisiteItemsOnlyWhileUnmapped)
{
    // These are the six items the requisite adapter can answer for, each with a feature to map it.
    // PaperSize is held back from the shared description so that the first block can test a single
    // gap and the second can close it.
    const char* const mapped[][2] = {{"ImageQuality", "271"}, {"PrintAsGray", "1318"},
                                     {"OutputColor", "270"},  {"PaperSize", "8"},
                                     {"Margins", "383"},      {"BarcodeMode", "1355"}};
    std::string all = PickOneFeature("PDLKind", {"PCL"});
    for (const auto& [feature, item] : mapped) {
        if (std::string_view(feature) != "PaperSize")
            all += PickOneFeature(feature, {"A=0", "B=1"}, std::string("*DdmMap: ") + item);
    }
    {
        // PaperSize alone unmapped: item 8 has its fixed answer; the others are the description's.
        CDdmContext context(all);
        // One unmapped item is enough for the adapter to be built, and it then takes over that
        // item alone: 271 stays with the description's mapping.
        ASSERT_TRUE(context.Ready());
        EXPECT_EQ(context.ServedBy(8), "CDdmAdpt_RequisiteFeatures");
        EXPECT_EQ(context.Get(8), 9);
        EXPECT_EQ(context.Values(8), std::vector<int32_t>{9});
        // The write reports success but changes nothing, as the read after it shows: 4 goes in and
        // the answer is still 9.
        EXPECT_EQ(context.Set(8, 4), S_OK);
        EXPECT_EQ(context.Get(8), 9);
        EXPECT_EQ(context.ServedBy(271), "CDdmAdapter_SimpleMap");
    }
    {
        CDdmContext context(all + PlainFeature("PaperSize", "*DataType: BYTE\n*InputType: PickOne\n"
                                                            "*DdmMap: 8\n*DefaultOption: A4\n"
                                                            "*Option: A4\n{\n*Value: 1\n}"));
        ASSERT_TRUE(context.Ready());
        // With all six items mapped there is nothing left to answer for, so the adapter is not
        // built at all, rather than built with an empty list.
        const Names classes = AdapterClasses(context.Manager());
        EXPECT_EQ(std::count(classes.begin(), classes.end(), "CDdmAdpt_RequisiteFeatures"), 0);
    }
    {
        // None mapped: every fixed answer, in the table's order.
        CDdmContext context(PickOneFeature("PDLKind", {"RDK"}));
        ASSERT_TRUE(context.Ready());
        std::vector<DdmItemId> items;
        // The adapter is reached through 1318, one of its own items; its list then shows the order
        // of its table, which is not numeric.
        context.Manager().FindDdmAdapter(1318)->GetItemList(items);
        EXPECT_EQ(items, (std::vector<DdmItemId>{271, 1318, 270, 8, 383, 1355}));
        // Item 8 is left out, its fixed answer of 9 being checked above.
        const std::vector<std::optional<int32_t>> values = {context.Get(271), context.Get(1318),
                                                            context.Get(270), context.Get(383),
                                                            context.Get(1355)};
        EXPECT_EQ(values, (std::vector<std::optional<int32_t>>{1, 0, 1, 0, 0}));
    }
}

TEST(CDeviceModelMgrDdmTest, DescriptionMappingWinsAndIsListedTwice)
{
    // 331 is also the offset adapter's; 0 is listed but never served; 8210 is the PostScript
    // exclusion, which only PS applies.
    CDdmContext context(PickOneFeature("PDLKind", {"PCL"}) +
                        PickOneFeature("Offset", {"Off=0", "Job=1", "Set=2"}, "*DdmMap: 331") +
                        PickOneFeature("Zero", {"A=1"}, "*DdmMap: 0") +
                        PickOneFeature("Excluded", {"A=7"}, "*DdmMap: 8210") +
                        PickOneFeature("OffsetStacking", {"None", "OffsetPerJob"}));
    ASSERT_TRUE(context.Ready());
    CDeviceModelMgrDdm& manager = context.Manager();

    // The 42 shows that the list is appended to, so the description's items start at index 1.
    std::vector<DdmItemId> items{42};
    manager.GetDdmItemList(items);
    EXPECT_EQ(items.front(), 42);
    // Listing does not remove duplicates: 331 comes once from the description and once from the
    // offset adapter. Only the look-up settles on one server.
    EXPECT_EQ(std::count(items.begin(), items.end(), 331), 2);
    EXPECT_EQ(std::count(items.begin(), items.end(), 0), 1);
    // The description's items come first, ascending.
    EXPECT_EQ((std::vector<DdmItemId>(items.begin() + 1, items.begin() + 4)),
              (std::vector<DdmItemId>{0, 331, 8210}));

    EXPECT_EQ(context.ServedBy(331), "CDdmAdapter_SimpleMap");
    // The value 2 stands for Set in the description's feature. OffsetStacking, the offset
    // adapter's own feature, must stay at None, which shows that the write went to one adapter and
    // not to both.
    ASSERT_EQ(context.Set(331, 2), S_OK);
    EXPECT_EQ(context.Option("Offset"), "Set");
    EXPECT_EQ(context.Option("OffsetStacking"), "None");
    // The offset adapter still serves its other item.
    EXPECT_EQ(context.ServedBy(474), "CDdmAdpt_OffsetCatch");

    // Item number 0 is refused in the look-up even though the description maps it and the list
    // carries it.
    EXPECT_EQ(context.ServedBy(0), "-");
    EXPECT_FALSE(context.Get(0));
    EXPECT_EQ(context.Get(8210), 7);

    // The same mapping as above, now under PS: 8210 loses its server, and reading, writing and
    // asking for the size must all fail for it.
    CDdmContext postScript(PickOneFeature("PDLKind", {"PS"}) +
                           PickOneFeature("Excluded", {"A=7"}, "*DdmMap: 8210"));
    ASSERT_TRUE(postScript.Ready());
    EXPECT_EQ(postScript.ServedBy(8210), "-");
    EXPECT_FALSE(postScript.Get(8210));
    EXPECT_EQ(postScript.Set(8210, 7), E_FAIL);
    // Font is put in beforehand to show that a size of 0 for an unserved item leaves the type as
    // it was.
    DdmValueType type = DdmValueType::Font;
    EXPECT_EQ(postScript.Manager().GetDdmItemSize(8210, &type), 0u);
    EXPECT_EQ(type, DdmValueType::Font);
}

TEST(CDeviceModelMgrDdmTest, AdaptersComeWithTheFirstLoadAndStay)
{
    CDdmContext context(PickOneFeature("PDLKind", {"PCL", "PS"}));
    ASSERT_TRUE(context.Ready());
    CDeviceModelMgrDdm& manager = context.Manager();
    // The count and the address of one adapter are kept so that a rebuild would be noticed even if
    // it gave the same number of adapters.
    const size_t built = manager.DdmAdapters().size();
    const CDdmAdapter* output = manager.FindDdmAdapter(262);
    ASSERT_NE(output, nullptr);

    // A later load under another PDLKind builds nothing new.
    context.Select("PDLKind", "PS");
    // Under PS a fresh build would give 262 to CDdmAdpt_OutputPaperSize_PS, so finding the old
    // adapter again proves that the first set is kept.
    manager.LoadSettings(context.Context().Printer(), 4, false, false);
    EXPECT_EQ(manager.DdmAdapters().size(), built);
    EXPECT_EQ(manager.FindDdmAdapter(262), output);

    // Before any load there is no adapter at all.
    CDeviceModelMgrDdm fresh;
    // Without adapters the calls treat their outputs differently: the item list keeps what it
    // held, the value list is emptied, and the integer stays at 5 next to E_FAIL.
    std::vector<DdmItemId> items{7};
    fresh.GetDdmItemList(items);
    EXPECT_EQ(items, std::vector<DdmItemId>{7});
    std::vector<int32_t> values{1, 2};
    EXPECT_FALSE(fresh.GetDdmItemValues(6, values));
    EXPECT_TRUE(values.empty());
    int32_t value = 5;
    EXPECT_EQ(fresh.GetDdmItemInt(nullptr, 0, 6, &value), E_FAIL);
    EXPECT_EQ(value, 5);
}

// A second manager over the context's printer whose adapters are built under that PDLKind.
void BuildOver(CDeviceModelMgrDdm& manager, QvTest::CModelContext& context, const char* pdlKind)
{
    // The devmodes, description, helper and printer are set before Initialize, and PDLKind is
    // chosen before the adapters are built, because the build goes by the kind current at that
    // moment. Choosing it afterwards would leave the adapters of the earlier kind in place.
    manager.SetPublicDevmode(context.Devmode());
    manager.SetPrivateDevmode(context.PrivatePart());
    manager.SetDeviceDescription(&context.Description());
    manager.SetCoreHelperUni(context.HelperUni());
    manager.SetPrinter(context.Printer());
    ASSERT_EQ(manager.Initialize(kInitModeRender), S_OK);
    ASSERT_EQ(manager.SetCurrentOptionString("PDLKind", pdlKind), S_OK);
    manager.BuildDdmAdapters();
}

TEST(CDeviceModelMgrDdmTest, ItemTableIsSharedOverOneDescriptionAndPdlKindOnly)
{
    // The first context stays alive to the end of the test, since the later managers are set up
    // over its description, devmodes and printer.
    CDdmContext first(PickOneFeature("PDLKind", {"PCL", "PS"}) +
                      PickOneFeature("Excluded", {"A=7"}, "*DdmMap: 8210"));
    ASSERT_TRUE(first.Ready());
    EXPECT_EQ(first.Get(8210), 7);

    // More descriptions than the process keeps tables for, each mapping the item its own way.
    for (int i = 0; i < 6; ++i) {
        // Each round maps 8210 to a value of its own, 10 to 15, so a table taken over from another
        // description would show up as a wrong number.
        SCOPED_TRACE(i);
        const std::string option = "B=" + std::to_string(10 + i);
        CDdmContext other(PickOneFeature("PDLKind", {"PCL"}) +
                          PickOneFeature("Other" + std::to_string(i), {option}, "*DdmMap: 8210"));
        ASSERT_TRUE(other.Ready());
        EXPECT_EQ(other.Get(8210), 10 + i);
    }

    // Managers over the first description: its own mapping, and under PostScript none.
    CDeviceModelMgrDdm again;
    // By now six other descriptions have been loaded. Whether the first one's table was kept or
    // has to be made again, the answer must still be its own 7.
    BuildOver(again, first.Context(), "PCL");
    int32_t value = 0;
    EXPECT_EQ(again.GetDdmItemInt(nullptr, 0, 8210, &value), S_OK);
    EXPECT_EQ(value, 7);
    CDeviceModelMgrDdm postScript;
    // Same description, other PDLKind: a table shared by description alone would still serve 8210
    // here, although PS excludes it.
    BuildOver(postScript, first.Context(), "PS");
    EXPECT_EQ(postScript.FindDdmAdapter(8210), nullptr);
    EXPECT_EQ(postScript.GetDdmItemInt(nullptr, 0, 8210, &value), E_FAIL);
}

// The using declaration makes RegisterDdmAdapter callable from the test, so adapters can be added
// one by one without a description or a load.
class CRegisteringManager : public CDeviceModelMgrDdm
{
public:
    using CDeviceModelMgrDdm::RegisterDdmAdapter;
};

// The least an adapter needs here: CDdmAdpt_Listed holds the item handling, and only the class
// name has to be supplied.
class CNamedListed : public CDdmAdpt_Listed
{
public:
    CNamedListed(IDeviceModelMgr& owner, std::span<const DdmItemId> items)
        : CDdmAdpt_Listed(owner, DdmValueKind::Integer, 0, items)
    {}
    [[nodiscard]] std::string_view ClassName() const override { return "CNamedListed"; }
};

TEST(CDeviceModelMgrDdmTest, FirstRegistrationServesAlsoAfterALookUp)
{
    CRegisteringManager manager;
    // The lists are unsorted on purpose and hold the awkward cases: 0, which is never served, 3
    // twice in one adapter, and 7, 4 and 2 claimed by two adapters.
    constexpr DdmItemId kFirst[] = {9, 3, 0, 7, 3};
    constexpr DdmItemId kSecond[] = {7, 4, 2};
    constexpr DdmItemId kThird[] = {1, 2, 4, 8};
    manager.RegisterDdmAdapter(std::make_unique<CNamedListed>(manager, kFirst));
    const CDdmAdapter* first = manager.DdmAdapters()[0].get();
    // Looking up between registrations is the point of the test: whatever the manager prepares for
    // a look-up has to take in adapters registered later, without giving them items that already
    // have a server.
    EXPECT_EQ(manager.FindDdmAdapter(3), first);
    EXPECT_EQ(manager.FindDdmAdapter(0), nullptr);

    manager.RegisterDdmAdapter(std::make_unique<CNamedListed>(manager, kSecond));
    const CDdmAdapter* second = manager.DdmAdapters()[1].get();
    EXPECT_EQ(manager.FindDdmAdapter(4), second);
    manager.RegisterDdmAdapter(std::make_unique<CNamedListed>(manager, kThird));
    const CDdmAdapter* third = manager.DdmAdapters()[2].get();
    // The expected server is the earliest adapter that lists the item. For example, 2 and 4 are in
    // the second and third lists and go to the second, 7 stays with the first, and 5 and 10 are in
    // none.
    const struct
    {
        DdmItemId item;
        const CDdmAdapter* servedBy;
    } cases[] = {{0, nullptr}, {1, third}, {2, second}, {3, first}, {4, second},
                 {5, nullptr}, {7, first}, {8, third},  {9, first}, {10, nullptr}};
    for (const auto& test : cases) {
        SCOPED_TRACE(test.item);
        EXPECT_EQ(manager.FindDdmAdapter(test.item), test.servedBy);
    }
    std::vector<DdmItemId> items;
    manager.GetDdmItemList(items);
    // The full list is the three lists one after the other, unsorted, with the 0 and the repeats
    // kept.
    EXPECT_EQ(items, (std::vector<DdmItemId>{9, 3, 0, 7, 3, 7, 4, 2, 1, 2, 4, 8}));
}

TEST(CDeviceModelMgrDdmTest, PlainManagerAnswersEveryItemWithFailure)
{
    // The base class has no adapters, so each item call falls back to a plain refusal, while the
    // list and size calls give back nothing new.
    CDeviceModelMgr manager;
    int32_t value = 3;
    const WCHAR* text = nullptr;
    char buffer[8] = {};
    DWORD length = sizeof(buffer);
    LOGFONTW wide{};
    LOGFONTA ansi{};
    EXPECT_EQ(manager.SetDdmItemInt(nullptr, 0, 6, 1), E_FAIL);
    EXPECT_EQ(manager.GetDdmItemInt(nullptr, 0, 6, &value), E_FAIL);
    EXPECT_EQ(manager.SetDdmItemString(nullptr, 0, 19, "A4", 2), E_FAIL);
    EXPECT_EQ(manager.GetDdmItemStringPtr(nullptr, 0, 19, &text), E_FAIL);
    EXPECT_EQ(manager.GetDdmItemStringBuf(nullptr, 0, 19, buffer, &length), E_FAIL);
    EXPECT_EQ(manager.SetDdmItemFontW(357, wide), E_FAIL);
    EXPECT_EQ(manager.SetDdmItemFontA(357, ansi), E_FAIL);
    EXPECT_EQ(manager.GetDdmItemFontW(357, &wide), E_FAIL);
    EXPECT_EQ(manager.GetDdmItemFontA(357, &ansi), E_FAIL);
    // The list call has no result to check, so the 1 put in beforehand shows that nothing was
    // added or removed.
    std::vector<DdmItemId> items{1};
    manager.GetDdmItemList(items);
    EXPECT_EQ(items, std::vector<DdmItemId>{1});
    EXPECT_EQ(manager.GetDdmItemSize(6, nullptr), 0u);
    std::vector<int32_t> values;
    EXPECT_FALSE(manager.GetDdmItemValues(6, values));
    // The failed read above must not have touched its output.
    EXPECT_EQ(value, 3);
}

TEST(CDeviceModelMgrDdmTest, NupTypeIsListedUnderPostScriptOnlyOnVista)
{
    // The adapter itself is among the rows built for PS in either case; what changes with OSType
    // is whether it lists 264, and an item that is not listed has no server.
    for (const bool vista : {false, true}) {
        SCOPED_TRACE(vista);
        CDdmContext context(PickOneFeature("PDLKind", {"PS"}) +
                            PickOneFeature("OSType", {vista ? "WindowsVista" : "Windows10"}));
        ASSERT_TRUE(context.Ready());
        EXPECT_EQ(context.ServedBy(264), vista ? "CDdmAdpt_NupType" : "-");
    }
}

// The sample printer's own settings through every built-in row: what the run command shows.
TEST(CDeviceModelMgrDdmTest, SamplePrinterServesEveryRow)
{
    CDdmContext context(QvSample::ESampleCore::Unidrv);
    ASSERT_TRUE(context.Ready());
    // The values depend on the sample's description and default options, so a change there can
    // call for new numbers here. The ones written as expressions show their make-up: 403 carries
    // its 8 in the upper 16 bits.
    const struct
    {
        DdmItemId item;
        int32_t value;
    } reads[] = {
        {334, 0},  {336, 0},   {451, 0},       {5137, 0x7C5}, {258, 25408}, {257, 25408},
        {4357, 1}, {4355, 1},  {5199, 1},      {1320, 0},     {29199, 0},   {287, 1},
        {288, 2},  {392, 8},   {403, 8 << 16}, {1366, 1},     {5153, 0},    {5126, 516},
        {273, 0},  {385, 100}, {359, 10},      {1856, 1000},  {301, 0},     {328, 1},
        {321, 0},  {6145, 9},  {6146, 1},      {6147, 275},   {6160, 1},    {6162, 2},
        {6175, 1}, {6177, 2},  {6190, 2100},   {6207, 1480},  {6295, 1},    {6297, 2},
        {6151, 0}, {5889, 0},  {271, 1},       {270, 2},
    };
    for (const auto& test : reads)
        EXPECT_EQ(context.Get(test.item), test.value) << test.item;
    // Texts, and the passwords as not set.
    EXPECT_EQ(context.Text(1858), u"");
    // This is a write-only password item, which reads as an empty text even when a password is
    // set; for 1858 above, the empty text does mean that none is set.
    EXPECT_EQ(context.Text(29186), u"");
    EXPECT_EQ(context.Text(8209), u"");
    EXPECT_EQ(context.Text(435), u"");
    EXPECT_EQ(context.Text(298), u"");
    EXPECT_EQ(context.Text(5929), u"");
    EXPECT_FALSE(context.Text(259)->empty());
    // Every listed item answers one way or the other, without a fault.
    std::vector<DdmItemId> items;
    // The list can name an item more than once, which only repeats the reads.
    context.Manager().GetDdmItemList(items);
    for (const DdmItemId item : items) {
        // Both read calls are tried on each item whatever its kind, so some are bound to be
        // refused. The results are dropped, because only getting through the whole list matters.
        int32_t value = 0;
        const WCHAR* text = nullptr;
        (void)context.Manager().GetDdmItemInt(nullptr, 0, item, &value);
        (void)context.Manager().GetDdmItemStringPtr(nullptr, 0, item, &text);
    }
    // The sample maps PaperSize itself, so the requisite adapter with its fixed 9 must not be the
    // one that answers.
    EXPECT_EQ(context.ServedBy(8), "CDdmAdapter_SimpleMap");
}

} // namespace
