// The sample printer's device model manager as the rendering plug-in's device loads it, for the
// programs that drive the core without a plug-in (fuzz targets, benchmarks).
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/description/CDXDSingleton.h"
#include "core/interfaces/IDeviceModelMgr.h"
#include "core/storage/PrivateDevmodePart.h"
#include "core/util/CoreDriverKind.h"
#include "platform/WinSpool.h"
#include "platform/emu/EmuPrintCore.h"
#include "tools/sample/SamplePrinter.h"

namespace QvSample {

// The manager and all it points at; the manager goes first.
template <class Manager>
struct CSampleRenderDevice
{
    HANDLE printer = nullptr;
    std::shared_ptr<const Qvpf::CDeviceDescription_PlugIn> description;
    std::shared_ptr<QvEmu::CPrintCore> core;
    std::vector<BYTE> devmode;
    QvEmu::ComOwner<IPrintCoreHelperUni> helper;
    std::unique_ptr<Manager> manager;
};

// Installs the Unidrv sample printer on the current machine (from the samples folder given) and
// loads a manager over the core's default DEVMODE, whose private part starts from the
// description's defaults, with store kind 4. False with the step that failed in `error`.
template <class Manager>
bool OpenSampleRenderDevice(CSampleRenderDevice<Manager>& device, std::string& error,
                            const std::filesystem::path& samplesDir = DefaultSamplesDir())
{
    if (InstallSamplePrinter(samplesDir) != ERROR_SUCCESS) {
        error = "the sample printer cannot be installed";
        return false;
    }
    std::u16string name(kPrinterName);
    PRINTER_DEFAULTSW access{nullptr, nullptr, PRINTER_ALL_ACCESS};
    if (!OpenPrinterW(name.data(), &device.printer, &access)) {
        error = "the sample printer cannot be opened";
        return false;
    }
    device.description = Qvpf::CDXDSingleton::GetInstance().Get(device.printer);
    device.core = QvEmu::CPrintCore::Open(device.printer, error);
    if (!device.description || !device.core) {
        error = "no description or core driver: " + error;
        return false;
    }
    Qvpf::SetIsPostScriptCore(Qvpf::kUnidrvCore);
    constexpr WORD kPrivateSize = Qvpf::kPrivatePartHeaderSize + 16384;
    device.devmode = device.core->DefaultDevmode(kPrivateSize);
    auto* publicPart = reinterpret_cast<DEVMODEW*>(device.devmode.data());
    device.helper = device.core->HelperUni(publicPart, static_cast<DWORD>(device.devmode.size()));
    device.manager = std::make_unique<Manager>();
    Manager& manager = *device.manager;
    manager.SetPublicDevmode(publicPart);
    manager.SetPrivateDevmode(Qvpf::SettingsBlob(
        device.devmode.data() + device.devmode.size() - kPrivateSize, kPrivateSize));
    manager.SetDeviceDescription(device.description.get());
    manager.SetCoreHelperUni(device.helper.get());
    manager.SetPrinter(device.printer);
    if (manager.Initialize(Qvpf::kInitModeRender) != S_OK) {
        error = "the device model manager cannot be initialised";
        return false;
    }
    manager.LoadSettings(device.printer, 4, false, false);
    std::vector<std::string> features;
    (void)manager.GetFeatureNames(features);
    for (const std::string& feature : features)
        manager.ResetToDefault(feature.c_str());
    return true;
}

} // namespace QvSample
