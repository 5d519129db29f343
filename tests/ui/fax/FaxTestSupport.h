// The fax tests' printer and library: the sample printer with the fax settings the sample lacks,
// a started document on it with its data manager, and the fax library's stand-in beside this
// program as the plug-in finds it beside itself.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/SampleWithInclude.h"
#include "tests/ui/UiplugDriver.h"
#include "tests/ui/docevent/DocEventFeatures.h"
#include "tests/ui/docevent/DocEventTestSupport.h"
#include "tools/outside/OutsideRecorder.h"
#include "ui/docevent/CDocEventPCLRDK.h"
#include "ui/docevent/CDocEventPS.h"
#include "ui/docevent/PrintTimeChecks.h"
#include "platform/WinModule.h"
#include "platform/emu/EmuMachine.h"

namespace QvTest {

// Writes one feature of the printer description. An option's value is its place in the list and
// the first one is the default, so {"Off", "On"} gives Off = 0, preset, and On = 1. The list must
// not be empty, and its order decides the values.
inline std::string PickOne(const std::string& name, std::vector<std::string> options, int order)
{
    std::string text =
        "*Feature: " + name +
        "\n{\n    *OEMDataType: TEMPORARY\n    *DMOrder: " + std::to_string(order) +
        "\n    *DataType: BYTE\n    *InputType: PickOne\n    *DefaultOption: " + options[0] + "\n";
    for (size_t i = 0; i < options.size(); ++i)
        text += "    *Option: " + options[i] + "\n    {\n        *Value: " + std::to_string(i) +
                "\n    }\n";
    return text + "}\n";
}

// What the fax proxy reads that the sample has not.
inline std::string FaxFeatures()
{
    // Each feature has a DMOrder of its own, from 110 to 115. The address maximum is written out
    // by hand because it is an integer with a range, which PickOne cannot express.
    return PickOne("PhonebookExpansion", {"False", "True"}, 110) +
           PickOne("ReentryFaxAddress", {"Off", "On"}, 111) +
           PickOne("RestrictMultiaddressSend", {"Off", "On"}, 112) +
           PickOne("AddressSpecifyingMethod", {"Direct", "MachineAddressbook", "Addressbook"},
                   113) +
           PickOne("pfsst_DMP", {"DMP_X", "DMP_XII"}, 114) +
           "*Feature: PhonebookAddressMax\n{\n    *OEMDataType: TEMPORARY\n    *DMOrder: 115\n"
           "    *DataType: WORD\n    *InputType: Integer\n    *MinValue: 0\n"
           "    *MaxValue: 9999\n    *DefaultOption: 0\n}\n";
}

// The sample printer of the core with the fax features; `library` replaces the description's
// fax library name, `coverSheet` adds the cover-sheet capability.
inline std::unique_ptr<QvEmu::CUiDriver>
OpenFaxPrinter(QvSample::ESampleCore core, const std::string& library = "", bool coverSheet = true)
{
    std::string features = std::string(kDocEventFeatures) + FaxFeatures();
    if (core == QvSample::ESampleCore::PostScript)
        features += kPostScriptPdl;
    if (coverSheet)
        features += "*CapSupport_ENABLE_FAX_COVER_SHEET: True\n";
    const auto folder = SampleWithInclude(QvEmu::MachineRoot() / "fax-sample", features);
    if (!library.empty()) {
        std::ifstream in(folder / "QVVantorC7.dxd", std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        // Closed before the same file is opened again for writing further down.
        in.close();
        std::string dxd = text.str();
        const std::string from = "*DFaxDLL: \"QVDFax.dll\"";
        // The searched text must stand in the description exactly as written, since replace throws
        // std::out_of_range when find comes back with npos.
        dxd.replace(dxd.find(from), from.size(), "*DFaxDLL: \"" + library + "\"");
        // The temporary stream is flushed and closed at the end of this statement, so the new text
        // is on disk before the printer is opened from the folder.
        std::ofstream(folder / "QVVantorC7.dxd", std::ios::binary) << dxd;
    }
    auto driver = OpenSampleUi(core, folder);
    // The helper is bound only for a printer that opened; a null driver goes back for the test to
    // assert on. A test that got a driver calls ReleaseEventCoreHelper when it is done.
    if (driver)
        BindEventCoreHelper(*driver);
    return driver;
}

// The stand-in as the proxy loads it (beside this program), held for its record.
class CFaxStandIn
{
public:
    explicit CFaxStandIn(const char16_t* file = u"QVDFax.dll")
    {
        WCHAR path[1024] = {};
        const DWORD length = GetModuleFileNameW(nullptr, path, 1024);
        std::u16string folder(path, length);
        folder.erase(folder.find_last_of(u'\\') + 1);
        m_module = LoadLibraryW((folder + file).c_str());
        if (m_module != nullptr) {
            // The library may still be loaded from an earlier test, so recorded calls and the
            // cover-sheet record are cleared before use.
            Entry<QvOutsideResetProc>("QvOutsideReset")();
            ScriptRecord(nullptr, nullptr);
        }
    }
    ~CFaxStandIn()
    {
        if (m_module != nullptr) {
            // Cleared before the handle is given up, because another holder may keep the library
            // loaded and a later test would then meet this record.
            ScriptRecord(nullptr, nullptr);
            (void)FreeLibrary(m_module);
        }
    }
    // The destructor frees the handle, so a copy would free it a second time.
    CFaxStandIn(const CFaxStandIn&) = delete;
    CFaxStandIn& operator=(const CFaxStandIn&) = delete;

    // To be asserted before any other call, as the methods below use the handle without checking
    // it.
    [[nodiscard]] bool Loaded() const { return m_module != nullptr; }
    template <class F>
    F Entry(const char* name) const
    {
        // The cast goes by way of void (*)(), which compilers take as the neutral function pointer
        // type and do not warn about. F has to match the export's real signature, as nothing
        // checks it.
        return reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(m_module, name)));
    }
    void Script(const char* entry, intptr_t answer, const char* text = nullptr) const
    {
        EXPECT_EQ(Entry<QvOutsideScriptProc>("QvOutsideScript")(entry, answer, text), 1);
    }
    // The record the Ex calls fill: seven head bytes and eight strings in pointer order.
    void ScriptRecord(const unsigned char* head, const char* const* texts) const
    {
        using Proc = int (*)(const unsigned char*, const char* const*);
        (void)Entry<Proc>("QvFaxScriptRecord")(head, texts);
    }
    [[nodiscard]] int Count() const
    {
        return Entry<QvOutsideCallCountProc>("QvOutsideCallCount")();
    }
    [[nodiscard]] std::string EntryOf(int call) const
    {
        const char* name = Entry<QvOutsideCallEntryProc>("QvOutsideCallEntry")(call);
        // A null name becomes an empty string, because building a std::string from a null pointer
        // is undefined.
        return name != nullptr ? name : "";
    }
    [[nodiscard]] std::string TextOf(int call) const
    {
        const char* text = Entry<QvOutsideCallTextProc>("QvOutsideCallText")(call);
        return text != nullptr ? text : "";
    }
    [[nodiscard]] intptr_t ArgOf(int call, int arg) const
    {
        return Entry<QvOutsideCallArgProc>("QvOutsideCallArg")(call, arg);
    }
    [[nodiscard]] std::vector<unsigned char> BytesOf(int call) const
    {
        const unsigned char* bytes = nullptr;
        const size_t n = Entry<QvOutsideCallBytesProc>("QvOutsideCallBytes")(call, &bytes);
        return std::vector<unsigned char>(bytes, bytes + n);
    }
    // The entries called, in order.
    [[nodiscard]] std::vector<std::string> Entries() const
    {
        std::vector<std::string> names;
        for (int i = 0; i < Count(); ++i)
            names.push_back(EntryOf(i));
        return names;
    }

private:
    HMODULE m_module = nullptr;
};

using FaxEvent = CScriptedEvent<Qvpf::CDocEventPCLRDK>;

// A started document of the printer whose model then takes the settings.
template <class Event = FaxEvent>
std::unique_ptr<Event>
StartedFaxEvent(QvEmu::CUiDriver& driver,
                const std::vector<std::pair<std::string, std::string>>& settings)
{
    auto event = std::make_unique<Event>(driver.Printer());
    // Set before CreateDc and StartDoc, so that the renderer has its DEVMODE when the document
    // begins.
    event->renderer.devmode = DevmodeWith(driver, {});
    std::vector<BYTE> app = driver.Devmode();
    // EXPECT and not ASSERT, because a fatal assertion can only stand in a function that returns
    // void. After a failure the event is therefore still returned.
    EXPECT_EQ(event->CreateDc(app), 1);
    EXPECT_EQ(event->StartDoc(), 1);
    // Applied after StartDoc, so the settings change only the started document's model and the
    // start itself runs without them.
    for (const auto& [feature, option] : settings)
        EXPECT_EQ(event->Model().SetCurrentOptionString(feature, option), S_OK)
            << feature << " " << option;
    return event;
}

} // namespace QvTest
