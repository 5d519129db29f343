// Installation of the bundled sample printer on the emulated machine.
#include "tools/sample/SamplePrinter.h"

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "core/util/CHandleOwner.h"
#include "platform/WinFile.h"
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

fs::path DefaultProbeDir()
{
    return QVPF_PROBE_DIR;
}

namespace {

// True when both files hold the same bytes; read in blocks, as the driver's files include the
// rendering plug-in's large module.
bool SameContent(const fs::path& a, const fs::path& b)
{
    std::ifstream first(a, std::ios::binary);
    std::ifstream second(b, std::ios::binary);
    std::vector<char> x(1 << 16), y(1 << 16);
    while (first && second) {
        first.read(x.data(), static_cast<std::streamsize>(x.size()));
        second.read(y.data(), static_cast<std::streamsize>(y.size()));
        const std::streamsize n = first.gcount();
        if (n != second.gcount() || !std::equal(x.begin(), x.begin() + n, y.begin()))
            return false;
    }
    return first.eof() && second.eof();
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
               SameContent(installed, file);
    });
}

} // namespace

namespace {

// Installs (or updates) a driver of the files and a printer on it.
DWORD Install(std::vector<fs::path> files, std::u16string_view driverName,
              std::u16string_view printerName, std::u16string_view port, bool unidrv)
{
    std::sort(files.begin(), files.end());
    // Changed samples update the driver, as a driver update would; the printer keeps its
    // identity and its settings.
    std::u16string name(printerName);
    bool installed = false;
    {
        Qvpf::CPrinterHandle probe;
        installed = OpenPrinterW(name.data(), probe.Out(), nullptr) != FALSE;
    }
    if (installed && DriverFilesCurrent(files))
        return ERROR_SUCCESS;

    QvEmu::CDriverSpec driver;
    driver.name = driverName;
    driver.filesToCopy = files;
    driver.driverPath = unidrv ? u"unidrv.dll" : u"pscript5.dll";
    driver.configFile = unidrv ? u"unidrvui.dll" : u"ps5ui.dll";
    driver.datatype = u"RAW";
    for (const auto& file : files) {
        std::u16string fileName = file.filename().u16string();
        if (file.extension() == ".dxd")
            driver.dataFile = fileName;
        driver.dependentFiles.push_back(std::move(fileName));
    }
    if (DWORD error = QvEmu::InstallDriver(driver); error != ERROR_SUCCESS || installed)
        return error;

    // The port is a file: its folder is made with the printer.
    std::u16string folder(port.substr(0, port.find_last_of(u'\\')));
    if (!CreateDirectoryW(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
        return GetLastError();
    QvEmu::CPrinterSpec spec;
    spec.name = printerName;
    spec.driverName = driverName;
    spec.port = port;
    spec.location = u"Sample office, first floor";
    spec.comment = u"Bundled sample printer";
    return QvEmu::AddPrinter(spec);
}

// Every file of the folders.
bool FilesOf(std::initializer_list<fs::path> folders, std::vector<fs::path>& files)
{
    for (const fs::path& dir : folders) {
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(dir, ec))
            if (entry.is_regular_file())
                files.push_back(entry.path());
        if (ec)
            return false;
    }
    return true;
}

} // namespace

DWORD InstallSamplePrinter(const fs::path& samplesDir, const fs::path& modulesDir, ESampleCore core)
{
    std::vector<fs::path> files;
    if (!FilesOf({samplesDir, modulesDir}, files))
        return ERROR_PATH_NOT_FOUND;
    const bool unidrv = core == ESampleCore::Unidrv;
    if (unidrv)
        files.emplace_back(QVPF_SAMPLE_OEM_INI);
    return Install(std::move(files), DriverNameOf(core), PrinterNameOf(core),
                   unidrv ? kJobFile : u"C:\\Jobs\\QVVantorC7PS.prn", unidrv);
}

DWORD InstallProbePrinter(const fs::path& probeDir, const fs::path& samplesDir,
                          const fs::path& modulesDir)
{
    std::vector<fs::path> files;
    if (!FilesOf({samplesDir, modulesDir, probeDir}, files))
        return ERROR_PATH_NOT_FOUND;
    return Install(std::move(files), kProbeDriverName, kProbePrinterName, kProbeJobFile, true);
}

} // namespace QvSample
