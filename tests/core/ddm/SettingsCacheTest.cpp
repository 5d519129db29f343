// The settings stamp and the values kept while it stays, over the sample printer's manager.
#include "core/ddm/internal/SettingsCache.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/model/CForm.h"
#include "tests/core/ddm/DdmTestSupport.h"

namespace {

using namespace Qvpf;

TEST(SettingsCacheTest, KeptValueLastsUntilSettingsFormsOrPublicFieldsChange)
{
    QvTest::CDdmContext context(QvSample::ESampleCore::Unidrv);
    ASSERT_TRUE(context.Ready());
    CDeviceModelMgrDdm& manager = context.Manager();
    (void)CForm::GetInstance(&manager); // the forms bound to this manager
    CSettingsCache<int> cache;
    cache.Current(manager) = 7;
    std::string option;
    ASSERT_EQ(manager.GetCurrentOptionString("PaperSize", option), S_OK);
    EXPECT_EQ(cache.Current(manager), 7) << "a read changes nothing";

    const struct
    {
        const char* what;
        std::function<void()> change;
    } changes[] = {
        {"a setting of the container", [&] { context.Select("pfsst_DisplayUserSize", "Off"); }},
        {"a setting of the private part", [&] { context.Select("BodyPaperSize", "A3"); }},
        {"the forms", [&] { (void)CForm::GetInstance(&manager)->RefreshAll(); }},
        {"a public field", [&] { ++context.Context().Devmode()->dmCopies; }},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.what);
        cache.Current(manager) = 7;
        c.change();
        EXPECT_EQ(cache.Current(manager), 0);
    }

    // Forms bound to no manager cannot tell their changes: nothing is kept.
    CForm::ReleaseManager(&manager);
    EXPECT_FALSE(SettingsStampOf(manager));
    cache.Current(manager) = 7;
    EXPECT_EQ(cache.Current(manager), 0);
}

} // namespace
