// The marking-library bridge: installation and registration from the product key, the library
// loaded by its path with kernel32's loader functions, and each QVTMB_ call passed through.
#include "core/marking/MarkingBridge.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/shell/RmModule.h"
#include "tests/render/MarkingLibrary.h"
#include "platform/WinFile.h"
#include "platform/WinUser.h"
#include "platform/emu/EmuNet.h"
#include "platform/emu/EmuUser.h"

namespace {

using QvTest::CMarkingLibrary;

// The bridge keeps the loaded module and the kernel32 functions it found for the whole process.
// Without the reset, the loader test at the end could start with functions kept from an earlier
// test, and hiding the exports would change nothing.
class RmMarkingBridgeTest : public testing::Test
{
protected:
    // The process-wide loader functions and module are dropped as at the plug-in's unload.
    void TearDown() override { Qvpf::ForgetMarkingLibrary(); }
};

// The three texts reach the library as arguments 0 to 2 and the number as argument 3, and the
// argument test below compares them with these values, so change both together.
HANDLE Create()
{
    return Qvpf::GmbCreateHandle("QV Vantor Color 7", "QV Vantor C7", "PCLXL", 1234);
}

TEST_F(RmMarkingBridgeTest, InstalledOnlyWhenThePathNamesAFileThatOpens)
{
    EXPECT_EQ(Qvpf::IsGuardmarkInstalled(), 0) << "no product key";
    // Constructing the recorder also registers its path: the answer turns from 0 to 1 with no
    // other step.
    CMarkingLibrary library;
    ASSERT_TRUE(library.Loaded());
    EXPECT_EQ(Qvpf::IsGuardmarkInstalled(), 1);

    ASSERT_TRUE(CreateDirectoryW(u"C:\\Guardmark", nullptr));
    const struct
    {
        std::u16string path;
        int installed;
    } cases[] = {
        {u"C:\\Guardmark\\QVTMB.dll", 0}, // missing
        {u"C:\\Guardmark", 0},            // a folder
        {u"", 0},
        {u"C:\\" + std::u16string(300, u'g') + u".dll", 0}, // past the 256-byte buffer
        {library.path, 1},
    };
    // Each case replaces the registered path. The good path comes last, which shows that an
    // earlier refusal isn't remembered.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.path.begin(), c.path.end()));
        ASSERT_TRUE(CMarkingLibrary::RegisterPath(c.path));
        EXPECT_EQ(Qvpf::IsGuardmarkInstalled(), c.installed);
    }

    // A bare name is refused, though a file of that name opens in the current folder.
    ASSERT_TRUE(CopyFileW(library.path.c_str(), u"C:\\QvMarkingRecorder.dll", FALSE));
    ASSERT_TRUE(CMarkingLibrary::RegisterPath(u"QvMarkingRecorder.dll"));
    EXPECT_EQ(Qvpf::IsGuardmarkInstalled(), 0);
    // Loading obeys the same rule as the installation check: a bare name gives no handle.
    EXPECT_EQ(Create(), nullptr);

    // With the library missing at the registered path nothing is loaded or called.
    ASSERT_TRUE(CMarkingLibrary::RegisterPath(u"C:\\Guardmark\\QVTMB.dll"));
    EXPECT_EQ(Create(), nullptr);
    EXPECT_TRUE(library.calls.empty());
    EXPECT_FALSE(library.HeldByBridge());
}

