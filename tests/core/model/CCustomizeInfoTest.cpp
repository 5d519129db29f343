// Driver customisation: the kind of a customised edition through either accessor or printer
// data, and the lock and default of customised features through the device model manager and
// the light settings access alike.
#include "core/model/CCustomizeInfo.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/features/CFeature.h"
#include "core/manager/CDeviceModelMgr.h"
#include "core/model/CDMLiteAccess.h"
#include "core/model/CDriverCustomizeInfo.h"
#include "core/storage/CPrinterDriverSettings.h"
#include "core/util/CoreDriverKind.h"
#include "core/util/PrinterData.h"
#include "platform/emu/EmuPrintCore.h"
#include "tests/core/model/CorePrinterTest.h"
#include "tests/core/model/ModelTestSupport.h"
#include "tests/core/storage/StorageTestSupport.h"

namespace {

using namespace Qvpf;

// Staple is locked to Corner, Punch has the customised default On, Fold a flag text that means
// neither, Duplexer no flag at all; InputBin is locked to a tray whose device number is 0x10.
std::string CustomizedDescription(const std::string& head)
{
    // The head goes before the first feature, so a line such as *PDCTID belongs to the description
    // as a whole and not to a feature. Callers end each head line with a newline themselves,
    // because the feature text is appended directly.
    return head +
           "*Feature: Staple\n{\n*OEMDataType: OEMDM_MUST\n*DataType: BYTE\n*InputType: PickOne\n"
           "*DMOrder: 1\n*CustomizeFlag: NotChange\n*CustomizedDefault: Corner\n"
           "*DefaultOption: None\n*Option: None\n{\n*Value: 0\n}\n"
           "*Option: Corner\n{\n*Value: 1\n}\n*Option: Dual\n{\n*Value: 2\n}\n}\n"
           "*Feature: Punch\n{\n*OEMDataType: OEMDM_MUST\n*DataType: BYTE\n*InputType: PickOne\n"
           "*DMOrder: 2\n*CustomizeFlag: DefaultOption\n*CustomizedDefault: On\n"
           "*DefaultOption: Off\n*Option: Off\n{\n*Value: 0\n}\n*Option: On\n{\n*Value: 1\n}\n}\n"
           "*Feature: Fold\n{\n*OEMDataType: OEMDM_MUST\n*DataType: BYTE\n*InputType: PickOne\n"
           "*DMOrder: 3\n*CustomizeFlag: Sometimes\n*DefaultOption: Off\n"
           "*Option: Off\n{\n*Value: 0\n}\n*Option: Half\n{\n*Value: 1\n}\n}\n"
           "*Feature: Duplexer\n{\n*OEMDataType: OEMDM_MUST\n*DataType: BYTE\n"
           "*InputType: PickOne\n*DMOrder: 4\n*DefaultOption: Off\n"
           "*Option: Off\n{\n*Value: 0\n}\n*Option: On\n{\n*Value: 1\n}\n}\n"
           "*Feature: InputBin\n{\n*OEMDataType: OEMDM_MUST\n*DataType: BYTE\n"
           "*InputType: PickOne\n*DMOrder: 5\n*CustomizeFlag: NotChange\n"
           "*CustomizedDefault: Tray2\n*DefaultOption: Tray1\n"
           "*Option: Tray1\n{\n*Value: 1\n*DdmMap: 0x0F\n}\n"
           "*Option: Tray2\n{\n*Value: 2\n*DdmMap: 0x10\n}\n}\n";
}

// The core driver gets one paper feature, and nothing in the customised description maps onto it,
// so the lock and default results below cannot come from the core.
constexpr char kGpd[] = "*GPDSpecVersion: \"1.0\"\n"
                        "*Feature: PaperSize\n{\n*DefaultOption: A4\n*Option: A4\n{\n}\n}\n";

// Build hands raw pointers from m_description and m_helper to the manager and the light access.
// Members are destroyed in reverse order, so the description declared first outlives both
// accessors.
class CCustomizeInfoTest : public QvTest::CCorePrinterTest
{
protected:
    void SetUp() override
    {
        CCorePrinterTest::SetUp();
        StartCore(kGpd);
    }

    void TearDown() override
    {
        // The manager was given a raw pointer to the core helper, so it goes before StopCore.
        m_manager.reset();
        StopCore();
        CCorePrinterTest::TearDown();
    }

