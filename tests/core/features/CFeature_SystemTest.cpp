// The system features and the core-driver-only features.
#include "core/features/CFeature_System.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/features/CFeature_GpdPpd.h"
#include "core/util/HostInfo.h"
#include "platform/emu/EmuSystem.h"
#include "tests/core/model/ModelTestSupport.h"
#include "tests/core/storage/StorageTestSupport.h"

namespace {

using namespace Qvpf;
using QvSample::ESampleCore;

// Expects a non-null option whenever the status is S_OK, because the pointer goes straight into a
// std::string.
std::string Current(CFeature& feature)
{
    const char* option = nullptr;
    return feature.GetCurrentOption(&option) == S_OK ? option : "<failed>";
}

// Copies the names out of the feature's array; a failed call gives the one entry "<failed>".
std::vector<std::string> Options(CFeature& feature)
{
    const char* const* names = nullptr;
    DWORD count = 0;
    if (feature.GetOptions(&names, &count) != S_OK)
        return {"<failed>"};
    return std::vector<std::string>(names, names + count);
}

// With both contexts alive, a core kind shared across the process would make the first feature
// answer "PScript" as well, since that context is built last. The option list names both cores
// whichever one is in use.
TEST(CFeature_SystemTest, PluginTypeFollowsTheCoreOfItsOwnPrinter)
{
    // Two printer contexts of different cores at the same time, the PostScript one built last.
    QvTest::CModelContext unidrv(ESampleCore::Unidrv);
    QvTest::CModelContext postScript(ESampleCore::PostScript);
    ASSERT_TRUE(unidrv.Ready() && postScript.Ready());
    CFeature_PluginType first(&unidrv.Manager(), &unidrv.Container());
    CFeature_PluginType second(&postScript.Manager(), &postScript.Container());
    EXPECT_EQ(Current(first), "UniDrv");
    EXPECT_EQ(Current(second), "PScript");
    EXPECT_EQ(Options(first), (std::vector<std::string>{"PScript", "UniDrv"}));
}

TEST(CFeature_SystemTest, OsTypeByGeneration)
{
    const struct
    {
        DWORD major;
        DWORD minor;
        const char* option;
    } cases[] = {
        {4, 0, "<failed>"},    {5, 0, "Windows2000"},  {5, 1, "WindowsXP"},
        {5, 2, "Windows2003"}, {6, 1, "WindowsVista"}, {10, 0, "Windows10OrLater"},
    };
    QvTest::CTestModelMgr manager;
    CDeviceModelContainer container;
    CFeature_OSType feature(&manager, &container);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.major * 10 + c.minor);
        QvEmu::COsVersion version;
        version.major = c.major;
        version.minor = c.minor;
        QvEmu::SetOsVersion(version);
        // The host's version is cached, so without this reset a case could still see the version
        // of the case before it.
        ResetHostCaches();
        EXPECT_EQ(Current(feature), c.option);
    }
    EXPECT_EQ(Options(feature).size(), 5u);
}

TEST(CFeature_SystemTest, CpuTypeIsTheMachinesAndWritesFail)
{
    QvTest::CTestModelMgr manager;
    CDeviceModelContainer container;
    CFeature_CPUType feature(&manager, &container);
    EXPECT_EQ(Current(feature), "AMD64");
    // A 32-bit process still reports the machine.
    QvEmu::SetWow64Process(true);
    EXPECT_EQ(Current(feature), "AMD64");
    // Put back before the remaining checks, because the setting is made by a free function and
    // does not end with this test's objects.
    QvEmu::SetWow64Process(false);
    EXPECT_EQ(Options(feature), (std::vector<std::string>{"Intelx86", "AMD64"}));

    DWORD result = 0;
    // "Intelx86" is one of the listed options, so it is the write itself that is refused and not
    // the name.
    EXPECT_EQ(feature.SetCurrentOption("Intelx86", &result), E_FAIL);
    const BYTE byte = 1;
    EXPECT_EQ(feature.SetCurrentOptionBytes(&byte, 1), E_FAIL);
    DWORD type = 0;
    const BYTE* data = nullptr;
    DWORD size = 0;
    EXPECT_EQ(feature.GetAttributeValue("NeedOptionUpdate", &type, &data, &size), E_FAIL);
    EXPECT_EQ(feature.GetOptionAttribute("AMD64", "DisplayName", &type, &data, &size, 0), E_FAIL);
    // GetAttribute answers the customisation flag with "None" even though this manager was given
    // no description.
    ASSERT_EQ(feature.GetAttribute("*CustomizeFlag:", &type, &data, &size), S_OK);
    EXPECT_STREQ(reinterpret_cast<const char*>(data), "None");
    // A description feature that names no types gets 6 and 1 instead.
    EXPECT_EQ(feature.GetInputType(), 11);
    EXPECT_EQ(feature.GetFeatureType(), 0);
}

