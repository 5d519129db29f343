// The device-configuration library's stand-in as the options tests drive it: loaded by path,
// scripted, its call record read back.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "platform/WinModule.h"
#include "platform/emu/EmuMachine.h"
#include "tools/outside/OutsideRecorder.h"

namespace QvpfTest {

// The 8-bit Windows path of a stand-in of the build.
inline std::string AdcStandInPath(const char* relativePath)
{
    const std::u16string wide =
        QvEmu::WindowsPathOf(std::string(QVPF_OUTSIDE_DIR) + "/" + relativePath);
    return std::string(wide.begin(), wide.end());
}

class CAdcStandIn
{
public:
    explicit CAdcStandIn(const char* relativePath = "driver/QVZADC.dll")
        : CAdcStandIn(AdcStandInPath(relativePath))
    {}
    // The stand-in at a Windows path (a copy in the driver folder).
    explicit CAdcStandIn(std::string windowsPath) : path(std::move(windowsPath))
    {
        module = LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
        if (module != nullptr) {
            Proc<QvOutsideResetProc>("QvOutsideReset")();
            Proc<void (*)()>("QvAdcDeviceReset")();
        }
    }
    ~CAdcStandIn()
    {
        if (module != nullptr)
            (void)FreeLibrary(module);
    }
    CAdcStandIn(const CAdcStandIn&) = delete;
    CAdcStandIn& operator=(const CAdcStandIn&) = delete;

    template <class F>
    F Proc(const char* name) const
    {
        return reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
    }
    void Script(const char* entry, intptr_t answer, const char* text = nullptr) const
    {
        EXPECT_EQ(Proc<QvOutsideScriptProc>("QvOutsideScript")(entry, answer, text), 1);
    }
    // The scripted device's answer for a value by name and index (trays and counts: the entry's
    // name and the tray index).
    void Device(const char* name, int index, int result, const char* text = nullptr) const
    {
        EXPECT_EQ(Proc<int (*)(const char*, int, int, const char*)>("QvAdcDevice")(name, index,
                                                                                   result, text),
                  1);
    }
    int Count() const { return Proc<QvOutsideCallCountProc>("QvOutsideCallCount")(); }
    std::string EntryOf(int call) const
    {
        const char* name = Proc<QvOutsideCallEntryProc>("QvOutsideCallEntry")(call);
        return name != nullptr ? name : "";
    }
    std::string TextOf(int call) const
    {
        const char* text = Proc<QvOutsideCallTextProc>("QvOutsideCallText")(call);
        return text != nullptr ? text : "";
    }
    intptr_t ArgOf(int call, int arg) const
    {
        return Proc<QvOutsideCallArgProc>("QvOutsideCallArg")(call, arg);
    }

    std::string path;
    HMODULE module = nullptr;
};

} // namespace QvpfTest
