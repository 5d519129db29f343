// qvhost's report of the installed-options query against the scripted device.
#include "tools/qvhost/InstalledOptionsReport.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/constraints/CCstHandler.h"
#include "core/datamgr/CDataMgr.h"
#include "core/description/CResourceHandler.h"
#include "core/layout/CLayoutHandler.h"
#include "core/manager/CDeviceModelMgr.h"
#include "core/util/FileHelpers.h"
#include "core/util/TextConvert.h"
#include "platform/WinModule.h"
#include "tools/qvhost/ReportSupport.h"
#include "tools/sample/SamplePrinter.h"
#include "ui/options/CADCInfomationControl.h"

namespace QvHost {
namespace {

// The data manager of the report: every setting written is kept with the value it had.
class CRecordingData : public Qvpf::CDataMgr
{
public:
    // One attempted write. Failed attempts are kept too, with taken left false, so that the report
    // can mark them.
    struct Write
    {
        std::string name, before, after;
        bool taken = false;
    };
    // Filled in call order by both overrides; the report clears it just before the query and then
    // goes through it once per group.
    std::vector<Write> writes;

    // The query reaches this through the virtual call, so it needs no knowledge of the recording.
    // The base class still does the real work and its result goes back unchanged.
    HRESULT SetCurrentOptionString(const std::string& keyword, const std::string& option) override
    {
        // The old value has to be read before the base call, which may replace it. The member
        // taken is not named here and so starts as false.
        Write write{keyword, Before(keyword), option};
        const HRESULT result = CDataMgr::SetCurrentOptionString(keyword, option);
        write.taken = SUCCEEDED(result);
        writes.push_back(std::move(write));
        return result;
    }
    // The wide form of the same recording; the option is converted to UTF-8 so that both kinds of
    // write compare and print alike.
    HRESULT SetCurrentOptionW(const std::string& keyword, const std::u16string& option) override
    {
        Write write{keyword, Before(keyword), Qvpf::WideToUtf8(option)};
        const HRESULT result = CDataMgr::SetCurrentOptionW(keyword, option);
        write.taken = SUCCEEDED(result);
        writes.push_back(std::move(write));
        return result;
    }

private:
    // Gives "(none)" when the setting cannot be read, which keeps it apart from a setting that
    // exists with an empty value.
    std::string Before(const std::string& keyword)
    {
        std::string value;
        return SUCCEEDED(GetSetting(keyword, value)) ? value : "(none)";
    }
};

// The scripted device: a C4 finisher with a stacker, a duplex unit, three trays and UTF-8 texts.
struct DeviceValue
{
    const char* name;
    // Tells apart values that share a name: the three QVZADC_GetInputTrayInfoEx rows use 0, 1 and
    // 2.
    int index;
    const char* text;
};
// The tray count, given as "3", has to agree with the number of QVZADC_GetInputTrayInfoEx rows,
// whose indexes run from 0 without a gap.
constexpr DeviceValue kDevice[] = {
    {"_QVZADC_NetworkAddress", 0, "192.0.2.31"},
    {"_QVZADC_CommunityName", 0, "public"},
    {"FinisherType", 0, "4"},
    {"OutTrayHCS", 0, "1"},
    {"OutTraySide", 0, "0"},
    {"DuplexModule", 0, "1"},
    {"InTrayEx1", 0, "0"},
    {"InTrayEx2", 0, "1"},
    {"MemorySizeInMByte", 0, "4096"},
    {"QVZADC_GetNumberOfInputTrayInfoEx", 0, "3"},
    {"QVZADC_GetInputTrayInfoEx", 0, "210000 297000 plain white 0"},
    {"QVZADC_GetInputTrayInfoEx", 1, "297000 420000 plain white 0"},
    {"QVZADC_GetInputTrayInfoEx", 2, "2970 2100 custompaper3 blue 0"},
    {"QVZADC_GetCharSet", 0, "106"},
};

// Enters kDevice into the loaded library through two of its exports. False when an export is
// missing or a value is refused; values entered before the refusal are not taken back.
bool ScriptDevice(HMODULE adc)
{
    using ResetProc = void (*)();
    using DeviceProc = int (*)(const char*, int, int, const char*);
    // The step through void (*)() is the form of function-pointer cast that GCC accepts without a
    // warning about differing signatures.
    const auto reset = reinterpret_cast<ResetProc>(
        reinterpret_cast<void (*)()>(GetProcAddress(adc, "QvAdcDeviceReset")));
    const auto device = reinterpret_cast<DeviceProc>(
        reinterpret_cast<void (*)()>(GetProcAddress(adc, "QvAdcDevice")));
    if (reset == nullptr || device == nullptr)
        return false;
    // The reset runs before the first value, so it cannot undo any of them.
    reset();
    for (const DeviceValue& value : kDevice) {
        // Only an answer of exactly 1 counts as taken.
        if (device(value.name, value.index, 0, value.text) != 1)
            return false;
    }
    return true;
}

// A name has to begin with "Paper" and hold "_Tray" further on: "PaperSize_Tray1" would pass,
// while "OutTraySide" fails the first test. The call rfind with position 0 looks only at the start
// of the name.
bool IsTraySetting(const std::string& name)
{
    return name.rfind("Paper", 0) == 0 && name.find("_Tray") != std::string::npos;
}

} // namespace

bool ShowInstalledOptions(HANDLE printer)
{
    // The order of these locals matters: they are destroyed in reverse, so the data manager
    // declared last goes before the manager, constraints, layout and resources whose addresses it
    // was given.
    CReportPrinter opened;
    CReportDevmode devmode;
    Qvpf::CDeviceModelMgr manager;
    if (!OpenReportManager(printer, "Installed options", opened, devmode, manager))
        return false;
    const std::unique_ptr<Qvpf::CCstHandler> constraints =
        Qvpf::CCstHandler::Create(opened.description.get(), &manager);
    Qvpf::CLayoutHandler layout;
    (void)layout.Initialize(opened.description.get(), &manager);
    const std::u16string folder = DescriptionFolder(printer);
    Qvpf::CResourceHandler resources(folder);
    CRecordingData data;
    // All four parts are attached before the first setting is written or the query runs.
    data.SetDeviceModelMgr(&manager);
    data.SetLayoutHandler(&layout);
    data.SetCstHandler(constraints.get());
    data.SetResourceHandler(&resources);

    // The stand-in beside the driver is the library the query loads; it stays loaded while the
    // device is scripted and asked.
    const std::u16string library = folder + u"QVZADC.dll";
    // With the altered search path, Windows looks for the library's own dependencies in the
    // library's folder instead of this program's. That needs the full path built above.
    const HMODULE adc = LoadLibraryExW(library.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    std::printf("\nThe installed-options query of \"%s\" against the scripted device (%s):\n",
                Qvpf::WideToUtf8(std::u16string(QvSample::kPrinterName)).c_str(),
                Qvpf::WideToUtf8(library).c_str());
    if (adc == nullptr || !ScriptDevice(adc)) {
        std::printf("  the device-configuration library's stand-in is not there\n");
        if (adc != nullptr)
            (void)FreeLibrary(adc);
        return true;
    }
    (void)data.SetCurrentOptionString("NetworkAddress", "192.0.2.30");
    // The address written just above went through the recording as well; clearing the list leaves
    // only the query's own writes. Since that address ends in 30 and the scripted one in 31, a
    // rewrite by the query shows as a change.
    data.writes.clear();

    // The query writes its findings through the data manager it is given, and this fills
    // data.writes.
    Qvpf::CADCInfomationControl query(nullptr, &data, 0, true);
    std::string address;
    query.QueryAndReport(address);
    (void)FreeLibrary(adc);

    std::printf("  settings written (name = old -> new; \"not a setting\" where the description "
                "has no such feature)\n");
    // The first of the passes over the recorded writes prints what belongs to no other group; tray
    // settings, ADCResult and names beginning with "Caps" are left to the passes below.
    for (const CRecordingData::Write& write : data.writes) {
        if (IsTraySetting(write.name) || write.name == "ADCResult" ||
            write.name.rfind("Caps", 0) == 0)
            continue;
        std::printf("    %s = %s -> %s%s\n", write.name.c_str(), write.before.c_str(),
                    write.after.c_str(), write.taken ? "" : " (not a setting)");
    }
    std::printf("  trays\n");
    // Within each group the lines keep the order in which the query wrote them.
    for (const CRecordingData::Write& write : data.writes) {
        if (IsTraySetting(write.name))
            std::printf("    %s = %s -> %s%s\n", write.name.c_str(), write.before.c_str(),
                        write.after.c_str(), write.taken ? "" : " (not a setting)");
    }
    std::printf("  capability answers to rebuild\n");
    for (const CRecordingData::Write& write : data.writes) {
        if (write.name.rfind("Caps", 0) == 0)
            std::printf("    %s = %s -> %s\n", write.name.c_str(), write.before.c_str(),
                        write.after.c_str());
    }
    // Prints one line per ADCResult write, and none when the query did not write it.
    for (const CRecordingData::Write& write : data.writes) {
        if (write.name == "ADCResult")
            std::printf("  ADCResult \"%s\"%s\n", write.after.c_str(),
                        write.taken ? "" : " (not a setting of this description)");
    }
    std::printf("  address %s\n", address.c_str());
    return true;
}

} // namespace QvHost
