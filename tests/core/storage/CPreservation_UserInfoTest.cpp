// Tests of the "UserInfo" storage classes: the document-property class in printer data and per
// user with its "MailNotify" fallback on some model families, and the per-user-only class.
#include "core/storage/CPreservation_UserInfo_DocProp.h"
#include "core/storage/CPreservation_UserInfo_UserOnly.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/description/CDeviceDescription_PlugIn_bin.h"
#include "core/storage/PerPrinterUserKey.h"
#include "core/util/PrinterData.h"
#include "tests/core/storage/StorageTestSupport.h"
#include "tests/core/util/PrinterFixture.h"

namespace {

using namespace Qvpf;
using Description = std::shared_ptr<CDeviceDescription_PlugIn_bin>;

// Sub key of both stores that the two classes read and write here; PrinterText and UserText look a
// value up by this key and the feature's keyword.
constexpr char16_t kUserInfo[] = u"UserInfo";
// Second sub key, asked for MailNotify alone and just for some model ids.
constexpr char16_t kNonDev[] = u"NonDev";

// Two document-property features, one printer-property feature and one pop-up feature.
std::string Features(const std::string& modelId)
{
    // The model id is the one part that varies between tests. MailNotify and UserName carry no
    // Featuretype line and still belong to objects initialised with "DOC_PROPERTY".
    return "*ModelID: " + modelId +
           "\n"
           "*Feature: MailNotify\n{\n*OEMDataType: EXTERNAL\n*InputType: PickOne\n"
           "*DataType: BYTE\n*DefaultOption: Off\n*Option: Off\n*Option: On\n*Option: Both\n}\n"
           "*Feature: UserName\n{\n*OEMDataType: EXTERNAL\n*DataType: STR(16)\n"
           "*DefaultOption: Guest\n}\n"
           "*Feature: Department\n{\n*OEMDataType: EXTERNAL\n*Featuretype: PRINTER_PROPERTY\n"
           "*DataType: STR(16)\n*DefaultOption: none\n}\n"
           "*Feature: Notice\n{\n*OEMDataType: EXTERNAL\n*Featuretype: POPUP\n*InputType: PickOne\n"
           "*DataType: BYTE\n*DefaultOption: Show\n*Option: Show\n*Option: Hide\n}\n";
}

// A storage object of the class over the description, initialised for the feature type and with
// a blob of its layout size attached.
template <class T>
class CSettings : public QvTest::CStorageObject<T>
{
public:
    // The base class must hold the description before Initialize can lay the object out over it. A
    // failed step is recorded with EXPECT and construction goes on, since the ASSERT macros return
    // and cannot be used in a constructor.
    CSettings(const Description& description, HANDLE printer, const char* featureType)
        : QvTest::CStorageObject<T>(description)
    {
        EXPECT_TRUE(this->m_object.Initialize(this->m_description.get(), printer, "EXTERNAL",
                                              featureType, nullptr, true));
        // Comes after Initialize because the blob takes its size from the layout made there.
        EXPECT_TRUE(this->AttachLayoutBlob());
    }
};

using CDocProp = CSettings<CPreservation_UserInfo_DocProp>;
using CUserOnly = CSettings<CPreservation_UserInfo_UserOnly>;

using CPreservation_UserInfoTest = QvTest::CStoragePrinterTest;

// One object saves two different texts into the two stores, then a second object reads each back,
// so a value found by the reader can come from the stores alone.
TEST_F(CPreservation_UserInfoTest, DocPropertiesLiveInPrinterDataOrPerUser)
{
    const Description description = QvTest::MakeTextDescription(Features("0x100"));
    {
        CDocProp settings(description, Printer(), "DOC_PROPERTY");
        settings.Load(Printer(), StoreMode::PrinterData);
        settings.Set("UserName", "Admin");
        settings.Object().SaveAll(Printer(), StoreMode::PrinterData);
        // The second text goes to the per-user store only; "Admin" must survive in printer data,
        // which shows that a save touches just the store of its mode.
        settings.Set("UserName", "Ann");
        settings.Object().SaveAll(Printer(), StoreMode::PerUser);
    }
    EXPECT_EQ(PrinterText(kUserInfo, u"UserName"), u"Admin");
    EXPECT_EQ(PrinterText(kUserInfo, u"MailNotify"), u"<none>") << "unchanged: left as stored";
    EXPECT_EQ(UserText(kUserInfo, u"UserName"), u"Ann");
    EXPECT_EQ(PrinterText(kUserInfo, u"Department"), u"<none>") << "another class's feature";

    CDocProp reader(description, Printer(), "DOC_PROPERTY");
    reader.Load(Printer(), StoreMode::PrinterData);
    EXPECT_EQ(reader.Get("UserName"), "Admin");
    reader.Load(Printer(), StoreMode::PerUser);
    EXPECT_EQ(reader.Get("UserName"), "Ann");
    // No per-user value: printer data answers.
    ASSERT_TRUE(DeletePerPrinterUserValue(Printer(), kUserInfo, u"UserName"));
    reader.Load(Printer(), StoreMode::PrinterData);
    reader.Load(Printer(), StoreMode::PerUser);
    // The per-user value is gone, so the same load goes on to printer data and finds the text of
    // the first save.
    EXPECT_EQ(reader.Get("UserName"), "Admin");

    // The class has no store for these modes: both calls return false, and a refused load leaves
    // the caller's text as it was.
    for (StoreMode mode : {StoreMode::Favorite, StoreMode::DocPropIni, StoreMode::None}) {
        SCOPED_TRACE(static_cast<int>(mode));
        std::string text = "keep";
        EXPECT_FALSE(reader.Object().LoadValue(mode, "UserName", text));
        EXPECT_EQ(text, "keep");
        EXPECT_FALSE(reader.Object().SaveValue(mode, "UserName", "x"));
    }
    std::string text;
    // This mode skips the stores: printer data still holds "Admin", yet the answer is the
    // description's default.
    EXPECT_TRUE(reader.Object().LoadValue(StoreMode::Defaults, "UserName", text));
    EXPECT_EQ(text, "Guest");
}

// For a model id with the fallback, a per-user load asks per-user UserInfo, per-user NonDev,
// printer UserInfo and printer NonDev in this order, then takes the default. A printer data load
// starts at the third place. Each case stores one or two values and names the one that must win.
TEST_F(CPreservation_UserInfoTest, MailNotifyFallsBackToNonDevOnStorageModelFamilies)
{
    // A place is a store combined with a sub key; the loop below splits it into these two again.
    enum EPlace
    {
        PrinterUserInfo,
        PrinterNonDev,
        UserUserInfo,
        UserNonDev,
    };
    const struct
    {
        const char* name;
        const char* modelId;
        std::vector<std::pair<EPlace, const char16_t*>> values;
        StoreMode mode;
        // "Off" is the default option, so in this table it means that no stored value was used.
        const char* expected;
    } cases[] = {
        {"per-user NonDev", "0x7C5", {{UserNonDev, u"On"}}, StoreMode::PerUser, "On"},
        {"family 0x840 is not listed", "0x845", {{UserNonDev, u"On"}}, StoreMode::PerUser, "Off"},
        {"decimal model id", "1985", {{UserNonDev, u"On"}}, StoreMode::PerUser, "On"}, // 0x7C1
        {"printer NonDev", "0x860", {{PrinterNonDev, u"On"}}, StoreMode::PrinterData, "On"},
        {"printer NonDev per user", "0x860", {{PrinterNonDev, u"On"}}, StoreMode::PerUser, "On"},
        {"mode 0 asks no user", "0x7C5", {{UserNonDev, u"On"}}, StoreMode::PrinterData, "Off"},
        {"other model", "0x850", {{PrinterNonDev, u"On"}}, StoreMode::PrinterData, "Off"},
        {"UserInfo first",
         "0x7C5",
         {{UserUserInfo, u"On"}, {UserNonDev, u"Both"}},
         StoreMode::PerUser,
         "On"},
        {"per-user before printer data",
         "0x7C5",
         {{UserNonDev, u"Both"}, {PrinterUserInfo, u"On"}},
         StoreMode::PerUser,
         "Both"},
        {"printer UserInfo first",
         "0x7B0",
         {{PrinterUserInfo, u"On"}, {PrinterNonDev, u"Both"}},
         StoreMode::PrinterData,
         "On"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases run on one printer, so what an earlier case stored would answer for a later
        // one. The results are dropped because there may be nothing to delete.
        for (const std::u16string sub : {kUserInfo, kNonDev}) {
            static_cast<void>(DeletePrinterDataValue(Printer(), sub, u"MailNotify"));
            static_cast<void>(DeletePerPrinterUserValue(Printer(), sub, u"MailNotify"));
        }
        for (const auto& [place, text] : c.values) {
            // The place first chooses the sub key, then, in the condition below, the store:
            // UserNonDev gives NonDev and SetUserText.
            const std::u16string sub =
                (place == PrinterUserInfo || place == UserUserInfo) ? kUserInfo : kNonDev;
            if (place == PrinterUserInfo || place == PrinterNonDev)
                SetPrinterText(sub, u"MailNotify", text);
            else
                SetUserText(sub, u"MailNotify", text);
        }
        // The model id is part of the description's text, so each case needs a description and an
        // object of its own.
        CDocProp settings(QvTest::MakeTextDescription(Features(c.modelId)), Printer(),
                          "DOC_PROPERTY");
        settings.Load(Printer(), c.mode);
        EXPECT_EQ(settings.Get("MailNotify"), c.expected);
    }
}

TEST_F(CPreservation_UserInfoTest, OnlyMailNotifyFallsBackToNonDev)
{
    SetUserText(kNonDev, u"UserName", u"Ann");
    SetPrinterText(kNonDev, u"UserName", u"Admin");
    // With this model id MailNotify does fall back per user, so the keyword is the one reason left
    // for ignoring the stored names.
    CDocProp settings(QvTest::MakeTextDescription(Features("0x7C5")), Printer(), "DOC_PROPERTY");
    settings.Load(Printer(), StoreMode::PerUser);
    EXPECT_EQ(settings.Get("UserName"), "Guest");
    // The outcome tells a default apart from a stored text that happens to read the same.
    EXPECT_EQ(settings.Object().GetLoadOutcome(), ValueState::LoadedDefault);
}

// The class can save to printer data but does not load in that mode; in per-user mode printer data
// still serves as the second choice. The steps build on each other: "Audit", saved in the first
// block, is what the later checks expect to find in printer data.
TEST_F(CPreservation_UserInfoTest, UserOnlyReadsPerUserAndNeverLoadsFromPrinterDataAlone)
{
    const Description description = QvTest::MakeTextDescription(Features("0x100"));
    // Both values exist before the first load, so a refused load cannot be put down to a missing
    // value.
    SetPrinterText(kUserInfo, u"Department", u"Sales");
    SetPrinterText(kUserInfo, u"Notice", u"Hide");
    {
        CUserOnly settings(description, Printer(), "PRINTER_PROPERTY");
        settings.Load(Printer(), StoreMode::PrinterData);
        std::string text;
        EXPECT_FALSE(settings.Object().LoadValue(StoreMode::PrinterData, "Department", text));
        // The refused load does not fall back to the default "none" either; the value stays empty
        // and its state NotLoaded.
        EXPECT_EQ(settings.Get("Department"), "");
        EXPECT_EQ(settings.Object().GetValueState("Department"), ValueState::NotLoaded);

        settings.Set("Department", "Audit");
        // Saving in the same mode does work and replaces "Sales".
        settings.Object().SaveAll(Printer(), StoreMode::PrinterData);
        EXPECT_EQ(PrinterText(kUserInfo, u"Department"), u"Audit");
        EXPECT_EQ(UserText(kUserInfo, u"Department"), u"<none>");
    }

    // Per user: the user's value, else printer data, else the default.
    CUserOnly popup(description, Printer(), "POPUP");
    popup.Load(Printer(), StoreMode::PerUser);
    // "Hide" differs from the default "Show", so it must have come from printer data.
    EXPECT_EQ(popup.Get("Notice"), "Hide");
    std::string text;
    EXPECT_EQ(popup.Object().GetValue({}, "Department", text), E_FAIL) << "another object's";

    SetUserText(kUserInfo, u"Department", u"Legal");
    CUserOnly user(description, Printer(), "PRINTER_PROPERTY");
    user.Load(Printer(), StoreMode::PerUser);
    EXPECT_EQ(user.Get("Department"), "Legal");
    user.Set("Department", "Design");
    user.Object().SaveAll(Printer(), StoreMode::PerUser);
    // The save changes the user's copy from "Legal" to "Design" and leaves the printer's "Audit"
    // alone.
    EXPECT_EQ(UserText(kUserInfo, u"Department"), u"Design");
    EXPECT_EQ(PrinterText(kUserInfo, u"Department"), u"Audit");

    // Both stores are emptied, as either of them would answer before the default.
    ASSERT_TRUE(DeletePerPrinterUserValue(Printer(), kUserInfo, u"Department"));
    ASSERT_TRUE(DeletePrinterDataValue(Printer(), kUserInfo, u"Department"));
    user.Object().Load(Printer(), StoreMode::PerUser, 8);
    EXPECT_EQ(user.Get("Department"), "none");
    for (StoreMode mode : {StoreMode::Favorite, StoreMode::DocPropIni, StoreMode::None}) {
        SCOPED_TRACE(static_cast<int>(mode));
        EXPECT_FALSE(user.Object().SaveValue(mode, "Department", "x"));
        EXPECT_FALSE(user.Object().LoadValue(mode, "Department", text));
    }
}

} // namespace
