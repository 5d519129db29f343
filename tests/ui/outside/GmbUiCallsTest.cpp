// The marking library's settings window from the user interface: the two calls, their warning,
// and the settings button's sequence with its stopping points.
#include "ui/outside/GmbUiCalls.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/render/MarkingLibrary.h"
#include "platform/WinUser.h"
#include "platform/emu/EmuNls.h"
#include "platform/emu/EmuUser.h"

namespace {

using QvTest::CMarkingLibrary;

// The box's text is compared with this as a whole, line break included, so any change to the
// wording or to the place of the break fails the first test.
constexpr char16_t kWarning[] =
    u"予期しないエラーが発生しました。\n[隠し印刷の設定]の変更は破棄されます。";

// A handle value made from a plain number, with no window created behind it. The tests only check
// that it arrives unchanged at the library and at the warning box.
HWND Owner()
{
    return reinterpret_cast<HWND>(static_cast<uintptr_t>(0x4411));
}

class GmbUiCallsTest : public testing::Test
{
protected:
    // The warning's texts are Japanese bytes, read by a machine of that code page.
    void SetUp() override
    {
        // The last two tests count or rule out boxes, so each test must start with none recorded.
        QvEmu::ResetBoxes();
        ASSERT_TRUE(QvEmu::SetAnsiCodePage(932));
    }
    void TearDown() override
    {
        // Runs after a failed assertion too, so neither a fake library nor the code page is
        // carried into the next test.
        Qvpf::ForgetMarkingLibrary();
        (void)QvEmu::SetAnsiCodePage(0);
    }
};

// Builds the request for one press of the button. The guardmark stays unset and the block has
// three bytes, while the fake window writes four, so a test can tell an untouched request from an
// updated one.
Qvpf::CGmbSettingsRequest Request(Qvpf::MarkingIdList* list)
{
    Qvpf::CGmbSettingsRequest request;
    request.printerName = "QV Vantor Color 7";
    request.modelName = "QV Vantor C7";
    request.pdlName = "PCLXL";
    request.number = 7;
    request.driverSettings = list;
    request.settingsBlock = {1, 2, 3};
    return request;
}

TEST_F(GmbUiCallsTest, DisplayAnswersMinusOneForAMissingEntryOrTheLibrarysMinusOneAndWarnsAWindow)
{
    {
        // This library lets a handle be created but has no entry for the window or the size, which
        // is why both calls below answer -1 by themselves.
        CMarkingLibrary createOnly(u"QvMarkingCreateOnly.dll");
        ASSERT_TRUE(createOnly.Loaded());
        const HANDLE handle = Qvpf::GmbCreateHandle("P", "M", "PCLXL", 1);
        ASSERT_NE(handle, nullptr);
        // 5 is neither of the states 0 and 1 used elsewhere, so finding it again below shows that
        // the failed calls wrote nothing.
        int32_t enable = 5;
        BYTE block[4] = {};
        EXPECT_EQ(Qvpf::GmbDisplayUI(handle, Owner(), block, 4, &enable), -1);
        EXPECT_EQ(Qvpf::GmbDisplayUI(handle, nullptr, block, 4, &enable), -1);
        EXPECT_EQ(Qvpf::GmbGetSizeOfSettings(handle), -1);
        EXPECT_EQ(enable, 5);
        (void)Qvpf::GmbReleaseHandle(handle);
        // The bridge must let go of this library before the second one is set up; otherwise the
        // calls below could still reach the one without the entries.
        Qvpf::ForgetMarkingLibrary();
    }
    CMarkingLibrary library;
    ASSERT_TRUE(library.Loaded());
    const HANDLE handle = Qvpf::GmbCreateHandle("P", "M", "PCLXL", 1);
    ASSERT_NE(handle, nullptr);
    // The library's answer comes back as it is, even a 7, and a missing owner changes only whether
    // a box appears.
    const struct
    {
        intptr_t library;
        HWND owner;
        int32_t answer;
    } cases[] = {
        {-1, Owner(), -1}, {-1, nullptr, -1}, {1, Owner(), 1}, {0, Owner(), 0}, {7, nullptr, 7}};
    for (const auto& c : cases) {
        library.answers["QVTMB_DisplayUI"] = c.library;
        int32_t enable = 0;
        BYTE block[4] = {};
        EXPECT_EQ(Qvpf::GmbDisplayUI(handle, c.owner, block, 4, &enable), c.answer);
        // Taken afresh in each round, because every call adds to the list this reference points
        // into. The first argument is left unchecked; the other four must be passed on unaltered.
        const std::vector<intptr_t>& args = library.calls.back().args;
        ASSERT_EQ(args.size(), 5u);
        EXPECT_EQ(args[1], reinterpret_cast<intptr_t>(c.owner));
        EXPECT_EQ(args[2], reinterpret_cast<intptr_t>(block));
        EXPECT_EQ(args[3], 4);
        EXPECT_EQ(args[4], reinterpret_cast<intptr_t>(&enable));
    }
    library.answers["QVTMB_GetSizeOfSettings"] = 96;
    EXPECT_EQ(Qvpf::GmbGetSizeOfSettings(handle), 96);
    (void)Qvpf::GmbReleaseHandle(handle);

    // One box for each window given a failure: the missing entry's and the library's -1.
    const std::vector<QvEmu::ShownBox> shown = QvEmu::ShownBoxes();
    // Four window calls failed, two of them with an owner: one without the entry and one with the
    // library's -1. The failed size call adds no box.
    ASSERT_EQ(shown.size(), 2u);
    for (const QvEmu::ShownBox& box : shown) {
        EXPECT_EQ(box.owner, Owner());
        EXPECT_EQ(box.text, kWarning);
        EXPECT_EQ(box.caption, u"警告");
        EXPECT_EQ(box.style, MB_OK | MB_ICONWARNING);
    }
}

TEST_F(GmbUiCallsTest, SettingsButtonStopsBeforeTheWindowAndReleasesTheHandle)
{
    CMarkingLibrary library;
    ASSERT_TRUE(library.Loaded());
    Qvpf::MarkingIdList list{};
    // Each row names the entry that refuses and the calls expected up to the stop. A refused
    // creation leaves no handle, so only that row has no release.
    const struct
    {
        const char* refused;
        std::vector<std::string> entries;
    } cases[] = {
        {"QVTMB_CreateHandle", {"QVTMB_CreateHandle"}},
        {"QVTMB_SetDriverSettings",
         {"QVTMB_CreateHandle", "QVTMB_SetDriverSettings", "QVTMB_ReleaseHandle"}},
        {"QVTMB_GetSizeOfSettings",
         {"QVTMB_CreateHandle", "QVTMB_SetDriverSettings", "QVTMB_SetGMBSettings",
          "QVTMB_GetSizeOfSettings", "QVTMB_ReleaseHandle"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.refused);
        library.calls.clear();
        // The whole table is set again in each round, since the refusal of the round before has
        // overwritten one of its answers.
        library.answers = {{"QVTMB_CreateHandle", 0x5150},
                           {"QVTMB_SetDriverSettings", 1},
                           {"QVTMB_GetSizeOfSettings", 16}};
        // Refusal differs by entry: the size is refused with -1, the other two with 0.
        library.answers[c.refused] = std::string(c.refused) == "QVTMB_GetSizeOfSettings" ? -1 : 0;
        Qvpf::CGmbSettingsRequest request = Request(&list);
        // All three stops answer 2, which keeps them apart from the window's own answers 1, 0 and
        // -1.
        EXPECT_EQ(Qvpf::CGmbHandler::OpenSettings(request, Owner()), 2);
        EXPECT_EQ(library.Entries(), c.entries);
        EXPECT_EQ(request.settingsBlock, (std::vector<BYTE>{1, 2, 3}));
        EXPECT_TRUE(request.guardmark.empty());
    }
    EXPECT_FALSE(library.HeldByBridge());
    // A window was given each time, yet a stop before the settings window shows no warning.
    EXPECT_TRUE(QvEmu::ShownBoxes().empty());
}

TEST_F(GmbUiCallsTest, SettingsButtonTakesTheNewBlockAndStateOnlyOnAnswerOne)
{
    CMarkingLibrary library;
    ASSERT_TRUE(library.Loaded());
    Qvpf::MarkingIdList list{};
    library.answers["QVTMB_SetDriverSettings"] = 1;
    library.answers["QVTMB_GetSizeOfSettings"] = 4;
    // The window writes the new block and state in every row. The rows answering 0 and -1
    // therefore prove that the results are dropped, not that there were none.
    const struct
    {
        int32_t answer;
        int32_t enable;
        const char* guardmark;
        std::vector<BYTE> block;
    } cases[] = {
        {1, 1, "On", {9, 8, 7, 6}},
        {1, 0, "Off", {9, 8, 7, 6}},
        {0, 1, "", {1, 2, 3}},
        {-1, 1, "", {1, 2, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        library.calls.clear();
        // Holds the row by reference, which is enough because the action runs inside OpenSettings
        // and is replaced in the next round.
        library.actions["QVTMB_DisplayUI"] = [&c](const intptr_t* args) -> intptr_t {
            // The buffer comes zeroed, of the library's size.
            const auto* given = reinterpret_cast<BYTE*>(args[2]);
            EXPECT_EQ(args[3], 4);
            EXPECT_EQ(given[0] | given[1] | given[2] | given[3], 0);
            const BYTE fresh[4] = {9, 8, 7, 6};
            std::memcpy(reinterpret_cast<void*>(args[2]), fresh, 4);
            *reinterpret_cast<int32_t*>(args[4]) = c.enable;
            return c.answer;
        };
        Qvpf::CGmbSettingsRequest request = Request(&list);
        EXPECT_EQ(Qvpf::CGmbHandler::OpenSettings(request, nullptr), c.answer);
        EXPECT_EQ(request.guardmark, c.guardmark);
        EXPECT_EQ(request.settingsBlock, c.block);
        // The release comes last whatever the window answered, also after its -1.
        EXPECT_EQ(library.Entries(),
                  (std::vector<std::string>{"QVTMB_CreateHandle", "QVTMB_SetDriverSettings",
                                            "QVTMB_SetGMBSettings", "QVTMB_GetSizeOfSettings",
                                            "QVTMB_DisplayUI", "QVTMB_ReleaseHandle"}));
        // The current block reaches the library before the window.
        const std::vector<intptr_t>& settings = library.calls[2].args;
        // The calls were cleared at the start of the round, so index 2 is QVTMB_SetGMBSettings.
        // The 3 is the length of the old block {1, 2, 3}.
        EXPECT_EQ(settings[2], 3);
        EXPECT_EQ(library.calls[0].texts.at(0), "QV Vantor Color 7");
    }
}

} // namespace