    // The description, a full manager and a loaded light access over the same printer context.
    void Build(const std::string& head)
    {
        // Each call replaces the description and both accessors. A CCustomizeInfo made from an
        // earlier get() must not be used after the next Build.
        m_description = QvTest::MakeTextDescription(CustomizedDescription(head));
        m_manager = std::make_unique<CDeviceModelMgr>();
        m_manager->SetPublicDevmode(Devmode());
        m_manager->SetPrivateDevmode(PrivatePart());
        m_manager->SetDeviceDescription(m_description.get());
        m_manager->SetCoreHelperUni(m_helper.get());
        m_manager->SetPrinter(Printer());
        // ASSERT macros return from the function they stand in, which is why Build returns void. A
        // failure here ends Build, not the test that called it.
        ASSERT_EQ(m_manager->Initialize(kInitModeUserInterface), S_OK);
        // Both accessors work on the same DEVMODE and private part, so a byte changed there is
        // seen through either of them.
        m_lite = std::make_unique<CDMLiteAccess>(m_description.get(), Printer(), Devmode(),
                                                 PrivatePart(), m_helper.get());
        ASSERT_TRUE(m_lite->Load(false));
    }

    std::shared_ptr<CDeviceDescription_PlugIn_bin> m_description;
    std::unique_ptr<CDeviceModelMgr> m_manager;
    std::unique_ptr<CDMLiteAccess> m_lite;
};

TEST_F(CCustomizeInfoTest, DriverKindComesFromEitherAccessor)
{
    const struct
    {
        const char* head;
        uint32_t kind;
    } cases[] = {
        {"", CDriverCustomizeInfo::kNotCustomized},
        {"*PDCTID: QX-104\n", CDriverCustomizeInfo::kProductId},
        {"*PDCTID: \"\"\n*CustomizedDriver: True\n", CDriverCustomizeInfo::kCustomizedFlag},
        {"*CustomizedDriver: true\n", CDriverCustomizeInfo::kNotCustomized},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.head);
        const auto description = QvTest::MakeTextDescription(CustomizedDescription(test.head));
        QvTest::CTestModelMgr manager;
        manager.description = description.get();
        // The kind is read from the description alone: this access has no core helper and is never
        // loaded, and it still has to answer.
        CDMLiteAccess lite(description.get(), Printer(), Devmode(), PrivatePart(), nullptr);

        CDriverCustomizeInfo byManager(&manager, Printer());
        // With a null manager the light access has to supply the answer, which checks the second
        // path separately from the first.
        CDriverCustomizeInfo byLite(nullptr, &lite, Printer());
        for (CDriverCustomizeInfo* info : {&byManager, &byLite}) {
            // It starts as the opposite of the expected value, so the check below proves that the
            // call set it.
            bool detected = false;
            // kNotCustomized counts as 0 here and other kinds as nonzero. The QX-104 row expects
            // kProductId and so true, while lower-case "true" leaves the kind at kNotCustomized
            // and expects false.
            EXPECT_EQ(info->IsCustomizedDriver(&detected), test.kind != 0);
            EXPECT_TRUE(detected);
            EXPECT_EQ(info->Kind(), test.kind);
        }
        // The light access has its own query for the same question, and the two must not drift
        // apart.
        EXPECT_EQ(lite.IsCustomizedDriver(), test.kind != 0);
    }
}

TEST_F(CCustomizeInfoTest, WithoutAccessorsThePrinterDataDecides)
{
    CDriverCustomizeInfo missing(nullptr, Printer());
    // Starting from true shows that the call clears it. A false result with detected false means
    // that no source gave an answer, which differs from a description that says the driver is not
    // customised.
    bool detected = true;
    EXPECT_FALSE(missing.IsCustomizedDriver(&detected));
    EXPECT_FALSE(detected);

    ASSERT_TRUE(SetPrinterDataDword(Printer(), u"", u"CustomizedDriver", 2));
    // A new object is made after the value is stored, so its answer cannot depend on anything the
    // first object found earlier.
    CDriverCustomizeInfo stored(nullptr, Printer());
    EXPECT_TRUE(stored.IsCustomizedDriver(&detected));
    EXPECT_TRUE(detected);
    std::string value;
    // Printer data can settle whether the driver is customised, but it holds no description text,
    // so looking up an attribute fails even now.
    EXPECT_EQ(stored.GetDescriptionValue("*PDCTID:", value), E_FAIL);

    // The cast picks the constructor: there is one for a manager and one for a light access, and a
    // bare nullptr would fit both.
    CCustomizeInfo nothing(static_cast<IDeviceModelMgr*>(nullptr));
    std::vector<std::string> values;
    EXPECT_EQ(nothing.GetFeatureAttribute("Staple", "*CustomizeFlag:", values), E_FAIL);
    // Without an accessor these queries answer no, so a caller treats the feature as unlocked and
    // without a default.
    EXPECT_FALSE(nothing.IsNotChangeable("Staple"));
    EXPECT_FALSE(nothing.GetDefaultOption("Staple", value));
}

