// The fax library proxy: the option words, the address limit, the phonebook key, the load by
// the description's names, and each start call against the library's stand-in.
#include "ui/fax/CDFaxHandlerProxy.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "core/datamgr/CDataMgr.h"
#include "core/storage/CCurrentUserRegAccess.h"
#include "core/util/TextConvert.h"
#include "tests/core/model/ModelTestSupport.h"
#include "tests/support/TestFiles.h"
#include "tests/ui/fax/FaxTestSupport.h"
#include "ui/printer/CSystemUIInfo.h"
#include "platform/WinFile.h"

namespace {

using namespace Qvpf;
using QvSample::ESampleCore;
using Settings = std::vector<std::pair<std::string, std::string>>;

constexpr char kPhonebookKey[] = "Software\\Halden Morvik\\QV Vantor Color 7\\Phonebook";
constexpr char16_t kPhonebookFolder[] =
    u"C:\\Users\\Public\\Documents\\QV Vantor Color 7\\Phonebook";

// A manager of fixed current options and feature attributes.
class CFixedManager : public QvTest::CTestModelMgr
{
public:
    std::map<std::string, std::string> options;
    // Empty stands for a paper size without a default: the attribute query then fails.
    std::vector<std::string> paperDefault;

    // A keyword that is not in the map fails and leaves the caller's string as it was, which is
    // how the tests present a missing option.
    HRESULT GetCurrentOptionString(const std::string& keyword, std::string& option) override
    {
        const auto found = options.find(keyword);
        if (found == options.end())
            return E_FAIL;
        option = found->second;
        return S_OK;
    }
    HRESULT GetFeatureAttribute(const std::string& feature, const std::string& attribute,
                                std::vector<std::string>& result) override
    {
        if (feature != "PaperSize" || attribute != "DefaultOption" || paperDefault.empty())
            return E_FAIL;
        result = paperDefault;
        return S_OK;
    }
};

// Both words start from 0x100020, and the extended one adds 0x4. PhonebookExpansion adds 0x2, the
// machine address book 0x40000, the address book 0x80000 and DMP_XII 0x1000000. So address book
// with DMP_XII gives 0x100020 + 0x80000 + 0x1000000 = 0x1180020. Letter as the default paper adds
// 0x8 to the extended word alone: 0x100024 becomes 0x10002C.
TEST(CDFaxHandlerProxyTest, OptionWordsFollowTheSettings)
{
    const struct
    {
        const char* what;
        std::map<std::string, std::string> options;
        const char* paperDefault;
        uint32_t plain, extended;
    } cases[] = {
        {"nothing set", {}, "", 0x100020, 0x100024},
        {"PostScript with UTF-8 job control",
         {{"PDLKind", "PS"}, {"pfsst_PJLUTF8", "On"}},
         "A4",
         0x300030,
         0x300034},
        {"Letter by default", {}, "Letter", 0x100020, 0x10002C},
        {"phonebook, re-entry, restricted send",
         {{"PhonebookExpansion", "True"},
          {"ReentryFaxAddress", "On"},
          {"RestrictMultiaddressSend", "On"}},
         "",
         0x130022,
         0x130026},
        {"machine address book",
         {{"AddressSpecifyingMethod", "MachineAddressbook"}},
         "",
         0x140020,
         0x140024},
        {"address book, DMP_XII",
         {{"AddressSpecifyingMethod", "Addressbook"}, {"pfsst_DMP", "DMP_XII"}},
         "",
         0x1180020,
         0x1180024},
        {"values that set nothing",
         {{"PDLKind", "PCL"}, {"PhonebookExpansion", "False"}, {"pfsst_DMP", "DMP_X"}},
         "",
         0x100020,
         0x100024},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CFixedManager manager;
        manager.options = c.options;
        // An empty text leaves the manager's list empty, so the row tests a failing query and not
        // a default with an empty name.
        if (*c.paperDefault != 0)
            manager.paperDefault = {c.paperDefault};
        CDataMgr data;
        // The manager is handed over by address, so it is declared before the data and outlives
        // both the data and the proxy.
        data.SetDeviceModelMgr(&manager);
        CSystemUIInfo info;
        CDFaxHandlerProxy proxy(info, data);
        EXPECT_FALSE(proxy.IsLoaded()); // the manager names no library
        EXPECT_EQ(proxy.GetOptionFlags(), c.plain);
        EXPECT_EQ(proxy.GetOptionFlagsEx(), c.extended);
    }
}

// The limit is exclusive: 2000 gives 0 and 2001 passes unchanged. A missing option, a text that is
// no number and a number too large for 32 bits, such as 99999999999, also give 0.
TEST(CDFaxHandlerProxyTest, AddressLimitPassesOnlyAbove2000)
{
    const struct
    {
        const char* value;
        int32_t limit;
    } cases[] = {{nullptr, 0},   {"0", 0}, {"2000", 0},       {"2001", 2001},
                 {"9999", 9999}, {"x", 0}, {"99999999999", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value != nullptr ? c.value : "(missing)");
        CFixedManager manager;
        if (c.value != nullptr)
            manager.options["PhonebookAddressMax"] = c.value;
        CDataMgr data;
        data.SetDeviceModelMgr(&manager);
        CSystemUIInfo info;
        CDFaxHandlerProxy proxy(info, data);
        EXPECT_EQ(proxy.GetAddressLimit(), c.limit);
    }
}

// The library's answer 1 reads the buffer's text up to its NUL, its last byte cut even when the
// library filled it whole; 0 is a cancel without text.
TEST(CDFaxHandlerProxyTest, TheAnswerTextEndsInsideTheBuffer)
{
    // Filled to the last byte without a NUL, so the reader has to find its own end: one character
    // fewer than the buffer comes back.
    std::string full(kFaxTextBufferSize, 'x');
    const FaxStartResult done = ReadFaxStartAnswer(1, full);
    EXPECT_EQ(done.text.size(), kFaxTextBufferSize - 1);
    EXPECT_FALSE(done.cancelled);
    std::string cancelled(kFaxTextBufferSize, '\0');
    // The buffer holds a readable number, so the empty texts below come from the answers 0 and 7
    // and not from an empty buffer.
    std::memcpy(cancelled.data(), "0312", 4);
    const FaxStartResult none = ReadFaxStartAnswer(0, cancelled);
    EXPECT_TRUE(none.cancelled);
    EXPECT_EQ(none.text, "");
    // An answer other than 0 and 1 is a failure: it is not reported as a cancel, and it brings no
    // text either.
    const FaxStartResult failed = ReadFaxStartAnswer(7, cancelled);
    EXPECT_FALSE(failed.cancelled);
    EXPECT_EQ(failed.text, "");
}

// The context is built on the event and the event on the driver's printer. They are therefore
// taken down in the order context, event, core helper, driver, both here and when a test opens
// another printer.
class FaxProxyOnPrinterTest : public ::testing::Test
{
protected:
    // Can be called again within a test to change the library. The old context and event go first,
    // and the core helper is released while the old driver is still there. The library name ends
    // up in the printer's description, from which the proxy loads it.
    void Open(const std::string& library = "", bool coverSheet = true)
    {
        m_context.reset();
        m_event.reset();
        QvTest::ReleaseEventCoreHelper();
        m_driver.reset();
        m_driver = QvTest::OpenFaxPrinter(ESampleCore::Unidrv, library, coverSheet);
        ASSERT_TRUE(m_driver);
    }
    void TearDown() override
    {
        m_context.reset();
        m_event.reset();
        QvTest::ReleaseEventCoreHelper();
    }
    // Starts a fresh event with the given settings and wraps it. The reference is valid until the
    // next Context or Open, and m_event is set as well, so tests read the printer handle from it
    // after this call.
    CPrintTimeMessageContext& Context(const Settings& settings = {})
    {
        // The old context must go before the event it refers to is replaced in the next line.
        m_context.reset();
        m_event = QvTest::StartedFaxEvent(*m_driver, settings);
        m_context = std::make_unique<CPrintTimeMessageContext>(*m_event);
        return *m_context;
    }

