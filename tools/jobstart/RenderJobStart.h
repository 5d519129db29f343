// The rendering plug-in's job start, as the programs that stand in for the plug-in run it: the
// device it enables over the core driver's DEVMODE, and the render bridge's request for the
// job-control header or trailer.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/jobcontrol/JobInfoBlock.h"
#include "core/manager/CDeviceModelMgr.h"
#include "platform/WinTypes.h"
#include "platform/emu/EmuPrintCore.h"

namespace Qvpf {
class CDeviceDescription_PlugIn;
class IDeviceModelMgr;
} // namespace Qvpf

namespace QvJobStart {

// The render bridge's job-control request over a job's model and record: unless the user
// interface sent the record (`fromUserInterface`), the record takes the model, its UTF-8 switch
// and the system's facts (FillFromSystem); then the special-pages ticket ("ON" only) and the
// composer write the header, or the composer the trailer.
// The bytes are what the render module writes unchanged; empty when there is nothing to write.
[[nodiscard]] std::vector<BYTE> MakeJobControlBlock(Qvpf::IDeviceModelMgr& model, HANDLE printer,
                                                    Qvpf::JobInfoBlock& record,
                                                    bool fromUserInterface, bool header,
                                                    int32_t& sheetCount);

// The render bridge's job client identifier as ANSI text with its terminator: only when the job
// monitor's "JobMon_IF_Version" is 256 or more and the identifier is not switched off for the
// printer's driver. False, `out` untouched, otherwise.
[[nodiscard]] bool GetJobClientIdA(HANDLE printer, Qvpf::IDeviceModelMgr& model,
                                   std::array<char, 64>& out);

// One document on an open printer under the Unidrv core: the default DEVMODE as the rendering
// plug-in's DevMode answers OEMDM_DEFAULT, the device model manager its EnablePDEV builds over it
// (store kind 4), and the document's job-information record.
class CRenderJob
{
public:
    CRenderJob() = default;
    CRenderJob(const CRenderJob&) = delete;
    CRenderJob& operator=(const CRenderJob&) = delete;
    ~CRenderJob();

    // False, with the reason, when the description, the core driver, the default DEVMODE or the
    // manager cannot be had.
    [[nodiscard]] bool Open(HANDLE printer, std::string& error);

    Qvpf::CDeviceModelMgr& Manager() { return *m_manager; }
    Qvpf::JobInfoBlock& Record() { return m_record; }
    // As StartDoc: the print job's ID into the record.
    void StartDoc(DWORD jobId);
    // The header or the trailer of the job as it stands.
    [[nodiscard]] std::vector<BYTE> JobControl(bool header);

private:
    HANDLE m_printer = nullptr;
    std::shared_ptr<const Qvpf::CDeviceDescription_PlugIn> m_description;
    std::shared_ptr<QvEmu::CPrintCore> m_core;
    std::vector<BYTE> m_devmode;
    QvEmu::ComOwner<IPrintCoreHelperUni> m_helper;
    std::unique_ptr<Qvpf::CDeviceModelMgr> m_manager;
    Qvpf::JobInfoBlock m_record;
    int32_t m_sheetCount = 0;
};

} // namespace QvJobStart
