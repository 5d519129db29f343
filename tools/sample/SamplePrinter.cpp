// Installation of the bundled sample printer on the emulated machine.
#include "tools/sample/SamplePrinter.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/WinSpool.h"
#include "platform/emu/EmuSpooler.h"
#include "platform/internal/Machine.h"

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

DWORD InstallSamplePrinter(const fs::path& samplesDir, const fs::path& modulesDir)
{
    std::u16string printerName(kPrinterName);
    HANDLE printer = nullptr;
    if (OpenPrinterW(printerName.data(), &printer, nullptr)) {
        ClosePrinter(printer);
        return ERROR_SUCCESS;
    }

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

    QvEmu::CDriverSpec driver;
    driver.name = kDriverName;
    driver.filesToCopy = files;
    driver.driverPath = u"unidrv.dll";
    driver.configFile = u"unidrvui.dll";
    driver.datatype = u"RAW";
    for (const auto& file : files) {
        std::u16string name = QvPlatform::Utf8ToUtf16(file.filename().string());
        if (file.extension() == ".dxd")
            driver.dataFile = name;
        driver.dependentFiles.push_back(std::move(name));
    }
    if (DWORD error = QvEmu::InstallDriver(driver); error != ERROR_SUCCESS)
        return error;

    QvEmu::CPrinterSpec spec;
    spec.name = kPrinterName;
    spec.driverName = kDriverName;
    spec.port = u"C:\\Jobs\\QVVantorC7.prn";
    spec.location = u"Sample office, first floor";
    spec.comment = u"Bundled sample printer";
    return QvEmu::AddPrinter(spec);
}

} // namespace QvSample