TEST_F(RmMarkingBridgeTest, ModelsAreRegisteredInQuotesUnderTypeDigitValues)
{
    EXPECT_EQ(Qvpf::IsPrinterRegisteredForGuardmark("Office B"), 0) << "no PRINTERS key";
    const struct
    {
        // The sixth character has to be a digit: TYPE_1 and TYPE_5x pass, TYPE_X fails, and in
        // XTYPE_4 the digit comes one place too late.
        std::u16string value;
        std::u16string data;
        // The model is found only between quotes and in the same case: Office B is found after
        // "Office B2", while the same names without quotes match nothing and office b is refused.
        const char* model;
        int registered;
    } cases[] = {
        {u"TYPE_1", u"\"Office A\",\"Office B\"", "Office B", 1},
        {u"TYPE_X", u"\"Office A\",\"Office B\"", "Office B", 0},
        {u"TYPE_2", u"Office A,Office B", "Office B", 0},
        {u"TYPE_3", u"\"Office B2\",\"Office B\"", "Office B", 1}, // after a longer name
        {u"TYPE_3", u"Office B2,Office B", "Office B", 0},
        {u"XTYPE_4", u"\"Office B\"", "Office B", 0},          // its sixth character is '_'
        {u"TYPE_5x", u"\"Office B\"", "Office B", 1},
        {u"TYPE_6", u"\"Office B\"", "office b", 0},
        {u"TYPE_7", u"\"Office B\"", "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.value.begin(), c.value.end()));
        // One value at a time: the sub key is made anew for each case.
        (void)RegDeleteTreeW(HKEY_LOCAL_MACHINE, Qvpf::kMarkingProductKey);
        ASSERT_TRUE(CMarkingLibrary::RegisterModels(c.value, c.data));
        EXPECT_EQ(Qvpf::IsPrinterRegisteredForGuardmark(c.model), c.registered);
    }
    ASSERT_TRUE(CMarkingLibrary::RegisterModels(u"TYPE_8", u"\"Office C\""));
    // Both values now stand in the key together, so the search has to go on past a value that
    // doesn't hold the model.
    ASSERT_TRUE(CMarkingLibrary::RegisterModels(u"TYPE_9", u"\"Office D\""));
    EXPECT_EQ(Qvpf::IsPrinterRegisteredForGuardmark("Office D"), 1) << "the later value";
    EXPECT_EQ(Qvpf::IsPrinterRegisteredForGuardmark(nullptr), 0);
}

TEST_F(RmMarkingBridgeTest, EachCallReachesTheLibraryWithItsArgumentsInOrder)
{
    CMarkingLibrary library;
    ASSERT_TRUE(library.Loaded());
    // The recorder gives these back as each entry's result. 0x5150, 3 and 2 differ from the plain
    // success value 1, so the checks below show that results come back unchanged.
    library.answers = {
        {"QVTMB_CreateHandle", 0x5150}, {"QVTMB_ReleaseHandle", 1},
        {"QVTMB_SetGMBSettings", 1},    {"QVTMB_CheckConflict", 1},
        {"QVTMB_GetNumOfIDs", 3},       {"QVTMB_GetIDList", 1},
        {"QVTMB_SetDriverSettings", 1}, {"QVTMB_GetNumOfOutputs", 2},
        {"QVTMB_SetJobInfo", 1},        {"QVTMB_AddGM", 1},
    };
    const HANDLE handle = Create();
    ASSERT_EQ(handle, reinterpret_cast<HANDLE>(0x5150));
    EXPECT_TRUE(library.HeldByBridge());

    const char block1[] = "one";
    const char block2[] = "second";
    Qvpf::MarkingIdList list{};
    Qvpf::MarkingJobInfoRecord record{};
    const auto window = reinterpret_cast<HWND>(0x77);
    // The lengths count the terminating zero: "one" is 4 bytes and "second" is 7.
    EXPECT_EQ(Qvpf::GmbSetGmbSettings(handle, block1, 4, block2, 7), 1);
    EXPECT_EQ(Qvpf::GmbGetNumOfIds(handle), 3);
    EXPECT_EQ(Qvpf::GmbGetIdList(handle, &list), 1);
    EXPECT_EQ(Qvpf::GmbCheckConflict(handle, &list, block1, 4, window), 1);
    EXPECT_EQ(Qvpf::GmbSetDriverSettings(handle, &list), 1);
    EXPECT_EQ(Qvpf::GmbGetNumOfOutputs(handle), 2);
    EXPECT_EQ(Qvpf::GmbSetJobInfo(handle, &record), 1);
    EXPECT_EQ(Qvpf::GmbAddGm(handle, "C:\\job.prn", "C:\\out.prn", nullptr, 1), 1);
    EXPECT_EQ(Qvpf::GmbAddGm(handle, "C:\\job.prn", "C:\\out.prn", "client-7", 2), 1);
    // The release gives back the library's own answer, and the module goes with it because this
    // was the only open handle.
    EXPECT_EQ(Qvpf::GmbReleaseHandle(handle), 1);
    EXPECT_FALSE(library.HeldByBridge()) << "the release frees the module";
    EXPECT_TRUE(QvEmu::ShownBoxes().empty());

    const std::vector<std::string> order = {
        "QVTMB_CreateHandle",    "QVTMB_SetGMBSettings", "QVTMB_GetNumOfIDs",
        "QVTMB_GetIDList",       "QVTMB_CheckConflict",  "QVTMB_SetDriverSettings",
        "QVTMB_GetNumOfOutputs", "QVTMB_SetJobInfo",     "QVTMB_AddGM",
        "QVTMB_AddGM",           "QVTMB_ReleaseHandle",
    };
    // An ASSERT, because the lines below index `calls` up to 10 and need all eleven entries in
    // this order.
    ASSERT_EQ(library.Entries(), order);
    const auto& calls = library.calls;
    const std::map<int, std::string> createTexts = {
        {0, "QV Vantor Color 7"}, {1, "QV Vantor C7"}, {2, "PCLXL"}};
    EXPECT_EQ(calls[0].texts, createTexts);
    EXPECT_EQ(calls[0].args[3], 1234);
    const auto h = reinterpret_cast<intptr_t>(handle);
    // Pointers are compared as addresses, which shows that the library gets the caller's own
    // blocks and records and not copies.
    const auto at = [](const void* p) { return reinterpret_cast<intptr_t>(p); };
    EXPECT_EQ(calls[1].args, (std::vector<intptr_t>{h, at(block1), 4, at(block2), 7}));
    EXPECT_EQ(calls[2].args, (std::vector<intptr_t>{h}));
    EXPECT_EQ(calls[3].args, (std::vector<intptr_t>{h, at(&list)}));
    EXPECT_EQ(calls[4].args, (std::vector<intptr_t>{h, at(&list), at(block1), 4, at(window)}));
    EXPECT_EQ(calls[5].args, (std::vector<intptr_t>{h, at(&list)}));
    EXPECT_EQ(calls[7].args, (std::vector<intptr_t>{h, at(&record)}));
    // Texts are kept by argument position. The first output had a null client ID, so position 3
    // has no entry, whereas the second output has one there.
    const std::map<int, std::string> firstOutput = {{1, "C:\\job.prn"}, {2, "C:\\out.prn"}};
    EXPECT_EQ(calls[8].texts, firstOutput);
    EXPECT_EQ(calls[8].args[4], 1);
    EXPECT_EQ(calls[9].texts.at(3), "client-7");
    EXPECT_EQ(calls[9].args[4], 2);
    EXPECT_EQ(calls[10].args, (std::vector<intptr_t>{h}));
}

// Without a library, and with one that lacks an entry point, each call answers its failure.
TEST_F(RmMarkingBridgeTest, MissingLibraryOrEntryPointsAnswerTheirFailureValues)
{
    // There are two failure values: 0 from the calls that report success, and -1 from the counts
    // and the conflict check, where 0 can be an answer of the library. A caller has to test for
    // the right one. The null window keeps the conflict check from opening a box.
    const auto check = [](HANDLE handle) {
        Qvpf::MarkingIdList list{};
        Qvpf::MarkingJobInfoRecord record{};
        EXPECT_EQ(Qvpf::GmbSetGmbSettings(handle, nullptr, 0, nullptr, 0), 0);
        EXPECT_EQ(Qvpf::GmbGetIdList(handle, &list), 0);
        EXPECT_EQ(Qvpf::GmbSetDriverSettings(handle, &list), 0);
        EXPECT_EQ(Qvpf::GmbSetJobInfo(handle, &record), 0);
        EXPECT_EQ(Qvpf::GmbAddGm(handle, "C:\\job.prn", "C:\\out.prn", nullptr, 1), 0);
        EXPECT_EQ(Qvpf::GmbGetNumOfIds(handle), -1);
        EXPECT_EQ(Qvpf::GmbGetNumOfOutputs(handle), -1);
        EXPECT_EQ(Qvpf::GmbCheckConflict(handle, &list, nullptr, 0, nullptr), -1);
        EXPECT_EQ(Qvpf::FindMarkingEntry("QVTMB_SetJobInfo"), nullptr);
    };
    {
        SCOPED_TRACE("no library");
        check(nullptr);
        EXPECT_EQ(Qvpf::GmbReleaseHandle(nullptr), 0);
    }
    // This recorder has QVTMB_CreateHandle but not the entry points used below, so a handle can be
    // opened and each later call then fails on its own lookup.
    CMarkingLibrary library(u"QvMarkingCreateOnly.dll");
    ASSERT_TRUE(library.Loaded());
    const HANDLE handle = Create();
    ASSERT_NE(handle, nullptr);
    {
        SCOPED_TRACE("create only");
        check(handle);
    }
    EXPECT_TRUE(QvEmu::ShownBoxes().empty()) << "no window, no warning";
    Qvpf::MarkingIdList list{};
    const auto window = reinterpret_cast<HWND>(0x77);
    // An entry point that isn't there counts as the unexpected error -1, so with an owner window
    // the user is warned.
    EXPECT_EQ(Qvpf::GmbCheckConflict(handle, &list, nullptr, 0, window), -1);
    const auto boxes = QvEmu::ShownBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].owner, window);
    // The caption means "Warning"; the text says that an unexpected error occurred and that
    // changes to the hidden print settings are discarded.
    EXPECT_EQ(boxes[0].caption, u"警告");
    EXPECT_EQ(boxes[0].text,
              u"予期しないエラーが発生しました。\n[隠し印刷の設定]の変更は破棄されます。");
    EXPECT_EQ(boxes[0].style, MB_OK | MB_ICONWARNING);

    EXPECT_EQ(Qvpf::GmbReleaseHandle(handle), 0) << "no QVTMB_ReleaseHandle";
    EXPECT_FALSE(library.HeldByBridge()) << "the module is freed all the same";
    EXPECT_EQ(library.Entries(), std::vector<std::string>{"QVTMB_CreateHandle"});
}