    std::unique_ptr<QvEmu::CUiDriver> m_driver;
    std::unique_ptr<QvTest::FaxEvent> m_event;
    std::unique_ptr<CPrintTimeMessageContext> m_context;
};

TEST_F(FaxProxyOnPrinterTest, PhonebookKeyNamesTheFolderItMade)
{
    Open();
    CPrintTimeMessageContext& context = Context();
    CPrintingUIInfo info(m_event->Printer());
    CDFaxHandlerProxy proxy(info, context.Data());
    EXPECT_EQ(WideToUtf8(proxy.GetPhonebookKey()), kPhonebookKey);
    EXPECT_TRUE(PathIsDirectoryW(kPhonebookFolder));
    std::u16string folder;
    // The empty value name reads the key's default value, where the proxy has stored the folder's
    // path.
    EXPECT_TRUE(CCurrentUserRegAccess(Utf8ToWide(kPhonebookKey)).ReadString(u"", folder));
    EXPECT_EQ(folder, kPhonebookFolder);
    // An existing folder counts as made; a file in its place does not.
    EXPECT_FALSE(proxy.GetPhonebookKey().empty());
    // RemoveDirectoryW needs an empty folder. It clears the path so that a plain file can take it,
    // which makes creating the folder impossible and the key come back empty.
    ASSERT_TRUE(RemoveDirectoryW(kPhonebookFolder));
    QvTest::WriteUserFile(kPhonebookFolder, "not a folder");
    EXPECT_EQ(proxy.GetPhonebookKey(), u"");
}

TEST_F(FaxProxyOnPrinterTest, StartDocFaxEx3HandsTheLibraryItsRecordsAndCopiesTheCover)
{
    Open();
    QvTest::CFaxStandIn fax;
    ASSERT_TRUE(fax.Loaded());
    CPrintTimeMessageContext& context =
        Context({{"PhonebookAddressMax", "2500"}, {"pfsst_DMP", "DMP_XII"}});
    CPrintingUIInfo info(m_event->Printer());
    CDFaxHandlerProxy proxy(info, context.Data());
    ASSERT_TRUE(proxy.IsLoaded());
    ASSERT_TRUE(proxy.HasStartDocFaxEx3());
    ASSERT_NE(proxy.LayoutResources(), nullptr);

    const unsigned char head[7] = {1, 0, 0, 0, 1, 1, 1};
    const char* texts[8] = {"0311|0322", nullptr, "Two pages", "Ann Berg",
                            nullptr,     "0399",  "0388",      nullptr};
    fax.ScriptRecord(head, texts);
    fax.Script("StartDocFaxEx3", 1, "@PJL SET JOBATTR=\"@FXNO=0311\"");
    // An arbitrary value that is merely compared: it shows that the owner window reaches the
    // library unchanged.
    const HWND owner = reinterpret_cast<HWND>(0x1234);
    FaxCoverSheetData holder;
    const FaxStartResult done = proxy.StartDocFaxEx3(owner, holder, true, true);
    EXPECT_EQ(done.answer, 1);
    EXPECT_EQ(done.text, "@PJL SET JOBATTR=\"@FXNO=0311\"");
    ASSERT_FALSE(holder.Empty());
    EXPECT_EQ(holder.CoverWanted(), 1u);
    EXPECT_EQ(holder.List(), (std::vector<std::u16string>{u"0311", u"0322"}));
    EXPECT_EQ(holder.Text(kFaxCommentAt), u"Two pages");
    EXPECT_EQ(holder.Text(kFaxSender5At), u"0399");

    // The help file is set before the start call, and the library's memory is freed after the
    // record has been copied into the holder. The positions in this list are the indexes the
    // checks below use: 0 help, 1 start, 2 free.
    ASSERT_EQ(fax.Entries(), (std::vector<std::string>{"SetHelpFax", "StartDocFaxEx3",
                                                       "FreeAllocatedMemory_Fax"}));
    EXPECT_TRUE(fax.TextOf(0).ends_with("QVVC7Help.chm")) << fax.TextOf(0);
    EXPECT_EQ(fax.TextOf(1), kPhonebookKey);
    EXPECT_EQ(fax.ArgOf(1, 0), 0);
    EXPECT_EQ(fax.ArgOf(1, 1), reinterpret_cast<intptr_t>(owner));
    // 0x100020 plus 0x4 for the extended word, 0x8 for Letter and 0x1000000 for DMP_XII gives
    // 0x110002C.
    EXPECT_EQ(fax.ArgOf(1, 3), 0x110002C); // extended with DMP_XII; the sample defaults to Letter
    EXPECT_EQ(fax.ArgOf(1, 4), reinterpret_cast<intptr_t>(m_event->Printer()));
    EXPECT_NE(fax.ArgOf(1, 5), 0);
    // 2500 lies above 2000, so the limit is passed on and not replaced by 0.
    EXPECT_EQ(fax.ArgOf(1, 7), 2500);
    const std::vector<unsigned char> device = fax.BytesOf(1);
    ASSERT_EQ(device.size(), kFaxDeviceRecordSize);
    EXPECT_EQ(device[kFaxDeviceAccountingAt], 1);
    HMODULE layout = nullptr;
    // Copied out bytewise, because the handle sits at a byte offset inside the record and a cast
    // pointer might be misaligned.
    std::memcpy(&layout, device.data() + kFaxDeviceLayoutModuleAt, sizeof(layout));
    EXPECT_EQ(layout, proxy.LayoutResources());
    EXPECT_EQ(fax.ArgOf(2, 0), fax.ArgOf(1, 5)); // the library frees what it filled

    // Without the cover sheet no record goes, none comes back, and the library frees null.
    fax.Script("StartDocFaxEx3", 1, "0311");
    FaxCoverSheetData none;
    EXPECT_EQ(proxy.StartDocFaxEx3(owner, none, false, false).answer, 1);
    EXPECT_TRUE(none.Empty());
    // The log goes on from the first call: entry 3 is the help call, 4 the start and 5 the free.
    EXPECT_EQ(fax.ArgOf(4, 5), 0);
    // The last argument of StartDocFaxEx3 ends up in this byte: true gave 1 in the first call,
    // false gives 0 here.
    EXPECT_EQ(fax.BytesOf(4)[kFaxDeviceAccountingAt], 0);
    EXPECT_EQ(fax.EntryOf(5), "FreeAllocatedMemory_Fax");
    EXPECT_EQ(fax.ArgOf(5, 0), 0);

    // A cancel and a failure copy nothing and free nothing.
    const struct
    {
        intptr_t answer;
        bool cancelled;
    } outcomes[] = {{0, true}, {2, false}, {-1, false}};
    for (const auto& o : outcomes) {
        SCOPED_TRACE(o.answer);
        const int before = fax.Count();
        fax.Script("StartDocFaxEx3", o.answer, "0311");
        FaxCoverSheetData untouched;
        // The cover sheet is asked for and a text is scripted, so the empty holder and text are
        // due to the answer alone.
        const FaxStartResult result = proxy.StartDocFaxEx3(owner, untouched, true, false);
        EXPECT_EQ(result.answer, o.answer);
        EXPECT_EQ(result.cancelled, o.cancelled);
        EXPECT_EQ(result.text, "");
        EXPECT_TRUE(untouched.Empty());
        EXPECT_EQ(fax.Count(), before + 2); // SetHelpFax and the start call
    }
}

TEST_F(FaxProxyOnPrinterTest, WithoutEx3ThePlainAndExCallsAsk)
{
    Open("QvFaxNoEx3.dll");
    QvTest::CFaxStandIn fax(u"QvFaxNoEx3.dll");
    ASSERT_TRUE(fax.Loaded());
    CPrintTimeMessageContext& context = Context({{"PhonebookExpansion", "True"}});
    CPrintingUIInfo info(m_event->Printer());
    CDFaxHandlerProxy proxy(info, context.Data());
    ASSERT_TRUE(proxy.IsLoaded());
    EXPECT_FALSE(proxy.HasStartDocFaxEx3());

    fax.Script("StartDocFax", 1, "0311");
    const FaxStartResult plain = proxy.StartDocFax(nullptr);
    EXPECT_EQ(plain.answer, 1);
    EXPECT_EQ(plain.text, "0311");
    fax.Script("StartDocFaxEx", 1, "0322");
    FaxCoverSheetData holder;
    const FaxStartResult ex = proxy.StartDocFaxEx(nullptr, holder);
    EXPECT_EQ(ex.text, "0322");
    EXPECT_EQ(holder.Text(kFaxDestinationTextAt), u"0322"); // the stand-in's single text
    FaxCoverSheetData never;
    // The missing entry gives answer 0, but the help file has already been set by then, hence the
    // lone SetHelpFax at the end of the list.
    EXPECT_EQ(proxy.StartDocFaxEx3(nullptr, never, true, false).answer, 0);
    ASSERT_EQ(fax.Entries(),
              (std::vector<std::string>{"SetHelpFax", "StartDocFax", "SetHelpFax", "StartDocFaxEx",
                                        "FreeAllocatedMemory_Fax", "SetHelpFax"}));
    // The plain call passes the plain word, 0x100020 + 0x2 for PhonebookExpansion. The Ex call
    // passes the extended one, which adds 0x4 and 0x8 for Letter: 0x10002E.
    EXPECT_EQ(fax.ArgOf(1, 3), 0x100022);
    EXPECT_EQ(fax.ArgOf(3, 3), 0x10002E);

    // The phonebook goes to uiPhonebook, or to uiPhonebookEx for DMP_XII.
    const HWND control = reinterpret_cast<HWND>(0x77);
    proxy.Phonebook(control);
    ASSERT_EQ(fax.EntryOf(fax.Count() - 1), "uiPhonebook");
    EXPECT_EQ(fax.TextOf(fax.Count() - 1), kPhonebookKey);
    EXPECT_EQ(fax.ArgOf(fax.Count() - 1, 0), reinterpret_cast<intptr_t>(control));
    // Changed in the live model after the proxy was built: the next Phonebook call already follows
    // it, so the proxy reads the options at the call and keeps no copy.
    ASSERT_EQ(m_event->Model().SetCurrentOptionString("pfsst_DMP", "DMP_XII"), S_OK);
    proxy.Phonebook(control);
    EXPECT_EQ(fax.EntryOf(fax.Count() - 1), "uiPhonebookEx");
    EXPECT_EQ(fax.ArgOf(fax.Count() - 1, 2), 0x110002E);
}

TEST_F(FaxProxyOnPrinterTest, AnEmptyPhonebookKeyStillAsksThePlainCallOnly)
{
    Open("QvFaxNoEx3.dll");
    QvTest::CFaxStandIn fax(u"QvFaxNoEx3.dll");
    CPrintTimeMessageContext& context = Context();
    // The file must occupy the folder's path before the proxy's calls, or they would create the
    // folder and get a key.
    QvTest::WriteUserFile(kPhonebookFolder, "not a folder");
    CPrintingUIInfo info(m_event->Printer());
    CDFaxHandlerProxy proxy(info, context.Data());
    FaxCoverSheetData holder;
    // Without a key the Ex call and the phonebook stop after setting the help file, so the first
    // two entries below are SetHelpFax alone. StartDocFax goes on to the library regardless.
    EXPECT_EQ(proxy.StartDocFaxEx(nullptr, holder).answer, 0);
    proxy.Phonebook(nullptr);
    fax.Script("StartDocFax", 1, "0311");
    EXPECT_EQ(proxy.StartDocFax(nullptr).answer, 1);
    ASSERT_EQ(fax.Entries(),
              (std::vector<std::string>{"SetHelpFax", "SetHelpFax", "SetHelpFax", "StartDocFax"}));
    EXPECT_EQ(fax.TextOf(3), ""); // the buffer went empty
}

TEST_F(FaxProxyOnPrinterTest, LoadNeedsTheLibraryAndTheLayoutResources)
{
    // A name that would pass the path's 260 characters loads nothing.
    Open(std::string(300, 'q') + ".dll");
    {
        // The inner block ends the proxy and its info before the next Open destroys the context
        // and event they work on.
        CPrintTimeMessageContext& context = Context();
        CPrintingUIInfo info(m_event->Printer());
        CDFaxHandlerProxy proxy(info, context.Data());
        EXPECT_FALSE(proxy.IsLoaded());
        FaxCoverSheetData holder;
        // The start calls may be made on a proxy that did not load: they answer 0 without a
        // library behind them.
        EXPECT_EQ(proxy.StartDocFaxEx3(nullptr, holder, true, false).answer, 0);
        EXPECT_EQ(proxy.StartDocFax(nullptr).answer, 0);
    }
    Open("QvFaxMissing.dll");
    {
        CPrintTimeMessageContext& context = Context();
        CPrintingUIInfo info(m_event->Printer());
        CDFaxHandlerProxy proxy(info, context.Data());
        EXPECT_FALSE(proxy.IsLoaded());
        // The layout resources load independently of the fax library, so a handle here does not
        // mean the proxy is usable; IsLoaded tells that.
        EXPECT_NE(proxy.LayoutResources(), nullptr); // kept until the proxy goes
    }
}

} // namespace
