// The Unidrv stand-in's render side: the rendering plug-in loaded by name from the driver's OEM
// .ini file, the DEVMODE it composes with the plug-in, the plug-in's devices (PDEVs with their
// device surfaces) and the print job the spooler keeps for them.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/WinDdi.h"
#include "platform/WinOemUni.h"
#include "platform/emu/EmuPrintCore.h"
#include "platform/engine/internal/PrinterDriver.h"

namespace QvPlatform {

class CUnidrvCoreObject;

// One enabled device of the plug-in: what GDI sees of it, and its own.
class CUnidrvDevice final : public CPrinterDevice
{
public:
    CUnidrvDevice() = default;
    ~CUnidrvDevice();
    CUnidrvDevice(const CUnidrvDevice&) = delete;
    CUnidrvDevice& operator=(const CUnidrvDevice&) = delete;

    DEVOBJ devobj{};
    HSURF surface = nullptr;
    FLONG hooks = 0;
    HSURF patterns[HS_DDI_MAX] = {};
    uint32_t number = 0;
};

// Zeroed bytes on fresh pages of their own, touched only where they are used: the DEVMODE room
// for the largest private part is mostly never written. Move-only.
class CZeroedRoom
{
public:
    CZeroedRoom() = default;
    explicit CZeroedRoom(size_t size); // throws std::bad_alloc when the pages cannot be had
    ~CZeroedRoom();
    CZeroedRoom(CZeroedRoom&& other) noexcept;
    CZeroedRoom& operator=(CZeroedRoom&& other) noexcept;

    BYTE* data() { return m_data; }
    const BYTE* data() const { return m_data; }
    size_t size() const { return m_size; }

private:
    BYTE* m_data = nullptr;
    size_t m_size = 0;
};

// GDI opens it through the engine's printer-driver contract.
class CUnidrvPrinter final : public CPrinterDriver
{
public:
    // Opens the printer, loads its plug-in and enables its first device for the DEVMODE (null:
    // the user's, else the printer's); null with the reason in why (and the last error set).
    static std::unique_ptr<CUnidrvPrinter> Open(std::u16string_view printer,
                                                const DEVMODEW* devMode, std::string& why);
    ~CUnidrvPrinter() override;
    CUnidrvPrinter(const CUnidrvPrinter&) = delete;
    CUnidrvPrinter& operator=(const CUnidrvPrinter&) = delete;

    [[nodiscard]] CUnidrvDevice& Device() override { return *m_device; }
    [[nodiscard]] HANDLE Printer() const { return m_printer; }
    [[nodiscard]] bool InDocument() const { return m_jobId != 0; }
    [[nodiscard]] bool InPage() const { return m_inPage; }

    // The job: the spooler's document with the plug-in's document and page calls. StartDoc
    // answers the job id, 0 on failure.
    DWORD StartDoc(LPCWSTR docName, LPCWSTR output, LPCWSTR datatype) override;
    bool StartPage() override;
    bool EndPage() override;
    bool EndDoc() override;
    bool AbortDoc() override;
    // A new device for the DEVMODE merged into the current one: EnablePDEV, ResetPDEV,
    // DisablePDEV of the old. False, the old device kept, when any step fails.
    bool Reset(const DEVMODEW* devMode, std::string& why) override;

private:
    CUnidrvPrinter() = default;
    bool Load(std::u16string_view printer, std::string& why);
    bool ComposeDevmode(const DEVMODEW* input, std::vector<BYTE>& out, std::string& why);
    std::unique_ptr<CUnidrvDevice> Enable(std::string& why);
    void Disable(std::unique_ptr<CUnidrvDevice> device);
    HRESULT DevMode(DWORD mode, OEMDMPARAM& param);

    std::u16string m_name;
    HANDLE m_printer = nullptr;
    std::shared_ptr<QvEmu::CPrintCore> m_core;
    HMODULE m_module = nullptr;
    IPrintOemUni3* m_oem = nullptr;
    CUnidrvCoreObject* m_coreObject = nullptr;
    std::vector<DRVFN> m_functions;
    DRVENABLEDATA m_table{};
    bool m_driverEnabled = false;
    WORD m_privateSize = 0;
    // The DEVMODE the core helper is bound to; a reset copies the new one into it.
    CZeroedRoom m_devmode;
    std::unique_ptr<CUnidrvDevice> m_device;
    DWORD m_jobId = 0;
    bool m_inPage = false;
};

} // namespace QvPlatform
