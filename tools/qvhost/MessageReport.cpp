// qvhost's report of the user interface's constraint messages and the colour-profile check.
#include "tools/qvhost/MessageReport.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/constraints/CConstraint.h"
#include "core/constraints/CCstHandler.h"
#include "core/constraints/CWhyCstInfo.h"
#include "core/datamgr/CDataMgr.h"
#include "core/description/CResourceHandler.h"
#include "core/manager/CDeviceModelMgr.h"
#include "core/util/FileHelpers.h"
#include "core/util/TextConvert.h"
#include "platform/WinFile.h"
#include "platform/WinUser.h"
#include "platform/emu/EmuUser.h"
#include "tools/qvhost/ReportSupport.h"
#include "tools/sample/SamplePrinter.h"
#include "ui/messages/UiCstMessageCreators.h"
#include "ui/messages/UiCstMessages.h"
#include "ui/settings/CCommCheckICCProFile.h"

namespace QvHost {
namespace {

// Calls the user interface's constraint messages and its colour-profile check without a user, and
// prints what they showed and answered. ShowMessages builds a data manager with constraints and
// resources, then for each message scripts the box answer, makes the call and lets ShowBoxes print
// the result. The answers and the recorded boxes are state shared through QvEmu, so the answer has
// to be scripted before the call, and ShowBoxes clears the record for the next message.
// ShowProfileChecks then tries two generated profile files on the same manager.
const char* ButtonName(int button)
{
    switch (button) {
    case IDOK:
        return "OK";
    case IDCANCEL:
        return "Cancel";
    case IDYES:
        return "Yes";
    case IDNO:
        return "No";
    default:
        return "other";
    }
}

// A text on one line: line feeds shown as "\n".
std::string OneLine(const std::u16string& text)
{
    // Working on bytes after the conversion is sound, because in UTF-8 the value of a line feed
    // never occurs inside a longer character.
    std::string line;
    for (const char c : Qvpf::WideToUtf8(text)) {
        if (c == '\n')
            line += "\\n";
        else
            line += c;
    }
    return line;
}

// The boxes recorded since the last reset, then the answer of the call.
void ShowBoxes(const char* what, const char* answer)
{
    std::printf("  %s\n", what);
    // When the call showed no box, only the title and the result line are printed.
    for (const QvEmu::ShownBox& box : QvEmu::ShownBoxes()) {
        std::printf("    caption  \"%s\"\n", OneLine(box.caption).c_str());
        std::printf("    text     \"%s\"\n", OneLine(box.text).c_str());
        std::printf("    style    %u, scripted answer %s\n", box.style, ButtonName(box.result));
    }
    std::printf("    result   %s\n", answer);
    // Without this the next message would list these boxes again as its own.
    QvEmu::ResetBoxes();
}

bool WriteBytes(const std::u16string& path, const std::string& bytes)
{
    // CREATE_ALWAYS replaces a file of the same name left by an earlier run.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    // The result is held until the handle is closed, so a failed write does not leave the file
    // open. A write of fewer bytes than asked also counts as failure.
    const bool ok =
        WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) != FALSE;
    CloseHandle(file);
    return ok && written == bytes.size();
}

// A profile header of the size given: an RGB monitor profile with connection space "XYZ ".
std::string MonitorProfileHeader(size_t size)
{
    // Everything but the four tags below stays zero, including the size field at the start of an
    // ICC header.
    std::string bytes(size, '\0');
    // Writes a four-character tag at an offset and drops whatever would fall past the end, so any
    // size can be asked for.
    const auto put = [&](size_t at, const char* tag) {
        for (size_t i = 0; i < 4 && at + i < size; ++i)
            bytes[at + i] = tag[i];
    };
    // The offsets are those of the ICC header: device class at 12, colour space at 16, connection
    // space at 20 and the file signature at 36.
    put(12, "mntr");
    put(16, "RGB ");
    put(20, "XYZ ");
    put(36, "acsp");
    return bytes;
}

void ShowProfileChecks(Qvpf::CDeviceModelMgr& manager)
{
    std::u16string folder;
    // The file names are appended directly, so the folder has to end in a separator.
    if (!Qvpf::GetTempFolderPath(folder)) {
        std::printf("  colour-profile check: no temporary folder\n");
        return;
    }
    const std::string feature = "ICMProfileFileName";
    std::printf("  colour-profile check (feature %s, result code)\n", feature.c_str());
    // The sizes lie one byte apart and both have room for all four tags, the last of which ends at
    // byte 40. The files therefore differ only in length.
    const struct
    {
        const char16_t* name;
        size_t size;
    } files[] = {{u"QvHostMonitor.icc", 132}, {u"QvHostShort.icc", 131}};
    for (const auto& file : files) {
        const std::u16string path = folder + file.name;
        // A file that cannot be written is reported and skipped, and the other one is still
        // checked.
        if (!WriteBytes(path, MonitorProfileHeader(file.size))) {
            std::printf("    %s: cannot be written\n", Qvpf::WideToUtf8(path).c_str());
            continue;
        }
        Qvpf::CCommCheckICCProFile check(feature, path, manager);
        // The check has to run before Result is read, and the file has to exist until then; it is
        // deleted only after the line is printed.
        const bool accepted = check.CheckColorProfileFile();
        std::printf("    %-40s %zu bytes: %s, code %d\n", Qvpf::WideToUtf8(path).c_str(), file.size,
                    accepted ? "accepted" : "refused", check.Result());
        (void)DeleteFileW(path.c_str());
    }
}

} // namespace

