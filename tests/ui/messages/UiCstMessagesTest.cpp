// The user interface's constraint messages: every class's box (caption, text with its inserts,
// style) and answer, then the rules of the lists, hints, limits and creators.
#include "ui/messages/UiCstMessages.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/constraints/CConstraint.h"
#include "core/constraints/CConstraintAction.h"
#include "core/datamgr/CDataMgr.h"
#include "core/description/CResourceHandler.h"
#include "core/interfaces/ICstHandler.h"
#include "tests/support/MacroOnlyCstHandler.h"
#include "core/util/PrinterData.h"
#include "platform/WinUser.h"
#include "platform/emu/EmuResources.h"
#include "platform/emu/EmuSystem.h"
#include "platform/emu/EmuUser.h"
#include "tests/core/description/DescriptionTestSupport.h"
#include "tests/core/model/PaperTestManager.h"
#include "tests/core/util/PrinterFixture.h"
#include "ui/messages/FixedTextMessages.h"
#include "ui/messages/UiCstMessageCreators.h"

namespace {

using namespace Qvpf;

// Runs each message class against emulated message boxes and compares the caption, text, style and
// owner that were recorded, as well as the value returned. The fixture saves a string module whose
// texts show which id and which insert landed where, then fills a scripted manager with titles,
// option names and limits. A test resets the boxes, scripts the button to press, runs a message
// and reads the recorded box, in that order, because the record and the scripted answers are
// shared state. Further tests change one input at a time to pin down the rules behind the texts,
// and the last one checks which class each creator makes.
constexpr char16_t kDll[] = u"missing.dll, QVMsgTest.dll";

// How many inserts each text of the test strings shows; ids without a row are captions "C<id>".
const std::map<UINT, int> kTextInserts = {
    {4012, 2},
    {4017, 4},
    {4019, 2},
    {4021, 2},
    {4023, 1},
    {4025, 3},
    {4027, 3},
    {4031, 3},
    {4039, 2},
    {4068, 3},
    {4070, 4},
    {4078, 1},
    {4080, 1},
    {4082, 1},
    {4096, 2},
    {4098, 1},
    {4105, 2},
    {4126, 3},
    {4132, 2},
    {4134, 2},
    {4140, 2},
    {4141, 1},
    {4143, 2},
    {4147, 2},
    {4173, 3},
    {4201, 1},
    {4202, 2},
    // Texts without inserts.
    {4029, 0},
    {4136, 0},
    {4138, 0},
    {4171, 0},
};

// "T4031(%1|%2|%3)": each insert visible where it lands.
std::u16string TestText(UINT id, int inserts)
{
    std::u16string text = u"T" + Utf8ToWide(std::to_string(id));
    // A text without inserts has no brackets, as in "T4029", so an expected string also shows that
    // nothing was inserted.
    if (inserts == 0)
        return text;
    text += u"(";
    for (int i = 1; i <= inserts; ++i)
        text += (i > 1 ? u"|%" : u"%") + Utf8ToWide(std::to_string(i));
    return text + u")";
}

// The string module of the tests: captions, texts, the setting line and the hints.
void SaveStrings()
{
    QvEmu::CResourceModuleBuilder builder;
    // Fills the whole range without gaps: an id with a row in the table gets a text with inserts,
    // any other gets "C" and its number. A message that loads a wrong id therefore shows which one
    // it took.
    for (UINT id = 4011; id <= 4173; ++id) {
        const auto found = kTextInserts.find(id);
        ASSERT_TRUE(builder.AddString(0x0409, id,
                                      found != kTextInserts.end()
                                          ? TestText(id, found->second)
                                          : u"C" + Utf8ToWide(std::to_string(id))));
    }
    // Rows above the filled range, here 4201 and 4202, are used by the classes whose caller passes
    // the ids.
    for (const auto& [id, inserts] : kTextInserts)
        if (id > 4173) {
            ASSERT_TRUE(builder.AddString(0x0409, id, TestText(id, inserts)));
        }
    ASSERT_TRUE(builder.AddString(0x0409, 4200, u"C4200"));
    // The leading space belongs to the string, which is why the expected texts read "
    // L(Duplex=Long Edge) L(Staple=Top Left)" with nothing else between the settings.
    ASSERT_TRUE(builder.AddString(0x0409, kMsgSettingLine, u" L(%1=%2)"));
    // The first loop already gave these ids "C" texts. Adding them again must come later, so that
    // the "H" texts are the ones shown in the setting line, as in "User ID=H4040".
    for (const UINT hint : {4040u, 4041u, 4042u})
        ASSERT_TRUE(builder.AddString(0x0409, hint, u"H" + Utf8ToWide(std::to_string(hint))));
    ASSERT_TRUE(builder.AddString(0x0409, 12300, u"Label"));
    // Of the two names in kDll this saves the second, so each string found also shows that the
    // lookup goes on past a name that yields nothing.
    ASSERT_TRUE(builder.Save(std::u16string(QvTest::kDriverDir) + u"QVMsgTest.dll"));
}

// The manager with feature titles and a printer.
class CMessageManager : public QvTest::CPaperTestMgr
{
public:
    std::map<std::string, std::u16string> titles;
    HANDLE printer = nullptr;

