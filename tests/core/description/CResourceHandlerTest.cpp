// Tests of resource DLL loading, the default DLL lists, resource-string attributes and the shared
// form folder.
#include "core/description/CResourceHandler.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/description/CDDAttribute.h"
#include "core/description/CDXDAccess.h"
#include "core/description/CDeviceDescription_PlugIn_bin.h"
#include "core/description/CDxdTree.h"
#include "core/description/SharedFormFolder.h"
#include "platform/WinEnv.h"
#include "platform/WinFile.h"
#include "platform/WinModule.h"
#include "platform/emu/EmuNls.h"
#include "platform/emu/EmuResources.h"
#include "tests/core/description/DescriptionTestSupport.h"

namespace {

using namespace Qvpf;

// Checks how resource strings are found, from a description's entries down to modules in the
// driver folder. The tests save small modules there, build a description from text and ask a
// CResourceHandler, the default-list functions, CDDAttribute or GetSharedFormFolder for the
// result. A default list is reached in steps: *DefaultStringDLL: names an option of the RESDLL
// feature, and the *Name: of that option holds the comma-separated DLL names. Found lists and
// failed searches are remembered, so it matters whether a module is saved before or after the
// first lookup.
const char kDescription[] = "*DefaultStringDLL: Strings\r\n"
                            "*DefaultLayoutDLL: Layout\r\n"
                            "*Feature: RESDLL\r\n"
                            "{\r\n"
                            "*Option: Strings\r\n"
                            "{\r\n"
                            "*Name: \"missing.dll, str.dll\"\r\n"
                            "}\r\n"
                            "*Option: Layout\r\n"
                            "{\r\n"
                            "*Name: \"lay.dll\"\r\n"
                            "}\r\n"
                            "*Option: Empty\r\n"
                            "}\r\n"
                            "*Feature: Duplex\r\n"
                            "{\r\n"
                            "*rcNameID: RESDLL.Strings.1200\r\n"
                            // *Menu: entries append, so the list keeps every value.
                            "*Menu: RESDLL.Strings.1200\r\n"
                            "*Menu: \"Prefix RESDLL.Strings.1201\"\r\n"
                            "*Menu: RESDLL.Nowhere.1200\r\n"
                            "*Menu: RESDLL.Strings\r\n"
                            "*Menu: RESDLL.Strings.4711\r\n"
                            "*Menu: RESDLL.Empty.1200\r\n"
                            "*Menu: 1200\r\n"
                            "*Option: None\r\n"
                            "}\r\n";

// A resource module with string id -> text in English, saved in the driver folder.
void SaveModule(std::u16string_view name,
                std::initializer_list<std::pair<UINT, std::u16string>> strings)
{
    // Builds the module in memory; nothing is in the driver folder until Save succeeds.
    QvEmu::CResourceModuleBuilder builder;
    for (const auto& [id, text] : strings)
        ASSERT_TRUE(builder.AddString(0x0409, id, text));
    const std::byte data[] = {std::byte{1}};
    // Each module gets this RCDATA resource with id 7, so searches by resource can tell an id that
    // is present from one that is not.
    ASSERT_TRUE(builder.AddResource(RT_RCDATA, MAKEINTRESOURCEW(7), 0x0409, data));
    ASSERT_TRUE(builder.Save(std::u16string(QvTest::kDriverDir) + std::u16string(name)));
}

std::unique_ptr<CDeviceDescription_PlugIn_bin> MakeDescription(std::string_view text)
{
    const CDxdTree tree(QvTest::WriteDescriptionFile(u"main.dxd", text));
    auto description = std::make_unique<CDeviceDescription_PlugIn_bin>(BuildDxdImage(tree));
    // Takes the path of the description file; the file name is dropped and the folder becomes the
    // place where handlers look for the DLLs.
    description->SetBaseDirectory(std::u16string(QvTest::kDriverDir) + u"main.dxd");
    return description;
}

std::u16string StringOf(CResourceHandler& handler, const std::u16string& dlls, UINT id,
                        LANGID language = 0)
{
    std::u16string text;
    return handler.LoadStringFromDlls(dlls, id, text, language) ? text : u"<none>";
}

TEST(CResourceHandlerTest, LanguageVariantFirstThenThePlainName)
{
    // 0x0411 is 1041 in decimal, which is the number in the variant's file name: res.dll becomes
    // res_1041.dll.
    ASSERT_TRUE(QvEmu::SetUiLanguage(0x0411));
    SaveModule(u"res.dll", {{1, u"plain"}});
    CResourceHandler handler{std::u16string(QvTest::kDriverDir)};
    EXPECT_EQ(StringOf(handler, u"res.dll", 1), u"plain");
    // A language variant that appears later is found: its absence is not remembered.
    SaveModule(u"res_1041.dll", {{1, u"japanese"}});
    EXPECT_EQ(StringOf(handler, u"res.dll", 1), u"japanese");
    // The requested language decides, not the UI language: for 0x0409 the Japanese variant is
    // passed over and the plain file answers.
    EXPECT_EQ(StringOf(handler, u"res.dll", 1, 0x0409), u"plain");
}

// Sets the driver folder's write time to a day of 2020 (day 1, 2, ...).
void SetDriverFolderDay(int day)
{
    const std::u16string folder(QvTest::kDriverDir);
    // The last character of the folder, its backslash, is cut off. Windows opens a directory
    // handle only with FILE_FLAG_BACKUP_SEMANTICS, and FILE_WRITE_ATTRIBUTES is enough to set its
    // times.
    HANDLE handle = CreateFileW(folder.substr(0, folder.size() - 1).c_str(), FILE_WRITE_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    // File times count units of 100 ns, so 864000000000 of them make one day. The base is the
    // start of 1 January 2020 and day 1 is therefore 2 January.
    const uint64_t ticks = 132223104000000000ull + uint64_t(day) * 864000000000ull;
    // FILETIME holds the low half first: the plain cast keeps the lower 32 bits and the shift
    // supplies the upper ones.
    const FILETIME time{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
    EXPECT_TRUE(SetFileTime(handle, nullptr, &time, &time));
    EXPECT_TRUE(CloseHandle(handle));
}

TEST(CResourceHandlerTest, MissingLanguageVariantIsLookedForAgainWhenItsFolderChanges)
{
    ASSERT_TRUE(QvEmu::SetUiLanguage(0x0411));
    SaveModule(u"res.dll", {{1, u"plain"}});
    // The folder's time has to be fixed before the first lookup, because that lookup notes the
    // missing variant together with the time.
    SetDriverFolderDay(1);
    CResourceHandler handler{std::u16string(QvTest::kDriverDir)};
    EXPECT_EQ(StringOf(handler, u"res.dll", 1), u"plain");
    // While the folder keeps its write time the missing variant is not searched for again.
    SaveModule(u"res_1041.dll", {{1, u"japanese"}});
    // Puts the time back to day 1, since saving a file can change the folder's write time and
    // would make the handler search again.
    SetDriverFolderDay(1);
    EXPECT_EQ(StringOf(handler, u"res.dll", 1), u"plain");
    // Any other write time would do; the change from day 1 makes the handler look for res_1041.dll
    // once more.
    SetDriverFolderDay(2);
    EXPECT_EQ(StringOf(handler, u"res.dll", 1), u"japanese");
}

// Unlike a language variant, a missing plain name stays missing even after the file has appeared.
// A module must therefore be in place before something asks for it.
TEST(CResourceHandlerTest, MissingPlainNameIsRememberedForTheProcess)
{
    CResourceHandler handler{std::u16string(QvTest::kDriverDir)};
    EXPECT_EQ(handler.FindModule(u"late.dll", 0, nullptr, 0x0409), nullptr);
    SaveModule(u"late.dll", {{1, u"late"}});
    EXPECT_EQ(handler.FindModule(u"late.dll", 0, nullptr, 0x0409), nullptr);
    // Loading a string meets the same remembered miss as FindModule, and also for another language
    // than the one first asked for.
    EXPECT_EQ(StringOf(handler, u"late.dll", 1), u"<none>");
}

TEST(CResourceHandlerTest, ListsAreTriedInOrderWithBlanksTrimmed)
{
    SaveModule(u"a.dll", {{1, u"a one"}});
    SaveModule(u"b.dll", {{1, u"b one"}, {2, u"b two"}});
    CResourceHandler handler{std::u16string(QvTest::kDriverDir)};
    // Both modules hold string 1 and the first in the list wins; string 2 is only in b.dll, so the
    // search goes on past a.dll, although that one loads.
    EXPECT_EQ(StringOf(handler, u"  a.dll , b.dll ", 1), u"a one");
    EXPECT_EQ(StringOf(handler, u"  a.dll , b.dll ", 2), u"b two");
    EXPECT_EQ(StringOf(handler, u"a.dll,b.dll", 3), u"<none>");

    const HMODULE b = handler.FindModule(u"b.dll", 0, nullptr, 0);
    ASSERT_NE(b, nullptr);
    // Id 0: the first that loads, whatever it holds; else the first holding the resource.
    EXPECT_EQ(handler.FindModule(u"none.dll, b.dll, a.dll", 0, RT_RCDATA, 0), b);
    // Resource 7 is in both modules, so a.dll is taken as the first of the list; resource 8 is in
    // neither and gives null.
    EXPECT_NE(handler.FindModule(u"a.dll, b.dll", 7, RT_RCDATA, 0), b);
    EXPECT_EQ(handler.FindModule(u"a.dll, b.dll", 8, RT_RCDATA, 0), nullptr);

    // Blanks around a name are removed but a tab is not, and the empty piece between two commas is
    // kept, so the positions in the list stay as written.
    EXPECT_EQ(SplitDllList(u" x.dll ,,\ty.dll"),
              (std::vector<std::u16string>{u"x.dll", u"", u"\ty.dll"}));
}

TEST(CResourceHandlerTest, LongStringsAreCutToTheBuffer)
{
    SaveModule(u"long.dll", {{1, std::u16string(9000, u'x')}});
    CResourceHandler handler{std::u16string(QvTest::kDriverDir)};
    EXPECT_EQ(StringOf(handler, u"long.dll", 1).size(), 8191U);
}

TEST(CResourceHandlerTest, DefaultListsComeFromTheFirstDescriptionAsked)
{
    SaveModule(u"str.dll", {{1200, u"2-Sided Printing"}});
    const auto first = MakeDescription(kDescription);
    std::u16string dlls;
    const CDXDAccess access(first.get());
    // The kind becomes part of the keyword, and the description has no *DefaultPictureDLL: entry,
    // so the first step already fails.
    EXPECT_FALSE(FindDefaultResourceDll(access, "Picture", dlls));
    ASSERT_TRUE(FindDefaultResourceDll(access, "String", dlls));
    // The list comes back unsplit and still names missing.dll: whether the files exist is not
    // checked at this stage.
    EXPECT_EQ(dlls, u"missing.dll, str.dll");
    ASSERT_TRUE(GetDescriptionResourceDll(first.get(), "Layout", dlls));
    EXPECT_EQ(dlls, u"lay.dll");

    const auto second = MakeDescription("*DefaultStringDLL: Other\r\n"
                                        "*Feature: RESDLL\r\n{\r\n*Option: Other\r\n{\r\n"
                                        "*Name: \"other.dll\"\r\n}\r\n}\r\n");
    // The second description names other.dll, yet the answer is the list found through the first.
    // Once a kind has its list, later descriptions are not consulted for it.
    ASSERT_TRUE(GetDescriptionResourceDll(second.get(), "String", dlls));
    EXPECT_EQ(dlls, u"missing.dll, str.dll");

    CResourceHandler handler(second->GetBaseDirectory());
    std::u16string text;
    // Goes through the remembered list: missing.dll cannot be loaded and is skipped, then str.dll
    // supplies string 1200. No other.dll was saved, so the second description's own list would
    // fail.
    ASSERT_TRUE(handler.LoadString(second.get(), 1200, text));
    EXPECT_EQ(text, u"2-Sided Printing");
}

TEST(CResourceHandlerTest, MissingDefaultStepsFailTheLookup)
{
    // Each text breaks the chain one step later: no default entry, no RESDLL feature, no option of
    // that name, and an option without a *Name: entry.
    const char* texts[] = {
        "*Feature: RESDLL\r\n{\r\n*Option: Strings\r\n}\r\n",
        "*DefaultStringDLL: Strings\r\n",
        "*DefaultStringDLL: Strings\r\n*Feature: RESDLL\r\n{\r\n*Option: Other\r\n}\r\n",
        "*DefaultStringDLL: Strings\r\n*Feature: RESDLL\r\n{\r\n*Option: Strings\r\n}\r\n",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        const auto description = MakeDescription(text);
        std::u16string dlls;
        EXPECT_FALSE(GetDescriptionResourceDll(description.get(), "String", dlls));
        CResourceHandler handler(description->GetBaseDirectory());
        // The list variable is reused here as the output text; the string lookup has to fail
        // because it has no list to search.
        EXPECT_FALSE(handler.LoadString(description.get(), 1200, dlls));
    }
}

TEST(CDDAttributeTest, ResourceReferencesResolveAndOthersAreLeftOut)
{
    SaveModule(u"str.dll", {{1200, u"2-Sided Printing"}, {1201, u"Off"}});
    const auto description = MakeDescription(kDescription);
    DxdNodeRef duplex;
    ASSERT_EQ(description->FindNode(nullptr, &duplex, "*Feature:", "Duplex"), S_OK);
    CDDAttribute attribute;
    // The attribute is tied to one node and works through the description pointer, so the
    // description must outlive it.
    attribute.Attach(description.get(), duplex);

    // Starts with one element to show that the results are appended and earlier contents stay.
    std::vector<std::u16string> strings{u"kept"};
    EXPECT_EQ(attribute.GetResourceStrings("*Menu:", strings), S_OK);
    // Two of the seven *Menu: values resolve, and text before a reference is dropped, so the value
    // with a prefix gives just Off. An unknown or nameless DLL option, a missing or unknown id and
    // a bare number are left out without an error.
    EXPECT_EQ(strings, (std::vector<std::u16string>{u"kept", u"2-Sided Printing", u"Off"}));
    std::vector<std::string> utf8;
    EXPECT_EQ(attribute.GetResourceStringsUtf8("*Menu:", utf8), S_OK);
    EXPECT_EQ(utf8, (std::vector<std::string>{"2-Sided Printing", "Off"}));
    strings.clear();
    EXPECT_EQ(attribute.GetResourceStrings("*NoSuch:", strings), S_OK);
    EXPECT_TRUE(strings.empty());

    std::string value;
    EXPECT_EQ(attribute.GetValue("*rcNameID:", value), S_OK);
    // GetValue returns the reference as written; it is not replaced by the string it points to.
    EXPECT_EQ(value, "RESDLL.Strings.1200");
    CDDAttribute child;
    ASSERT_EQ(attribute.GetChild("*Option:", child), S_OK);
    // Index 0 means no entry, so this shows that the child refers to a real one.
    EXPECT_NE(child.Node().index, 0U);
    EXPECT_NE(attribute.GetChild("*NoSuch:", child), S_OK);

    EXPECT_EQ(attribute.GetValue(nullptr, value), E_FAIL);
    EXPECT_EQ(attribute.GetChild(nullptr, child), E_FAIL);
    EXPECT_EQ(attribute.GetResourceStrings(nullptr, strings), E_FAIL);
    // Never attached, so both calls below report E_FAIL as they do for a null keyword, instead of
    // an empty result.
    CDDAttribute detached;
    EXPECT_EQ(detached.GetValue("*rcNameID:", value), E_FAIL);
    EXPECT_EQ(detached.GetResourceStrings("*rcNameID:", strings), E_FAIL);
}

TEST(SharedFormFolderTest, PartsJoinOnlyWhenNotEmpty)
{
    WCHAR documents[MAX_PATH] = {};
    // The expected paths are built from the same system folder call rather than a fixed path,
    // because the folder depends on the machine.
    ASSERT_EQ(
        SHGetFolderPathW(nullptr, CSIDL_COMMON_DOCUMENTS, nullptr, SHGFP_TYPE_CURRENT, documents),
        S_OK);
    const std::u16string docs = documents;
    const auto description = MakeDescription(kDescription);
    CResourceHandler handler(description->GetBaseDirectory());

    // The string kSharedFolderStringId is deliberately absent, so the path goes straight from the
    // documents folder to Forms without a doubled backslash.
    SaveModule(u"str.dll", {{kFormFolderStringId, u"Forms"}, {1, u"unused"}});
    // Id 0 asks for no sub-folder, although the module does hold a string for one.
    EXPECT_EQ(GetSharedFormFolder({&handler, description.get(), 0}), docs);
    EXPECT_EQ(GetSharedFormFolder({&handler, description.get(), kFormFolderStringId}),
              docs + u"\\Forms");
}

TEST(SharedFormFolderTest, DriverFolderStringComesBeforeTheSubFolder)
{
    SaveModule(u"str.dll",
               {{kSharedFolderStringId, u"Halden Morvik"}, {kFormFolderStringId, u"Forms"}});
    const auto description = MakeDescription(kDescription);
    CResourceHandler handler(description->GetBaseDirectory());
    WCHAR documents[MAX_PATH] = {};
    ASSERT_EQ(
        SHGetFolderPathW(nullptr, CSIDL_COMMON_DOCUMENTS, nullptr, SHGFP_TYPE_CURRENT, documents),
        S_OK);
    // The driver's own folder name is added even when no sub-folder is asked for; the sub-folder
    // then follows it, which gives three parts in the last check.
    EXPECT_EQ(GetSharedFormFolder({&handler, description.get(), 0}),
              std::u16string(documents) + u"\\Halden Morvik");
    EXPECT_EQ(GetSharedFormFolder({&handler, description.get(), kFormFolderStringId}),
              std::u16string(documents) + u"\\Halden Morvik\\Forms");
}

} // namespace
