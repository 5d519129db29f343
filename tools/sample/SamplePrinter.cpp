// Installation of the bundled sample printer on the emulated machine.
#include "tools/sample/SamplePrinter.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/util/CHandleOwner.h"
#include "platform/WinSpool.h"
#include "platform/emu/EmuMachine.h"
#include "platform/emu/EmuSpooler.h"

namespace fs = std::filesystem;

namespace QvSample {

fs::path DefaultSamplesDir()
{
    return QVPF_SAMPLES_DIR;
}

fs::path DefaultModulesDir()
{
    return QVPF_SAMPLE_MODULES_DIR;
}

namespace {

std::string ContentOf(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// True when the driver folder holds every file with the same content.
bool DriverFilesCurrent(const std::vector<fs::path>& files)
{
    const auto folder = QvEmu::HostPathOf(QvEmu::DriverFolder());
    if (!folder)
        return false;
    return std::all_of(files.begin(), files.end(), [&](const fs::path& file) {
        std::error_code ec;
        const fs::path installed = *folder / file.filename();
        return fs::file_size(installed, ec) == fs::file_size(file, ec) && !ec &&
               ContentOf(installed) == ContentOf(file);
    });
}

} // namespace

DWORD InstallSamplePrinter(const fs::path& samplesDir, const fs::path& modulesDir, ESampleCore core)
{
    std::vector<fs::path> files;
    for (const fs::path& dir : {samplesDir, modulesDir}) {
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(dir, ec))
            if (entry.is_regular_file())
                files.push_back(entry.path());
        if (ec)
            return ERROR_PATH_NOT_FOUND;
    }
    std::sort(files.begin(), files.end());

    // Changed samples update the driver, as a driver update would; the printer keeps its
    // identity and its settings.
    std::u16string printerName(PrinterNameOf(core));
    bool installed = false;
    {
        Qvpf::CPrinterHandle probe;
        installed = OpenPrinterW(printerName.data(), probe.Out(), nullptr) != FALSE;
    }
    if (installed && DriverFilesCurrent(files))
        return ERROR_SUCCESS;

    QvEmu::CDriverSpec driver;
    const bool unidrv = core == ESampleCore::Unidrv;
    driver.name = DriverNameOf(core);
    driver.filesToCopy = files;
    driver.driverPath = unidrv ? u"unidrv.dll" : u"pscript5.dll";
    driver.configFile = unidrv ? u"unidrvui.dll" : u"ps5ui.dll";
    driver.datatype = u"RAW";
    for (const auto& file : files) {
        std::u16string name = file.filename().u16string();
        if (file.extension() == ".dxd")
            driver.dataFile = name;
        driver.dependentFiles.push_back(std::move(name));
    }
    if (DWORD error = QvEmu::InstallDriver(driver); error != ERROR_SUCCESS || installed)
        return error;

    QvEmu::CPrinterSpec spec;
    spec.name = PrinterNameOf(core);
    spec.driverName = DriverNameOf(core);
    spec.port = unidrv ? u"C:\\Jobs\\QVVantorC7.prn" : u"C:\\Jobs\\QVVantorC7PS.prn";
    spec.location = u"Sample office, first floor";
    spec.comment = u"Bundled sample printer";
    return QvEmu::AddPrinter(spec);
}

} // namespace QvSample