TEST(CFeature_SystemTest, CustomisationIsReadThroughTheBaseWhileBuilding)
{
    // The system feature answers no attribute of its own, yet its customisation state comes
    // from the description model by keyword, as the base reads it.
    auto description = QvTest::MakeTextDescription(
        "*Feature: OSType\n{\n*CustomizeFlag: NotChange\n*CustomizedDefault: WindowsXP\n}\n");
    QvTest::CTestModelMgr manager;
    manager.description = description.get();
    manager.customized = true;
    CDeviceModelContainer container;
    // The model and the customized flag have to be in place before the feature is constructed, as
    // its customisation state is read at that point.
    container.CreatePlugInModel(description.get(), {}, nullptr);
    CFeature_OSType feature(&manager, &container);
    EXPECT_TRUE(feature.CustomizeInfo().state.IsLocked());
    // The test sets no host version: "WindowsXP" comes from *CustomizedDefault:, which takes
    // precedence over the detected system once the feature is locked.
    EXPECT_EQ(Current(feature), "WindowsXP");
    DWORD type = 0;
    const BYTE* data = nullptr;
    DWORD size = 0;
    EXPECT_EQ(feature.GetAttributeValue("*CustomizeFlag:", &type, &data, &size), E_FAIL);
}

// These features are known by their core name alone, with no description node and no translation.
// The same feature therefore reads "PLAIN" under Unidrv and "Plain" under PostScript.
TEST(CFeature_GpdPpdTest, CoreFeaturesTakeOptionsFromTheCoreAndValuesFromTheSearch)
{
    const struct
    {
        ESampleCore core;
        const char* feature;
        int32_t featureType;
        const char* current;
        const char* set;
    } cases[] = {
        {ESampleCore::Unidrv, "MediaType", 1, "PLAIN", "THICK"},
        {ESampleCore::Unidrv, "Resolution", 1, "600dpi", "1200dpi"},
        {ESampleCore::PostScript, "MediaType", 1, "Plain", "Thick"},
        {ESampleCore::PostScript, "HardDisk", 2, "False", "True"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.feature);
        // A fresh context for each case, so that no earlier write changes the expected default.
        QvTest::CModelContext context(c.core);
        ASSERT_TRUE(context.Ready());
        CFeature_GpdPpd feature(&context.Manager(), &context.Container(), c.feature);
        EXPECT_EQ(feature.GetFeatureType(), c.featureType);
        EXPECT_EQ(feature.GetInputType(), 6);
        const std::vector<std::string> options = Options(feature);
        // Looks for the one option that is written next, so the sample core may list others too.
        EXPECT_NE(std::find(options.begin(), options.end(), c.set), options.end());
        EXPECT_EQ(Current(feature), c.current);
        DWORD result = 0;
        ASSERT_EQ(feature.SetCurrentOption(c.set, &result), S_OK);
        // The feature's name and option go to the core as they are, so the core must hold the very
        // string that was set.
        EXPECT_EQ(context.CoreOption(c.feature), c.set);
    }
}

} // namespace