    // A keyword without a title fails and leaves the name untouched; a test erases a title to get
    // a setting without text.
    bool GetDisplayNameStr(const std::string& keyword, std::u16string& name) override
    {
        const auto found = titles.find(keyword);
        if (found == titles.end())
            return false;
        name = found->second;
        return true;
    }
    HANDLE GetPrinter() const override { return printer; }
};

// Answers only the list of settings the messages never name.
class CSilentFeatures : public QvTest::CMacroOnlyCstHandler
{
public:
    // PDLKind has a title and an option name in the fixture, so its absence from the boxes comes
    // from this list and not from a lack of text.
    std::vector<std::string> silent{"PDLKind"};
    bool EvaluateMacro(const std::string& macro, const std::string&,
                       std::vector<std::string>& options) override
    {
        if (macro != "@CM_NoConstraintMessageFeatures")
            return false;
        options = silent;
        return true;
    }
};

HWND Owner()
{
    // The value names no window. It is passed along and compared with the owner of the recorded
    // box.
    return reinterpret_cast<HWND>(static_cast<uintptr_t>(0x42));
}

class UiCstMessagesTest : public QvTest::CPrinterTest
{
protected:
    void SetUp() override
    {
        // The base class comes first, because Printer() is used further down.
        CPrinterTest::SetUp();
        SaveStrings();
        resources = std::make_unique<CResourceHandler>(std::u16string(QvTest::kDriverDir));
        manager.printer = Printer();
        // The ampersand marks a shortcut key and is dropped in messages: "&User Name" shows as
        // "User Name". The last two titles hold a text, a control's name and that control's label,
        // parted by carriage returns; a message given the control's name shows the label, here
        // "Retrieval Type" and "Document Name".
        manager.titles = {
            {"UserName", u"&User Name"},
            {"JobType", u"Job"},
            {"SecurePrintUserID", u"User ID"},
            {"MailboxNumber", u"Mailbox"},
            {"Duplex", u"Duplex"},
            {"Staple", u"Staple"},
            {"PDLKind", u"PDL"},
            {"PerfectBinding", u"Perfect Binding"},
            {"RetrieveDocType", u"Type\rCMB_D005_RetrieveDocType\rRetrieval &Type"},
            {"RetrieveDocName", u"Name\rEDT_D005_RetrieveDocName\rDocument &Name"},
        };
        // Keys are feature and option joined by a slash. The features' own titles come from the
        // map above, so one setting needs an entry in both to show as "Duplex=Long Edge".
        manager.displayNames = {
            {"JobType/SecurePrint", u"Secure Print"},
            {"Duplex/LongEdge", u"Long Edge"},
            {"Staple/TopLeft", u"Top Left"},
            {"PDLKind/PCL", u"PCL"},
            {"PerfectBinding/On", u"On"},
        };
        // Case 48 draws on the two form entries: 200 with its half 100, and "064" with the leading
        // zero kept, since that limit is shown as text and not as a number.
        manager.featureAttributes = {
            {"UserName/*MinLength:", {"1"}},
            {"UserName/*MaxLength:", {"31"}},
            {"FormFolder/*MaxLength:", {"200"}},
            {"FormName/*MaxLength:", {"064"}},
        };
        // With sharing on, the common limit "020" applies and shows as 20; with sharing off, the
        // local limit 15 applies. The leading zero shows that the value is converted.
        manager.descriptionValues = {{"*MaxCommonForm:", "020"}, {"*MaxLocalForm:", "15"}};
        manager.options = {
            {"ShareCustomForm", "On"}, {"WarningDisplaying", "Show"}, {"UserName", "Ann"}};
        data.SetDeviceModelMgr(&manager);
        data.SetCstHandler(&silent);
        data.SetResourceHandler(resources.get());
        // Recorded boxes outlive a single test, so each one starts from an empty record.
        QvEmu::ResetBoxes();
    }

    // The one box the call showed.
    QvEmu::ShownBox OnlyBox()
    {
        const std::vector<QvEmu::ShownBox> shown = QvEmu::ShownBoxes();
        // EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a value.
        // The empty box returned below then fails the caller's comparisons instead of reading the
        // front of an empty vector.
        EXPECT_EQ(shown.size(), 1u);
        return shown.empty() ? QvEmu::ShownBox{} : shown.front();
    }