TEST_F(RmMarkingBridgeTest, ConflictCheckPassesAnswersButWarnsOnAnUnexpectedError)
{
    CMarkingLibrary library;
    ASSERT_TRUE(library.Loaded());
    const HANDLE handle = Create();
    ASSERT_NE(handle, nullptr);
    Qvpf::MarkingIdList list{};
    const auto window = reinterpret_cast<HWND>(0x77);
    // Being negative isn't enough for a warning: -2 passes through in silence like 0, 1 and 2,
    // unlike the -1 tried after the loop.
    for (const intptr_t answer : {0, 1, 2, -2}) {
        library.answers["QVTMB_CheckConflict"] = answer;
        EXPECT_EQ(Qvpf::GmbCheckConflict(handle, &list, nullptr, 0, window), answer);
    }
    EXPECT_TRUE(QvEmu::ShownBoxes().empty());
    library.answers["QVTMB_CheckConflict"] = -1;
    EXPECT_EQ(Qvpf::GmbCheckConflict(handle, &list, nullptr, 0, nullptr), -1);
    EXPECT_EQ(Qvpf::GmbCheckConflict(handle, &list, nullptr, 0, window), -1);
    // One box for two calls: the call with a null window answered -1 without a warning.
    EXPECT_EQ(QvEmu::ShownBoxes().size(), 1u);
    (void)Qvpf::GmbReleaseHandle(handle);
}

