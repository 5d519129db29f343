// The rendering plug-in under test, loaded as the Unidrv core loads it (rendplug.dll from the
// sample driver's folder) or from the objects linked into the test: the core's interfaces handed
// over, the printer's DEVMODE composed with it, and devices enabled on it as the core does.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/WinOemUni.h"
#include "platform/emu/EmuPrintCore.h"

namespace Qvpf {
class COemPDEVBase;
class IDeviceModelMgr;
} // namespace Qvpf

namespace QvTest {

enum class EPluginSource
{
    Dll,      // rendplug.dll of the installed driver
    InProcess // the test's own objects, attached to the module handle given
};

// One device: its device object over a DEVMODE of its own, and the core's GDIINFO and DEVINFO.
struct CTestDevice
{
    std::vector<BYTE> devmode;
    DEVOBJ devobj{};
    GDIINFO gdi{};
    DEVINFO dev{};
    HSURF patterns[HS_DDI_MAX] = {};
};

class CRendplug
{
public:
    // Loads the plug-in for the sample printer, installed first from `samplesDir`.
    explicit CRendplug(EPluginSource source = EPluginSource::Dll,
                       const std::filesystem::path& samplesDir = {});
    ~CRendplug();
    CRendplug(const CRendplug&) = delete;
    CRendplug& operator=(const CRendplug&) = delete;

    // False with a test failure when loading failed.
    [[nodiscard]] bool Loaded() const { return m_oem != nullptr; }
    IPrintOemUni3& Oem() { return *m_oem; }
    [[nodiscard]] HANDLE Printer() const { return m_printer; }
    QvEmu::CPrintCore& Core() { return *m_core; }
    [[nodiscard]] WORD PrivateSize() const { return m_privateSize; }

    // The printer's DEVMODE as the core composes it with the plug-in (OEMDM_DEFAULT).
    [[nodiscard]] std::unique_ptr<CTestDevice> NewDevice();
    // GetPDEVAdjustment (both requests) and EnablePDEV as the core runs them.
    HRESULT Enable(CTestDevice& device);
    HRESULT Disable(CTestDevice& device);

    // The OEM PDEV of an enabled device and its model.
    static Qvpf::COemPDEVBase* OemPdev(const CTestDevice& device);
    static Qvpf::IDeviceModelMgr* Model(const CTestDevice& device);

private:
    EPluginSource m_source;
    HANDLE m_printer = nullptr;
    HMODULE m_module = nullptr;
    std::shared_ptr<QvEmu::CPrintCore> m_core;
    std::vector<BYTE> m_helperDevmode;
    QvEmu::ComOwner<IUnknown> m_coreObject;
    IPrintOemUni3* m_oem = nullptr;
    WORD m_privateSize = 0;
};

// A copy of the sample folder in the machine's root with the render include's text replaced
// (each `from` by its `to`), for a description variant.
[[nodiscard]] std::filesystem::path
SampleVariant(const std::vector<std::pair<std::string, std::string>>& replacements);

// The module handle the in-process objects are attached to: a resource module written to
// `windowsPath`, loaded as data.
[[nodiscard]] HMODULE AttachInProcess(const std::u16string& windowsPath);

} // namespace QvTest