    CMessageManager manager;
    CSilentFeatures silent;
    std::unique_ptr<CResourceHandler> resources;
    // Declared after the manager, the handler and the resources, so it is destroyed before them.
    CDataMgr data;
    // The silent setting stands between two visible ones, so leaving it out must not disturb the
    // joining of its neighbours.
    const CstSettingList conflicts{
        {"Duplex", "LongEdge"}, {"PDLKind", "PCL"}, {"Staple", "TopLeft"}};
};

TEST_F(UiCstMessagesTest, EachClassShowsItsIdsInsertsAndStyleAndAnswers)
{
    IDataMgr* const d = &data;
    const std::u16string dll = kDll;
    const HWND o = Owner();
    const struct
    {
        const char* name;
        // The wide signed type takes button ids, truth values and unsigned answers alike, so one
        // table can hold classes with different return types.
        std::function<int64_t()> run;
        const char16_t* caption;
        const char16_t* text;
        // The Windows values: 48 is OK with the warning icon, 65 is OK and Cancel with the
        // information icon, 68 is Yes and No with the information icon.
        UINT style;
        // The pressed button differs from the result where a class does not pass it on: 59 turns
        // Cancel into false, while 60 and 61 answer true even for Cancel and No.
        int button; // scripted
        int64_t result;
    } cases[] = {
        {"01", [&] { return CCstMessage_01(d, dll, o).ShowEx(u"120", u"1", u"99"); }, u"C4030",
         u"T4031(120|1|99)", 48, IDOK, IDOK},
        {"05", [&] { return CCstMessage_05(d, dll, o, "UserName").ShowEx(u"Label"); }, u"C4125",
         u"T4126(Label|1|31)", 48, IDOK, IDOK},
        {"07_forNullUserID",
         [&] { return CCstMessage_07_forNullUserID(d, dll, o).ShowEx("JobType", "SecurePrint"); },
         u"C4011", u"T4012(Job|Secure Print) L(User ID=H4040)", 48, IDOK, true},
        {"10", [&] { return CCstMessage_10(d, dll, o, u"fav.ini", 65).ShowEx(4200, 4201); },
         u"C4200", u"T4201(fav.ini)", 65, IDCANCEL, IDCANCEL},
        {"24", [&] { return CCstMessage_24(d, dll, o, "UserName").Show(); }, u"C4016",
         u"T4017(User Name|1|31|15)", 48, IDOK, IDOK},
        {"24_forRetrieveDocName",
         [&] {
             // This feature has no length attributes: the minimum shows as 0, the maximum stays
             // empty and its half is 0, which gives "0||0".
             return CCstMessage_24_forRetrieveDocName(d, dll, o, "RetrieveDocName",
                                                      "EDT_D005_RetrieveDocName")
                 .Show();
         },
         u"C4016", u"T4017(Document Name|0||0)", 48, IDOK, IDOK},
        {"25",
         [&] {
             // The list keeps the pair of the changed setting itself, so Staple=Top Left appears
             // both in the sentence and as a line. Case 118 leaves that pair out.
             return CCstMessage_25(d, dll, o).ShowEx(4200, 4202, "Staple", "TopLeft", conflicts);
         },
         u"C4200", u"T4202(Staple|Top Left) L(Duplex=Long Edge) L(Staple=Top Left)", 48, IDOK,
         IDOK},
        {"25 default",
         [&] { return CCstMessage_25(d, dll, o).ShowDefault("Staple", "TopLeft", {}); }, u"C4129",
         u"T4132(Staple|Top Left)", 48, IDOK, IDOK},
        {"26", [&] { return CCstMessage_26(d, dll, o).ShowEx("Staple", "TopLeft", conflicts); },
         u"C4133", u"T4134(Staple|Top Left) L(Duplex=Long Edge) L(Staple=Top Left)", 48, IDOK,
         IDOK},
        {"29", [&] { return CCstMessage_29(d, dll, o, "UserName", -7).Show(); }, u"C4018",
         u"T4019(User Name|-7)", 48, IDOK, IDOK},
        {"30", [&] { return CCstMessage_30(d, dll, o, "UserName", u"Bob").Show(); }, u"C4020",
         u"T4021(User Name|Bob)", 65, IDCANCEL, IDCANCEL},
        {"34", [&] { return CCstMessage_34(d, dll, o).ShowEx(conflicts); }, u"C4135",
         u"T4136 L(Duplex=Long Edge) L(Staple=Top Left)", 48, IDOK, IDOK},
        {"35",
         [&] {
             return CCstMessage_35(d, dll, o).ShowEx({{"Duplex", "LongEdge"}});
         },
         u"C4137", u"T4138 L(Duplex=Long Edge)", 48, IDOK, IDOK},
        {"36", [&] { return CCstMessage_36(d, dll, o, "UserName").Show(); }, u"C4022",
         u"T4023(Ann)", 65, IDOK, IDOK},
        {"41", [&] { return CCstMessage_41(d, dll, o, "UserName").Show(); }, u"C4067",
         u"T4068(User Name|1|31)", 48, IDOK, IDOK},
        {"42_forNullMailboxNumber",
         [&] {
             // The answer tells whether a box was shown, not which button closed it; without a
             // text for the leading setting the same call gives false.
             return CCstMessage_42_forNullMailboxNumber(d, dll, o).ShowEx("JobType", "SecurePrint");
         },
         u"C4038", u"T4039(Job|Secure Print) L(Mailbox=H4041)", 48, IDOK, true},
        {"42_forNullDocName",
         [&] { return CCstMessage_42_forNullDocName(d, dll, o).ShowEx(12300, "RetrieveDocType"); },
         u"C4038", u"T4039(Label|Retrieval Type) L(Document Name=H4042)", 48, IDOK, true},
        {"48", [&] { return CCstMessage_48(d, dll, o).Show(); }, u"C4069", u"T4070(0|200|100|064)",
         48, IDOK, IDOK},
        {"54", [&] { return CCstMessage_54(d, dll, o, "UserName").Show(); }, u"C4024",
         u"T4025(User Name|1|31)", 48, IDOK, IDOK},
        {"55", [&] { return CCstMessage_55(d, dll, o).ShowEx("UserName", 4); }, u"C4026",
         u"T4027(User Name|4|31)", 48, IDOK, IDOK},
        {"57", [&] { return CCstMessage_57(d, dll, o, "UserName", u"f.xml").Show(); }, u"C4099",
         u"T4105(User Name|f.xml)", 48, IDOK, IDOK},
        {"59",
         [&] { return CCstMessage_59(d, dll, o, "UserName", u"S1").ConfirmConflicts(conflicts); },
         u"C4139", u"T4140(User Name|S1) L(Duplex=Long Edge) L(Staple=Top Left)T4141(S1)", 65,
         IDCANCEL, false},
        {"60",
         [&] { return CCstMessage_60(d, dll, o, "UserName", u"F").ConfirmConflicts(conflicts); },
         u"C4142", u"T4143(User Name|F) L(Duplex=Long Edge) L(Staple=Top Left)", 48, IDCANCEL,
         true},
        {"61", [&] { return CCstMessage_61(d, dll, o, "UserName", u"F").ConfirmConflicts({}); },
         u"C4146", u"T4147(User Name|F)", 48, IDNO, true},
        {"86", [&] { return CCstMessage_86(d, dll, o).ShowEx("UserName", u"210", u"297"); },
         u"C4097", u"T4098(User Name) L(210=297)", 48, IDOK, IDOK},
        {"90", [&] { return CCstMessage_90(d, dll, o, "UserName").ShowEx(4200, 4201); }, u"C4200",
         u"T4201(User Name)", 48, IDOK, IDOK},
        {"96", [&] { return CCstMessage_96(d, dll, o).ShowEx("UserName"); }, u"C4095",
         u"T4096(User Name|31)", 48, IDOK, IDOK},
        {"97", [&] { return CCstMessage_97(d, dll, o).ShowEx(4200, 4201, u"A5"); }, u"C4200",
         u"T4201(A5)", 68, IDNO, IDNO},
        {"98", [&] { return CCstMessage_98(d, dll, o).ShowEx(u"A5"); }, u"C4077", u"T4078(A5)", 48,
         IDOK, IDOK},
        {"99", [&] { return CCstMessage_99(d, dll, o).ConfirmChange("x", "y", {}); }, u"C4079",
         u"T4080(20)", 65, IDOK, true},
        {"99 cancelled", [&] { return CCstMessage_99(d, dll, o).ConfirmChange("x", "y", {}); },
         u"C4079", u"T4080(20)", 65, IDCANCEL, false},
        {"100", [&] { return CCstMessage_100(d, dll, o).ConfirmChange("Other", "", {}); }, u"C4081",
         u"T4082(20)", 48, IDCANCEL, true},
        {"118", [&] { return CCstMessage_118(d, dll, o).ShowEx("Staple", "TopLeft", conflicts); },
         u"C4170", u"T4171 L(Duplex=Long Edge)\n", 68, IDNO, false},
        {"119", [&] { return CCstMessage_119(d, dll, o, "UserName").Show(); }, u"C4172",
         u"T4173(User Name|1|31)", 48, IDOK, IDOK},
        {"119_forRetrieveDocName",
         [&] {
             // The control's name selects the third part of the title. Without attributes the
             // minimum shows as 0 and the maximum as nothing, hence "0|" before the bracket.
             return CCstMessage_119_forRetrieveDocName(d, dll, o, "RetrieveDocType",
                                                       "CMB_D005_RetrieveDocType")
                 .Show();
         },
         u"C4172", u"T4173(Retrieval Type|0|)", 48, IDOK, IDOK},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Must run for each case, since OnlyBox expects exactly one recorded box.
        QvEmu::ResetBoxes();
        // The second value is the state of the tick box, which stays clear here.
        QvEmu::ScriptBoxAnswers({{c.button, false}});
        EXPECT_EQ(c.run(), c.result);
        const QvEmu::ShownBox box = OnlyBox();
        EXPECT_EQ(box.caption, c.caption);
        EXPECT_EQ(box.text, c.text);
        EXPECT_EQ(box.style, c.style);
        EXPECT_EQ(box.owner, Owner());
    }
}

TEST_F(UiCstMessagesTest, FixedTextClassesShowTheirIdsAndStyle)
{
    IDataMgr* const d = &data;
    const std::u16string dll = kDll;
    const HWND o = Owner();
    const struct
    {
        const char* name;
        std::function<int()> run;
        UINT caption, text, style;
    } cases[] = {
        {"31", [&] { return CCstMessage_31(d, dll, o).Show(); }, 4061, 4062, 65},
        {"32", [&] { return CCstMessage_32(d, dll, o).ShowEx(4200, 4029); }, 4200, 4029, 48},
        {"44", [&] { return CCstMessage_44(d, dll, o).Show(); }, 4113, 4114, 65},
        {"50", [&] { return CCstMessage_50(d, dll, o).Show(); }, 4107, 4108, 48},
        {"51", [&] { return CCstMessage_51(d, dll, o).Show(); }, 4109, 4110, 48},
        {"68", [&] { return CCstMessage_68(d, dll, o).Show(); }, 4043, 4044, 48},
        {"70", [&] { return CCstMessage_70(d, dll, o).Show(); }, 4045, 4046, 48},
        {"75", [&] { return CCstMessage_75(d, dll, o).Show(); }, 4036, 4037, 48},
        {"76", [&] { return CCstMessage_76(d, dll, o).Show(); }, 4028, 4029, 48},
        {"78", [&] { return CCstMessage_78(d, dll, o).Show(); }, 4032, 4033, 65},
        {"79", [&] { return CCstMessage_79(d, dll, o).Show(); }, 4034, 4035, 48},
        {"80", [&] { return CCstMessage_80(d, dll, o).Show(); }, 4073, 4074, 48},
        {"81", [&] { return CCstMessage_81(d, dll, o).Show(); }, 4071, 4072, 48},
        {"87", [&] { return CCstMessage_87(d, dll, o).Show(); }, 4047, 4048, 48},
        {"94", [&] { return CCstMessage_94(d, dll, o).ShowEx(4200, 4029); }, 4200, 4029, 68},
        {"102", [&] { return CCstMessage_102(d, dll, o).ShowEx(4200, 4029); }, 4200, 4029, 65},
        {"104", [&] { return CCstMessage_104(d, dll, o).Show(); }, 4119, 4120, 48},
        {"106", [&] { return CCstMessage_106(d, dll, o).Show(); }, 4144, 4145, 48},
        {"107", [&] { return CCstMessage_107(d, dll, o).Show(); }, 4150, 4151, 48},
        {"108", [&] { return CCstMessage_108(d, dll, o).Show(); }, 4152, 4153, 48},
        {"109", [&] { return CCstMessage_109(d, dll, o).Show(); }, 4154, 4155, 48},
        {"110", [&] { return CCstMessage_110(d, dll, o).Show(); }, 4156, 4157, 48},
        {"111", [&] { return CCstMessage_111(d, dll, o).Show(); }, 4148, 4149, 48},
        {"112", [&] { return CCstMessage_112(d, dll, o).Show(); }, 4166, 4167, 48},
        {"114", [&] { return CCstMessage_114(d, dll, o).Show(); }, 4164, 4165, 48},
        {"116", [&] { return CCstMessage_116(d, dll, o).Show(); }, 4162, 4163, 48},
        {"117", [&] { return CCstMessage_117(d, dll, o).Show(); }, 4168, 4169, 48},
        {"120", [&] { return CCstMessage_120(d, dll, o).ShowEx(4200, 4029); }, 4200, 4029, 65},
    };
    // Works out the expected string from the id by the same rule as the string module. A caption
    // is taken as "C" and its number; a text uses the table when it has a row, so 4029 gives
    // "T4029" while 4062 gives "C4062".
    const auto Text = [](UINT id, bool caption) {
        const auto found = kTextInserts.find(id);
        if (!caption && found != kTextInserts.end())
            return TestText(id, found->second);
        return u"C" + Utf8ToWide(std::to_string(id));
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QvEmu::ResetBoxes();
        // The second button of each style: Cancel, or No; OK alone answers what it is given.
        const int second = c.style == 68 ? IDNO : IDCANCEL;
        // A box with OK alone is given Cancel, which it could not return by itself, so the check
        // below proves that the class hands the answer on unchanged.
        QvEmu::ScriptBoxAnswers({{second, false}});
        EXPECT_EQ(c.run(), second);
        const QvEmu::ShownBox box = OnlyBox();
        EXPECT_EQ(box.caption, Text(c.caption, true));
        EXPECT_EQ(box.text, Text(c.text, false));
        EXPECT_EQ(box.style, c.style);
    }
}

TEST_F(UiCstMessagesTest, ACaptionWithoutStringStillShows)
{
    // Id 9999 is not in the string module. Nothing is scripted either, and the box then answers
    // with its first button, Yes.
    EXPECT_EQ(CCstMessage_94(&data, kDll, Owner()).ShowEx(9999, 4029), IDYES);
    const QvEmu::ShownBox box = OnlyBox();
    EXPECT_EQ(box.caption, u"");
    EXPECT_EQ(box.text, u"T4029");
}

TEST_F(UiCstMessagesTest, RangeHintGoesWithAllThatFollowsAndOneLineFeedBecomesASpace)
{
    const struct
    {
        std::u16string value, shown;
    } cases[] = {
        {u"12[1\uFF5E99]\nmore text", u"12"},
        {u"first\nsecond\nthird", u"first second\nthird"},
        {u"a\nb[1\uFF5E99]", u"a b"},
        {u"12[1~99]", u"12[1~99]"}, // an ASCII tilde is no hint
        {u"[1\uFF5E99]", u""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(WideToUtf8(c.value));
        QvEmu::ResetBoxes();
        (void)CCstMessage_01(&data, kDll, Owner()).ShowEx(c.value, u"1", u"99");
        EXPECT_EQ(OnlyBox().text, u"T4031(" + c.shown + u"|1|99)");
    }
}

TEST_F(UiCstMessagesTest, HalfOfTheMaximumTruncatesTowardZero)
{
    // -31 gives -15, where rounding down would give -16. Leading blanks are skipped and reading
    // stops at the first non-digit, so "  9x" is 9 and its half 4. A number too large for 32 bits
    // is held at 2147483647, whose half is 1073741823.
    const struct
    {
        std::u16string maximum, half;
    } cases[] = {
        {u"31", u"15"}, {u"-31", u"-15"}, {u"abc", u"0"},
        {u"", u"0"},    {u"  9x", u"4"},  {u"99999999999", u"1073741823"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(WideToUtf8(c.maximum));
        EXPECT_EQ(HalfOfMaximum(c.maximum), c.half);
    }
    // A missing maximum shows empty with a half of "0".
    manager.featureAttributes.erase("UserName/*MaxLength:");
    (void)CCstMessage_24(&data, kDll, Owner(), "UserName").Show();
    EXPECT_EQ(OnlyBox().text, u"T4017(User Name|1||0)");
}

TEST_F(UiCstMessagesTest, LeadingSettingWithoutTextShowsNothing)
{
    // JobType still has an option name for SecurePrint; taking away its title is enough to leave
    // the setting without text.
    manager.titles.erase("JobType");
    EXPECT_FALSE(CCstMessage_07_forNullUserID(&data, kDll, Owner()).ShowEx("JobType", "X"));
    EXPECT_FALSE(CCstMessage_42_forNullMailboxNumber(&data, kDll, Owner()).ShowEx("JobType", "X"));
    // Zero is no button id, so a caller can tell a box that was not shown from one that was
    // answered. The conflicts passed along do not make the box appear by themselves.
    EXPECT_EQ(CCstMessage_25(&data, kDll, Owner()).ShowDefault("JobType", "X", conflicts), 0);
    // A feature the messages never name counts as one without text.
    EXPECT_EQ(CCstMessage_26(&data, kDll, Owner()).ShowEx("PDLKind", "PCL", conflicts), 0u);
    EXPECT_TRUE(QvEmu::ShownBoxes().empty());
}

// The inner message cannot be made, as when memory runs out.
template <class Outer, class Inner>
class CWithoutInner : public Outer
{
public:
    using Outer::Outer;

protected:
    // The override has to match the outer class's own factory, so Inner must be the very type that
    // class creates; any other choice does not compile.
    std::unique_ptr<Inner> MakeInner() override { return nullptr; }
};

TEST_F(UiCstMessagesTest, InnerMessagesThatCannotBeMadeAnswerAllBitsSet)
{
    // The extra brackets keep the comma between the template arguments from splitting the macro's
    // arguments. The expected value is -1 read as unsigned, which differs from the 0 of a message
    // that had nothing to show.
    EXPECT_EQ((CWithoutInner<CCstMessage_26, CCstMessage_25>(&data, kDll, Owner())
                   .ShowEx("Staple", "TopLeft", conflicts)),
              4294967295u);
    EXPECT_EQ(
        (CWithoutInner<CCstMessage_34, CCstMessage_16>(&data, kDll, Owner()).ShowEx(conflicts)),
        4294967295u);
    EXPECT_EQ(
        (CWithoutInner<CCstMessage_35, CCstMessage_16>(&data, kDll, Owner()).ShowEx(conflicts)),
        4294967295u);
    EXPECT_TRUE(QvEmu::ShownBoxes().empty());
}

TEST_F(UiCstMessagesTest, CustomFormLimitFollowsTheSharingValue)
{
    // For the sharing feature the new option decides, for any other feature the current sharing
    // value does. "Off" selects the local limit 15; "On" and even an unknown value such as
    // "Shared" select the common limit 20. If the current value is needed but cannot be read,
    // nothing is shown and the answer is false.
    const struct
    {
        const char* feature;
        const char* option;
        const char* current; // "ShareCustomForm"; null: cannot be read
        bool shown;
        const char16_t* text;
        bool result;
    } cases[] = {
        {"ShareCustomForm", "Off", "On", true, u"T4082(15)", true},
        {"ShareCustomForm", "On", "Off", true, u"T4082(20)", true},
        {"PaperSize", "A4", "Off", true, u"T4082(15)", true},
        {"PaperSize", "A4", "Shared", true, u"T4082(20)", true},
        {"PaperSize", "A4", nullptr, false, u"", false},
        // The option decides for the sharing feature, even when its current value cannot be read.
        {"ShareCustomForm", "Off", nullptr, true, u"T4082(15)", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.feature) + "=" + c.option);
        QvEmu::ResetBoxes();
        // The option map lives through the whole loop, so each case sets or erases the value anew
        // and does not inherit the one before.
        if (c.current != nullptr)
            manager.options["ShareCustomForm"] = c.current;
        else
            manager.options.erase("ShareCustomForm");
        // Cancel is scripted to show that the button plays no part: the answer is true whenever
        // the box appeared.
        QvEmu::ScriptBoxAnswers({{IDCANCEL, false}});
        EXPECT_EQ(CCstMessage_100(&data, kDll, Owner()).ConfirmChange(c.feature, c.option, {}),
                  c.result);
        // ASSERT, because the lines below read the first recorded box.
        ASSERT_EQ(QvEmu::ShownBoxes().size(), c.shown ? 1u : 0u);
        if (c.shown) {
            EXPECT_EQ(QvEmu::ShownBoxes()[0].text, c.text);
        }
    }

    // The common limit in decimal: leading zeros go, a missing or non-numeric value shows as 0.
    const struct
    {
        const char* value; // null: missing
        const char16_t* text;
    } limits[] = {{"007", u"T4080(7)"}, {"many", u"T4080(0)"}, {nullptr, u"T4080(0)"}};
    for (const auto& l : limits) {
        QvEmu::ResetBoxes();
        if (l.value != nullptr)
            manager.descriptionValues["*MaxCommonForm:"] = l.value;
        else
            manager.descriptionValues.erase("*MaxCommonForm:");
        // No answer is scripted, so the box takes OK and the change is confirmed, whatever limit
        // the text shows.
        EXPECT_TRUE(CCstMessage_99(&data, kDll, Owner()).ConfirmChange("", "", {}));
        EXPECT_EQ(OnlyBox().text, l.text);
    }
}

TEST_F(UiCstMessagesTest, PerfectBindingEndsWithTwoLineFeedsBeforeVersion6)
{
    // One line feed ends the text in either version; below version 6 two more follow, which makes
    // three for 5.1.
    const struct
    {
        DWORD major, minor;
        const char16_t* text;
    } cases[] = {
        {5, 1, u"T4171 L(Duplex=Long Edge)\n\n\n"},
        {6, 0, u"T4171 L(Duplex=Long Edge)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.major);
        QvEmu::ResetBoxes();
        QvEmu::COsVersion version;
        version.major = c.major;
        version.minor = c.minor;
        // Set before the message runs, since the text depends on the version in force when it is
        // shown.
        QvEmu::SetOsVersion(version);
        QvEmu::ScriptBoxAnswers({{IDYES, false}});
        // Pairs of the changed feature are left out.
        EXPECT_TRUE(
            CCstMessage_118(&data, kDll, Owner())
                .ShowEx("Staple", "TopLeft",
                        {{"Staple", "None"}, {"Duplex", "LongEdge"}, {"Staple", "TopLeft"}}));
        const QvEmu::ShownBox box = OnlyBox();
        // This message carries a tick box, which the next test uses to turn warnings off.
        EXPECT_TRUE(box.hasCheck);
        EXPECT_EQ(box.text, c.text);
    }
}

TEST_F(UiCstMessagesTest, PerfectBindingTickedTurnsWarningsOff)
{
    std::u16string prnId;
    ASSERT_TRUE(GetOrCreatePrnId(Printer(), &prnId));
    // Yes with the tick box set; the second value is the one under test.
    QvEmu::ScriptBoxAnswers({{IDYES, true}});
    // The constraint action's call lists the settings that change along.
    CCstMessage_118 message(&data, kDll, Owner());
    // Calling through the base class picks its ShowEx with two setting lists. The recorded tick
    // shows that the call still ends in the derived message.
    CCstMessage_08& asAction = message;
    EXPECT_TRUE(
        asAction.ShowEx("PerfectBinding", "On", {{"PDLKind", "PCL"}}, {{"Duplex", "LongEdge"}}));
    EXPECT_TRUE(OnlyBox().checked);
    // The fixture starts with "Show", so the new value can only come from the ticked box.
    EXPECT_EQ(manager.options["WarningDisplaying"], "NotShow");
}

TEST_F(UiCstMessagesTest, CreatorsPickByWarningNameThenByActionCode)
{
    CCstMessageCreator_AddCustomForm add(&data, kDll, Owner());
    CCstMessageCreator_ShareCustomForm share(&data, kDll, Owner());
    CCstMessageCreator_EnablePerfectBinding binding(&data, kDll, Owner());
    // The casts give both creators one pointer type, which the braced list needs. The two form
    // creators are held to the same answers.
    for (CCstMessageCreator* forms :
         {static_cast<CCstMessageCreator*>(&add), static_cast<CCstMessageCreator*>(&share)}) {
        // The created message lives until the end of the full expression, so the cast and the
        // comparison must stay within it.
        EXPECT_NE(dynamic_cast<CCstMessage_99*>(
                      forms->CreateByActionType(kActionChange, "WARNING_99").get()),
                  nullptr);
        EXPECT_NE(dynamic_cast<CCstMessage_100*>(
                      forms->CreateByActionType(kActionChange, "WARNING_100").get()),
                  nullptr);
        // Neither form creator has a class for this name, so the action code decides and a change
        // gives the general class.
        EXPECT_NE(dynamic_cast<CCstMessage_16*>(
                      forms->CreateByActionType(kActionChange, "WARNING_118").get()),
                  nullptr);
    }
    // Kept in a variable because the checks below read the data manager, owner and module names
    // that the creator must pass on.
    const auto perfect = binding.CreateByActionType(kActionSelectionChange, "WARNING_118");
    EXPECT_NE(dynamic_cast<CCstMessage_118*>(perfect.get()), nullptr);
    EXPECT_EQ(perfect->GetDataMgr(), &data);
    EXPECT_EQ(perfect->GetOwnerWindow(), Owner());
    EXPECT_EQ(perfect->GetResourceDllName(), kDll);
    // WARNING_99 belongs to the form creators. This one does not take the name and goes by the
    // action code, which leads to CCstMessage_07.
    EXPECT_NE(dynamic_cast<CCstMessage_07*>(
                  binding.CreateByActionType(kActionNotAllow, "WARNING_99").get()),
              nullptr);
    // The core's plain message for a code without a box.
    const auto plain = binding.CreateByActionType(kActionNormal, "");
    // ASSERT, since the next line uses the pointer. The plain message answers 0 and needs no
    // scripted button.
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->Show(), 0);

    // The user interface's selection messages ask Yes or No.
    QvEmu::ScriptBoxAnswers({{IDNO, false}});
    // No is turned into false. The two empty lists do not keep the box from being shown.
    EXPECT_FALSE(CCstMessage_08(&data, kDll, Owner()).ShowEx("Staple", "TopLeft", {}, {}));
    EXPECT_EQ(OnlyBox().style, static_cast<UINT>(MB_YESNO | MB_ICONINFORMATION));
}

} // namespace
