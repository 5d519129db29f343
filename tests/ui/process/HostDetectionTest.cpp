// Host and process detection over the machine's window table, resource modules, the browser frame
// library's stand-ins, the token's integrity level and the command line.
#include "ui/process/HostDetection.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/storage/CCurrentUserRegAccess.h"
#include "core/util/HostInfo.h"
#include "platform/WinModule.h"
#include "platform/emu/EmuMachine.h"
#include "platform/emu/EmuProcess.h"
#include "platform/emu/EmuResources.h"
#include "platform/emu/EmuSystem.h"
#include "tools/outside/OutsideRecorder.h"

namespace {

using namespace Qvpf;
namespace fs = std::filesystem;

// Copies a stand-in of the build to a Windows path of the machine.
void PlaceOutside(const char* relativePath, std::u16string_view to)
{
    // A failed assertion leaves only this helper, not the test that called it; the caller notices
    // through its own checks on the loaded module or the answer.
    const auto host = QvEmu::HostPathOf(to);
    ASSERT_TRUE(host);
    // copy_file makes no folders, and paths such as C:\Shell have none beforehand. Overwriting is
    // allowed because one test puts a second ieframe.dll over the first.
    fs::create_directories(host->parent_path());
    fs::copy_file(fs::path(QVPF_OUTSIDE_DIR) / relativePath, *host,
                  fs::copy_options::overwrite_existing);
}

// The print UI's string module at a Windows path, with one string.
void SavePrintUi(std::u16string_view path, UINT id, std::u16string_view text)
{
    // The module holds a single string, so a loader that asks for another id finds nothing. Saving
    // again to the same path replaces the module.
    QvEmu::CResourceModuleBuilder builder;
    ASSERT_TRUE(builder.AddString(0x0409, id, text));
    ASSERT_TRUE(builder.Save(path));
}

// The reset comes after the new version is set; a host fact cached under the old version could
// otherwise decide the next answer.
void UseOs(DWORD major, DWORD minor)
{
    QvEmu::COsVersion version;
    version.major = major;
    version.minor = minor;
    QvEmu::SetOsVersion(version);
    ResetHostCaches();
}

// A dialog two levels below a top-level window: the title read is the middle window's.
struct CWindowChain
{
    // Only the top window gets the instance, so a module found for the sheet must come from the
    // top of its chain. The middle window alone carries the title under test.
    explicit CWindowChain(std::u16string_view title, HINSTANCE instance = nullptr)
    {
        top = QvEmu::AddWindow({.text = u"top", .instance = instance});
        middle = QvEmu::AddWindow({.parent = top, .text = std::u16string(title)});
        sheet = QvEmu::AddWindow({.parent = middle, .text = u"sheet"});
    }
    HWND top = nullptr;
    HWND middle = nullptr;
    HWND sheet = nullptr;
};

class HostDetectionTest : public ::testing::Test
{
protected:
    // Cached host facts outlive a test body, so they are dropped here before the next test sets up
    // another machine.
    void TearDown() override { ResetHostCaches(); }
};

TEST_F(HostDetectionTest, RequestKindsGiveTheirHostKinds)
{
    // The title would match for every row, yet only request 1 reports a match. The others answer
    // from the request number and say that the title was not tested.
    const CWindowChain chain(u"Printing Defaults");
    const struct
    {
        int32_t request, host, match;
    } cases[] = {{0, kHostDeviceSheet, kTitleNotTested},
                 {1, kHostPrintUiDefaults, kTitlePrintingDefaults},
                 {2, kHostApplicationDocument, kTitleNotTested},
                 {3, kHostNoSheet, kTitleNotTested},
                 {4, kHostRequestKind4, kTitleNotTested},
                 {7, kHostOther, kTitleNotTested},
                 {-1, kHostOther, kTitleNotTested}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.request);
        // The start value is none of the expected ones, so a path that forgets to set the match is
        // noticed.
        int32_t match = 99;
        EXPECT_EQ(DetectUiHost(chain.sheet, u"QV Driver", c.request, match), c.host);
        EXPECT_EQ(match, c.match);
    }
    const CWindowChain other(u"Document Properties");
    int32_t match = 0;
    EXPECT_EQ(DetectUiHost(other.sheet, u"QV Driver", 1, match), kHostUserDefaults);
    EXPECT_EQ(match, kTitleNoMatch);
}

