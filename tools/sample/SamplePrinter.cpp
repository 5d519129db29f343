// Installation of the bundled sample printer on the emulated machine.
#include "tools/sample/SamplePrinter.h"

#include <algorithm>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "core/util/CHandleOwner.h"
#include "tools/outside/CredentialsPrompt.h"
#include "platform/WinFile.h"
#include "platform/WinSpool.h"
#include "platform/WinReg.h"
#include "platform/emu/EmuCom.h"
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

fs::path DefaultOutsideDir()
{
    return QVPF_OUTSIDE_DIR;
}

namespace {

// What a file looked like when its bytes were compared: a file rewritten since has another size
// or write time.
struct CFileLook
{
    fs::path path;
    uintmax_t size = 0;
    fs::file_time_type written;
    bool operator<(const CFileLook& other) const
    {
        return std::tie(path, size, written) < std::tie(other.path, other.size, other.written);
    }
};

std::optional<CFileLook> LookOf(const fs::path& path)
{
    std::error_code ec;
    CFileLook look{path, fs::file_size(path, ec), {}};
    if (!ec)
        look.written = fs::last_write_time(path, ec);
    if (ec)
        return std::nullopt;
    return look;
}

// Pairs of files found to hold the same bytes in this process, as they looked then: each test
// installs the sample printer on a fresh machine, often more than once, and the plug-in modules
// the driver files include are large.
std::set<std::pair<CFileLook, CFileLook>>& SameFiles()
{
    static std::set<std::pair<CFileLook, CFileLook>> pairs;
    return pairs;
}

void RememberSame(const fs::path& a, const fs::path& b)
{
    const auto first = LookOf(a);
    const auto second = LookOf(b);
    if (first && second)
        SameFiles().emplace(*first, *second);
}

// True when both files hold the same bytes; read in blocks.
bool SameContent(const fs::path& a, const fs::path& b)
{
    const auto first = LookOf(a);
    const auto second = LookOf(b);
    if (!first || !second || first->size != second->size)
        return false;
    if (SameFiles().count({*first, *second}) != 0)
        return true;
    std::ifstream x(a, std::ios::binary);
    std::ifstream y(b, std::ios::binary);
    std::vector<char> blockX(1 << 16), blockY(1 << 16);
    while (x && y) {
        x.read(blockX.data(), static_cast<std::streamsize>(blockX.size()));
        y.read(blockY.data(), static_cast<std::streamsize>(blockY.size()));
        const std::streamsize n = x.gcount();
        if (n != y.gcount() || !std::equal(blockX.begin(), blockX.begin() + n, blockY.begin()))
            return false;
    }
    if (!x.eof() || !y.eof())
        return false;
    SameFiles().emplace(*first, *second);
    return true;
}

// True when the driver folder holds every file with the same content.
bool DriverFilesCurrent(const std::vector<fs::path>& files)
{
    const auto folder = QvEmu::HostPathOf(QvEmu::DriverFolder());
    if (!folder)
        return false;
    return std::all_of(files.begin(), files.end(), [&](const fs::path& file) {
        const fs::path installed = *folder / file.filename();
        return SameContent(installed, file);
    });
}

// Copies a host file to a Windows path of the machine unless the same bytes are there.
DWORD PlaceFile(const fs::path& from, std::u16string_view to)
{
    const auto host = QvEmu::HostPathOf(to);
    if (!host)
        return ERROR_PATH_NOT_FOUND;
    std::error_code ec;
    if (fs::exists(*host, ec) && SameContent(from, *host))
        return ERROR_SUCCESS;
    fs::create_directories(host->parent_path(), ec);
    fs::copy_file(from, *host, fs::copy_options::overwrite_existing, ec);
    if (ec)
        return ERROR_ACCESS_DENIED;
    RememberSame(from, *host);
    return ERROR_SUCCESS;
}

// A string value of a key of HKEY_LOCAL_MACHINE; an empty name is the default value.
DWORD WriteMachineString(std::u16string_view keyPath, const char16_t* name,
                         std::u16string_view value)
{
    HKEY key = nullptr;
    const std::u16string path(keyPath);
    LSTATUS status = RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0,
                                     KEY_ALL_ACCESS | KEY_WOW64_32KEY, nullptr, &key, nullptr);
    if (status != ERROR_SUCCESS)
        return static_cast<DWORD>(status);
    const std::u16string text(value);
    status = RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                            static_cast<DWORD>((text.size() + 1) * sizeof(char16_t)));
    RegCloseKey(key);
    return static_cast<DWORD>(status);
}

} // namespace

DWORD InstallOutsideLibraries(const fs::path& outsideDir)
{
    const fs::path system = outsideDir / "system";
    const std::u16string docMon = u"C:\\Windows\\System32\\" + std::u16string(kDocMonClient);
    for (const auto& [file, to] :
         {std::pair{system / "ieframe.dll", std::u16string(u"C:\\Windows\\System32\\ieframe.dll")},
          std::pair{system / "QvDocMon.dll", docMon},
          std::pair{system / "QvCredPrompt.dll", std::u16string(kCredentialsPromptFile)}})
        if (DWORD error = PlaceFile(file, to); error != ERROR_SUCCESS)
            return error;
    // The suite names an existing file of its own and its client by name.
    if (DWORD error = WriteMachineString(kDocMonKey, nullptr, docMon); error != ERROR_SUCCESS)
        return error;
    if (DWORD error = WriteMachineString(kDocMonKey, u"HdmApi", kDocMonClient);
        error != ERROR_SUCCESS)
        return error;
    QvEmu::RegisterComServer(kCredentialsPromptClass, kCredentialsPromptFile);
    QvEmu::RegisterComServer(kOlderCredentialsPromptClass, kCredentialsPromptFile);
    return ERROR_SUCCESS;
}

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
    if (DWORD error = QvEmu::InstallDriver(driver); error != ERROR_SUCCESS)
        return error;
    if (const auto folder = QvEmu::HostPathOf(QvEmu::DriverFolder()))
        for (const auto& file : files)
            RememberSame(*folder / file.filename(), file);
    if (installed)
        return ERROR_SUCCESS;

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
    if (DWORD error = InstallOutsideLibraries(); error != ERROR_SUCCESS)
        return error;
    // The modules folder holds the plug-ins the build made, rendplug.dll and uiplug.dll; each
    // core's OEM .ini file names the ones it loads.
    std::vector<fs::path> files;
    if (!FilesOf({samplesDir, modulesDir, DefaultOutsideDir() / "driver"}, files))
        return ERROR_PATH_NOT_FOUND;
    const bool unidrv = core == ESampleCore::Unidrv;
    files.emplace_back(unidrv ? QVPF_SAMPLE_OEM_INI : QVPF_SAMPLE_PS_OEM_INI);
    return Install(std::move(files), DriverNameOf(core), PrinterNameOf(core),
                   unidrv ? kJobFile : u"C:\\Jobs\\QVVantorC7PS.prn", unidrv);
}

DWORD InstallProbePrinter(const fs::path& probeDir, const fs::path& samplesDir,
                          const fs::path& modulesDir)
{
    if (DWORD error = InstallOutsideLibraries(); error != ERROR_SUCCESS)
        return error;
    std::vector<fs::path> files;
    if (!FilesOf({samplesDir, modulesDir, DefaultOutsideDir() / "driver", probeDir}, files))
        return ERROR_PATH_NOT_FOUND;
    return Install(std::move(files), kProbeDriverName, kProbePrinterName, kProbeJobFile, true);
}

} // namespace QvSample
