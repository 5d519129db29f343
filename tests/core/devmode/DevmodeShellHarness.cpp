// The plug-in shells' DevMode: the rendering side's dispatch over the DEVMODE handler, the user
// interface's object.
#include "tests/core/devmode/DevmodeShellHarness.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "core/description/CDXDSingleton.h"
#include "core/manager/CDeviceModelMgr.h"
#include "core/model/CDMLiteAccess.h"
#include "core/model/CDeviceModel_PlugIn.h"
#include "core/util/CoreDriverKind.h"
#include "ui/shell/IOemUI.h"

namespace QvTest {

using namespace Qvpf;

// DefaultDevmode has to end the buffer with exactly privateSize bytes, because Part and PartBytes
// find the private part by counting back from the end. With privateSize 0, Part points just past
// the last byte and PartBytes is empty.
CCoreDevmode::CCoreDevmode(const QvEmu::CPrintCore& core, WORD privateSize)
    : m_bytes(core.DefaultDevmode(privateSize)), m_privateSize(privateSize)
{}

OEMDMPARAM MakeDevmodeParam(HANDLE printer, CCoreDevmode* in, CCoreDevmode* out)
{
    // Zeroed so that a null `in` or `out` leaves its pointers null and cbBufSize 0. The pointers
    // set below borrow the buffers of `in` and `out`, so both must outlive the block and keep
    // their size.
    OEMDMPARAM param{};
    param.cbSize = sizeof(OEMDMPARAM);
    param.hPrinter = printer;
    if (in != nullptr) {
        param.pPublicDMIn = in->Public();
        param.pOEMDMIn = in->Part();
    }
    if (out != nullptr) {
        param.pPublicDMOut = out->Public();
        param.pOEMDMOut = out->Part();
        param.cbBufSize = out->PartSize();
    }
    return param;
}

CDevmodeShellHarness::CDevmodeShellHarness(
    EShellKind kind, std::shared_ptr<const CDeviceDescription_PlugIn> description)
    : m_kind(kind), m_description(std::move(description))
{
    // m_ui is set for this kind alone, and the methods below test it, not m_kind, to tell the
    // shells apart.
    if (m_kind == EShellKind::UserInterface)
        m_ui.reset(new IOemUI(m_description));
}

CDevmodeShellHarness::~CDevmodeShellHarness() = default;

CDevmodeHandler* CDevmodeShellHarness::Handler()
{
    return m_ui ? m_ui->DevmodeHandler() : m_handler.get();
}

void CDevmodeShellHarness::PublishCoreHelper(IPrintCoreHelperUni* uni, IPrintCoreHelperPS* ps)
{
    if (m_ui) {
        // The core hands over the helper of its own kind.
        if (ps != nullptr)
            (void)m_ui->PublishDriverInterface(ps);
        else if (uni != nullptr)
            (void)m_ui->PublishDriverInterface(uni);
        return;
    }
    // The bare pointer is kept without a reference, so the caller has to hold the helper for as
    // long as Defaults or Merge may run. A PostScript helper alone changes nothing here, not even
    // the core kind.
    if (uni != nullptr) {
        m_uni = uni;
        SetIsPostScriptCore(kUnidrvCore);
    }
}

HRESULT CDevmodeShellHarness::DevMode(DWORD mode, OEMDMPARAM* param)
{
    if (m_ui)
        return m_ui->DevMode(mode, param);
    if (param == nullptr)
        return E_FAIL;
    return Dispatch(mode, *param);
}

HRESULT CDevmodeShellHarness::Dispatch(DWORD mode, OEMDMPARAM& param)
{
    // Later calls keep this handler even when their block names another printer, so one harness
    // serves one printer.
    if (!m_handler)
        m_handler = std::make_unique<CDevmodeHandler>(
            param.hPrinter, CDevmodeHandler::kCallerRender, m_description);
    switch (mode) {
    case OEMDM_SIZE:
        param.cbBufSize = m_handler->GetDevmodeSize();
        return S_OK;
    case OEMDM_DEFAULT:
        return Defaults(param);
    case OEMDM_CONVERT:
        return m_handler->ConvertDevmode(&param);
    case OEMDM_MERGE:
        return Merge(param);
    default:
        return E_NOTIMPL;
    }
}

HRESULT CDevmodeShellHarness::Defaults(OEMDMPARAM& param)
{
    if (m_handler->GetDefaultDevmode(&param, false) == S_OK)
        return S_OK;
    // The manager gets a raw pointer; this copy, declared before it, keeps a description from the
    // singleton alive until the manager is gone.
    std::shared_ptr<const CDeviceDescription_PlugIn> description = m_description;
    if (!description) {
        try {
            description = CDXDSingleton::GetInstance().Get(param.hPrinter);
        } catch (const std::invalid_argument&) {
            return E_FAIL;
        }
    }
    CDeviceModelMgr manager;
    manager.SetDeviceDescription(description.get());
    manager.SetCoreHelperUni(m_uni);
    manager.SetPrinter(param.hPrinter);
    if (manager.Initialize(kInitModeRender) != S_OK)
        return E_FAIL;
    manager.LoadSettings(param.hPrinter, 0, false, false);
    return m_handler->CreateDefaultDevmode(&param, &manager);
}

HRESULT CDevmodeShellHarness::Merge(OEMDMPARAM& param)
{
    // A null output part gets length 0, so ApplyCustomizedSettings is not given a length without
    // bytes.
    const SettingsBlob part(static_cast<BYTE*>(param.pOEMDMOut),
                            param.pOEMDMOut != nullptr ? param.cbBufSize : 0);
    // All three steps run even if an earlier one fails. The OR is S_OK only when both results are,
    // and it keeps the failure bit of either; two different failures mix, as E_FAIL | E_INVALIDARG
    // = 0x80074057, so test for failure, not for an exact code.
    const HRESULT merged = m_handler->MergeDevmode(&param);
    const HRESULT rules = m_handler->ApplyDmeRules(&param);
    (void)m_handler->ApplyCustomizedSettings(param.pPublicDMOut, part, m_uni);
    return merged | rules;
}

bool SetPartOption(const CDeviceDescription_PlugIn& description, HANDLE printer,
                   CCoreDevmode& devmode, const char* feature, const char* option)
{
    // The model works on the DEVMODE's own bytes, so a successful write changes `devmode` in
    // place. S_FALSE, a refused option, counts as failure below.
    CDeviceModel_PlugIn model(&description, SettingsBlob(devmode.Part(), devmode.PartSize()),
                              printer);
    (void)model.LoadSettings(printer, 0);
    const PRINT_FEATURE_OPTION pair{feature, option};
    DWORD result = 0;
    return model.SetCurrentOption(&pair, &result) == S_OK;
}

std::string PartSetting(const CDeviceDescription_PlugIn& description, HANDLE printer,
                        CCoreDevmode& devmode, const char* feature)
{
    CDMLiteAccess light(&description, printer, devmode.Public(),
                        SettingsBlob(devmode.Part(), devmode.PartSize()), nullptr);
    (void)light.Load(false);
    std::string value;
    return light.GetSetting(feature, value) == S_OK ? value : "<none>";
}

std::unique_ptr<CCoreDevmode> NewCoreDevmode(CDevmodeShellHarness& shell,
                                             const QvEmu::CPrintCore& core, HANDLE printer)
{
    OEMDMPARAM size = MakeDevmodeParam(printer, nullptr, nullptr);
    // The size has to cover the part's header and fit the WORD that CCoreDevmode takes: the cast
    // below would cut 0x10004 to 4.
    if (shell.DevMode(OEMDM_SIZE, &size) != S_OK || size.cbBufSize < kPrivatePartHeaderSize ||
        size.cbBufSize > 0xFFFF) {
        ADD_FAILURE() << "OEMDM_SIZE fails";
        return nullptr;
    }
    auto devmode = std::make_unique<CCoreDevmode>(core, static_cast<WORD>(size.cbBufSize));
    // The core's public part and block, without a private part yet.
    CCoreDevmode coreDefaults(core, 0);
    OEMDMPARAM param = MakeDevmodeParam(printer, nullptr, devmode.get());
    // Set by hand, since passing coreDefaults as `in` would also fill pOEMDMIn, which has to stay
    // null while there is no input part.
    param.pPublicDMIn = coreDefaults.Public();
    if (const HRESULT status = shell.DevMode(OEMDM_DEFAULT, &param); status != S_OK) {
        ADD_FAILURE() << "OEMDM_DEFAULT fails: " << status;
        return nullptr;
    }
    return devmode;
}

} // namespace QvTest