TEST_F(HostDetectionTest, TitlesMatchTheCaptionOnceOrTwiceAndCutTextsMatchNothing)
{
    // 6.x with the user's language en-US: the caption pattern of 15382 in its language folder.
    SavePrintUi(u"C:\\Windows\\System32\\en-US\\printui.dll.mui", 15382,
                u"%1 Printing Preferences");
    // The pattern begins with its insert, so three characters, the insert and its blank, go from
    // the front.
    std::u16string caption;
    ASSERT_TRUE(LoadPrintUiCaption(caption));
    EXPECT_EQ(caption, u"Printing Preferences");

    // One occurrence of the caption is enough unless the driver's own name contains it; then the
    // title needs a second one. The Japanese text matches without being the loaded caption, and
    // case counts. The long title has 250 + 17 = 267 units, so its phrase is lost beyond the part
    // that is read.
    const struct
    {
        std::u16string title;
        std::u16string driver;
        int32_t match;
    } cases[] = {
        {u"QV Printing Preferences", u"QV Driver", kTitlePrintUiCaption},
        {u"QV Printing Preferences", u"QV Printing Preferences Driver", kTitleNoMatch},
        {u"QV Printing Preferences Printing Preferences", u"QV Printing Preferences Driver",
         kTitlePrintUiCaption},
        {u"QV 標準の設定", u"QV Driver", kTitlePrintingDefaults},
        {u"QV printing defaults", u"QV Driver", kTitleNoMatch},
        {std::u16string(250, u'x') + u"Printing Defaults", u"QV Driver", kTitleNoMatch}, // cut
        {u"", u"QV Driver", kTitleNoMatch},
    };
    for (const auto& c : cases) {
        // The conversion narrows each unit to a char, which garbles the Japanese title. It serves
        // as a label for failures and takes no part in the comparison.
        SCOPED_TRACE(std::string(c.title.begin(), c.title.end()));
        const CWindowChain chain(c.title);
        int32_t match = 0;
        // The return value is the reverse of what the name suggests: true means that no text
        // matched, and the kind of match comes back through the last argument.
        EXPECT_EQ(MatchPrintUiTitle(chain.sheet, c.driver, match), c.match == kTitleNoMatch);
        EXPECT_EQ(match, c.match);
    }
    // A top-level window has no title to read.
    const HWND alone = QvEmu::AddWindow({.text = u"Printing Defaults"});
    // The window's own text would match, but the text is taken from a parent and this window has
    // none.
    int32_t match = 0;
    EXPECT_TRUE(MatchPrintUiTitle(alone, u"QV Driver", match));
    EXPECT_EQ(match, kTitleNoMatch);
}

TEST_F(HostDetectionTest, CaptionPatternsLoseTheirInsertAtEitherEnd)
{
    // Three characters go in each case, from the front when the insert stands there and otherwise
    // from the end. The German pattern has 20 characters and keeps its first 17; "%1 x" keeps one,
    // and "%1 " keeps none and therefore fails.
    const struct
    {
        std::u16string pattern;
        bool loaded;
        std::u16string caption;
    } cases[] = {
        {u"%1 Printing Preferences", true, u"Printing Preferences"},
        {u"Einstellungen für %1", true, u"Einstellungen für"},
        {u"Printing Preferences", true, u"Printing Preferen"}, // no '%': the last three go
        {u"%1 x", true, u"x"},
        {u"%1 ", false, u""},                    // nothing left
        {u"ab", false, u""},                     // under three characters
        {std::u16string(259, u'p'), false, u""}, // filled the buffer: cut
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.pattern.begin(), c.pattern.end()));
        // The same file is rewritten in each round without a cache reset, so the caption has to be
        // read afresh by each call.
        SavePrintUi(u"C:\\Windows\\System32\\en-US\\printui.dll.mui", 15382, c.pattern);
        // A failed load must leave the caller's text as it was, not empty it.
        std::u16string caption = u"kept";
        EXPECT_EQ(LoadPrintUiCaption(caption), c.loaded);
        EXPECT_EQ(caption, c.loaded ? c.caption : u"kept");
    }
}

