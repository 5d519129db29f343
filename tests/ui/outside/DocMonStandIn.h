// The document-monitor client's stand-in as the tests drive it: registered under the suite's key
// with a registered file that exists, loaded by the test too, scripted and its record read back.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/outside/DocMonClient.h"
#include "platform/WinFile.h"
#include "platform/WinModule.h"
#include "platform/WinReg.h"
#include "platform/emu/EmuMachine.h"
#include "tools/outside/OutsideRecorder.h"

namespace QvpfTest {

class CDocMonStandIn
{
public:
    // The stand-in at `relativePath` of the build's outside folder; `registered` false leaves
    // the suite's key out.
    explicit CDocMonStandIn(const char* relativePath = "system/QvDocMon.dll",
                            bool registered = true)
    {
        const std::u16string wide =
            QvEmu::WindowsPathOf(std::string(QVPF_OUTSIDE_DIR) + "/" + relativePath);
        path.assign(wide.begin(), wide.end());
        module = LoadLibraryA(path.c_str());
        if (module != nullptr)
            Proc<QvOutsideResetProc>("QvOutsideReset")();
        if (registered)
            Register(path);
    }
    ~CDocMonStandIn()
    {
        Qvpf::ForgetDocMonClient();
        if (module != nullptr)
            (void)FreeLibrary(module);
    }
    CDocMonStandIn(const CDocMonStandIn&) = delete;
    CDocMonStandIn& operator=(const CDocMonStandIn&) = delete;

    // The suite's key: its registered file (written here) and the client's name.
    static void Register(const std::string& apiName)
    {
        ASSERT_TRUE(CreateDirectoryW(u"C:\\Harborline", nullptr) ||
                    GetLastError() == ERROR_ALREADY_EXISTS);
        const HANDLE file = CreateFileW(u"C:\\Harborline\\Harborline.exe", GENERIC_WRITE, 0,
                                        nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        (void)CloseHandle(file);
        HKEY key = nullptr;
        const std::string name = Qvpf::kDocMonKey;
        const std::u16string wideName(name.begin(), name.end());
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, wideName.c_str(), 0, nullptr, 0,
                                  KEY_ALL_ACCESS | KEY_WOW64_32KEY, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        const auto put = [key](const char16_t* value, const std::string& text) {
            const std::u16string wide(text.begin(), text.end());
            EXPECT_EQ(RegSetValueExW(key, value, 0, REG_SZ,
                                     reinterpret_cast<const BYTE*>(wide.c_str()),
                                     static_cast<DWORD>((wide.size() + 1) * sizeof(char16_t))),
                      ERROR_SUCCESS);
        };
        put(nullptr, "C:\\Harborline\\Harborline.exe");
        put(u"HdmApi", apiName);
        (void)RegCloseKey(key);
    }

    template <class F>
    F Proc(const char* name) const
    {
        return reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
    }
    void Script(const char* entry, intptr_t answer, const char* text = nullptr) const
    {
        EXPECT_EQ(Proc<QvOutsideScriptProc>("QvOutsideScript")(entry, answer, text), 1);
    }
    [[nodiscard]] std::vector<std::string> Entries() const
    {
        std::vector<std::string> names;
        const int count = Proc<QvOutsideCallCountProc>("QvOutsideCallCount")();
        for (int i = 0; i < count; ++i)
            names.emplace_back(Proc<QvOutsideCallEntryProc>("QvOutsideCallEntry")(i));
        return names;
    }
    [[nodiscard]] intptr_t ArgOf(int call, int arg) const
    {
        return Proc<QvOutsideCallArgProc>("QvOutsideCallArg")(call, arg);
    }
    [[nodiscard]] std::vector<BYTE> BytesOf(int call) const
    {
        const unsigned char* bytes = nullptr;
        const size_t n = Proc<QvOutsideCallBytesProc>("QvOutsideCallBytes")(call, &bytes);
        return std::vector<BYTE>(bytes, bytes + n);
    }
    // True while the module has a reference besides the test's own.
    [[nodiscard]] bool HeldByClient()
    {
        (void)FreeLibrary(module);
        const bool held = GetModuleHandleA(path.c_str()) != nullptr;
        module = LoadLibraryA(path.c_str());
        return held;
    }

    std::string path;
    HMODULE module = nullptr;
};

} // namespace QvpfTest
