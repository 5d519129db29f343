// The recording marking library in a test: registered under the marking product's key by its
// full path beside the test program, it records every QVTMB_ call with its arguments (texts
// copied) and answers as the test sets. The test holds its own reference on the module, so that
// what the bridge loads and frees can be seen.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/marking/MarkingBridge.h"
#include "tests/render/fixtures/MarkingRecorder.h"
#include "platform/WinModule.h"
#include "platform/WinReg.h"

namespace QvTest {

struct CMarkingCall
{
    std::string entry;
    std::vector<intptr_t> args;
    std::map<int, std::string> texts; // the text arguments by position; null ones are absent
};

class CMarkingLibrary
{
public:
    // The module beside the test program, loaded and registered as the marking library.
    explicit CMarkingLibrary(const char16_t* fileName = u"QvMarkingRecorder.dll")
    {
        WCHAR program[MAX_PATH] = {};
        const DWORD length = GetModuleFileNameW(nullptr, program, MAX_PATH);
        const std::u16string exe(program, length);
        path = exe.substr(0, exe.rfind(u'\\') + 1) + fileName;
        if (Attach())
            (void)RegisterPath(path);
    }
    ~CMarkingLibrary()
    {
        Current() = nullptr;
        if (module != nullptr)
            (void)FreeLibrary(module);
    }
    CMarkingLibrary(const CMarkingLibrary&) = delete;
    CMarkingLibrary& operator=(const CMarkingLibrary&) = delete;

    [[nodiscard]] bool Loaded() const { return Current() == this; }
    // True while the module has a reference besides the test's own.
    [[nodiscard]] bool HeldByBridge()
    {
        (void)FreeLibrary(module);
        const bool held = GetModuleHandleW(path.c_str()) != nullptr;
        (void)Attach(); // a module that went away comes back without its state
        return held;
    }
    [[nodiscard]] std::vector<std::string> Entries() const
    {
        std::vector<std::string> names;
        for (const CMarkingCall& call : calls)
            names.push_back(call.entry);
        return names;
    }

    // "DRVIFInstallPath" as the product's installer writes it.
    static bool RegisterPath(const std::u16string& libraryPath)
    {
        HKEY key = nullptr;
        if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, Qvpf::kMarkingProductKey, 0, nullptr, 0,
                            KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS)
            return false;
        const LSTATUS status =
            RegSetValueExW(key, Qvpf::kMarkingPathValue, 0, REG_SZ,
                           reinterpret_cast<const BYTE*>(libraryPath.c_str()),
                           static_cast<DWORD>((libraryPath.size() + 1) * sizeof(char16_t)));
        RegCloseKey(key);
        return status == ERROR_SUCCESS;
    }
    // A value of the "PRINTERS" sub key.
    static bool RegisterModels(const std::u16string& name, const std::u16string& data)
    {
        const std::u16string subKey =
            std::u16string(Qvpf::kMarkingProductKey) + u"\\" + Qvpf::kMarkingPrintersKey;
        HKEY key = nullptr;
        if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, subKey.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &key, nullptr) != ERROR_SUCCESS)
            return false;
        const LSTATUS status = RegSetValueExW(
            key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
            static_cast<DWORD>((data.size() + 1) * sizeof(char16_t)));
        RegCloseKey(key);
        return status == ERROR_SUCCESS;
    }

    std::u16string path;
    HMODULE module = nullptr;
    std::vector<CMarkingCall> calls;
    // What each entry answers (0 when unset), unless an action answers for it.
    std::map<std::string, intptr_t> answers = {{"QVTMB_CreateHandle", 0x5150}};
    std::map<std::string, std::function<intptr_t(const intptr_t* args)>> actions;

private:
    bool Attach()
    {
        Current() = nullptr;
        module = LoadLibraryW(path.c_str());
        const auto use = reinterpret_cast<QvMarkingRecorderUseProc>(
            reinterpret_cast<void (*)()>(GetProcAddress(module, "QvMarkingRecorderUse")));
        if (use == nullptr)
            return false;
        use(&CMarkingLibrary::Record);
        Current() = this;
        return true;
    }
    static CMarkingLibrary*& Current()
    {
        static CMarkingLibrary* current = nullptr;
        return current;
    }
    static intptr_t Record(const char* entry, const intptr_t* args, int count)
    {
        CMarkingLibrary* self = Current();
        if (self == nullptr)
            return 0;
        CMarkingCall call{entry, std::vector<intptr_t>(args, args + count), {}};
        const std::string name(entry);
        std::vector<int> textArgs;
        if (name == "QVTMB_CreateHandle")
            textArgs = {0, 1, 2};
        else if (name == "QVTMB_AddGM")
            textArgs = {1, 2, 3};
        for (int i : textArgs) {
            if (args[i] != 0)
                call.texts[i] = reinterpret_cast<const char*>(args[i]);
        }
        self->calls.push_back(std::move(call));
        if (const auto action = self->actions.find(name); action != self->actions.end())
            return action->second(args);
        const auto answer = self->answers.find(name);
        return answer != self->answers.end() ? answer->second : 0;
    }
};

} // namespace QvTest
