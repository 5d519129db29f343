// The call-trace log's settings dumps.
#include "render/job/DdiTrace.h"

#include <cstdint>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "core/util/TextConvert.h"
#include "render/base/RmPdev.h"
#include "render/settings/RmSettings.h"

namespace Qvpf {

namespace {

// The longest line that fits, without its terminator; snprintf cuts what is longer. The id and
// brackets take 13 characters, so a string value of 500 bytes still fits, while a longer one loses
// its tail and the closing bracket.
constexpr size_t kMaxFormatted = 513;
constexpr char kDashes[] = "---------------------------------------------------------------------";
static_assert(sizeof(kDashes) == 70);

// Settings whose values are secrets: shown as set, never as written.
bool IsPasswordSetting(uint16_t id)
{
    // These ids all lie above 498, where the range dumps stop, so they come up only when the id
    // list names them.
    return id == 1858 || (id >= 5159 && id <= 5161) || id == 5175 || id == 5181 || id == 5182 ||
           id == 5185;
}

// One row of the field dump: the label printed and the dmFields bit that decides between ON and
// OFF.
struct CDevmodeFieldName
{
    const char* name;
    uint32_t bit;
};
// Spelled as support engineers' tools expect them.
constexpr CDevmodeFieldName kDevmodeFields[] = {
    {"dmOrientation", 0x1},
    {"dmPaperSize", 0x2},
    {"dmPaperLength", 0x4},
    {"dmPaperWidth", 0x8},
    {"dmScale", 0x10},
    {"dmPosition", 0x20},
    {"dmNup", 0x40},
    {"dmDisplayOrientation", 0x80},
    {"dmCopies", 0x100},
    {"dmDefaultSource", 0x200},
    {"dmPrintQuality", 0x400},
    {"dmColor", 0x800},
    {"dmDuplex", 0x1000},
    {"dmYResolution", 0x2000},
    {"dmTTOption", 0x4000},
    {"dmCollate", 0x8000},
    {"dmFormName", 0x10000},
    {"dmLogPixels", 0x20000},
    {"dmBitsPerPel", 0x40000},
    {"dmPelsWidth", 0x80000},
    {"dmPelsheight", 0x100000},
    {"dmDisplayFlags", 0x200000},
    {"dmDisplayFrequen", 0x400000},
    {"dmICMMetHod", 0x800000},
    {"dmICMintent", 0x1000000},
    {"dmMediaType", 0x2000000},
    {"dmDitherType", 0x4000000},
    {"dmPanningHeight", 0x10000000},
    {"dmDisplayFixedOutPut", 0x20000000},
};
static_assert(std::size(kDevmodeFields) == 29);

// Reads one setting and formats it by the type the read reports. When the read fails, `readable`
// is false and the text empty, and the caller drops the line.
std::string SettingLine(uint16_t id, RmPdev* pdev, bool& readable)
{
    uint16_t type = 0;
    uint32_t width = 0;
    uint64_t value = 0;
    readable = GetRmSetting(id, pdev, &type, &width, &value) == kRmSettingOk;
    if (!readable)
        return {};
    char line[kMaxFormatted + 1] = {};
    // Tested before the type switch, so that the value reaches no format string whatever its type:
    // id 1858 gives "[0x0742] = [********]".
    if (IsPasswordSetting(id)) {
        std::snprintf(line, sizeof(line), "[0x%04x] = [********]", id);
        return line;
    }
    switch (type) {
    case kRmTypeBool:
    case kRmTypeLong:
        std::snprintf(line, sizeof(line), "[0x%04x] = [%d]", id, static_cast<int32_t>(value));
        break;
    case kRmTypeInt16:
        // The narrowing restores the sign: low bits 0xFFFF print as -1 here, but as 0xffff under
        // kRmTypeUInt16.
        std::snprintf(line, sizeof(line), "[0x%04x] = [%d]", id, static_cast<int16_t>(value));
        break;
    case kRmTypeUInt16:
        std::snprintf(line, sizeof(line), "[0x%04x] = [0x%02x]", id,
                      static_cast<unsigned>(static_cast<uint16_t>(value)));
        break;
    case kRmTypeInt32:
        std::snprintf(line, sizeof(line), "[0x%04x] = [%ld]", id,
                      static_cast<long>(static_cast<int32_t>(value)));
        break;
    case kRmTypeUInt32:
        std::snprintf(line, sizeof(line), "[0x%04x] = [0x%04x]", id,
                      static_cast<unsigned>(static_cast<uint32_t>(value)));
        break;
    case kRmTypeString: {
        // For a string the value is the address of null-terminated UTF-16 text; a null address
        // prints as empty brackets.
        const auto* text = reinterpret_cast<const char16_t*>(static_cast<uintptr_t>(value));
        const std::string ansi = WideToAnsi(text != nullptr ? std::u16string(text) : u"");
        std::snprintf(line, sizeof(line), "[0x%04x] = [%s]", id, ansi.c_str());
        break;
    }
    case kRmTypeByte:
        std::snprintf(line, sizeof(line), "[0x%04x] = [0x%x]", id,
                      static_cast<unsigned>(static_cast<uint8_t>(value)));
        break;
    default:
        // `readable` stays true here, so a setting of an unknown type still shows in the dump,
        // though without its id.
        return "???";
    }
    return line;
}

} // namespace

// Decides from the flags what is wanted, then collects the title, the id ranges, the DEVMODE
// fields and the listed ids, in that order, between two rules of dashes.
void TraceSettingsDump(uint32_t category, const char* title, RmPdev* pdev)
{
    std::vector<uint16_t> idList;
    uint32_t flags = 0;
    if (pdev == nullptr || !TraceDumpRequest(&flags, &idList))
        return;
    constexpr uint32_t kDumpBits =
        kTraceDumpAll | kTraceDumpFields | kTraceDumpPublic | kTraceDumpPrivate;
    if ((flags & kDumpBits) == 0 && idList.empty())
        return;
    // The category filter holds for the id list too. With no category bit set, a dump is made for
    // every category.
    if ((flags & kTraceDumpCategories) != 0 && (flags & category) == 0)
        return;

    // The lines are made first (reading settings may reach the core) and written in one go.
    std::vector<std::string> lines;
    if (title != nullptr)
        lines.emplace_back(title);
    lines.emplace_back(kDashes);
    // A `first` of 0 means that no range was asked for; the loop below then ends at once.
    unsigned first = 0, last = 0;
    // Public settings are 1 to 25 and private ones 257 to 498. Private alone starts at 257;
    // together with public, or for all, the run starts at 1 and the loop skips the gap between.
    if ((flags & (kTraceDumpAll | kTraceDumpPrivate)) != 0) {
        first = (flags & (kTraceDumpAll | kTraceDumpPublic)) != 0 ? 1 : 257;
        last = 498;
    } else if ((flags & kTraceDumpPublic) != 0) {
        first = 1;
        last = 25;
    }
    for (unsigned id = first; id != 0 && id <= last; ++id) {
        if (id > 25 && id < 257)
            continue;
        bool readable = false;
        std::string line = SettingLine(static_cast<uint16_t>(id), pdev, readable);
        if (readable)
            lines.push_back(std::move(line));
    }
    // With fields at 0x3, dmOrientation and dmPaperSize read ON and all the others OFF. A failed
    // read leaves one line saying so instead of the list.
    if ((flags & kTraceDumpFields) != 0) {
        uint16_t type = kRmTypeUInt32;
        uint32_t width = 4;
        uint32_t fields = 0;
        if (GetRmSetting(kRmSettingDevmodeFields, pdev, &type, &width, &fields) == kRmSettingOk) {
            lines.emplace_back("");
            lines.emplace_back("DEVMODE(dmFields)");
            for (const CDevmodeFieldName& field : kDevmodeFields)
                lines.push_back(std::string(field.name) + " = " +
                                ((fields & field.bit) != 0 ? "ON" : "OFF"));
        } else {
            lines.emplace_back("lpDevmode = NULL");
        }
    }
    // Listed ids follow in the order of the list, with no check against the ranges, so an id
    // already dumped above appears a second time.
    for (uint16_t id : idList) {
        bool readable = false;
        std::string line = SettingLine(id, pdev, readable);
        if (readable)
            lines.push_back(std::move(line));
    }
    lines.emplace_back(kDashes);

    WriteTraceLines(lines);
}

} // namespace Qvpf
