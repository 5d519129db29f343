// qvhost's DEVMODE report.
#include "tools/qvhost/DevmodeReport.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/description/CDXDSingleton.h"
#include "core/devmode/CDevmodeHandler.h"
#include "core/manager/CDeviceModelMgr.h"
#include "core/storage/PrivateDevmodePart.h"
#include "core/util/CoreDriverKind.h"
#include "platform/WinSpool.h"
#include "platform/emu/EmuPrintCore.h"
#include "tools/qvhost/ReportSupport.h"

namespace QvHost {

namespace {

using Qvpf::CDevmodeHandler;

// Public fields the report compares, with their dmFields bit (0: dmFields itself).
struct PublicField
{
    const char* name;
    size_t offset;
    size_t size; // 2 (SHORT) or 4 (DWORD)
    // Tested against 0 in FieldText to pick hexadecimal or decimal. The comparison does not
    // consult it, so a field is compared whether or not its bit is set in dmFields.
    DWORD bit;
};
constexpr PublicField kPublicFields[] = {
    {"dmFields", offsetof(DEVMODEW, dmFields), sizeof(DWORD), 0},
    {"dmOrientation", offsetof(DEVMODEW, dmOrientation), sizeof(SHORT), DM_ORIENTATION},
    {"dmPaperSize", offsetof(DEVMODEW, dmPaperSize), sizeof(SHORT), DM_PAPERSIZE},
    {"dmPaperLength", offsetof(DEVMODEW, dmPaperLength), sizeof(SHORT), DM_PAPERLENGTH},
    {"dmPaperWidth", offsetof(DEVMODEW, dmPaperWidth), sizeof(SHORT), DM_PAPERWIDTH},
    {"dmScale", offsetof(DEVMODEW, dmScale), sizeof(SHORT), DM_SCALE},
    {"dmCopies", offsetof(DEVMODEW, dmCopies), sizeof(SHORT), DM_COPIES},
    {"dmDefaultSource", offsetof(DEVMODEW, dmDefaultSource), sizeof(SHORT), DM_DEFAULTSOURCE},
    {"dmPrintQuality", offsetof(DEVMODEW, dmPrintQuality), sizeof(SHORT), DM_PRINTQUALITY},
    {"dmColor", offsetof(DEVMODEW, dmColor), sizeof(SHORT), DM_COLOR},
    {"dmDuplex", offsetof(DEVMODEW, dmDuplex), sizeof(SHORT), DM_DUPLEX},
    {"dmYResolution", offsetof(DEVMODEW, dmYResolution), sizeof(SHORT), DM_YRESOLUTION},
    {"dmTTOption", offsetof(DEVMODEW, dmTTOption), sizeof(SHORT), DM_TTOPTION},
    {"dmCollate", offsetof(DEVMODEW, dmCollate), sizeof(SHORT), DM_COLLATE},
    {"dmNup", offsetof(DEVMODEW, dmNup), sizeof(DWORD), DM_NUP},
    {"dmICMMethod", offsetof(DEVMODEW, dmICMMethod), sizeof(DWORD), DM_ICMMETHOD},
    {"dmICMIntent", offsetof(DEVMODEW, dmICMIntent), sizeof(DWORD), DM_ICMINTENT},
    {"dmMediaType", offsetof(DEVMODEW, dmMediaType), sizeof(DWORD), DM_MEDIATYPE},
};

// What the application changes: a public SHORT field and, for the core's own features, the
// option the core's dialog selects with it.
struct Choice
{
    // Added to the application's dmFields, which tells a reader of the DEVMODE that the field
    // holds a value.
    DWORD bit;
    size_t offset;
    SHORT value;
    const char* coreFeature; // null: the public field alone
    const char* coreOption;
};
// Copies has no core feature here, so it changes the public field alone. The values must fit a
// SHORT, since ShowDevmodeMerge copies two bytes for each.
constexpr Choice kChoices[] = {
    {DM_ORIENTATION, offsetof(DEVMODEW, dmOrientation), DMORIENT_LANDSCAPE, "Orientation",
     "LANDSCAPE_CC90"},
    {DM_PAPERSIZE, offsetof(DEVMODEW, dmPaperSize), DMPAPER_A3, "PaperSize", "A3"},
    {DM_COPIES, offsetof(DEVMODEW, dmCopies), 2, nullptr, nullptr},
    {DM_COLOR, offsetof(DEVMODEW, dmColor), DMCOLOR_MONOCHROME, "ColorMode", "MONO"},
    {DM_DUPLEX, offsetof(DEVMODEW, dmDuplex), DMDUP_VERTICAL, "Duplex", "VERTICAL"},
};

// Reads the raw bytes with memcpy, so alignment does not matter; the buffer must reach past the
// field. A SHORT keeps its sign and a DWORD does not: bytes all FF give -1 for the first and
// 4294967295 for the second.
int64_t FieldValue(const std::vector<BYTE>& devmode, const PublicField& field)
{
    if (field.size == sizeof(SHORT)) {
        SHORT value = 0;
        std::memcpy(&value, devmode.data() + field.offset, sizeof(value));
        return value;
    }
    DWORD value = 0;
    std::memcpy(&value, devmode.data() + field.offset, sizeof(value));
    return value;
}

std::string FieldText(const std::vector<BYTE>& devmode, const PublicField& field)
{
    char text[32];
    // dmFields is a set of bits and reads best in hexadecimal: DM_ORIENTATION alone prints as
    // 0x00000001. The other fields print as signed decimals.
    if (field.bit == 0)
        std::snprintf(text, sizeof(text), "0x%08llX",
                      static_cast<unsigned long long>(FieldValue(devmode, field)));
    else
        std::snprintf(text, sizeof(text), "%lld",
                      static_cast<long long>(FieldValue(devmode, field)));
    return text;
}

// The header fields of a part, one text each, in a fixed order.
std::vector<std::string> HeaderTexts(std::span<const BYTE> part)
{
    // A part whose header cannot be read gives an empty list, which makes the caller's table print
    // no rows. The order of the texts has to match kHeaderNames in ShowDevmodeMerge.
    Qvpf::PrivatePartHeader header;
    if (!Qvpf::ReadPartHeader(part, header))
        return {};
    // The four characters of the DWORD, most significant first, as the constant is written.
    char signature[5] = {};
    // The shift runs 24, 16, 8, 0, so 0x41424344 prints as "ABCD". A byte outside printable ASCII
    // becomes a question mark, and the fifth array element keeps the terminating zero.
    for (int i = 0; i < 4; ++i) {
        const auto c = static_cast<char>(header.signature >> (8 * (3 - i)));
        signature[i] = c >= 0x20 && c <= 0x7E ? c : '?';
    }
    char version[16];
    std::snprintf(version, sizeof(version), "0x%08X", header.version);
    char modelId[16];
    std::snprintf(modelId, sizeof(modelId), "0x%X", header.modelId);
    return {std::to_string(header.size),
            signature,
            version,
            modelId,
            std::to_string(header.firstMerge),
            std::to_string(header.letterRegion)};
}

// Every feature's current option as the rendering plug-in's manager reads it from a whole
// DEVMODE (copied, so reading cannot touch it) at the start of a job: store kind 4.
std::vector<std::pair<std::string, std::string>>
FeatureValues(const Qvpf::CDeviceDescription_PlugIn& description, QvEmu::CPrintCore& core,
              HANDLE printer, const std::vector<BYTE>& devmode, uint32_t partSize)
{
    std::vector<BYTE> copy = devmode;
    // The helper and the manager are given pointers into the copy, which is declared before them
    // and so is destroyed after them. It must not be resized meanwhile.
    auto* publicPart = reinterpret_cast<DEVMODEW*>(copy.data());
    const auto helper = core.HelperUni(publicPart, static_cast<DWORD>(copy.size()));
    Qvpf::CDeviceModelMgr manager;
    manager.SetPublicDevmode(publicPart);
    // The private part is the last partSize bytes: in a DEVMODE of 1000 bytes with a part of 200
    // it starts at byte 800.
    manager.SetPrivateDevmode({copy.data() + copy.size() - partSize, partSize});
    manager.SetDeviceDescription(&description);
    manager.SetCoreHelperUni(helper.get());
    manager.SetPrinter(printer);
    // Without a working manager the list is empty, and the comparison then has no settings to
    // print.
    if (manager.Initialize(Qvpf::kInitModeRender) != S_OK)
        return {};
    manager.LoadSettings(printer, 4, false, false);
    std::vector<std::string> keywords;
    (void)manager.GetFeatureNames(keywords);
    std::vector<std::pair<std::string, std::string>> values;
    for (const std::string& keyword : keywords) {
        std::string value;
        // A keyword whose current option cannot be read is left out, so it cannot appear as a
        // change either.
        if (manager.GetCurrentOptionString(keyword, value) == S_OK)
            values.emplace_back(keyword, value);
    }
    return values;
}

// OEMDM_DEFAULT as the user-interface plug-in runs it: the stored image (region checked), else
// new defaults from a manager loaded with store kind 0 over the core's bare default DEVMODE.
bool MakeDefaults(CDevmodeHandler& handler, QvEmu::CPrintCore& core,
                  const Qvpf::CDeviceDescription_PlugIn& description, HANDLE printer,
                  std::span<BYTE> part, const char*& source)
{
    // The handler writes straight into the caller's part through the output pointer and size at
    // the end. The public input stays null for the first attempt and is filled in for the second.
    OEMDMPARAM param{sizeof(OEMDMPARAM),
                     nullptr,
                     printer,
                     nullptr,
                     nullptr,
                     nullptr,
                     nullptr,
                     part.data(),
                     static_cast<DWORD>(part.size())};
    // Set ahead of the attempt and replaced if the second way is taken. Both texts are literals,
    // so the pointer stays valid for the caller.
    source = "taken from printer data";
    if (handler.GetDefaultDevmode(&param, true) == S_OK)
        return true;
    // Passing 0 leaves out the room for a private part that ShowDevmodeMerge asks for with
    // partSize. The buffer has to live until CreateDefaultDevmode returns, because the helper and
    // then param point into it.
    std::vector<BYTE> bare = core.DefaultDevmode(0);
    auto* barePublic = reinterpret_cast<DEVMODEW*>(bare.data());
    const auto helper = core.HelperUni(barePublic, static_cast<DWORD>(bare.size()));
    Qvpf::CDeviceModelMgr manager;
    manager.SetDeviceDescription(&description);
    manager.SetCoreHelperUni(helper.get());
    manager.SetPrinter(printer);
    if (manager.Initialize(Qvpf::kInitModeUserInterface) != S_OK)
        return false;
    manager.LoadSettings(printer, 0, false, false);
    param.pPublicDMIn = barePublic;
    source = "made by the handler and stored";
    // Success means exactly S_OK here; another success code counts as a failure.
    return handler.CreateDefaultDevmode(&param, &manager) == S_OK;
}

} // namespace

// Works on three buffers of one layout, each with the private part in its last partSize bytes: the
// defaults, the application's changed copy and the merge result. The changes printed are the
// differences between the first and the last, so the defaults must stay untouched once made.
bool ShowDevmodeMerge(HANDLE printer)
{
    CReportPrinter opened;
    if (!OpenUnidrvPrinter(printer, "DEVMODE merge", opened))
        return false;
    const auto& description = opened.description;
    const auto& core = opened.core;
    CDevmodeHandler handler(printer, CDevmodeHandler::kCallerUserInterface, description);
    const uint32_t partSize = handler.GetDevmodeSize();
    // The size is passed as a WORD, so the private part has to stay below 65536 bytes.
    std::vector<BYTE> defaults = core->DefaultDevmode(static_cast<WORD>(partSize));
    // A view into defaults, not a copy: MakeDefaults fills the buffer through it. It has to be
    // filled before the application's copy is taken, and defaults must not be resized while the
    // view is in use.
    const std::span<BYTE> defaultPart(defaults.data() + defaults.size() - partSize, partSize);
    const char* source = "";
    if (!MakeDefaults(handler, *core, *description, printer, defaultPart, source)) {
        std::printf("DEVMODE merge: the handler makes no default DEVMODE\n");
        return false;
    }

    // The application's copy, as the core's own dialog leaves it: its public fields and, for the
    // core's features, the selections in the core's block. Its part was merged before
    // (FirstMerge 0), so no first-merge presets replace what it chose.
    std::vector<BYTE> application = defaults;
    auto* app = reinterpret_cast<DEVMODEW*>(application.data());
    {
        // This helper works over the application's buffer and ends with the scope, before those
        // bytes are copied into merged.
        const auto appHelper = core->HelperUni(app, static_cast<DWORD>(application.size()));
        for (const Choice& choice : kChoices) {
            // The value and its dmFields bit go together; for the paper size that is DMPAPER_A3,
            // which is 8, with DM_PAPERSIZE.
            std::memcpy(application.data() + choice.offset, &choice.value, sizeof(SHORT));
            app->dmFields |= choice.bit;
            if (choice.coreFeature == nullptr)
                continue;
            // Passes one feature and option pair, so each choice is set by a call of its own,
            // after its public field has been written.
            const PRINT_FEATURE_OPTION pair{choice.coreFeature, choice.coreOption};
            DWORD written = 0;
            DWORD result = 0;
            (void)appHelper->SetOptions(app, static_cast<DWORD>(application.size()), FALSE, &pair,
                                        1, &written, &result);
        }
    }
    BYTE* appPart = application.data() + application.size() - partSize;
    appPart[Qvpf::kPartFirstMergeOffset] = 0;

    // The core takes the application's public part and its own block over and hands us our
    // default part to merge the application's into.
    std::vector<BYTE> merged = application;
    std::copy(defaultPart.begin(), defaultPart.end(), merged.end() - partSize);
    auto* publicOut = reinterpret_cast<DEVMODEW*>(merged.data());
    // The merge writes its result in place through this view, while the default part in defaults
    // keeps its old bytes for the header table and the comparison.
    const Qvpf::SettingsBlob mergedPart(merged.data() + merged.size() - partSize, partSize);
    const auto helper = core->HelperUni(publicOut, static_cast<DWORD>(merged.size()));
    // The application's public part and private part are the inputs, and the public and private
    // parts of merged are the outputs. Both private parts are partSize bytes long.
    OEMDMPARAM param{sizeof(OEMDMPARAM), nullptr, printer,           nullptr, app,
                     publicOut,          appPart, mergedPart.data(), partSize};
    const HRESULT status = handler.MergeDevmode(&param);
    if (status != S_OK) {
        std::printf("DEVMODE merge: the handler refuses the merge (0x%08X)\n",
                    static_cast<unsigned>(status));
        return false;
    }
    (void)handler.UpdatePublicDevmode(publicOut, mergedPart, helper.get());

    std::printf("DEVMODE merge (user interface, Unidrv core; default part of %u bytes %s)\n",
                partSize, source);
    const char* const kHeaderNames[] = {"Size",    "Signature",  "Version",
                                        "ModelId", "FirstMerge", "LetterRegion"};
    // Both headers are read after the merge; the first still shows the defaults because the merge
    // wrote to another buffer.
    const std::vector<std::string> before = HeaderTexts(defaultPart);
    const std::vector<std::string> after = HeaderTexts(mergedPart);
    std::printf("  %-28s %-12s %s\n", "header", "default", "merged");
    // The extra bounds cover a header that could not be read: its list is empty and no row is
    // printed.
    for (size_t i = 0; i < std::size(kHeaderNames) && i < before.size() && i < after.size(); ++i)
        std::printf("  %-28s %-12s %s\n", kHeaderNames[i], before[i].c_str(), after[i].c_str());

    // This text is written out by hand and not built from kChoices, so a change to that table
    // needs the same change here.
    std::printf("  changed by the merge (application: A3, landscape, 2 copies, long-edge duplex, "
                "monochrome)\n");
    // Compares the raw values of the defaults and the result, dmFields included, so a bit added by
    // the application shows as a change of its own.
    for (const PublicField& field : kPublicFields) {
        if (FieldValue(defaults, field) != FieldValue(merged, field))
            std::printf("  %s=%s -> %s\n", field.name, FieldText(defaults, field).c_str(),
                        FieldText(merged, field).c_str());
    }
    // Both DEVMODEs are read the same way with separate managers, so a difference comes from the
    // stored data and not from the way of reading.
    const auto oldValues = FeatureValues(*description, *core, printer, defaults, partSize);
    const auto newValues = FeatureValues(*description, *core, printer, merged, partSize);
    // Settings are matched by keyword and not by position, since either list may lack some. One
    // found in a single list is not printed, and the order is that of the defaults.
    for (const auto& [keyword, value] : oldValues) {
        for (const auto& [newKeyword, newValue] : newValues)
            if (newKeyword == keyword && newValue != value)
                std::printf("  %s=%s -> %s\n", keyword.c_str(), value.c_str(), newValue.c_str());
    }
    return true;
}

} // namespace QvHost
