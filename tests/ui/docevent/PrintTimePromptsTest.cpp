// The start of a document: the print-time checks in their order, the owner of their boxes, the
// form job on a shared printer, the secure-print values, the accounting popup rule, the one-time
// fax file, and the credentials prompt with the stand-in components.
#include "ui/docevent/PrintTimeChecks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/jobcontrol/JobInfoBlock.h"
#include "core/util/HexText.h"
#include "core/util/Scrambler.h"
#include "core/util/TextConvert.h"
#include "tests/support/TestFiles.h"
#include "tests/ui/docevent/DocEventTestSupport.h"
#include "tests/ui/fax/FaxTestSupport.h"
#include "tools/outside/OutsideRecorder.h"
#include "ui/docevent/AccountingPrompts.h"
#include "ui/docevent/CDocEventPCLRDK.h"
#include "ui/docevent/CredentialsPrompt.h"
#include "ui/sheet/CDspCreator.h"
#include "ui/sheet/CDspDlg.h"
#include "ui/extension/MultiSz.h"
#include "ui/settings/SecurePrintRules.h"
#include "platform/WinCom.h"
#include "platform/WinFile.h"
#include "platform/WinIni.h"
#include "platform/WinModule.h"
#include "platform/WinNls.h"
#include "platform/WinReg.h"
#include "platform/WinUser.h"
#include "platform/emu/EmuCom.h"
#include "platform/emu/EmuMachine.h"
#include "platform/emu/EmuProcess.h"
#include "platform/emu/EmuSpooler.h"
#include "platform/emu/EmuSystem.h"
#include "platform/emu/EmuUser.h"

namespace {

using namespace Qvpf;
using QvSample::ESampleCore;
using Settings = std::vector<std::pair<std::string, std::string>>;

// Widens access to the hand-over mode, a member that tests could not otherwise set, so a case can
// choose between kHandOverDeferred and kHandOverDirect before it calls the check under test.
class CEvent : public QvTest::CScriptedEvent<CDocEventPCLRDK>
{
public:
    using QvTest::CScriptedEvent<CDocEventPCLRDK>::CScriptedEvent;
    void SetHandOverMode(uint8_t mode) { m_handOverMode = mode; }
};

// The captions of the boxes shown since the last reset, as string ids.
class PrintTimePromptsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_driver = QvTest::OpenDocEventPrinter(ESampleCore::Unidrv);
        ASSERT_TRUE(m_driver);
        // Registering a name hands back the maker that stood there before. Passing nullptr is
        // therefore just a way to read the row, and the next call puts the same maker back, so
        // setup leaves the table as it found it.
        m_d030 = CDspCreator::RegisterDialog("DLG_D030_EnterUserDetails", nullptr);
        (void)CDspCreator::RegisterDialog("DLG_D030_EnterUserDetails", m_d030);
    }
    // Undoes what a test did to process-wide state. The dialog row matters most: a test that
    // registers its own maker would otherwise leave it in place for the tests that follow.
    void TearDown() override
    {
        (void)CDspCreator::RegisterDialog("DLG_D030_EnterUserDetails", m_d030);
        QvEmu::SetCommandLine(u"");
        // The helper is released while m_driver is still open, since members are destroyed only
        // after TearDown. The login-name test keeps the same order when it swaps drivers.
        QvTest::ReleaseEventCoreHelper();
    }

    // A started ordinary document (its own checks pass) whose model then takes the settings.
    std::unique_ptr<CEvent> Started(const std::string& jobType, const Settings& settings = {})
    {
        // The event works on the printer of m_driver, so the driver has to stay open as long as
        // the returned event is in use.
        auto event = std::make_unique<CEvent>(m_driver->Printer());
        event->renderer.devmode = QvTest::DevmodeWith(*m_driver, {});
        std::vector<BYTE> app = m_driver->Devmode();
        // The document is created and started before the case's settings are applied. The start
        // thus runs its checks on plain defaults, and the settings are first seen by the function
        // that the test calls itself.
        EXPECT_EQ(event->CreateDc(app), 1);
        EXPECT_EQ(event->StartDoc(), 1);
        // Settings are applied in list order, so a feature named twice ends with its later value.
        for (const auto& [feature, option] : settings) {
            // The option is first tried as a plain option string. Where that is not accepted, such
            // as for free text, the wide-text setter gets the same value. The widening copies char
            // by char, so values in the tables must stay ASCII.
            HRESULT set = event->Model().SetCurrentOptionString(feature, option);
            if (set != S_OK)
                set = event->Model().SetCurrentOptionW(feature,
                                                       std::u16string(option.begin(), option.end()));
            EXPECT_EQ(set, S_OK) << feature << " " << option;
        }
        // The job type is written straight into the job info after the start, replacing what the
        // start put there. It does not make the type fixed, which is why the tests on fixed types
        // go through EnforceJobType and DetermineJobType.
        EXPECT_TRUE(event->JobInfo().SetText(JobInfoId::kJobType, jobType));
        // Drops whatever the start recorded, so Captions() afterwards lists only the boxes of the
        // call under test.
        QvEmu::ResetBoxes();
        return event;
    }
    // The resource string a box's caption came from: its id among the expected ones, or 0.
    std::u16string Text(CEvent& event, UINT id)
    {
        // The expected text is looked up by id through the same kind of message context that the
        // checks use. Comparisons therefore follow the driver's resources and need no literal
        // captions.
        CPrintTimeMessageContext context(event);
        std::u16string text;
        (void)context.Data().LoadStringFromDlls(context.ResourceDll(), id, text);
        return text;
    }
    // Collects the captions in the order in which the emulator recorded the boxes, so comparing
    // the whole vector checks both the count and the texts.
    std::vector<std::u16string> Captions()
    {
        std::vector<std::u16string> captions;
        for (const auto& box : QvEmu::ShownBoxes())
            captions.push_back(box.caption);
        return captions;
    }
    // Writes the enforced job type into the driver's configuration file. This alone changes
    // nothing in a running event: DetermineJobType has to be called afterwards to pick it up. In
    // the tests here "6" comes out as Form and "1" as SecurePrint.
    void EnforceJobType(const char16_t* value)
    {
        const std::u16string cfg = QvEmu::DriverFolder() + u"\\QVVantorC7.cfg";
        ASSERT_TRUE(WritePrivateProfileStringW(u"Halden_Morvik_QV_Vantor_Color_7",
                                               u"JobType.enforced", value, cfg.c_str()));
    }

    // Held by pointer so that a test can close the driver and open another one with a changed
    // description in its place.
    std::unique_ptr<QvEmu::CUiDriver> m_driver;
    CDspCreator::Maker<CDspBase> m_d030 = nullptr; // the row the tests stand over
};