TEST_F(HostDetectionTest, CaptionComesFromTheFallbackOrTheSystemFolder)
{
    // The user's MUI language, in hexadecimal, names a fallback folder and string 18026.
    CCurrentUserRegAccess desktop(u"Control Panel\\Desktop");
    // The value has no leading zero, but the folder does: 411 is read as a hexadecimal number and
    // written with four digits, 0411.
    ASSERT_TRUE(desktop.WriteString(u"MultiUILanguageID", u"411"));
    SavePrintUi(u"C:\\Windows\\MUI\\Fallback\\0411\\printui.dll.mui", 18026, u"印刷設定");
    std::u16string caption;
    ASSERT_TRUE(LoadPrintUiCaption(caption));
    // This string comes back whole. Taking three characters off, as for 15382, would leave only
    // one.
    EXPECT_EQ(caption, u"印刷設定");
    // With the value gone, the fallback folder no longer has a say in the cases below.
    ASSERT_TRUE(desktop.DeleteValue(u"MultiUILanguageID"));

    // XP: printui.dll itself in the system folder.
    UseOs(5, 1);
    // The fallback file and its string are still on the disk, yet they do not answer for XP.
    EXPECT_FALSE(LoadPrintUiCaption(caption));
    SavePrintUi(u"C:\\Windows\\System32\\printui.dll", 18026, u"Printing Preferences");
    ASSERT_TRUE(LoadPrintUiCaption(caption));
    EXPECT_EQ(caption, u"Printing Preferences");
    // The file that has just served 5.1 is still in place; the version alone makes the load fail.
    UseOs(4, 0);
    EXPECT_FALSE(LoadPrintUiCaption(caption));
}

TEST_F(HostDetectionTest, BeforeXpOnlyTheShellsWindowsShowUserDefaults)
{
    // Both copies are the same library under different names, so only the file name can tell them
    // apart.
    PlaceOutside("system/ieframe.dll", u"C:\\Shell\\SHELL32.dll");
    PlaceOutside("system/ieframe.dll", u"C:\\Other\\shell32.dll");
    const HMODULE shell = LoadLibraryExW(u"C:\\Shell\\SHELL32.dll", nullptr, 0);
    const HMODULE lower = LoadLibraryExW(u"C:\\Other\\shell32.dll", nullptr, 0);
    ASSERT_NE(shell, nullptr);
    ASSERT_NE(lower, nullptr);
    // The windows keep the module handles as their instances. Both libraries stay loaded to the
    // end of the test so that a handle can still be turned into a path.
    const CWindowChain shellChain(u"Printing Defaults", shell);
    const CWindowChain lowerChain(u"Printing Defaults", lower);
    EXPECT_TRUE(IsShellOwnedWindow(shellChain.sheet));
    EXPECT_TRUE(IsShellOwnedWindow(shellChain.top));
    EXPECT_FALSE(IsShellOwnedWindow(lowerChain.sheet)); // the name's case counts
    EXPECT_FALSE(IsShellOwnedWindow(nullptr));
    // A module path of 260 units reads cut to "...\SHELL32.dl": a cut name matches nothing.
    const std::u16string longPath = u"C:\\" + std::u16string(245, u'd') + u"\\SHELL32.dll";
    // The drive's 3 units, 245 for the folder and 12 for the backslash and file name make 260, one
    // more than a 260-unit buffer holds beside its terminator.
    ASSERT_EQ(longPath.size(), 260u);
    PlaceOutside("system/ieframe.dll", longPath);
    const HMODULE deep = LoadLibraryExW(longPath.c_str(), nullptr, 0);
    ASSERT_NE(deep, nullptr);
    const CWindowChain deepChain(u"Printing Defaults", deep);
    EXPECT_FALSE(IsShellOwnedWindow(deepChain.sheet));
    (void)FreeLibrary(deep);

    // On 5.0 the owner of the window decides first. The shell's window gives user defaults for
    // request 2, though that request means a document sheet elsewhere; a foreign window gives a
    // document sheet even for request 0.
    UseOs(5, 0);
    const struct
    {
        HWND window;
        int32_t request, host;
    } cases[] = {
        {shellChain.sheet, 2, kHostPrintUiDefaults}, // the shell's: user defaults
        {shellChain.sheet, 0, kHostDeviceSheet},
        {lowerChain.sheet, 1, kHostApplicationDocument}, // not the shell's: a document sheet
        {lowerChain.sheet, 0, kHostApplicationDocument},
    };
    for (const auto& c : cases) {
        int32_t match = 0;
        EXPECT_EQ(DetectUiHost(c.window, u"QV Driver", c.request, match), c.host);
    }
    // The same foreign window on 10.0: its owner no longer matters, and requests 2 and 0 get their
    // usual hosts.
    UseOs(10, 0);
    int32_t match = 0;
    EXPECT_EQ(DetectUiHost(lowerChain.sheet, u"QV Driver", 2, match), kHostApplicationDocument);
    EXPECT_EQ(DetectUiHost(lowerChain.sheet, u"QV Driver", 0, match), kHostDeviceSheet);
    (void)FreeLibrary(shell);
    (void)FreeLibrary(lower);
}