// A refused handle frees the module again; two open handles share it until the last release.
TEST_F(RmMarkingBridgeTest, TheModuleStaysWhileAnyHandleIsOpen)
{
    CMarkingLibrary library;
    ASSERT_TRUE(library.Loaded());
    // The module has to be loaded before the library can refuse, so the bridge must let go of it
    // again when no handle results.
    library.answers["QVTMB_CreateHandle"] = 0;
    EXPECT_EQ(Create(), nullptr);
    EXPECT_FALSE(library.HeldByBridge());
    EXPECT_EQ(Qvpf::GmbGetNumOfIds(nullptr), -1) << "no module after a refused handle";

    library.answers = {{"QVTMB_CreateHandle", 0x10}, {"QVTMB_GetNumOfIDs", 4}};
    const HANDLE first = Create();
    library.answers["QVTMB_CreateHandle"] = 0x20;
    const HANDLE second = Create();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    (void)Qvpf::GmbReleaseHandle(first);
    // Two creates need two releases: after the first, one handle is still open and the module
    // stays for it.
    EXPECT_TRUE(library.HeldByBridge());
    EXPECT_EQ(Qvpf::GmbGetNumOfIds(second), 4);
    (void)Qvpf::GmbReleaseHandle(second);
    EXPECT_FALSE(library.HeldByBridge());
}

// LoadLibraryExA, FreeLibrary and GetProcAddress of kernel32 are taken together or not at all,
// once per process.
TEST_F(RmMarkingBridgeTest, LoaderFunctionsAreKeptAllThreeOrNone)
{
    CMarkingLibrary library;
    ASSERT_TRUE(library.Loaded());
    for (const char* name : {"LoadLibraryExA", "FreeLibrary", "GetProcAddress"}) {
        SCOPED_TRACE(name);
        // One export is hidden at a time and put back at the end of the pass, so each of the three
        // is shown to be needed on its own.
        QvEmu::SetSystemExportMissing("kernel32.dll", name);
        EXPECT_EQ(Create(), nullptr);
        EXPECT_TRUE(library.calls.empty());
        EXPECT_FALSE(library.HeldByBridge());
        QvEmu::SetSystemExportMissing("kernel32.dll", name, false);
    }
    // The failed tries above weren't kept: with all three exports back, the functions are looked
    // up afresh.
    const HANDLE handle = Create();
    ASSERT_NE(handle, nullptr);
    // No answer was set for the release, so 0 is what the recorder gives by default and not a
    // failure of the bridge; the entry list below shows that the call arrived.
    EXPECT_EQ(Qvpf::GmbReleaseHandle(handle), 0);
    QvEmu::SetSystemExportMissing("kernel32.dll", "LoadLibraryExA");
    const HANDLE again = Create();
    EXPECT_NE(again, nullptr) << "the functions found once are kept";
    QvEmu::SetSystemExportMissing("kernel32.dll", "LoadLibraryExA", false);
    (void)Qvpf::GmbReleaseHandle(again);
    // Two pairs and nothing more: the three failed creates never reached the library.
    EXPECT_EQ(library.Entries(),
              (std::vector<std::string>{"QVTMB_CreateHandle", "QVTMB_ReleaseHandle",
                                        "QVTMB_CreateHandle", "QVTMB_ReleaseHandle"}));
}

} // namespace