bool ShowMessages(HANDLE printer)
{
    CReportPrinter opened;
    CReportDevmode devmode;
    Qvpf::CDeviceModelMgr manager;
    if (!OpenReportManager(printer, "Messages", opened, devmode, manager))
        return false;
    const std::unique_ptr<Qvpf::CCstHandler> handler =
        Qvpf::CCstHandler::Create(opened.description.get(), &manager);
    Qvpf::CResourceHandler resources(DescriptionFolder(printer));
    std::u16string dll;
    // Both are needed below: the handler by the data manager and the quiet changes, the DLL name
    // by every message object.
    if (!handler || !Qvpf::GetDescriptionResourceDll(opened.description.get(), "String", dll)) {
        std::printf("Messages: no constraint handler or string DLL\n");
        return false;
    }
    // Declared after the manager, handler and resources whose addresses it gets, and so destroyed
    // before them.
    Qvpf::CDataMgr data;
    data.SetDeviceModelMgr(&manager);
    data.SetCstHandler(handler.get());
    data.SetResourceHandler(&resources);

    std::printf("\nThe user interface's messages on \"%s\" (string DLL %s), from the box record:\n",
                Qvpf::WideToUtf8(std::u16string(QvSample::kPrinterName)).c_str(),
                Qvpf::WideToUtf8(dll).c_str());
    // Starts with an empty record, so the first list holds only boxes shown from here on.
    QvEmu::ResetBoxes();

    // A setting loaded with stapling on that takes the finisher unit out: the settings it meets.
    (void)data.ChangeOptionQuiet("FinisherUnit", "Installed", handler.get());
    (void)data.ChangeOptionQuiet("Staple", "TopLeft", handler.get());
    // Receives the settings that taking the finisher unit out would conflict with. The two changes
    // above prepare this by putting the unit in and asking for a staple.
    Qvpf::CWhyCstInfo why;
    (void)data.ResolveChangeQuiet("FinisherUnit", "NotInstalled", why);
    // The conflicts are copied, in the order found, into the list type that the message takes.
    Qvpf::CstSettingList conflicts;
    for (const Qvpf::CWhyCstInfo::Entry& entry : why.GetConflicts())
        conflicts.emplace_back(entry.first, entry.second);
    // The scripted Cancel stands for a user who turns the loading down.
    QvEmu::ScriptBoxAnswers({{IDCANCEL, false}});
    const bool loaded = Qvpf::CCstMessage_59(&data, dll, nullptr, "FinisherUnit", u"Office")
                            .ConfirmConflicts(conflicts);
    ShowBoxes("CCstMessage_59, a setting \"Office\" with FinisherUnit=NotInstalled",
              loaded ? "load" : "keep the current settings");

    // The custom forms dialog's creator, as the constraint engine asks it by warning name.
    Qvpf::CCstMessageCreator_AddCustomForm forms(&data, dll, nullptr);
    QvEmu::ScriptBoxAnswers({{IDOK, false}});
    // The creator may return null for a warning name; the next statement tests for that and
    // reports "false" without calling the message.
    const auto shared = forms.CreateByActionType(Qvpf::kActionChange, "WARNING_99");
    const bool sharedGoesOn =
        shared != nullptr && shared->ConfirmChange("ShareCustomForm", "On", {});
    ShowBoxes("WARNING_99 from CCstMessageCreator_AddCustomForm", sharedGoesOn ? "true" : "false");
    // ShowBoxes has reset the boxes since the last answer, so the second warning is given its own.
    QvEmu::ScriptBoxAnswers({{IDOK, false}});
    const auto local = forms.CreateByActionType(Qvpf::kActionChange, "WARNING_100");
    const bool localGoesOn = local != nullptr && local->ConfirmChange("ShareCustomForm", "Off", {});
    ShowBoxes("WARNING_100 from CCstMessageCreator_AddCustomForm (ShareCustomForm=Off)",
              localGoesOn ? "true" : "false");

    // Runs after the last ShowBoxes and prints its own lines; a profile that is refused or cannot
    // be written does not change the return value.
    ShowProfileChecks(manager);
    return true;
}

} // namespace QvHost
