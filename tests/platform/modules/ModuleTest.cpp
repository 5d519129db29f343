// The module loader: system modules, the name rule, ELF objects and resource modules.
#include "platform/WinModule.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "platform/WinNls.h"
#include "platform/WinSystem.h"
#include "platform/emu/EmuMachine.h"
#include "platform/emu/EmuResources.h"
#include "platform/kernel/internal/Machine.h"
#include "platform/modules/internal/ModuleTable.h"
#include "tests/support/TestFiles.h"

namespace {

// Gives the module's full Windows path, or an empty string when the handle names no loaded module.
// Tests use the empty result to show that a handle has gone stale. A null module means the test
// executable.
std::u16string FileNameOf(HMODULE module)
{
    WCHAR path[MAX_PATH + 1] = {};
    const DWORD length = GetModuleFileNameW(module, path, MAX_PATH + 1);
    // A cut path returns the buffer size, MAX_PATH + 1, and is treated like a failure. The longest
    // path accepted is MAX_PATH characters plus its terminator.
    return std::u16string(path, length <= MAX_PATH ? length : 0);
}

// Saves a module that holds one string and no code, for tests that need something loadable at a
// chosen path. A failed ASSERT leaves just this helper, so the calling test runs on and fails at
// its own load.
void WriteResourceModule(std::u16string_view windowsPath)
{
    QvEmu::CResourceModuleBuilder builder;
    // String 1 lies in string block 1 / 16 + 1 = 1, which is why tests look it up as RT_STRING
    // resource 1.
    ASSERT_TRUE(builder.AddString(0x0409, 1, u"one"));
    ASSERT_TRUE(builder.Save(windowsPath));
}

// The fixture modules lie beside the test executable when the build made them.
bool HaveFixture(const char16_t* name)
{
    const std::u16string exe = FileNameOf(nullptr);
    // The executable's path is cut at its last backslash to get its folder. HostPathOf may give no
    // path, so the result is tested before it is used.
    const auto host = QvPlatform::HostPathOf(exe.substr(0, exe.rfind(u'\\')) + u"\\" + name);
    return host && std::filesystem::exists(*host);
}

template <class F>
F ProcOf(HMODULE module, const char* name)
{
    // The step through void (*)() is the generic function type that compilers accept without a
    // cast warning. A null from GetProcAddress stays null.
    return reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

} // namespace

TEST(ModuleTest, SystemModulesServeTheLayersOwnFunctions)
{
    HMODULE kernel = LoadLibraryW(u"Kernel32.dll");
    ASSERT_NE(kernel, nullptr);
    // Old Windows loader calls report errors as values up to 32, so callers may take a handle in
    // that range for a failure.
    EXPECT_GT(reinterpret_cast<ULONG_PTR>(kernel), 32u);
    // The bare name without extension, the full path and other letter case must all lead to the
    // same handle.
    EXPECT_EQ(LoadLibraryW(u"KERNEL32"), kernel);
    EXPECT_EQ(LoadLibraryExW(u"c:\\windows\\system32\\kernel32.dll", nullptr, 0), kernel);
    EXPECT_EQ(GetModuleHandleW(u"kernel32"), kernel);
    EXPECT_EQ(FileNameOf(kernel), u"C:\\Windows\\System32\\kernel32.dll");

    // Kernel32's GetNativeSystemInfo looked up by name, as the CPU-type feature does.
    auto getNativeSystemInfo = ProcOf<void(WINAPI*)(LPSYSTEM_INFO)>(kernel, "GetNativeSystemInfo");
    // The lookup gives the very function this program links to, not a wrapper, so the addresses
    // compare equal.
    ASSERT_EQ(getNativeSystemInfo, &GetNativeSystemInfo);
    SYSTEM_INFO info{};
    getNativeSystemInfo(&info);
    EXPECT_EQ(info.dwPageSize, 4096u);

    EXPECT_EQ(GetProcAddress(kernel, "NoSuchFunction"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
    // A small integer in place of the name pointer is an export ordinal, and this module answers
    // none for 1.
    EXPECT_EQ(GetProcAddress(kernel, reinterpret_cast<LPCSTR>(1)), nullptr);
    EXPECT_EQ(GetProcAddress(kernel, "getnativesysteminfo"), nullptr); // names are exact
    // The same name is asked of two modules: an export is found just through the module it belongs
    // to, not through any system module.
    EXPECT_NE(GetProcAddress(LoadLibraryW(u"rpcrt4"), "UuidCreate"), nullptr);
    EXPECT_EQ(GetProcAddress(LoadLibraryW(u"ws2_32"), "UuidCreate"), nullptr);
    EXPECT_TRUE(FreeLibrary(kernel));
    // Three loads above against one FreeLibrary, so the module is still there.
    EXPECT_EQ(GetModuleHandleW(u"kernel32.dll"), kernel);
}

TEST(ModuleTest, ExportTableIsSortedAndNamesSystemModules)
{
    const auto exports = QvPlatform::SystemExports();
    const auto modules = QvPlatform::SystemModules();
    for (size_t i = 0; i < exports.size(); ++i) {
        SCOPED_TRACE(std::string(exports[i].name));
        EXPECT_NE(exports[i].proc, nullptr);
        // Ties each export to a listed system module. The two tables hold the file name in
        // different encodings, hence the conversion, and the match is exact in letter case.
        EXPECT_TRUE(std::any_of(modules.begin(), modules.end(), [&](const auto& module) {
            return QvPlatform::Utf16ToUtf8(module.fileName) == exports[i].module;
        }));
        if (i > 0) {
            // Strictly less, by module and then by name, so a duplicate pair fails as well as a
            // wrong order.
            EXPECT_LT(std::tie(exports[i - 1].module, exports[i - 1].name),
                      std::tie(exports[i].module, exports[i].name));
        }
    }
}

TEST(ModuleTest, NamesResolveByTheOneRule)
{
    WriteResourceModule(u"C:\\Windows\\System32\\QvRes.dll");
    WriteResourceModule(u"C:\\Drivers\\x64\\3\\strings.dll");
    // These files exist but are no loadable modules, so their loads must fail with
    // ERROR_BAD_EXE_FORMAT and not with ERROR_MOD_NOT_FOUND.
    QvTest::WriteHostFile(u"C:\\Drivers\\plain.dll", "MZ not a module of this machine");
    QvTest::WriteHostFile(u"C:\\Drivers\\cut.dll", "QVRESMOD\x01");
    QvTest::WriteHostFile(u"C:\\Windows\\System32\\noext", "whatever");

    // Bare names: ".dll" appended without an extension, found in System32 whatever the case.
    HMODULE res = LoadLibraryW(u"qvres");
    ASSERT_NE(res, nullptr);
    // The reported path has the letter case of the file on disk, not that of the request.
    EXPECT_EQ(FileNameOf(res), u"C:\\Windows\\System32\\QvRes.dll");
    EXPECT_EQ(LoadLibraryW(u"QVRES.DLL"), res);
    EXPECT_EQ(GetModuleHandleW(u"qvres"), res);

    // A trailing dot means no extension.
    EXPECT_EQ(LoadLibraryW(u"qvres."), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
    // Here the name without its dot matches an existing file, so the search succeeds and the
    // content is what fails. Above, "qvres." did not fall back to QvRes.dll.
    EXPECT_EQ(LoadLibraryW(u"noext."), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BAD_EXE_FORMAT));

    // Paths are taken as given.
    HMODULE strings = LoadLibraryExW(u"C:\\drivers\\X64\\3\\strings.dll", nullptr,
                                     LOAD_WITH_ALTERED_SEARCH_PATH | DONT_RESOLVE_DLL_REFERENCES);
    ASSERT_NE(strings, nullptr);
    EXPECT_NE(strings, res);
    // A bare name is searched for as strings.dll and not found, although a module of that file
    // name is already loaded from another folder.
    EXPECT_EQ(LoadLibraryW(u"strings"), nullptr);
    EXPECT_EQ(GetModuleHandleW(u"C:\\Drivers\\x64\\3\\STRINGS.DLL"), strings);

    // The third row names an existing folder, which reports the same error as a missing file.
    const struct
    {
        const char16_t* name;
        DWORD error;
    } failures[] = {
        {u"C:\\Drivers\\missing.dll", ERROR_MOD_NOT_FOUND},
        {u"missing", ERROR_MOD_NOT_FOUND},
        {u"C:\\Drivers", ERROR_MOD_NOT_FOUND},
        {u"C:\\Drivers\\plain.dll", ERROR_BAD_EXE_FORMAT},
        {u"C:\\Drivers\\cut.dll", ERROR_BAD_EXE_FORMAT},
    };
    for (const auto& failure : failures) {
        SCOPED_TRACE(QvPlatform::Utf16ToUtf8(failure.name));
        EXPECT_EQ(LoadLibraryW(failure.name), nullptr);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(failure.error));
    }
    // The module is already loaded, so these two failures show that an unknown flag and a non-null
    // reserved handle are refused even when the name could be served.
    EXPECT_EQ(LoadLibraryExW(u"qvres", nullptr, 0x80000000u), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(LoadLibraryExW(u"qvres", reinterpret_cast<HANDLE>(4), 0), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST(ModuleTest, ReferencesCountUntilTheLastFreeLibrary)
{
    WriteResourceModule(u"C:\\Windows\\System32\\counted.dll");
    HMODULE module = LoadLibraryW(u"counted");
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(LoadLibraryW(u"counted"), module);
    HMODULE pinned = nullptr;
    // With no flags GetModuleHandleExW adds a reference, unlike GetModuleHandleW.
    ASSERT_TRUE(GetModuleHandleExW(0, u"counted.dll", &pinned)); // a third reference
    EXPECT_EQ(pinned, module);

    EXPECT_TRUE(FreeLibrary(module));
    EXPECT_TRUE(FreeLibrary(module));
    // One reference of three is left. This lookup must not add another, or the next FreeLibrary
    // would not unload the module.
    EXPECT_EQ(GetModuleHandleW(u"counted"), module);
    EXPECT_TRUE(FreeLibrary(module));
    EXPECT_EQ(GetModuleHandleW(u"counted"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
    // The stale handle is refused with an error, and the path lookup below gives nothing for it
    // either.
    EXPECT_FALSE(FreeLibrary(module));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
    EXPECT_EQ(FileNameOf(module), u"");

    // A pinned module stays whatever FreeLibrary is called.
    module = LoadLibraryW(u"counted");
    // One load, then the pin, then two frees: more frees than counted references, and the module
    // must still be found.
    ASSERT_TRUE(GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_PIN, u"counted", &pinned));
    EXPECT_TRUE(FreeLibrary(module));
    EXPECT_TRUE(FreeLibrary(module));
    EXPECT_EQ(GetModuleHandleW(u"counted"), module);

    // A data-file load is not seen by name.
    WriteResourceModule(u"C:\\Windows\\System32\\data.dll");
    HMODULE data = LoadLibraryExW(u"data", nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(data, nullptr);
    // The load succeeded and its handle is still held, yet the name lookup passes over it.
    EXPECT_EQ(GetModuleHandleW(u"data"), nullptr);

    // Pinning a module and leaving its count unchanged contradict each other, so the pair is
    // refused although the module is loaded.
    EXPECT_FALSE(GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_PIN |
                                        GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                    u"counted", &pinned));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST(ModuleTest, AModuleReachedThroughAFolderLinkIsTheOneLoaded)
{
    WriteResourceModule(u"C:\\Mods\\linked.dll");
    // C:\Link becomes a second way into C:\Mods, so one file now has two Windows paths.
    std::filesystem::create_directory_symlink(*QvPlatform::HostPathOf(u"C:\\Mods"),
                                              QvEmu::MachineRoot() / "drive_c" / "Link");
    HMODULE module = LoadLibraryW(u"C:\\Mods\\linked.dll");
    ASSERT_NE(module, nullptr);
    // Modules are matched by the file they reach, not by the text of the path. This load counts as
    // a second reference, which is why two frees follow.
    EXPECT_EQ(LoadLibraryW(u"C:\\link\\LINKED.dll"), module);
    EXPECT_EQ(GetModuleHandleW(u"C:\\Link\\linked.dll"), module);
    // Being reached through the linked folder is not enough: another file name there matches
    // nothing.
    EXPECT_EQ(GetModuleHandleW(u"C:\\Link\\other.dll"), nullptr);
    EXPECT_TRUE(FreeLibrary(module));
    EXPECT_TRUE(FreeLibrary(module));
    EXPECT_EQ(GetModuleHandleW(u"C:\\Mods\\linked.dll"), nullptr);
}

TEST(ModuleTest, ModuleFileNameTruncatesAsWindows)
{
    HMODULE kernel = GetModuleHandleW(u"kernel32");
    const std::u16string full = u"C:\\Windows\\System32\\kernel32.dll"; // 32 characters
    WCHAR buffer[64];
    // When the path does not fit, the result is the buffer size itself and the text is cut to
    // leave room for the terminator: size 10 returns 10 and holds 9 characters. Size 33 is the
    // smallest that fits, 32 characters plus the terminator; size 32 already cuts the last one.
    const struct
    {
        DWORD size;
        DWORD result;
        std::u16string text;
        bool insufficient;
    } cases[] = {
        {64, 32, full, false},
        {33, 32, full, false},
        {32, 32, full.substr(0, 31), true},
        {10, 10, full.substr(0, 9), true},
        {1, 1, u"", true},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        // The filler makes sure that text and terminator come from this call and not from the row
        // before.
        std::fill(std::begin(buffer), std::end(buffer), u'#');
        SetLastError(0);
        EXPECT_EQ(GetModuleFileNameW(kernel, buffer, cases[i].size), cases[i].result);
        EXPECT_EQ(std::u16string(buffer), cases[i].text);
        // Checked in both directions: a path that fits must not set the error, which the reset
        // above makes visible.
        EXPECT_EQ(GetLastError() == ERROR_INSUFFICIENT_BUFFER, cases[i].insufficient);
    }
    EXPECT_EQ(GetModuleFileNameW(kernel, buffer, 0), 0u);

    const std::u16string exe = FileNameOf(nullptr);
    // The executable lies outside the machine's C: drive, and such host files appear under Z:.
    EXPECT_TRUE(exe.starts_with(u"Z:\\"));
    EXPECT_TRUE(exe.ends_with(u"\\platform_tests"));
    EXPECT_EQ(FileNameOf(GetModuleHandleW(nullptr)), exe);
    // An arbitrary value that is no module handle must fail cleanly with an error code.
    EXPECT_EQ(GetModuleFileNameW(reinterpret_cast<HMODULE>(0x12340), buffer, 64), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
}

TEST(ModuleTest, AddressesMapToTheirModules)
{
    HMODULE exe = GetModuleHandleW(nullptr);
    ASSERT_NE(exe, nullptr);
    HMODULE found = nullptr;
    // This function is code of the test executable.
    auto self = reinterpret_cast<LPCWSTR>(reinterpret_cast<void (*)()>(&FileNameOf));
    // With the FROM_ADDRESS flag the name parameter carries an address, hence the casts to
    // LPCWSTR. The unchanged count means there is nothing to free afterwards.
    ASSERT_TRUE(GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                       GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                   self, &found));
    EXPECT_EQ(found, exe);

    WriteResourceModule(u"C:\\Windows\\System32\\QvRes.dll");
    HMODULE res = LoadLibraryW(u"QvRes");
    HRSRC string = FindResourceW(res, MAKEINTRESOURCEW(1), RT_STRING);
    // A resource module has no code, so an address inside its resource data is used to show that
    // its memory is mapped back to it too.
    const void* bytes = LockResource(LoadResource(res, string));
    ASSERT_NE(bytes, nullptr);
    ASSERT_TRUE(GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                       GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                   static_cast<LPCWSTR>(bytes), &found));
    EXPECT_EQ(found, res);

    int onTheStack = 0;
    EXPECT_FALSE(GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                                    reinterpret_cast<LPCWSTR>(&onTheStack), &found));
    // The variable still held the resource module from the call before, so null shows that a
    // failure clears the output.
    EXPECT_EQ(found, nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
    EXPECT_FALSE(GetModuleHandleExW(0, u"kernel32", nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST(ModuleTest, MachineSwitchForgetsResourceModules)
{
    WriteResourceModule(u"C:\\Windows\\System32\\QvRes.dll");
    HMODULE res = LoadLibraryW(u"QvRes");
    ASSERT_NE(res, nullptr);
    // A fresh machine drops the modules loaded on the old one, so res is a stale handle from here
    // on.
    QvEmu::UseFreshMachine();
    EXPECT_EQ(FileNameOf(res), u"");
    EXPECT_EQ(FindResourceW(res, MAKEINTRESOURCEW(1), RT_STRING), nullptr);
    // The resource call reports the stale handle as ERROR_INVALID_HANDLE, while FreeLibrary and
    // GetModuleFileNameW use ERROR_MOD_NOT_FOUND.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(GetModuleHandleW(u"QvRes"), nullptr);
}

TEST(ModuleTest, ElfModulesRunDllMainAndExportTheirOwnSymbols)
{
    if (!HaveFixture(u"QvTestModule.dll"))
        GTEST_SKIP() << "the fixture module was not built";
    HMODULE module = LoadLibraryW(u"QvTestModule");
    ASSERT_NE(module, nullptr);
    // Compares the part before the last backslash of the executable's path: the bare name was
    // found in the executable's own folder.
    EXPECT_EQ(FileNameOf(module).substr(0, FileNameOf(nullptr).rfind(u'\\')),
              FileNameOf(nullptr).substr(0, FileNameOf(nullptr).rfind(u'\\')));
    EXPECT_TRUE(FileNameOf(module).ends_with(u"\\QvTestModule.dll"));

    auto add = ProcOf<int (*)(int, int)>(module, "QvTestAdd");
    auto attachCount = ProcOf<int (*)()>(module, "QvTestAttachCount");
    auto moduleSeen = ProcOf<void* (*)()>(module, "QvTestModuleSeen");
    auto watchDetach = ProcOf<void (*)(int*)>(module, "QvTestWatchDetach");
    ASSERT_TRUE(add && attachCount && moduleSeen && watchDetach);
    EXPECT_EQ(add(2, 3), 5);
    EXPECT_EQ(attachCount(), 1);
    EXPECT_EQ(moduleSeen(), module);                      // DllMain got the module's handle
    EXPECT_EQ(GetProcAddress(module, "malloc"), nullptr); // found through it, not its own
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
    // ELF modules answer no ordinals either.
    EXPECT_EQ(GetProcAddress(module, reinterpret_cast<LPCSTR>(1)), nullptr);
    EXPECT_TRUE(DisableThreadLibraryCalls(module));

    HMODULE found = nullptr;
    // Without the unchanged-count flag this takes the second reference, and the load by name below
    // takes the third.
    ASSERT_TRUE(GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                                   reinterpret_cast<LPCWSTR>(reinterpret_cast<void (*)()>(add)),
                                   &found));
    EXPECT_EQ(found, module);
    EXPECT_EQ(LoadLibraryW(u"qvtestmodule.dll"), module);
    // Further references to a loaded module do not call DllMain again.
    EXPECT_EQ(attachCount(), 1);

    // The last of three references detaches once.
    int detached = 0;
    // The module writes through this pointer when it detaches, so the variable has to live until
    // the last FreeLibrary.
    watchDetach(&detached);
    EXPECT_TRUE(FreeLibrary(module));
    EXPECT_TRUE(FreeLibrary(module));
    EXPECT_EQ(detached, 0);
    EXPECT_TRUE(FreeLibrary(module));
    EXPECT_EQ(detached, 1);
    EXPECT_EQ(GetModuleHandleW(u"QvTestModule"), nullptr);

    // Without resolving references DllMain is not called; as a data file there is no code.
    module = LoadLibraryExW(u"QvTestModule", nullptr, DONT_RESOLVE_DLL_REFERENCES);
    ASSERT_NE(module, nullptr);
    // Zero shows two things: DllMain was skipped, and the count of the earlier load went away with
    // the module.
    EXPECT_EQ(ProcOf<int (*)()>(module, "QvTestAttachCount")(), 0);
    EXPECT_TRUE(FreeLibrary(module));
    HMODULE data = LoadLibraryExW(u"QvTestModule", nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(GetProcAddress(data, "QvTestAdd"), nullptr);
    // The data-file handle is valid but has no resources, so the error differs from the one for a
    // stale handle.
    EXPECT_EQ(FindResourceW(data, MAKEINTRESOURCEW(1), RT_STRING), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_DATA_NOT_FOUND));
    EXPECT_TRUE(FreeLibrary(data));
}

// The ANSI forms take their names in the ANSI code page, as the loader functions that outside
// callers look up in kernel32 by name.
TEST(ModuleTest, AnsiFormsLoadAndFindAsTheWideForms)
{
    HMODULE kernel = GetModuleHandleA("KERNEL32");
    ASSERT_NE(kernel, nullptr);
    EXPECT_EQ(kernel, GetModuleHandleW(u"kernel32.dll"));
    EXPECT_EQ(GetModuleHandleA(nullptr), GetModuleHandleW(nullptr));
    // Takes the loader function by name, as an outside caller would, and uses that pointer below
    // for the real load.
    auto loadA = ProcOf<HMODULE(WINAPI*)(LPCSTR, HANDLE, DWORD)>(kernel, "LoadLibraryExA");
    ASSERT_EQ(loadA, &LoadLibraryExA);
    EXPECT_EQ(ProcOf<HMODULE(WINAPI*)(LPCSTR)>(kernel, "GetModuleHandleA"), &GetModuleHandleA);
    // A null name is an error for a load, whereas for GetModuleHandleA it means the executable.
    EXPECT_EQ(LoadLibraryExA(nullptr, nullptr, 0), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(LoadLibraryExA("NoSuchModule.dll", nullptr, 0), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
    if (!HaveFixture(u"QvTestModule.dll"))
        GTEST_SKIP() << "the fixture module was not built";
    HMODULE module = loadA("QvTestModule", nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(GetModuleHandleA("qvtestmodule.dll"), module);
    EXPECT_EQ(LoadLibraryW(u"QvTestModule"), module);
    EXPECT_EQ(ProcOf<HMODULE(WINAPI*)(LPCSTR)>(kernel, "LoadLibraryA")("QVTESTMODULE.DLL"), module);
    // Three frees for the three loads through LoadLibraryExA, LoadLibraryW and LoadLibraryA. The
    // GetModuleHandleA lookup between them took no reference.
    EXPECT_TRUE(FreeLibrary(module));
    EXPECT_TRUE(FreeLibrary(module));
    EXPECT_TRUE(FreeLibrary(module));
    EXPECT_EQ(GetModuleHandleA("QvTestModule"), nullptr);
}

TEST(ModuleTest, RefusingDllMainFailsTheLoad)
{
    if (!HaveFixture(u"QvTestRefuse.dll"))
        GTEST_SKIP() << "the fixture module was not built";
    // The file is present, so the failure comes from the module's own refusal. The name lookup
    // after it shows that nothing stays half loaded.
    EXPECT_EQ(LoadLibraryW(u"QvTestRefuse"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DLL_INIT_FAILED));
    EXPECT_EQ(GetModuleHandleW(u"QvTestRefuse"), nullptr);
}
