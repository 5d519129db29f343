// rendhost's device-data and call-trace report.
#include "tools/rendhost/DeviceDataReport.h"

#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>

#include "core/util/TextConvert.h"
#include "render/devicedata/DdObject.h"
#include "render/job/DdiTrace.h"
#include "render/devicedata/DeviceData.h"
#include "render/base/RmPdev.h"
#include "render/base/RmUtil.h"
#include "render/base/COemPDEV.h"
#include "render/shell/RmModule.h"
#include "platform/WinFile.h"
#include "platform/WinIni.h"
#include "platform/WinModule.h"
#include "platform/emu/EmuMachine.h"
#include "platform/emu/EmuSpooler.h"

namespace QvRendhost {

namespace {

using namespace Qvpf;

std::string Text(const std::u16string& text)
{
    return WideToUtf8(text);
}

// Joins with bare commas and puts a separator only before the second and later values, so {1, 2,
// 7} gives 1,2,7 and an empty list gives an empty string.
std::string Numbers(const std::vector<uint16_t>& values)
{
    std::string out;
    for (uint16_t v : values)
        out += (out.empty() ? "" : ",") + std::to_string(v);
    return out;
}

// Each string gets its own quotes, so an empty string inside the list still shows as "" while an
// empty list prints nothing. Quotes within a string are not escaped.
std::string Strings(const std::vector<std::u16string>& values)
{
    std::string out;
    for (const auto& v : values)
        out += (out.empty() ? "\"" : ", \"") + Text(v) + "\"";
    return out;
}

std::string Area(const DdGeometry& g)
{
    char text[64];
    // Four 32-bit numbers take at most 11 characters each; with 7 characters of punctuation and
    // the terminator that is 52, within the 64 of the buffer.
    std::snprintf(text, sizeof(text), "(%d,%d)-(%d,%d)", g.first.x, g.first.y, g.second.x,
                  g.second.y);
    return text;
}

// The number before the colon is the value's type. Types 6, 1 and 10 are printed by content;
// another type shows only its length, as in "3:8 bytes".
std::string TypedValue(const DdTypedValue& v)
{
    if (v.type == 6)
        return "6:\"" + Text(v.text) + "\"";
    if (v.type == 1)
        return "1:" + std::to_string(v.inlineValue[0]);
    if (v.type == 10) {
        int32_t n = 0;
        // Copied rather than read through a cast pointer, so the inline bytes need no particular
        // alignment. The result is signed.
        std::memcpy(&n, v.inlineValue, 4);
        return "10:" + std::to_string(n);
    }
    return std::to_string(v.type) + ":" + std::to_string(v.length) + " bytes";
}

// The render module of this program reads the pair as the plug-in does, with the plug-in's folder
// as its own (where the resource DLL of the strings lies).
class CModuleAttach
{
public:
    CModuleAttach()
    {
        // A failed load leaves the handle null. The destructor then skips its work too, so attach
        // and detach stay paired.
        m_module = LoadLibraryW((QvEmu::DriverFolder() + u"\\rendplug.dll").c_str());
        if (m_module != nullptr)
            RmProcessAttach(m_module);
    }
    ~CModuleAttach()
    {
        if (m_module != nullptr) {
            // Undoes the constructor in reverse: the render module detaches while the library
            // handle it was given is still loaded.
            RmProcessDetach();
            FreeLibrary(m_module);
        }
    }
    // A copy would hold the same handle and detach and free it a second time.
    CModuleAttach(const CModuleAttach&) = delete;
    CModuleAttach& operator=(const CModuleAttach&) = delete;

private:
    HMODULE m_module = nullptr;
};

} // namespace

void ShowSampleDeviceData(HANDLE printer, size_t)
{
    std::printf("Sample device data (as the rendering plug-in reads it)\n");
    // Declared before the device data, so it is destroyed after it and the module stays attached
    // for every read below.
    const CModuleAttach attach;
    const auto path = FindDeviceDataFile(printer);
    std::unique_ptr<DeviceData> set = LoadDeviceData(printer);
    if (!path || !set) {
        std::printf("  the driver has no readable device-data pair\n\n");
        return;
    }
    DdObject header;
    // An unreadable header only drops this line of the report; the lists below are still printed.
    if (ReadDdHeader(&set->ddd, &header) == kDdOk) {
        const auto& h = std::get<DdHeaderObject>(header.body);
        // The strings made by Text are temporaries that live until the end of the whole printf
        // statement, which keeps their c_str() pointers valid.
        std::printf("  %s with %s: \"%s\", device \"%s\", data version %u.%u.%u, format %u\n",
                    Text(*path).c_str(), Text(h.fileName).c_str(), Text(h.identification).c_str(),
                    Text(h.deviceName).c_str(), h.major, h.minor, h.build, h.formatVersion);
    }
    const auto cfg = MakeDeviceCfgPath(set.get());
    std::printf("  settings file %s\n", cfg ? Text(*cfg).c_str() : "(none)");
    std::printf("  resource DLL %s, font keys %u and %u\n",
                Text(GetInfoFieldString(&set->ddd, kDdInfoResourceDlls, 0).value_or(u"-")).c_str(),
                GetInfoFieldValue(&set->ddd, kDdInfoFontKeys, 2, 0),
                GetInfoFieldValue(&set->ddd, kDdInfoFontKeys, 2, 1));

    std::printf("  papers (paper size ID, name, media code, sheet, printable area, value C):\n");
    // Objects are read by position, counted from 1 up to and including the count. The position is
    // not the object's key, which is printed from the object itself. One that cannot be read is
    // reported by position and the loop goes on.
    for (uint16_t i = 1; i <= CountDdObjects(&set->ddd, kDdKindPaper); ++i) {
        std::unique_ptr<DdObject> object;
        if (ReadDdObject(false, &set->ddd, &set->cdd, kDdKindPaper, i, object) != kDdOk) {
            std::printf("    #%u unreadable\n", i);
            continue;
        }
        const auto& p = std::get<DdPaperObject>(object->body);
        // Only the low byte counts: 0x0151 gives 0x51 and prints as 'Q', while 0x0109 gives 9 and
        // prints as a number.
        const unsigned media = p.mediaCode & 0xFF;
        const std::string code = media == 'Q' ? "'Q'" : std::to_string(media);
        std::printf("    %5u  %-14s %3s  %s  %s%s\n", object->key, Text(p.name).c_str(),
                    code.c_str(), Area(p.slots[0]).c_str(), Area(p.slots[1]).c_str(),
                    p.hasSlot4 ? ("  slot 4 " + Area(p.slots[3])).c_str() : "");
    }
    // Both kinds hold the same object type, so one loop body prints either list; only the heading
    // and the kind passed to the reads differ.
    for (uint16_t kind : {kDdKindTrayByNumber, kDdKindTrayBySetting}) {
        std::printf("  trays by %s (key, name, papers, edge classes, text):\n",
                    kind == kDdKindTrayByNumber ? "tray number" : "paper-source setting");
        for (uint16_t i = 1; i <= CountDdObjects(&set->ddd, kind); ++i) {
            std::unique_ptr<DdObject> object;
            if (ReadDdObject(false, &set->ddd, &set->cdd, kind, i, object) != kDdOk) {
                std::printf("    #%u unreadable\n", i);
                continue;
            }
            const auto& t = std::get<DdTrayObject>(object->body);
            std::printf("    %5u  %-14s papers %s  classes %s  \"%s\"\n", object->key,
                        Text(t.name).c_str(), Numbers(t.papers).c_str(), Numbers(t.values).c_str(),
                        Text(t.text).c_str());
        }
    }
    std::printf("  fonts (key, file, name, text, names, substitutes, value D, typed values):\n");
    for (uint16_t i = 1; i <= CountDdObjects(&set->ddd, kDdKindFont); ++i) {
        std::unique_ptr<DdObject> object;
        // Unlike papers and trays, fonts are read with true as the first argument. The object's
        // file field then tells which file to name in the row.
        if (ReadDdObject(true, &set->ddd, &set->cdd, kDdKindFont, i, object) != kDdOk) {
            std::printf("    #%u unreadable\n", i);
            continue;
        }
        const auto& f = std::get<DdFontObject>(object->body);
        std::string values;
        for (const DdTypedValue& v : f.values)
            values += (values.empty() ? "" : " ") + TypedValue(v);
        std::printf("    %5u  %s  %-8s \"%s\"  %s  %s  D=%u  %s\n", object->key,
                    object->file == kDdInDdd ? ".DDD" : ".cdd", Text(f.name).c_str(),
                    Text(f.text).c_str(), Strings(f.list1).c_str(), Strings(f.list2).c_str(),
                    f.valueD, values.c_str());
    }
    (void)FreeDeviceData(set);
    std::printf("\n");
}

void ShowEnableTrace(
    HANDLE printer,
    const std::function<std::string(const std::function<void(Qvpf::COemPDEVBase*)>&)>& enable)
{
    const std::u16string cfg = QvEmu::DriverFolder() + u"\\QVVantorC7.cfg";
    constexpr char16_t kLog[] = u"C:\\DEBUG_LOG\\WIN2000\\DDI_UM_TRACE_LOG.txt";
    // On for this run: the call lines, the dump of IDs 1-25 and 257-498 and the field flags at
    // EnablePDEV, and three settings of the ID list.
    const char16_t section[] = u"Log=0x1000F\0LOGOUT.DDMID=0x10E\0LOGOUT.DDMID=1858\0"
                               u"LOGOUT.DDMID=8205\0";
    std::printf(
        "Call trace of one EnablePDEV (\"Log\" of [LOG] in %s set to 0x1000F for the run)\n",
        WideToUtf8(cfg).c_str());
    (void)DeleteFileW(kLog);
    // This replaces the whole [LOG] section. The entries are separated by nulls, and the literal's
    // own terminator supplies the second null that ends the list.
    if (!WritePrivateProfileSectionW(u"LOG", section, cfg.c_str())) {
        std::printf("  the driver's .cfg cannot be written\n\n");
        return;
    }
    // Attached only once the section is written, because the trace settings are loaded next and
    // have to find it.
    const CModuleAttach attach;
    (void)LoadTraceConfig(printer);
    // The enable of the render device dumps the settings of its model itself.
    const std::string failed = enable([](COemPDEVBase*) {});
    (void)WritePrivateProfileStringW(u"LOG", nullptr, nullptr, cfg.c_str());
    // A failed enable does not end the report: whatever trace was written up to then is still
    // printed.
    if (!failed.empty())
        std::printf("  %s\n", failed.c_str());
    // The log has a Windows path, which fopen cannot use until it is mapped to the host's. The old
    // log was deleted before the run, so a file found here comes from this run.
    const auto host = QvEmu::HostPathOf(kLog);
    std::FILE* file = host ? std::fopen(host->string().c_str(), "rb") : nullptr;
    if (file == nullptr) {
        std::printf("  no trace was written\n\n");
        return;
    }
    std::printf("  %s:\n", WideToUtf8(kLog).c_str());
    char line[1024];
    // fgets keeps the newline, so the format adds none. A line longer than 1023 characters arrives
    // in pieces, each printed with its own indent.
    while (std::fgets(line, sizeof(line), file) != nullptr)
        std::printf("    %s", line);
    std::fclose(file);
    std::printf("\n");
}

} // namespace QvRendhost
