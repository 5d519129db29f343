// The rendering plug-in's job start over the emulated core driver.
#include "tools/jobstart/RenderJobStart.h"

#include <stdexcept>

#include "core/description/CDXDSingleton.h"
#include "core/features/SettingSwitches.h"
#include "core/devmode/CDevmodeHandler.h"
#include "core/devmode/CModifyDevmode.h"
#include "core/util/TextConvert.h"
#include "core/util/CoreDriverKind.h"
#include "render/base/RenderBridge.h"

namespace QvJobStart {

// Builds a print job's settings and hands back its job-control text as bytes. Open fills one
// DEVMODE buffer with default settings and loads a device model manager over it, StartDoc puts the
// job's ID into the record, and JobControl makes the header or trailer from manager and record.
// Open must have returned true before JobControl is called, because that dereferences the manager.
// The record and the sheet count stay in the object between calls, so header and trailer work on
// the same ones.
std::vector<BYTE> MakeJobControlBlock(Qvpf::IDeviceModelMgr& model, HANDLE printer,
                                      Qvpf::JobInfoBlock& record, bool fromUserInterface,
                                      bool header, int32_t& sheetCount)
{
    std::string text;
    if (!Qvpf::MakeJobControlText(&model, printer, record, fromUserInterface, header, sheetCount,
                                  text))
        return {};
    // Copied by length, so a NUL inside the text would not cut the block short.
    return {text.begin(), text.end()};
}

bool GetJobClientIdA(HANDLE printer, Qvpf::IDeviceModelMgr& model, std::array<char, 64>& out)
{
    // Filled apart from the caller's array, so a failing call that has already written something
    // still leaves `out` as it was.
    std::array<char, 64> id{};
    if (!Qvpf::GetJobClientIdOfModel(&model, printer, id.data()))
        return false;
    out = id;
    return true;
}

CRenderJob::~CRenderJob()
{
    // The manager holds the helper and the DEVMODE; it goes first.
    m_manager.reset();
    // The DEVMODE buffer outlives both, since members are destroyed only after this body.
    m_helper.reset();
}

bool CRenderJob::Open(HANDLE printer, std::string& error)
{
    m_printer = printer;
    try {
        m_description = Qvpf::CDXDSingleton::GetInstance().Get(printer);
    } catch (const std::invalid_argument& failure) {
        error = failure.what();
        return false;
    }
    m_core = QvEmu::CPrintCore::Open(printer, error);
    if (!m_description || !m_core) {
        if (error.empty())
            error = "the printer has no description";
        return false;
    }
    Qvpf::SetIsPostScriptCore(Qvpf::kUnidrvCore);

    // OEMDM_DEFAULT of the rendering plug-in: the stored image, else new defaults from a manager
    // loaded with store kind 0 over the core's bare DEVMODE.
    Qvpf::CDevmodeHandler handler(printer, Qvpf::CDevmodeHandler::kCallerRender, m_description);
    const uint32_t partSize = handler.GetDevmodeSize();
    m_devmode = m_core->DefaultDevmode(static_cast<WORD>(partSize));
    // The private part is the last partSize bytes: in a buffer of 1000 bytes with a part of 300 it
    // begins at offset 700. The size must fit a WORD, because the core receives it as one.
    BYTE* part = m_devmode.data() + m_devmode.size() - partSize;
    OEMDMPARAM param{
        sizeof(OEMDMPARAM), nullptr, printer, nullptr, nullptr, nullptr, nullptr, part, partSize};
    if (handler.GetDefaultDevmode(&param, false) != S_OK) {
        std::vector<BYTE> bare = m_core->DefaultDevmode(0);
        auto* barePublic = reinterpret_cast<DEVMODEW*>(bare.data());
        const auto bareHelper = m_core->HelperUni(barePublic, static_cast<DWORD>(bare.size()));
        // Declared after the helper it is given, so it is destroyed before it.
        Qvpf::CDeviceModelMgr defaults;
        defaults.SetDeviceDescription(m_description.get());
        defaults.SetCoreHelperUni(bareHelper.get());
        defaults.SetPrinter(printer);
        if (defaults.Initialize(Qvpf::kInitModeRender) != S_OK) {
            error = "the default settings cannot be loaded";
            return false;
        }
        defaults.LoadSettings(printer, 0, false, false);
        // Only the input changes for this second attempt; the result still goes into the private
        // part of m_devmode.
        param.pPublicDMIn = barePublic;
        if (handler.CreateDefaultDevmode(&param, &defaults) != S_OK) {
            error = "the DEVMODE handler makes no default DEVMODE";
            return false;
        }
    }

    // EnablePDEV: the manager over the job's DEVMODE, loaded for the document.
    auto* publicPart = reinterpret_cast<DEVMODEW*>(m_devmode.data());
    // Helper and manager work on m_devmode's own storage from here on, so the vector must not be
    // resized while they live.
    m_helper = m_core->HelperUni(publicPart, static_cast<DWORD>(m_devmode.size()));
    m_manager = std::make_unique<Qvpf::CDeviceModelMgr>();
    m_manager->SetPublicDevmode(publicPart);
    m_manager->SetPrivateDevmode({part, partSize});
    m_manager->SetDeviceDescription(m_description.get());
    m_manager->SetCoreHelperUni(m_helper.get());
    m_manager->SetPrinter(printer);
    if (m_manager->Initialize(Qvpf::kInitModeRender) != S_OK) {
        error = "the device model manager cannot be initialised";
        return false;
    }
    m_manager->LoadSettings(printer, 4, false, false);
    (void)Qvpf::CModifyDevmode(m_manager.get(), nullptr).ApplyPublicDevmode();
    return true;
}

void CRenderJob::StartDoc(DWORD jobId)
{
    // Lowest byte first whatever the host's byte order: ID 0x01020304 is stored as 04 03 02 01.
    const BYTE bytes[4] = {static_cast<BYTE>(jobId), static_cast<BYTE>(jobId >> 8),
                           static_cast<BYTE>(jobId >> 16), static_cast<BYTE>(jobId >> 24)};
    (void)m_record.SetBytes(Qvpf::JobInfoId::kJobId, bytes);
}

std::vector<BYTE> CRenderJob::JobControl(bool header)
{
    return MakeJobControlBlock(*m_manager, m_printer, m_record, false, header, m_sheetCount);
}

} // namespace QvJobStart
