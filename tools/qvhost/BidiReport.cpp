// qvhost's device-status program report.
#include "tools/qvhost/BidiReport.h"

#include <cstdio>
#include <string>

#include "core/datamgr/CDataMgr.h"
#include "core/manager/CDeviceModelMgr.h"
#include "core/storage/PerPrinterUserKey.h"
#include "core/util/TextConvert.h"
#include "tools/qvhost/ReportSupport.h"
#include "ui/outside/CBidiExe.h"

namespace QvHost {

// Prints how the device-status program of a printer is started and what it finds in the per-user
// settings. The printer's description is opened into a devmode and a model manager, a data manager
// is pointed at that, and the CBidiExe initialised from it gives the path and both forms of the
// parameters. The values are then written and read back one by one, so the listing shows what is
// stored.
bool ShowBidiProgram(HANDLE printer)
{
    CReportPrinter opened;
    CReportDevmode devmode;
    Qvpf::CDeviceModelMgr manager;
    if (!OpenReportManager(printer, "Device-status program", opened, devmode, manager))
        return false;
    // Declared after manager, whose address it is given, so it is destroyed first.
    Qvpf::CDataMgr data;
    data.SetDeviceModelMgr(&manager);

    std::printf("\nThe device-status program (*BidiEXE:):\n");
    Qvpf::CBidiExe bidi;
    // A description without a program is a valid answer and returns true; false is kept for a
    // printer that cannot be opened.
    if (!bidi.Initialize(data)) {
        std::printf("  not startable: the description names no program\n");
        return true;
    }
    std::printf("  command line: %s %s\n", Qvpf::WideToUtf8(bidi.ProgramPath()).c_str(),
                Qvpf::WideToUtf8(bidi.Parameters(false)).c_str());
    std::printf("  with the update switch: %s\n", Qvpf::WideToUtf8(bidi.Parameters(true)).c_str());
    // A failed write only changes the heading, since the values before the failure can still be
    // listed.
    const bool written = Qvpf::CBidiExe::WriteSettings(printer, Qvpf::kBidiSubKey, data);
    std::printf("  values under \"Printer Bidi\" (%s):\n",
                written ? "all written" : "written up to the first that cannot be");
    for (const char16_t* name :
         {u"DeviceAddress", u"SNMPCNString", u"DataFileName", u"QuillonFileName", u"HelpFileID"}) {
        std::u16string value;
        if (Qvpf::ReadPerPrinterUserString(printer, Qvpf::kBidiSubKey, name, value))
            std::printf("    %s = \"%s\"\n", Qvpf::WideToUtf8(name).c_str(),
                        Qvpf::WideToUtf8(value).c_str());
        else
            std::printf("    %s: not written\n", Qvpf::WideToUtf8(name).c_str());
    }
    for (const char16_t* name : {u"PollingInterval", u"ReferenceCounter"}) {
        DWORD value = 0;
        if (Qvpf::ReadPerPrinterUserDword(printer, Qvpf::kBidiSubKey, name, value))
            std::printf("    %s = %u\n", Qvpf::WideToUtf8(name).c_str(), value);
        else
            std::printf("    %s: not written\n", Qvpf::WideToUtf8(name).c_str());
    }
    return true;
}

} // namespace QvHost
