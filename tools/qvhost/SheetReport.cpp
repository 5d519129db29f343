// qvhost's report of the document sheet under both cores.
#include "tools/qvhost/SheetReport.h"

#include <cstdio>
#include <string>
#include <vector>

#include "core/storage/PerPrinterUserKey.h"
#include "core/util/PrinterData.h"
#include "core/util/TextConvert.h"
#include "ui/fonts/FontSubTable.h"
#include "platform/WinOemUI.h"
#include "platform/WinReg.h"
#include "platform/WinSpool.h"
#include "platform/emu/EmuUiDriver.h"
#include "tools/qvhost/SampleUiDriver.h"
#include "tools/sample/SamplePrinter.h"

namespace QvHost {
namespace {

// A view into the vector's bytes, not a copy: it is valid only while the vector lives unchanged,
// and the vector must hold at least a whole DEVMODEW.
const DEVMODEW& Public(const std::vector<BYTE>& devmode)
{
    return *reinterpret_cast<const DEVMODEW*>(devmode.data());
}

void ShowPublic(const char* title, const std::vector<BYTE>& devmode)
{
    const DEVMODEW& dm = Public(devmode);
    std::printf("    %s: paper %d, fields 0x%08X, source %d, colour %d, collate %d, TrueType %d\n",
                title, dm.dmPaperSize, static_cast<unsigned>(dm.dmFields), dm.dmDefaultSource,
                dm.dmColor, dm.dmCollate, dm.dmTTOption);
}

// The names of the values under the per-user key's sub key, in creation order.
std::string UserValues(HANDLE printer, const std::u16string& sub)
{
    // Receives the path below HKEY_CURRENT_USER. An empty `sub` lists the values of the per-user
    // key itself.
    std::u16string key;
    if (!Qvpf::GetPerPrinterUserKey(printer, key))
        return "(no per-user key)";
    if (!sub.empty())
        key += u"\\" + sub;
    HKEY opened = nullptr;
    // A sub key that cannot be opened reads the same as one without values: both give "(none)".
    if (RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS)
        return "(none)";
    std::string names;
    for (DWORD i = 0; i < 256; ++i) {
        WCHAR name[260] = {};
        // Goes in as the buffer size including the terminator and comes back as the name's length
        // without it, so it has to be set again for each value.
        DWORD units = 260;
        // The end of the list is reported as an error code like any other, so every result but
        // success ends the loop. At most 256 names are listed.
        if (RegEnumValueW(opened, i, name, &units, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS)
            break;
        names += (names.empty() ? "" : ", ") + Qvpf::WideToUtf8(std::u16string(name, units));
    }
    RegCloseKey(opened);
    return names.empty() ? "(none)" : names;
}

void ShowFontTable(HANDLE printer)
{
    std::vector<BYTE> value;
    // The table is printer data and not a per-user value, so it is looked up through the printer
    // handle.
    if (!Qvpf::GetPrinterDataBinaryVector(printer, u"", u"FontSubTable", value)) {
        std::printf("    FontSubTable: not stored (the description lists no device font "
                    "substitutes for the installed fonts)\n");
        return;
    }
    const Qvpf::FontSubPairs pairs = Qvpf::ParseFontSubTable(value);
    std::printf("    FontSubTable: %zu bytes, %zu pairs\n", value.size(), pairs.size());
    for (const auto& [trueType, device] : pairs)
        std::printf("      %s -> %s\n", Qvpf::WideToUtf8(trueType).c_str(),
                    Qvpf::WideToUtf8(device).c_str());
}

// The order matters: the initialisation event comes first, then the application's paper is merged,
// and only then is the sheet run, so the second line of public fields shows what the sheet made of
// the merged paper.
bool ShowCore(QvSample::ESampleCore core)
{
    const bool unidrv = core == QvSample::ESampleCore::Unidrv;
    auto driver = OpenSampleUiDriver(core);
    if (!driver)
        return false;
    std::printf("\nThe document sheet of \"%s\" through uiplug.dll (%s):\n",
                Qvpf::WideToUtf8(std::u16string(QvSample::PrinterNameOf(core))).c_str(),
                unidrv ? "Unidrv" : "PostScript");
    // The initialisation seeds the font-substitution table.
    (void)driver->PrinterEvent(PRINTER_EVENT_INITIALIZE);

    // An application's paper: Letter.
    std::vector<BYTE> application = driver->Devmode();
    // Points into the local copy; the driver's own DEVMODE takes the paper only through Merge.
    auto* app = reinterpret_cast<DEVMODEW*>(application.data());
    app->dmPaperSize = DMPAPER_LETTER;
    // A DEVMODE member counts only when its bit in dmFields is set, so the paper size alone could
    // be ignored.
    app->dmFields |= DM_PAPERSIZE;
    std::string why;
    if (!driver->Merge(app, static_cast<DWORD>(application.size()), why)) {
        std::fprintf(stderr, "qvhost: the merge is refused: %s\n", why.c_str());
        return false;
    }
    ShowPublic("public fields with the application's Letter", driver->Devmode());
    driver->ClearCalls();
    const QvEmu::CSheetRun run = driver->Sheet(QvEmu::ESheetKind::Document, DM_USER_DEFAULT);
    // `stored` is indexed by the reason code, in which destroy is 2 and set result is 3. Index 3
    // is printed before index 2 to follow the order of the calls.
    std::printf("    sheet: init %ld, header %ld \"%s\", set result %ld, destroy %ld; %zu pages of "
                "its own, one per layout tab\n",
                static_cast<long>(run.stored[0]), static_cast<long>(run.stored[1]),
                Qvpf::WideToUtf8(run.title).c_str(), static_cast<long>(run.stored[3]),
                static_cast<long>(run.stored[2]), run.pages.size());
    // Fetched again from the driver, because the sheet may have changed the fields since the
    // merge.
    ShowPublic("public fields reconciled at set result", driver->Devmode());
    std::printf("    host kind at set result: 10 (no page asked it): no document-property file, "
                "no PrinterPreference, no capability refresh\n");
    std::printf("    stores written: the DEVMODE's private part and its public fields; per-user "
                "\"Printer Bidi\": %s\n",
                UserValues(driver->Printer(), u"Printer Bidi").c_str());
    ShowFontTable(driver->Printer());
    return true;
}

} // namespace

bool ShowDocumentSheet()
{
    // The PostScript sheet is run only when the Unidrv one succeeded.
    return ShowCore(QvSample::ESampleCore::Unidrv) && ShowCore(QvSample::ESampleCore::PostScript);
}

} // namespace QvHost