TEST_F(PrintTimePromptsTest, ChecksRunInOrderAndTheFirstBoxEndsThem)
{
    // Accounting is Standard and the popup is off, the combination under which the account ID and
    // billing checks apply. Cases that need another system or the popup on give their own list and
    // do not go through the helper below.
    const Settings standard = {{"AccountingSystem", "Standard"}, {"AccountPopup_Admin", "Off"}};
    auto with = [&](Settings more) {
        Settings all = standard;
        all.insert(all.end(), more.begin(), more.end());
        return all;
    };
    // A result of -1 goes with exactly one box and 1 with none. Mailbox "0" is refused but "00"
    // passes, so the number is judged as text. The one-digit billing password fails a minimum of
    // 9, while fifteen digits pass a minimum of 3. With an empty billing ID the missing password
    // is not held against the job, even at a minimum of 5.
    const struct
    {
        const char* name;
        const char* jobType;
        Settings settings;
        UINT caption; // 0: no box
        int32_t result;
    } cases[] = {
        {"mailbox 0", "SaveToMailBox", {{"MailboxNumber", "0"}}, 4152, -1},
        {"mailbox 00 is a box", "SaveToMailBox", {{"MailboxNumber", "00"}}, 0, 1},
        {"form not fixed", "Form", {}, 0, 1},
        {"not standard accounting", "NormalPrint", {{"AccountingSystem", "DepartmentCode"}}, 0, 1},
        {"popup on: the dialog asks", "NormalPrint",
         {{"AccountingSystem", "Standard"}, {"AccountPopup_Admin", "On"}}, 0, 1},
        {"no owner, account ID", "NormalPrint", with({{"SelectAccountingID", "UserID"}}), 4036,
         -1},
        {"no owner, selection None", "NormalPrint", with({}), 0, 1},
        {"no owner, billing ID selection", "NormalPrint",
         with({{"SelectAccountingID", "UserID"}, {"AccountIDSelection", "BillingID"}}), 0, 1},
        {"owner entered", "NormalPrint",
         with({{"SelectAccountingID", "UserID"},
               {"SpecifyJobOwnerName_Admin", "EnterName"},
               {"JobOwnerName_Admin", "ann"}}),
         0, 1},
        {"billing password short", "NormalPrint",
         with({{"AccountIDSelection", "BillingID"}, {"BillingID_Admin", "77"},
               {"BillingIDPassword_Admin", "1"}, {"MinDigitPasscode", "9"}}),
         4016, -1},
        {"billing password long enough", "NormalPrint",
         with({{"AccountIDSelection", "BillingID"}, {"BillingID_Admin", "77"},
               {"BillingIDPassword_Admin", "123456789012345"}, {"MinDigitPasscode", "3"}}),
         0, 1},
        {"minimum 0 never too short", "NormalPrint",
         with({{"AccountIDSelection", "BillingID"}, {"BillingID_Admin", "77"},
               {"MinDigitPasscode", "0"}}),
         0, 1},
        {"no billing ID", "NormalPrint",
         with({{"AccountIDSelection", "BillingID"}, {"BillingID_Admin", ""},
               {"MinDigitPasscode", "5"}}),
         0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto event = Started(c.jobType, c.settings);
        EXPECT_EQ(RunPrintTimeChecks(*event), c.result);
        const auto captions = Captions();
        if (c.caption == 0) {
            EXPECT_TRUE(captions.empty());
        } else {
            // The failing check has to be the last one to speak: a second caption here would mean
            // that the run went on after its first box.
            ASSERT_EQ(captions.size(), 1u);
            if (c.caption != 4016) { // the passcode message names its own caption
                EXPECT_EQ(captions[0], Text(*event, c.caption));
            }
        }
    }
}

TEST_F(PrintTimePromptsTest, AFixedFormJobNeedsItsFormName)
{
    // Starts as a normal job without any enforcement, so the start itself passes. Enforcement is
    // written only afterwards and takes effect in the explicit DetermineJobType call.
    auto event = Started("NormalPrint");
    EnforceJobType(u"6");
    EXPECT_TRUE(event->DetermineJobType());
    ASSERT_TRUE(event->JobTypeFixed());
    EXPECT_EQ(event->JobInfo().GetText(JobInfoId::kJobType), "Form");
    // The same Form job passes in the table test above, where its type is not fixed. Only the
    // fixed type makes the missing form name fatal.
    EXPECT_EQ(RunPrintTimeChecks(*event), -1);
    EXPECT_EQ(Captions(), (std::vector<std::u16string>{Text(*event, 4156)}));
}

TEST_F(PrintTimePromptsTest, TheOwnerIsNoThirtyTwoBitWindowInThePrintHost)
{
    // Adding a window makes it neither active nor foreground, so the first query below still finds
    // no owner.
    const HWND active = QvEmu::AddWindow({nullptr, u"App", u"Report"});
    // The flag marks the process as a 32-bit one, and its id is then tied to the foreign window.
    const DWORD wow = QvEmu::AddProcess({u"app32.exe", true});
    const HWND foreign = QvEmu::AddWindow({nullptr, u"App32", u"Old", nullptr, u"", wow});
    EXPECT_EQ(GetMessageOwner(false), nullptr);
    QvEmu::SetForegroundWindow(foreign);
    EXPECT_EQ(GetMessageOwner(false), foreign);
    // The foreground window serves as a fallback owner, but in the print host a window of a 32-bit
    // process is passed over and the box gets no owner at all.
    EXPECT_EQ(GetMessageOwner(true), nullptr);
    QvEmu::SetActiveWindow(active);
    // The active window is found first, although the 32-bit window is still in the foreground.
    EXPECT_EQ(GetMessageOwner(true), active);
    // The boxes take it.
    auto event = Started("SaveToMailBox", {{"MailboxNumber", "0"}});
    // Repeats the lookup through a real check, to show that the owner reaches the box and is not
    // just computed.
    EXPECT_EQ(RunPrintTimeChecks(*event), -1);
    ASSERT_EQ(QvEmu::ShownBoxes().size(), 1u);
    EXPECT_EQ(QvEmu::ShownBoxes()[0].owner, active);
}

TEST_F(PrintTimePromptsTest, AFormJobOnASharedNetworkPrinterAsksFirst)
{
    // Has to come before the events are started, as the shared network state belongs to the
    // printer and not to a single case.
    QvTest::MarkSampleSharedNetwork();

    // Success takes both an OK and an escape that answers nonzero. Cancel stops before the escape
    // is sent. With PCL the box is a plain refusal, so even a scripted OK gives false. With the
    // direct hand-over there is nothing to ask and the job passes with no box and no escape.
    const struct
    {
        const char* name;
        const char* pdl;
        uint8_t mode;
        int answer;
        int escapeResult;
        bool result;
        UINT caption; // 0: no box
        size_t escapes;
    } cases[] = {
        {"OK, escape done", "RDK", CDocEvent::kHandOverDeferred, IDOK, 1, true, 4113, 1},
        {"OK, escape answers 0", "RDK", CDocEvent::kHandOverDeferred, IDOK, 0, false, 4113, 1},
        {"Cancel", "RDK", CDocEvent::kHandOverDeferred, IDCANCEL, 1, false, 4113, 0},
        {"PCL refuses", "PCL", CDocEvent::kHandOverDeferred, IDOK, 1, false, 4119, 0},
        {"handed over directly", "RDK", CDocEvent::kHandOverDirect, IDOK, 1, true, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto event = Started("Form", {{"PDLKind", c.pdl}});
        event->SetHandOverMode(c.mode);
        // Sets what the renderer answers to this one escape. 0 counts as a failure, even after the
        // user has agreed.
        event->renderer.results[kRdkEscDisableFormFile] = c.escapeResult;
        QvEmu::ScriptBoxAnswers({{c.answer}});
        // Asked before ConfirmFormJob. This query shows no box of its own, so the captions checked
        // below belong to the confirmation alone.
        EXPECT_EQ(IsFormJobOnSharedPrinter(*event), c.mode == CDocEvent::kHandOverDeferred);
        EXPECT_EQ(ConfirmFormJob(*event), c.result);
        EXPECT_EQ(Captions(), c.caption == 0 ? std::vector<std::u16string>{}
                                             : std::vector<std::u16string>{Text(*event, c.caption)});
        const auto inputs = event->renderer.Inputs(kRdkEscDisableFormFile);
        ASSERT_EQ(inputs.size(), c.escapes);
        if (c.escapes != 0) {
            // The escape input is the number 1 as a 32-bit little-endian value.
            EXPECT_EQ(inputs[0], (std::vector<BYTE>{1, 0, 0, 0}));
        }
        QvEmu::ResetBoxes();
    }
}

// Calls the secure-print check directly, so its plain true or false is seen without the return
// codes and last error that PrepareAccounting adds.
TEST_F(PrintTimePromptsTest, SecurePrintNeedsItsUserIdAndAPasscodeOfTheMinimum)
{
    // A missing user ID ends the job whatever the answer is, while a short passcode leaves a
    // choice. With "12" against a minimum of 4, OK turns the job into NormalPrint and returns
    // true. Cancel returns false and leaves the job type alone. The last column catches a
    // downgrade that happens in the wrong case.
    const struct
    {
        const char* name;
        const char* jobType;
        Settings settings;
        int answer;
        bool result;
        UINT caption;
        const char* jobTypeAfter;
    } cases[] = {
        {"no user ID", "SecurePrint", {{"SecurePrintPasscode", "1234"}}, IDOK, false, 4150,
         "SecurePrint"},
        {"sample print needs one too", "SamplePrint", {}, IDOK, false, 4150, "SamplePrint"},
        {"normal print needs none", "NormalPrint", {}, IDOK, true, 0, "NormalPrint"},
        {"passcode long enough", "SecurePrint",
         {{"SecurePrintUserID", "ann"}, {"SecurePrintPasscode", "1234"},
          {"MinDigitPasscode", "4"}},
         IDOK, true, 0, "SecurePrint"},
        {"short: OK prints normally", "SecurePrint",
         {{"SecurePrintUserID", "ann"}, {"SecurePrintPasscode", "12"}, {"MinDigitPasscode", "4"}},
         IDOK, true, 4032, "NormalPrint"},
        {"short: Cancel fails", "SecurePrint",
         {{"SecurePrintUserID", "ann"}, {"SecurePrintPasscode", "12"}, {"MinDigitPasscode", "4"}},
         IDCANCEL, false, 4032, "SecurePrint"},
        // Only the texts "0" to "12" count as a minimum.
        {"minimum 04 is none", "SecurePrint",
         {{"SecurePrintUserID", "ann"}, {"SecurePrintPasscode", "1"}, {"MinDigitPasscode", "04"}},
         IDOK, true, 0, "SecurePrint"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto event = Started(c.jobType, c.settings);
        QvEmu::ScriptBoxAnswers({{c.answer}});
        CPrintTimeMessageContext context(*event);
        EXPECT_EQ(CheckSecurePrintValues(context), c.result);
        EXPECT_EQ(Captions(), c.caption == 0 ? std::vector<std::u16string>{}
                                             : std::vector<std::u16string>{Text(*event, c.caption)});
        // The downgrade is written into the job info, so later steps that read the job type from
        // there see a normal print.
        EXPECT_EQ(event->JobInfo().GetText(JobInfoId::kJobType), c.jobTypeAfter);
    }
}

TEST_F(PrintTimePromptsTest, TheLoginNameIsTheSecurePrintUserIdOnlyUnderItsRules)
{
    // The switches the sample lacks, each added to its description by itself.
    auto pickOne = [](const std::string& feature, const std::string& first,
                      const std::string& second) {
        return "*Feature: " + feature + "\n{\n    *OEMDataType: TEMPORARY\n    *DataType: BYTE\n" +
               "    *InputType: PickOne\n    *DefaultOption: " + first + "\n    *Option: " + first +
               "\n    {\n        *Value: 0\n    }\n    *Option: " + second +
               "\n    {\n        *Value: 1\n    }\n}\n";
    };
    const std::string type = pickOne("pfsst_AccountingType", "Standard", "Simple");
    const std::string oem = pickOne("pfsst_OEM", "QV", "Orsolo");
    const std::string source = pickOne("SpecifySecurePrintUserID", "EnterName", "LoginName");
    // The accounting type decides first, and the OEM counts only when the description has no
    // accounting type. With the type at Standard the answer is false although the OEM and the
    // source would both fit. The source feature has to exist as well: simple accounting on its
    // own, without SpecifySecurePrintUserID, still gives false.
    const struct
    {
        const char* name;
        std::string lines; // added to the sample's description
        Settings settings;
        bool fromLoginName;
    } cases[] = {
        {"the sample itself: nothing to read", "", {}, false},
        {"simple accounting", type + oem + source,
         {{"pfsst_AccountingType", "Simple"}, {"SpecifySecurePrintUserID", "LoginName"}}, true},
        {"an entered ID", type + oem + source,
         {{"pfsst_AccountingType", "Simple"}, {"SpecifySecurePrintUserID", "EnterName"}}, false},
        {"another accounting type outweighs the OEM", type + oem + source,
         {{"pfsst_AccountingType", "Standard"},
          {"pfsst_OEM", "Orsolo"},
          {"SpecifySecurePrintUserID", "LoginName"}},
         false},
        {"no accounting type: the OEM decides", oem + source,
         {{"pfsst_OEM", "Orsolo"}, {"SpecifySecurePrintUserID", "LoginName"}}, true},
        {"no accounting type, another OEM", oem + source,
         {{"pfsst_OEM", "QV"}, {"SpecifySecurePrintUserID", "LoginName"}}, false},
        {"no source to read", type, {{"pfsst_AccountingType", "Simple"}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The helper must go before the driver that it was made for. The description is read when
        // the printer is opened, so each case needs a newly opened driver to see its own added
        // features.
        QvTest::ReleaseEventCoreHelper();
        m_driver.reset(); // the printer's driver is updated under it
        m_driver = c.lines.empty() ? QvTest::OpenDocEventPrinter(ESampleCore::Unidrv)
                                   : QvTest::OpenDocEventPrinterWith(ESampleCore::Unidrv, c.lines);
        ASSERT_TRUE(m_driver);
        Settings settings = c.settings;
        // A passcode is supplied in all cases, so the missing user ID is what decides the outcome.
        settings.push_back({"SecurePrintPasscode", "1234"});
        auto event = Started("SecurePrint", settings);
        CPrintTimeMessageContext context(*event);
        // The rule is checked by itself first and then through the check that uses it, so a
        // failure shows which of the two is wrong.
        EXPECT_EQ(IsSecurePrintUserIDFromLoginName(context.Data()), c.fromLoginName);
        // No user ID was entered: the login name lets the job go on, else the box asks for one.
        EXPECT_EQ(CheckSecurePrintValues(context), c.fromLoginName);
        EXPECT_EQ(Captions(), c.fromLoginName ? std::vector<std::u16string>{}
                                              : std::vector<std::u16string>{Text(*event, 4150)});
        EXPECT_EQ(event->JobInfo().GetText(JobInfoId::kJobType), "SecurePrint");
    }
}

// The counterpart of the short passcode case above. A fixed type cannot be changed to NormalPrint,
// so the message is 4034 instead of 4032, and the job ends with its type unchanged.
TEST_F(PrintTimePromptsTest, AFixedSecureJobWithAShortPasscodeCannotGoOn)
{
    auto event = Started("NormalPrint");
    EnforceJobType(u"1");
    EXPECT_TRUE(event->DetermineJobType());
    ASSERT_TRUE(event->JobTypeFixed());
    // Two characters against a minimum of six. The user ID is set so that the check gets past the
    // ID message and reaches the passcode.
    ASSERT_EQ(event->Model().SetCurrentOptionW("SecurePrintUserID", u"ann"), S_OK);
    ASSERT_EQ(event->Model().SetCurrentOptionW("SecurePrintPasscode", u"12"), S_OK);
    ASSERT_EQ(event->Model().SetCurrentOptionW("MinDigitPasscode", u"6"), S_OK);
    // Clears the thread's last error, so the value read below can only come from the call and not
    // from earlier setup.
    SetLastError(0);
    EXPECT_EQ(PrepareAccounting(*event), -1);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PRINT_CANCELLED));
    EXPECT_EQ(Captions(), (std::vector<std::u16string>{Text(*event, 4034)}));
    EXPECT_EQ(event->JobInfo().GetText(JobInfoId::kJobType), "SecurePrint");
}

TEST_F(PrintTimePromptsTest, TheAccountingDialogShowsOnlyWhereItsPopupIsNeeded)
{
    // The popup switch is necessary but not enough. With SelectAccountingID at None there is
    // nothing to ask for, and a fax with billing IDs shows no dialog even though an account ID is
    // selected. The last case sets AccountMode to User and turns on only the user's switch, which
    // shows that the mode picks the switch that is read.
    const struct
    {
        const char* name;
        const char* jobType;
        Settings settings;
        bool required;
    } cases[] = {
        {"popup off", "NormalPrint", {{"AccountPopup_Admin", "Off"}}, false},
        {"popup on", "NormalPrint", {{"AccountPopup_Admin", "On"}, {"SelectAccountingID", "UserID"}},
         true},
        {"user ID and account ID without an account", "NormalPrint",
         {{"AccountPopup_Admin", "On"}, {"SelectAccountingID", "None"}}, false},
        {"fax without an account", "Fax",
         {{"AccountPopup_Admin", "On"}, {"AccountIDSelection", "UseAll"},
          {"SelectAccountingID", "None"}},
         false},
        {"fax with billing IDs", "Fax",
         {{"AccountPopup_Admin", "On"}, {"AccountIDSelection", "BillingID"},
          {"SelectAccountingID", "AccountID"}},
         false},
        {"the user's popup", "NormalPrint",
         {{"AccountMode", "User"}, {"AccountPopup_User", "On"}, {"SelectAccountingID", "UserID"}},
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto event = Started(c.jobType, c.settings);
        EXPECT_EQ(IsAccountingPopupRequired(event->Model(), c.jobType), c.required);
    }

    // Standard accounting with the popup where no dialog can be made: the message and a cancel.
    CDspCreator::RegisterDialog("DLG_D030_EnterUserDetails",
                                [](CSystemUIInfo*, IDataMgr*, bool,
                                   const std::string&) -> std::unique_ptr<CDspBase> {
                                    return nullptr;
                                });
    // Unlike the events of the loop, this one selects Standard accounting and sets the
    // administrator mode openly. It is used for both runs below, so the registered maker is the
    // only thing that differs between them.
    auto event = Started("NormalPrint", {{"AccountingSystem", "Standard"},
                                         {"AccountMode", "Administrator"},
                                         {"AccountPopup_Admin", "On"},
                                         {"SelectAccountingID", "UserID"}});
    SetLastError(0);
    EXPECT_EQ(PrepareAccounting(*event), -1);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PRINT_CANCELLED));
    EXPECT_EQ(Captions(), (std::vector<std::u16string>{Text(*event, 4028)}));

    // A dialog that confirms: no message, the document goes on. The test's class takes the
    // name's row, as the dialog rooms register theirs.
    struct COkDialog : CDspDlg
    {
        using CDspDlg::CDspDlg;
        // Answers at once without showing anything, which stands for a user who confirms.
        INT_PTR Open() override { return IDOK; }
    };
    CDspCreator::RegisterDialog(
        "DLG_D030_EnterUserDetails",
        [](CSystemUIInfo* info, IDataMgr* data, bool changeable,
           const std::string& name) -> std::unique_ptr<CDspBase> {
            // The maker gets the name last, but the constructor takes it before the changeable
            // flag, so the arguments cannot be passed on in order.
            return std::make_unique<COkDialog>(info, data, name, changeable);
        });
    // Removes the message of the failed run. Without this the empty list below could not hold.
    QvEmu::ResetBoxes();
    EXPECT_EQ(PrepareAccounting(*event), 1);
    EXPECT_TRUE(Captions().empty());
}

class OneTimeFaxFileTest : public PrintTimePromptsTest
{
protected:
    static constexpr char16_t kFile[] = u"C:\\Users\\Public\\fax.txt";
    // Job attribute lines of exactly `bytes` bytes (at least 27).
    static std::string Lines(size_t bytes)
    {
        // The fixed text before the digits is 24 bytes, and the closing quote and line feed add 2.
        auto line = [](size_t digits) {
            return "@PJL SET JOBATTR=\"@FXNO=" + std::string(digits, '7') + "\"\n"; // 26 + digits
        };
        std::string text;
        // Full lines of 100 bytes are added while at least 200 bytes remain, so a long text leaves
        // 100 to 199 for the last line. For 25,711 bytes that is 256 full lines, then one of 111
        // bytes with 85 digits. Filling up further could leave fewer than 26 bytes, and the
        // unsigned subtraction below would wrap around.
        while (bytes - text.size() >= 200)
            text += line(74);
        text += line(bytes - text.size() - 26);
        return text;
    }
    static void WriteAsUser(std::u16string_view path, std::string_view bytes)
    {
        QvTest::WriteUserFile(path, bytes);
    }
    // Passes the path the way a document does, as the FileNameOneTime option. The setter must
    // succeed even for paths that are refused afterwards, so a false result always comes from
    // taking the file.
    bool Take(CEvent& event, const std::u16string& path)
    {
        EXPECT_EQ(event.Model().SetCurrentOptionW("FileNameOneTime", path), S_OK);
        return TakeFaxDestinationsFromFile(event);
    }
};

TEST_F(OneTimeFaxFileTest, OnlyAPlainFileOfTheUserWithJobAttributeLinesIsTakenAndDeleted)
{
    auto event = Started("Fax");
    // 25,711 bytes: taken and deleted.
    std::string text = Lines(25711);
    ASSERT_EQ(text.size(), 25711u);
    WriteAsUser(kFile, text);
    EXPECT_TRUE(Take(*event, kFile));
    // The content is stored byte for byte, as these lines are already in the form that the job
    // info keeps.
    EXPECT_EQ(event->JobInfo().GetText(JobInfoId::kFaxLines), text);
    EXPECT_FALSE(std::filesystem::exists(QvTest::HostPath(kFile)));

    // One bad line refuses the whole file, even when the lines before it are good. The quote case
    // has the value 1"2, where the inner quote would end the attribute early. Nothing is stored
    // for a refused file and it stays on disk, where the next case writes over it.
    const struct
    {
        const char* name;
        std::string bytes;
    } refused[] = {
        {"25,712 bytes", Lines(25712)},
        {"empty", ""},
        {"another command", "@PJL SET JOBATTR=\"@FXNO=1\"\n@PJL ENTER LANGUAGE=PCL\n"},
        {"a quote in the value", "@PJL SET JOBATTR=\"@FXNO=1\"2\"\n"},
        {"a control byte", std::string("@PJL SET JOBATTR=\"@FXNO=1\x1b\"\n")},
        {"a blank line", "@PJL SET JOBATTR=\"@FXNO=1\"\n\n@PJL SET JOBATTR=\"@FXNO=2\"\n"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        // A new event for each case, so an empty fax text is the result of the refusal and not of
        // an event used before.
        auto fresh = Started("Fax");
        WriteAsUser(kFile, c.bytes);
        EXPECT_FALSE(Take(*fresh, kFile));
        EXPECT_EQ(fresh->JobInfo().GetText(JobInfoId::kFaxLines), "");
        EXPECT_TRUE(std::filesystem::exists(QvTest::HostPath(kFile)));
    }

    // Carriage returns are dropped and a last line may lack its line feed.
    auto crlf = Started("Fax");
    // Both differences in one text: a CR LF between the two lines and no line end after the
    // second. The stored text has a bare LF after each line.
    WriteAsUser(kFile, "@PJL SET JOBATTR=\"@FXNO=1\"\r\n@PJL SET JOBATTR=\"@FXNO=2\"");
    EXPECT_TRUE(Take(*crlf, kFile));
    EXPECT_EQ(crlf->JobInfo().GetText(JobInfoId::kFaxLines),
              "@PJL SET JOBATTR=\"@FXNO=1\"\n@PJL SET JOBATTR=\"@FXNO=2\"\n");
}

TEST_F(OneTimeFaxFileTest, ALinkAnotherUsersFileOrAPipeIsNeverTakenNorDeleted)
{
    // The content would be accepted from a plain file, so a refusal in this test comes from the
    // kind of file or its owner and not from what it says.
    const std::string text = "@PJL SET JOBATTR=\"@FXNO=1\"\n";
    WriteAsUser(u"C:\\Users\\Public\\target.txt", text);
    // The link stands at the path that the event is given, and its target belongs to the user.
    // Both must survive: deleting through the link would remove the target, and deleting the path
    // would remove the link.
    std::filesystem::create_symlink(QvTest::HostPath(u"C:\\Users\\Public\\target.txt"),
                                    QvTest::HostPath(kFile));
    auto event = Started("Fax");
    EXPECT_FALSE(Take(*event, kFile));
    EXPECT_TRUE(std::filesystem::exists(QvTest::HostPath(u"C:\\Users\\Public\\target.txt")));
    EXPECT_TRUE(std::filesystem::is_symlink(QvTest::HostPath(kFile)));

    // Another user's file.
    QvEmu::SetAdministrator(false);
    QvEmu::SetUserName(u"mallory");
    (void)QvTest::HostPath(u"C:\\Users\\Public\\other.txt");
    // Created through the emulated file API and not with WriteAsUser, because the file has to
    // belong to the user name that is set at this moment. The name is changed back before Take
    // runs, so owner and reader differ.
    const HANDLE file = CreateFileW(u"C:\\Users\\Public\\other.txt", GENERIC_WRITE, 0, nullptr,
                                    CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    EXPECT_TRUE(WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr));
    CloseHandle(file);
    QvEmu::SetUserName(u"");
    EXPECT_FALSE(Take(*event, u"C:\\Users\\Public\\other.txt"));
    EXPECT_TRUE(std::filesystem::exists(QvTest::HostPath(u"C:\\Users\\Public\\other.txt")));

    // A pipe name is refused by its path. Nothing is created for it here.
    EXPECT_FALSE(Take(*event, u"\\\\.\\PIPE\\fax"));
    // Without a file the fax library is asked; its failure fails the start without a cancel.
    QvTest::CFaxStandIn fax;
    ASSERT_TRUE(fax.Loaded());
    // The scripted answer 2 is a failure of the library. The caller still gets -1, and only the
    // last error tells it apart from a cancel by the user.
    fax.Script("StartDocFaxEx3", 2);
    SetLastError(0);
    EXPECT_EQ(PrepareAccounting(*event), -1);
    EXPECT_NE(GetLastError(), static_cast<DWORD>(ERROR_PRINT_CANCELLED));
}

TEST_F(OneTimeFaxFileTest, TheFaxLibrarysTextKeepsOnlyItsJobAttributeLines)
{
    // This function filters where FaxAttributeText below refuses: the RESET line is dropped and
    // its neighbours are kept. Line ends are normalised in the same way as for the one-time file.
    EXPECT_EQ(KeepFaxAttributeLines("@PJL SET JOBATTR=\"@FXNO=1\"\r\n@PJL RESET\n"
                                    "@PJL SET JOBATTR=\"@FXNM=Ann\"",
                                    CP_ACP),
              "@PJL SET JOBATTR=\"@FXNO=1\"\n@PJL SET JOBATTR=\"@FXNM=Ann\"\n");
    // The space inside the attribute name makes the line invalid, and the strict function then
    // returns nothing at all.
    EXPECT_FALSE(FaxAttributeText("@PJL SET JOBATTR=\"@FX NO=1\"\n", CP_ACP));
    // A NUL ends what the UTF-8 check converts; the bytes after it must not be stored unchecked.
    const std::string hidden("@PJL SET JOBATTR=\"@FXNO=1\"\0@PJL RESET\n", 38);
    EXPECT_FALSE(FaxAttributeText(hidden, CP_UTF8));
    EXPECT_EQ(KeepFaxAttributeLines(hidden, CP_UTF8), "");
}

// The stand-in component's record, loaded as COM loads it.
class CPromptLibrary
{
public:
    // Registers the same file under both class ids, so the path alone decides which kind of
    // component the prompt meets. The library is also loaded here to reach its recording
    // functions, and that extra reference keeps its script and calls alive when COM lets go of the
    // component.
    explicit CPromptLibrary(const char* relativePath)
        : m_path(QvEmu::WindowsPathOf(std::string(QVPF_OUTSIDE_DIR) + "/" + relativePath))
    {
        QvEmu::RegisterComServer(kCredentialsPromptClass, m_path);
        QvEmu::RegisterComServer(kOlderCredentialsPromptClass, m_path);
        m_module = LoadLibraryW(m_path.c_str());
        if (m_module != nullptr)
            Proc<QvOutsideResetProc>("QvOutsideReset")();
    }
    ~CPromptLibrary()
    {
        if (m_module != nullptr)
            (void)FreeLibrary(m_module);
    }
    template <class F>
    F Proc(const char* name) const
    {
        // The cast goes through void (*)() because compilers accept that type as a neutral step
        // between unrelated function pointer types, where a direct cast can draw a warning. The
        // module must have loaded and must export the name, or the result cannot be called.
        return reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(m_module, name)));
    }
    // Sets what an entry answers from now on, and for ShowDialog also the reply text with one
    // name=value pair per line.
    void Script(const char* entry, intptr_t answer, const char* text = nullptr) const
    {
        EXPECT_EQ(Proc<QvOutsideScriptProc>("QvOutsideScript")(entry, answer, text), 1);
    }
    // "entry text" per call.
    std::vector<std::string> Calls() const
    {
        std::vector<std::string> calls;
        const int count = Proc<QvOutsideCallCountProc>("QvOutsideCallCount")();
        for (int i = 0; i < count; ++i) {
            const char* text = Proc<QvOutsideCallTextProc>("QvOutsideCallText")(i);
            // The space is added even when a call has no text, which is why SetLanguage appears
            // with a trailing space in the expected lists.
            calls.push_back(std::string(Proc<QvOutsideCallEntryProc>("QvOutsideCallEntry")(i)) +
                            " " + (text != nullptr ? text : ""));
        }
        return calls;
    }
    HMODULE m_module = nullptr;

private:
    std::u16string m_path;
};

// Reads a fixed-size record field up to its terminator and turns it into a string that compares by
// content.
std::u16string Field(const char16_t* field)
{
    return std::u16string(field);
}

TEST(CredentialsPromptTest, TheNewerComponentGetsFourFieldsAndItsAnswerFillsTheRecord)
{
    CPromptLibrary library("system/QvCredPrompt.dll");
    ASSERT_NE(library.m_module, nullptr);
    // The user ID has 32 characters and the account ID 33, one on each side of the limit.
    library.Script("ShowDialog", 0,
                   "UserID=abcdefghijabcdefghijabcdefghijab\nPassword=secret\nAccountID=123456"
                   "789012345678901234567890123\nDomain=corp");
    CredentialsPromptResult record{};
    // Eight bytes are three UTF-16 characters and their terminator. The old value is there to show
    // whether an answer that is too long truncates, clears or leaves the field.
    std::memcpy(record.accountId, u"old", 8);
    CredentialsPrompt prompt(true, record);
    int32_t cancelled = 0;
    // CoInitialize answers S_OK only for the first initialisation on a thread and S_FALSE when COM
    // is already up. The second S_OK after the prompt therefore proves that the prompt gave back
    // the initialisation made here, and the CoUninitialize that follows balances the second one.
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    EXPECT_TRUE(PromptCredentials(prompt, nullptr, cancelled));
    // COM was left uninitialised by the prompt.
    EXPECT_EQ(CoInitialize(nullptr), S_OK);
    CoUninitialize();
    EXPECT_EQ(cancelled, 0);
    // Checks the exact order as well as the texts: language first, then the fields, then the
    // dialog with the same field names. The user ID is the one field that may not be empty.
    EXPECT_EQ(library.Calls(),
              (std::vector<std::string>{
                  "SetLanguage ",
                  "AddField UserID|CodeRange=0x20-0x7e,0xa1-0xdf,0x8140-0xfcfc;ValidLength=1-32;"
                  "NullValid=False",
                  "AddField Password|CodeRange=0x20-0x7e;ValidLength=0-128;NullValid=True",
                  "AddField AccountID|CodeRange=0x20-0x7e;ValidLength=0-32;NullValid=True",
                  "AddField Domain|CodeRange=0x20-0x7e;ValidLength=0-64;NullValid=True",
                  "ShowDialog UserID;Password;AccountID;Domain"}));
    // 32 characters fit, 33 do not: the account ID keeps its former text.
    EXPECT_EQ(Field(record.userId), u"abcdefghijabcdefghijabcdefghijab");
    EXPECT_EQ(Field(record.accountId), u"old");
    EXPECT_EQ(Field(record.domain), u"corp");
    // The password only scrambled.
    EXPECT_EQ(Base64ToUnscramble(WideToUtf8(Field(record.password))), "secret");
    EXPECT_NE(Field(record.password), u"secret");
}

TEST(CredentialsPromptTest, TheOlderComponentCancelAnErrorAndARefusedField)
{
    CPromptLibrary library("variants/QvCredPromptOlder.dll");
    ASSERT_NE(library.m_module, nullptr);
    CredentialsPromptResult record{};
    // Both fields start with old text, so an empty result below means that the prompt cleared them
    // and not that they were empty from the start.
    std::memcpy(record.domain, u"was", 8);
    std::memcpy(record.password, u"keep", 10);
    CredentialsPrompt prompt(true, record);
    int32_t cancelled = 0;

    // An empty password stays empty.
    library.Script("ShowDialog", 0, "UserID=ann\nPassword=");
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    EXPECT_TRUE(PromptCredentials(prompt, nullptr, cancelled));
    EXPECT_EQ(Field(record.userId), u"ann");
    EXPECT_EQ(Field(record.password), u"");
    // The older component has no Domain field, so the answer does not hold one, and the former
    // text is cleared. This differs from an answer that is too long, which leaves the field as it
    // was.
    EXPECT_EQ(Field(record.domain), u"");
    const auto calls = library.Calls();
    // The language, three fields and the dialog. The newer component makes one call more because
    // of Domain, and its password range is 0-128 instead of 4-12.
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_EQ(calls[2], "AddField Password|CodeRange=0x20-0x7e;ValidLength=4-12;NullValid=True");
    EXPECT_EQ(calls[4], "ShowDialog UserID;Password;AccountID");

    // Only the dialog's answer 1 counts as a cancel. Another dialog error or a field that is
    // refused also returns false but leaves the cancelled flag at 0, so the caller can tell the
    // two apart.
    const struct
    {
        const char* name;
        const char* entry;
        intptr_t answer;
        int32_t cancelled;
    } failures[] = {
        {"cancel", "ShowDialog", 1, 1},
        {"component error", "ShowDialog", 5, 0},
        {"refused field", "AddField", 2, 0},
    };
    for (const auto& f : failures) {
        SCOPED_TRACE(f.name);
        library.Script(f.entry, f.answer);
        cancelled = 0;
        ASSERT_EQ(CoInitialize(nullptr), S_OK);
        EXPECT_FALSE(PromptCredentials(prompt, nullptr, cancelled));
        EXPECT_EQ(cancelled, f.cancelled);
        EXPECT_EQ(CoInitialize(nullptr), S_OK);
        CoUninitialize();
        // A failed prompt must not touch the record, so the user ID from the successful run above
        // is still there.
        EXPECT_EQ(Field(record.userId), u"ann");
    }
}

TEST(CredentialsPromptTest, NoComponentShowsNothing)
{
    CredentialsPromptResult record{};
    CredentialsPrompt prompt(true, record);
    int32_t cancelled = 0;
    EXPECT_FALSE(IsCredentialsPromptAvailable());
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    // Even without a component the prompt gives back the COM initialisation, as the S_OK on the
    // next line shows, and it does not report a cancel.
    EXPECT_FALSE(PromptCredentials(prompt, nullptr, cancelled));
    EXPECT_EQ(CoInitialize(nullptr), S_OK);
    CoUninitialize();
    EXPECT_EQ(cancelled, 0);
}

TEST(CredentialsPromptTest, AnAnswerUnendedInItsBufferIsReadWithinIt)
{
    CredentialsPromptResult record{};
    CredentialsPrompt prompt(false, record);
    char answer[kCredentialsAnswerSize];
    // Fills the whole buffer so that it holds no terminator except the one copied in next.
    std::memset(answer, 'x', sizeof(answer));
    // Eleven bytes are the ten characters of the pair and its NUL. The x characters after it run
    // to the end of the buffer, so a reader that looks for a terminator without a bound would
    // leave the array.
    std::memcpy(answer, "UserID=ann", 11);
    ReadCredentialsAnswer(prompt, answer);
    EXPECT_EQ(Field(record.userId), u"ann");
    EXPECT_EQ(Field(record.password), u""); // the unended text is no pair of the record
}

TEST_F(PrintTimePromptsTest, UseToolAsksTheComponentAndKeepsItsRecord)
{
    CPromptLibrary library("system/QvCredPrompt.dll");
    auto event = Started("NormalPrint", {{"AccountingSystem", "UseTool"}});
    library.Script("ShowDialog", 0, "UserID=ann\nPassword=pw12\nAccountID=42");
    EXPECT_EQ(PrepareAccounting(*event), 1);
    EXPECT_TRUE(event->CredentialsCaptured());
    EXPECT_EQ(Field(event->Credentials().userId), u"ann");
    EXPECT_EQ(Field(event->Credentials().accountId), u"42");

    // The same event is asked again after a success. A cancel has to clear the captured state, or
    // the credentials of the first run would still count for this document.
    library.Script("ShowDialog", 1);
    SetLastError(0);
    EXPECT_EQ(PrepareAccounting(*event), -1);
    EXPECT_FALSE(event->CredentialsCaptured());
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PRINT_CANCELLED));
}