TEST_F(CCustomizeInfoTest, LockAndDefaultAgreeThroughManagerAndLightAccess)
{
    const struct
    {
        const char* head;
        const char* feature;
        bool locked;
        bool customizedDefault;
        // Under NotChange or DefaultOption this is the *CustomizedDefault text, otherwise
        // *DefaultOption. Staple gives Corner in the customised edition and None outside it; Fold
        // stays at Off because its flag text matches neither.
        const char* byDefault;
        const char* lockedTo; // an option IsLockedToOption accepts, or null
        const char* other;    // one it refuses
    } cases[] = {
        {"*CustomizedDriver: True\n", "Staple", true, true, "Corner", "Corner", "Dual"},
        {"*CustomizedDriver: True\n", "Punch", false, true, "On", nullptr, "On"},
        {"*CustomizedDriver: True\n", "Fold", false, false, "Off", nullptr, "Off"},
        {"*CustomizedDriver: True\n", "Duplexer", false, false, "Off", nullptr, "Off"},
        // Outside a customised edition the flags count for nothing.
        {"*CustomizedDriver: true\n", "Staple", false, false, "None", nullptr, "Corner"},
        {"*CustomizedDriver: true\n", "Punch", false, false, "Off", nullptr, "On"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(std::string(test.head) + test.feature);
        Build(test.head);
        CCustomizeInfo byManager(m_manager.get());
        CCustomizeInfo byLite(m_lite.get());
        // With both accessors present the answers must equal those from either one alone.
        CCustomizeInfo both(m_manager.get(), m_lite.get());
        for (CCustomizeInfo* info : {&byManager, &byLite, &both}) {
            CCustomizeState state;
            // True is expected on every row, even for Duplexer without a flag and outside a
            // customised edition, so the return value does not say that the feature is customised.
            EXPECT_TRUE(info->GetCustomizeState(test.feature, state));
            EXPECT_EQ(info->IsNotChangeable(test.feature), test.locked);
            EXPECT_EQ(info->HasCustomizedDefault(test.feature), test.customizedDefault);
            std::string option;
            EXPECT_TRUE(info->GetDefaultOption(test.feature, option));
            EXPECT_EQ(option, test.byDefault);
            if (test.lockedTo != nullptr) {
                EXPECT_TRUE(info->IsLockedToOption(test.feature, test.lockedTo));
            }
            // For the unlocked rows with a customised driver the refused option is the default
            // itself. Punch defaults to On and still is not locked to it, so matching the default
            // is not enough.
            EXPECT_FALSE(info->IsLockedToOption(test.feature, test.other));
        }
    }
}

TEST_F(CCustomizeInfoTest, LightAccessHoldsLockedFeaturesToTheirDefault)
{
    Build("*PDCTID: QX-104\n");
    // Settings start after the private part's header. Staple has the lowest *DMOrder and takes one
    // byte, so it is byte 0 of this area.
    BYTE* area = PrivatePart().data() + kPrivatePartHeaderSize;
    area[0] = 2; // Staple: Dual, whatever the lock says
    // The copy is taken after Staple's byte is set to 2, so the later comparison notices even a
    // refused write that corrects that byte to the locked value 1.
    const std::vector<BYTE> before = m_devmode;

    std::string option;
    // The lock is applied on reading: the byte still means Dual, yet the caller gets Corner.
    EXPECT_EQ(m_lite->GetSetting("Staple", option), S_OK);
    EXPECT_EQ(option, "Corner");
    // S_FALSE marks a change the lock turned down, as distinct from an error. The numeric form is
    // held to the same rule: 0 is None, while Corner is 1.
    EXPECT_EQ(m_lite->SetSetting("Staple", "Dual"), S_FALSE);
    EXPECT_EQ(m_lite->SetSettingInt("Staple", 0), S_FALSE);
    // Input bins are compared by the device number of the locked tray.
    EXPECT_EQ(m_lite->SetSettingInt("InputBin", 15), S_FALSE);
    // The refused 15 is 0x0F, the number of Tray1. None of the three refused calls may have
    // touched the DEVMODE.
    EXPECT_EQ(m_devmode, before);
    // 16 is 0x10, the *DdmMap of Tray2, so this request agrees with the lock and is written to the
    // public field.
    EXPECT_EQ(m_lite->SetSettingInt("InputBin", 16), S_OK);
    EXPECT_EQ(Devmode()->dmDefaultSource, 16);
    // A customised default without a lock changes nothing about reads.
    EXPECT_EQ(m_lite->GetSetting("Punch", option), S_OK);
    EXPECT_EQ(option, "Off");

    // The three calls append to one vector, so the final comparison also checks their order. The
    // raw call gives the written default None, the other puts the customised default Corner in its
    // place.
    std::vector<std::string> values;
    EXPECT_EQ(m_lite->GetFeatureAttributeRaw("Staple", "*DefaultOption:", values), S_OK);
    EXPECT_EQ(m_lite->GetFeatureAttribute("Staple", "*DefaultOption:", values), S_OK);
    EXPECT_EQ(m_lite->GetFeatureAttributeRaw("Staple", "*CustomizeFlag:", values), S_OK);
    EXPECT_EQ(values, (std::vector<std::string>{"None", "Corner", "NotChange"}));
}

} // namespace