TEST_F(HostDetectionTest, IntegrityLevelsByTheLabelsLastSubAuthority)
{
    // The rows sit on the borders: below 0x2000 is low, 0x2000 up to 0x2FFF is medium, and 0x3000
    // and above is high. A level between the standard ones, such as 0x1FFF, falls to the band
    // beneath.
    const struct
    {
        DWORD level;
        int32_t answer;
    } cases[] = {{0x0000, kIntegrityLow},    {0x1000, kIntegrityLow},    {0x1FFF, kIntegrityLow},
                 {0x2000, kIntegrityMedium}, {0x2FFF, kIntegrityMedium}, {0x3000, kIntegrityHigh},
                 {0x4000, kIntegrityHigh}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        QvEmu::SetIntegrityLevel(c.level);
        EXPECT_EQ(GetProcessIntegrityLevel(), c.answer);
    }
    // Integrity levels came with Vista. On 5.1 the answer is unknown, although the emulated token
    // still carries the 0x4000 of the last row.
    UseOs(5, 1);
    EXPECT_EQ(GetProcessIntegrityLevel(), kIntegrityUnknown);
}

TEST_F(HostDetectionTest, ProtectedModeFromTheSystemsBrowserFrameOrTheIntegrityLevel)
{
    // Absent: never protected, whatever the level.
    QvEmu::SetIntegrityLevel(0x1000);
    EXPECT_FALSE(IsIEProtectedMode());
    // Only the system folder's library counts, not one on the search path.
    PlaceOutside("system/ieframe.dll", u"C:\\Windows\\ieframe.dll");
    EXPECT_FALSE(IsIEProtectedMode());

    PlaceOutside("system/ieframe.dll", u"C:\\Windows\\System32\\ieframe.dll");
    // Held here so that its script lasts between the calls.
    const HMODULE ieframe = LoadLibraryExW(u"C:\\Windows\\System32\\ieframe.dll", nullptr, 0);
    ASSERT_NE(ieframe, nullptr);
    // GetProcAddress returns a generic function type; the step over void (*)() avoids compiler
    // warnings about casting between unlike function types.
    const auto script = reinterpret_cast<QvOutsideScriptProc>(
        reinterpret_cast<void (*)()>(GetProcAddress(ieframe, "QvOutsideScript")));
    ASSERT_NE(script, nullptr);
    // The answer is yes if the flag is set, or if the call failed and the level is low. Row two
    // shows the difference: a low level does not count once the library has answered with 0. The
    // cast to int32_t keeps the failure code negative when it is widened to intptr_t.
    const struct
    {
        intptr_t result;
        const char* flag;
        DWORD level;
        bool answer;
    } cases[] = {
        {S_OK, "1", 0x2000, true},
        {S_OK, "0", 0x1000, false}, // the library answered: the level is not asked
        {static_cast<int32_t>(0x80004005u), "0", 0x1000, true}, // failed at low integrity
        {static_cast<int32_t>(0x80004005u), "0", 0x2000, false},
        {static_cast<int32_t>(0x80004005u), "1", 0x2000, true}, // a true flag wins
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flag);
        ASSERT_EQ(script("IEIsProtectedModeProcess", c.result, c.flag), 1);
        QvEmu::SetIntegrityLevel(c.level);
        EXPECT_EQ(IsIEProtectedMode(), c.answer);
    }
    (void)FreeLibrary(ieframe);

    // Without the export: the integrity level decides.
    PlaceOutside("variants/ieframe/ieframe.dll", u"C:\\Windows\\System32\\ieframe.dll");
    // The held module was freed before the variant overwrote its file, so the earlier script
    // cannot go on answering here.
    QvEmu::SetIntegrityLevel(0x1000);
    EXPECT_TRUE(IsIEProtectedMode());
    QvEmu::SetIntegrityLevel(0x2000);
    EXPECT_FALSE(IsIEProtectedMode());
}

} // namespace