TEST_F(PrintTimePromptsTest, CredentialTextsAreEncodedUnderTheConfiguredKey)
{
    const std::u16string cfg = QvEmu::DriverFolder() + u"\\QVVantorC7.cfg";
    // The key has to be in the configuration file before LoadScramblerKey reads it. Its eight hex
    // digits are the four bytes 1, 2, 3 and 4.
    ASSERT_TRUE(WritePrivateProfileStringW(u"Obfuscation", u"Key", u"01020304", cfg.c_str()));
    ASSERT_EQ(LoadScramblerKey(m_driver->Printer()), EScramblerKeySource::Configured);
    char out[kEncodedCredentialSize] = {};
    ASSERT_EQ(EncodeCredentialText("abcd", out), 1);
    // 'a' ^ 1, 'b' ^ 2, 'c' ^ 3, 'd' ^ 4 = "``` ", Base64 "YGBgYA==".
    EXPECT_STREQ(out, "YGBgYA==");
    // The longest text accepted. Base64 turns each group of up to 3 bytes into 4 characters, so
    // 128 bytes make 43 groups and 172 characters.
    const std::string longest(128, 'p');
    EXPECT_EQ(EncodeCredentialText(longest.c_str(), out), 1);
    EXPECT_EQ(std::strlen(out), 172u);
    // 129 bytes would also encode to 172 characters, so the refusal comes from a limit on the
    // input and not from a full output buffer.
    EXPECT_EQ(EncodeCredentialText(std::string(129, 'p').c_str(), out), 0);
    EXPECT_EQ(EncodeCredentialText("", out), 0);
    // The key is shared by the whole process. Putting the default back keeps later tests from
    // scrambling with the key configured here.
    SetScramblerKey(kDefaultScramblerKey);
}

} // namespace
