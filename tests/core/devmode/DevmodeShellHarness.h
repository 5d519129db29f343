// The two plug-in shells' DevMode: the rendering side's dispatch over one DEVMODE handler as
// its shell runs it, the user interface's own object; and DEVMODE buffers laid out as a core
// driver keeps them.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/description/CDeviceDescription_PlugIn.h"
#include "core/devmode/CDevmodeHandler.h"
#include "platform/base/ComObject.h"
#include "platform/WinOemDm.h"
#include "platform/WinPrintCore.h"
#include "platform/emu/EmuPrintCore.h"

namespace Qvpf {
class IOemUI;
}

namespace QvTest {

enum class EShellKind
{
    Render,       // caller kind 1, Unidrv core only
    UserInterface // the user-interface plug-in's object (IOemUI), caller kind 2
};

// One DEVMODE as the core keeps it: the public part, the core's own block, then the plug-in's
// private part of `privateSize` bytes.
class CCoreDevmode
{
public:
    CCoreDevmode(const QvEmu::CPrintCore& core, WORD privateSize);

    DEVMODEW* Public() { return reinterpret_cast<DEVMODEW*>(m_bytes.data()); }
    BYTE* Part() { return m_bytes.data() + m_bytes.size() - m_privateSize; }
    [[nodiscard]] WORD PartSize() const { return m_privateSize; }
    [[nodiscard]] DWORD Size() const { return static_cast<DWORD>(m_bytes.size()); }
    // The private part's bytes.
    [[nodiscard]] std::vector<BYTE> PartBytes() const
    {
        return {m_bytes.end() - m_privateSize, m_bytes.end()};
    }
    std::vector<BYTE>& Bytes() { return m_bytes; }

private:
    std::vector<BYTE> m_bytes;
    WORD m_privateSize;
};

// The parameter block of one DevMode call: `in` may be null (SIZE, DEFAULT), `out` gives the
// output part and cbBufSize.
[[nodiscard]] OEMDMPARAM MakeDevmodeParam(HANDLE printer, CCoreDevmode* in, CCoreDevmode* out);

// A plug-in shell's DevMode method. The handler is made on the first call, for the printer of
// that call's parameter block; the user interface's is its object's own.
class CDevmodeShellHarness
{
public:
    // `description` stands in for the process-wide holder's (text descriptions of tests).
    explicit CDevmodeShellHarness(
        EShellKind kind, std::shared_ptr<const Qvpf::CDeviceDescription_PlugIn> description = {});
    ~CDevmodeShellHarness();

    // As PublishDriverInterface: the rendering plug-in takes only the Unidrv helper; the
    // user-interface plug-in prefers the PostScript one. Sets the process's core kind.
    void PublishCoreHelper(IPrintCoreHelperUni* uni, IPrintCoreHelperPS* ps);

    // OEMDM_SIZE, DEFAULT, CONVERT, MERGE; another mode E_NOTIMPL (rendering side) or S_OK (the
    // user interface), E_FAIL without a block.
    HRESULT DevMode(DWORD mode, OEMDMPARAM* param);

    // Null before the first call.
    Qvpf::CDevmodeHandler* Handler();

private:
    HRESULT Dispatch(DWORD mode, OEMDMPARAM& param);
    // Stored defaults, else new ones from a manager loaded from printer data.
    HRESULT Defaults(OEMDMPARAM& param);
    HRESULT Merge(OEMDMPARAM& param);

    EShellKind m_kind;
    std::shared_ptr<const Qvpf::CDeviceDescription_PlugIn> m_description;
    IPrintCoreHelperUni* m_uni = nullptr;
    std::unique_ptr<Qvpf::CDevmodeHandler> m_handler;
    Qvpf::CComOwner<Qvpf::IOemUI> m_ui;
};

// A plug-in feature's option into the DEVMODE's private part, as a device model writes it, and
// its value as the handler's light accessor reads it ("<none>" when it cannot).
[[nodiscard]] bool SetPartOption(const Qvpf::CDeviceDescription_PlugIn& description, HANDLE printer,
                                 CCoreDevmode& devmode, const char* feature, const char* option);
[[nodiscard]] std::string PartSetting(const Qvpf::CDeviceDescription_PlugIn& description,
                                      HANDLE printer, CCoreDevmode& devmode, const char* feature);

// SIZE, then DEFAULT over the core's own public part: a new printer DEVMODE as the core builds
// one with the shell. Null (and a test failure) when either call fails.
[[nodiscard]] std::unique_ptr<CCoreDevmode>
NewCoreDevmode(CDevmodeShellHarness& shell, const QvEmu::CPrintCore& core, HANDLE printer);

} // namespace QvTest
