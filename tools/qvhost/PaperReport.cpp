// qvhost's paper-size report.
#include "tools/qvhost/PaperReport.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/description/CDXDSingleton.h"
#include "core/manager/CDeviceModelMgr.h"
#include "core/storage/CPrinterDriverSettings.h"
#include "core/util/CoreDriverKind.h"
#include "core/util/TextConvert.h"
#include "platform/emu/EmuPrintCore.h"
#include "tools/qvhost/ReportSupport.h"

namespace QvHost {

namespace {

// The 32-bit values of a typed answer; empty when it fails or is too short.
std::vector<int32_t> Numbers(Qvpf::IDeviceModelMgr& manager, const char* option,
                             const char* attribute, size_t count)
{
    // The data stays the manager's and is copied out, never freed here. An answer must hold at
    // least count values, so two of them need 8 bytes; a longer one gives just its first count
    // values. The type is not looked at. memcpy avoids relying on the alignment of the bytes.
    DWORD type = 0;
    const BYTE* data = nullptr;
    DWORD size = 0;
    if (manager.GetOptionAttributeRaw("PaperSize", option, attribute, &type, &data, &size, 0) !=
            S_OK ||
        data == nullptr || size < count * sizeof(int32_t))
        return {};
    std::vector<int32_t> values(count);
    std::memcpy(values.data(), data, count * sizeof(int32_t));
    return values;
}

// The size is in bytes, so it is halved for UTF-16 units, and the text is cut at its first zero.
// When there is none, find answers npos, std::min turns that into the length, and erase removes
// nothing.
std::string FormName(Qvpf::IDeviceModelMgr& manager, const char* option)
{
    DWORD type = 0;
    const BYTE* data = nullptr;
    DWORD size = 0;
    if (manager.GetOptionAttributeRaw("PaperSize", option, "FormName", &type, &data, &size, 0) !=
            S_OK ||
        data == nullptr || type != kADT_UNICODE)
        return "(none)";
    std::u16string name(reinterpret_cast<const char16_t*>(data), size / sizeof(char16_t));
    name.erase(std::min(name.find(u'\0'), name.size()));
    return Qvpf::WideToUtf8(name);
}

// The kind indexes the table directly, so the range test must cover exactly its four entries;
// anything else gives "?".
const char* KindText(int32_t kind)
{
    constexpr const char* kKinds[] = {"size", "common form", "local form", "custom size"};
    return kind >= 0 && kind < 4 ? kKinds[kind] : "?";
}

} // namespace

bool ShowPaperSizes(HANDLE printer)
{
    CReportPrinter opened;
    CReportDevmode devmode;
    Qvpf::CDeviceModelMgr manager;
    if (!OpenReportManager(printer, "Paper sizes", opened, devmode, manager))
        return false;
    manager.LoadSettings(printer, 4, true, false);

    // The answer is ignored: if no names come back, only the heading is printed and the report
    // still succeeds.
    std::vector<std::string> options;
    (void)manager.GetOptionNames("PaperSize", options, 0);
    std::string current;
    if (manager.GetCurrentOptionString("PaperSize", current) != S_OK)
        current = "(none)";
    std::printf("Paper sizes (Unidrv core, current %s): form number and kind, form name, "
                "size and imageable area in micrometres (left, bottom, right, top)\n",
                current.c_str());
    for (const std::string& option : options) {
        const auto number = Numbers(manager, option.c_str(), "FormID", 1);
        const auto kind = Numbers(manager, option.c_str(), "FormType", 1);
        const auto size = Numbers(manager, option.c_str(), "PaperDimension", 2);
        const auto area = Numbers(manager, option.c_str(), "ImageableArea", 4);
        // An attribute that cannot be read does not drop its row: the form number prints as 0, the
        // kind as "?", and size and area as notes in brackets. The indexing below depends on
        // Numbers returning either the full count or nothing.
        std::printf("  %-14s %5d %-12s %-22s", option.c_str(), number.empty() ? 0 : number[0],
                    kind.empty() ? "?" : KindText(kind[0]),
                    FormName(manager, option.c_str()).c_str());
        if (size.empty())
            std::printf(" (no size)");
        else
            std::printf(" %7d x %-7d", size[0], size[1]);
        if (area.empty())
            std::printf(" (no area)\n");
        else
            std::printf(" area %d, %d, %d, %d\n", area[0], area[1], area[2], area[3]);
    }
    return true;
}

} // namespace QvHost
