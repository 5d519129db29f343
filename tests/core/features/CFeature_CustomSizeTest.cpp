// The custom-size limits: from the description under Unidrv and for new descriptions under
// PostScript, else from the PostScript core's custom page size parameters.
#include "core/features/CFeature_CustomSize.h"

#include <gtest/gtest.h>

#include "tests/core/features/DerivedPaperTestSupport.h"

namespace {

using namespace Qvpf;

// Custom sizes from 255 x 360 points to 842 x 1224 points.
constexpr char kPpd[] = "*PPD-Adobe: \"4.3\"\n*OpenUI *PageSize/Page Size: PickOne\n"
                        "*DefaultPageSize: A4\n*PageSize A4/A4: \"\"\n*CloseUI: *PageSize\n"
                        "*PaperDimension A4/A4: \"595 842\"\n"
                        "*ImageableArea A4/A4: \"12 12 583 830\"\n"
                        "*CustomPageSize True/Custom Page Size: \"pop pop pop pop pop\"\n"
                        "*ParamCustomPageSize Width: 1 points 255 842\n"
                        "*ParamCustomPageSize Height: 2 points 360 1224\n"
                        "*ParamCustomPageSize WidthOffset: 3 points 0 0\n"
                        "*ParamCustomPageSize HeightOffset: 4 points 0 0\n"
                        "*ParamCustomPageSize Orientation: 5 int 0 3\n";

// Returns the attribute's text. A value of another type than ASCII counts as a failure too, and
// "<failed>" cannot be mistaken for a number.
std::string Limit(CFeature& feature, const char* name)
{
    DWORD type = 0;
    const BYTE* data = nullptr;
    DWORD size = 0;
    if (feature.GetAttributeValue(name, &type, &data, &size) != S_OK || type != kADT_ASCII)
        return "<failed>";
    // The size counts no terminator.
    return std::string(reinterpret_cast<const char*>(data), size);
}

// Walks the description's *Feature: nodes and builds the feature over the first one whose value is
// the keyword, or returns null if there is none. The feature is given the addresses of the manager
// and the container, so both are kept alive as long as it is used.
std::unique_ptr<CFeature_CustomSize> MakeOver(QvTest::CModelContext& context,
                                              QvTest::CPaperTestMgr& manager, const char* keyword)
{
    std::vector<DxdNodeRef> entries;
    (void)context.Description().FindNodes(nullptr, "*Feature:", entries);
    for (const DxdNodeRef& entry : entries) {
        const char* name = context.Description().GetNodeValue(&entry);
        if (name != nullptr && std::string(name) == keyword)
            return std::make_unique<CFeature_CustomSize>(&manager, &context.Container(), name,
                                                         entry);
    }
    return nullptr;
}

TEST(CFeature_CustomSizeTest, LimitsComeFromTheSourceTheCoreAndVersionChoose)
{
    // Only the minimum width tells the two sources apart. The core's 255 points are 255 x 25400 /
    // 72 = 89958 micrometres, which over 100 is cut to 899, while the description says 900. The
    // other limits agree: 360 points give 1270, 842 give 2970 and 1224 give 4318. A version with a
    // leading space still counts as new, and one that is no number counts as old.
    const struct
    {
        QvEmu::EPrintCoreKind core;
        const char* version;  // null: no *DXDSpecVersion:
        const char* width[2]; // min, max
        const char* length[2];
    } cases[] = {
        {QvEmu::EPrintCoreKind::Unidrv, nullptr, {"900", "2970"}, {"1270", "4318"}},
        {QvEmu::EPrintCoreKind::PostScript, "1.2", {"900", "2970"}, {"1270", "4318"}},
        {QvEmu::EPrintCoreKind::PostScript, " 1.3", {"900", "2970"}, {"1270", "4318"}},
        // Older descriptions leave the limits to the core, micrometres over 100.
        {QvEmu::EPrintCoreKind::PostScript, "1.1", {"899", "2970"}, {"1270", "4318"}},
        {QvEmu::EPrintCoreKind::PostScript, nullptr, {"899", "2970"}, {"1270", "4318"}},
        {QvEmu::EPrintCoreKind::PostScript, "new", {"899", "2970"}, {"1270", "4318"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version != nullptr ? c.version : "<none>");
        const bool unidrv = c.core == QvEmu::EPrintCoreKind::Unidrv;
        // The description is the same in each case; only the core's own file changes with the
        // core, so a differing limit comes from the choice of source.
        QvTest::CModelContext context(c.core, QvTest::kDerivedPaperDescription,
                                      unidrv ? QvTest::kDerivedPaperGpd : kPpd);
        ASSERT_TRUE(context.Ready());
        QvTest::CPaperTestMgr manager;
        manager.description = &context.Description();
        // For a null version the key is left out altogether, which is a different case from a
        // version text that cannot be read as a number.
        if (c.version != nullptr)
            manager.descriptionValues["*DXDSpecVersion:"] = c.version;
        auto width = MakeOver(context, manager, "CustomPageWidth");
        auto length = MakeOver(context, manager, "CustomPageLength");
        ASSERT_TRUE(width && length);
        EXPECT_EQ(Limit(*width, "*MinValue:"), c.width[0]);
        EXPECT_EQ(Limit(*width, "*MaxValue:"), c.width[1]);
        EXPECT_EQ(Limit(*length, "*MinValue:"), c.length[0]);
        EXPECT_EQ(Limit(*length, "*MaxValue:"), c.length[1]);

        // Filled once: a later version changes nothing.
        manager.descriptionValues["*DXDSpecVersion:"] = "1.0";
        // For the PostScript cases with a new version, 1.0 would now select the core and give 899.
        // Getting 900 again shows that the source is not chosen anew on each read.
        EXPECT_EQ(Limit(*width, "*MinValue:"), c.width[0]);
    }
}

TEST(CFeature_CustomSizeTest, PostScriptWithoutCoreLimitsFails)
{
    // A core without custom page size parameters, and a keyword the core has no entry for.
    constexpr char kPlainPpd[] = "*PPD-Adobe: \"4.3\"\n*OpenUI *PageSize/Page Size: PickOne\n"
                                 "*DefaultPageSize: A4\n*PageSize A4/A4: \"\"\n"
                                 "*CloseUI: *PageSize\n";
    // This PPD has a page size list but no *CustomPageSize or *ParamCustomPageSize lines, so the
    // core has no limits to offer.
    QvTest::CModelContext context(QvEmu::EPrintCoreKind::PostScript,
                                  QvTest::kDerivedPaperDescription, kPlainPpd);
    ASSERT_TRUE(context.Ready());
    QvTest::CPaperTestMgr manager;
    manager.description = &context.Description();
    // A version below 1.2 sends the feature to the core for its limits. With a new version the
    // description would supply them and nothing would fail.
    manager.descriptionValues["*DXDSpecVersion:"] = "1.0";
    auto width = MakeOver(context, manager, "CustomPageWidth");
    ASSERT_NE(width, nullptr);
    // The description does have a maximum, as the cases above show, but it does not step in when
    // the chosen source has none.
    EXPECT_EQ(Limit(*width, "*MaxValue:"), "<failed>");
    // Other attributes are the description's.
    DWORD type = 0;
    const BYTE* data = nullptr;
    DWORD size = 0;
    ASSERT_EQ(width->GetAttributeValue("*InputType:", &type, &data, &size), S_OK);
    // The comparison reads up to a terminator and does not look at the size, so the value must be
    // terminated even though Limit above counts on the size alone.
    EXPECT_STREQ(reinterpret_cast<const char*>(data), "Integer");
}

} // namespace
