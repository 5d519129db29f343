// The OEM PDEV: the plug-in's per-device object that the core keeps from EnablePDEV to
// DisablePDEV, with the printer, a copy of the private DEVMODE part, the device description, the
// device model manager with the printer's settings, the document information and the render
// PDEV.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "render/base/DeviceDataTypes.h"
#include "platform/WinDdi.h"
#include "platform/WinOemUni.h"
#include "platform/WinTypes.h"

namespace Qvpf {

class CDeviceDescription_PlugIn_bin;
class CDeviceModelMgrDdm;
class CLog;
class CQvFile;
class DocumentInfoUni;
class IDeviceModelMgr;
struct RmPdev;

// How job data reaches the document.
enum class EEscapeDelivery : uint32_t
{
    Nothing = 0,
    Announced = 1,
    Delivered = 2,
    LoadedAtStartDoc = 3,
};

// What GetPDEVAdjustment's surface-size record read from the printer's driver files, kept for
// the render enable of the EnablePDEV that follows so that it does not read them again; empty
// without device data.
struct KeptDriverFiles
{
    std::unique_ptr<DeviceData> deviceData;
    uint32_t outputColorEnforced = 0; // the .cfg file's OutputColor preset
};

class COemPDEVBase
{
public:
    COemPDEVBase();
    COemPDEVBase(const COemPDEVBase&) = delete;
    COemPDEVBase& operator=(const COemPDEVBase&) = delete;
    virtual ~COemPDEVBase();

    [[nodiscard]] virtual BYTE* GetOemDevmode() { return m_oemDevmode.get(); }
    [[nodiscard]] virtual DocumentInfoUni* GetDocumentInfo() { return m_documentInfo.get(); }
    // What a reset carries from the old OEM PDEV: the document information, the constraint
    // handler, the job-data flags, and the settings reloaded (under OemPdevLock) with the
    // document's feature pairs applied again. False when the reload fails.
    virtual bool TakeOver(COemPDEVBase* old);
    // A copy of the private part, as long as the printer's part (under OemPdevLock); false for
    // a null part or when the copy cannot be made.
    virtual bool SetOemDevmode(const BYTE* privatePart);
    [[nodiscard]] virtual IDeviceModelMgr* GetDeviceModelMgr() = 0;
    virtual bool MoveConstraintHandler(COemPDEVBase* other) = 0;
    // True when both parts carry this driver's signature and version, have the printer's part
    // size and are equal over it.
    [[nodiscard]] virtual bool IsSameOemDevmode(const BYTE* other);

    [[nodiscard]] HANDLE PrinterHandle() const { return m_printer; }
    [[nodiscard]] const CDeviceDescription_PlugIn_bin* Description() const
    {
        return m_description.get();
    }
    [[nodiscard]] uint32_t OemDevmodeSize() const { return m_oemDevmodeSize; }
    [[nodiscard]] RmPdev* RenderPdev() const { return m_renderPdev; }
    void SetRenderPdev(RmPdev* pdev) { m_renderPdev = pdev; }
    [[nodiscard]] EEscapeDelivery EscapeDeliveryState() const { return m_escapeDelivery; }
    void SetEscapeDeliveryState(EEscapeDelivery state) { m_escapeDelivery = state; }
    [[nodiscard]] uint32_t CreateJobMode() const { return m_createJobMode; }
    void SetCreateJobMode(uint32_t mode) { m_createJobMode = mode; }
    // The document information, replaced (a new document, a reset).
    void SetDocumentInfo(std::unique_ptr<DocumentInfoUni> info);
    // The job-data file a create-job document writes for another job; null when none is open.
    [[nodiscard]] CQvFile* JobDataFileWriter() const { return m_jobDataFileWriter.get(); }
    // Replaces (and so closes) the open one.
    void SetJobDataFileWriter(std::unique_ptr<CQvFile> file);
    // Taken once, and only for the printer they were read for; empty otherwise.
    void KeepDriverFiles(KeptDriverFiles files, HANDLE printer);
    [[nodiscard]] KeptDriverFiles TakeDriverFiles(HANDLE printer);

protected:
    std::unique_ptr<DocumentInfoUni> m_documentInfo;
    std::unique_ptr<CQvFile> m_jobDataFileWriter;
    EEscapeDelivery m_escapeDelivery = EEscapeDelivery::Nothing;
    uint32_t m_createJobMode = 0;
    HANDLE m_printer = nullptr;
    std::unique_ptr<BYTE[]> m_oemDevmode;
    uint32_t m_oemDevmodeSize = 0;
    uint32_t m_sizeOfPart = 0;      // the printer's part size, once measured
    HANDLE m_sizePrinter = nullptr; // the printer it was measured for
    std::shared_ptr<CDeviceDescription_PlugIn_bin> m_description;
    RmPdev* m_renderPdev = nullptr; // freed by DisablePDEV, never by the destructor
    KeptDriverFiles m_keptFiles;
    HANDLE m_keptFilesPrinter = nullptr;
};

class COemPDEVUni final : public COemPDEVBase
{
public:
    COemPDEVUni();
    ~COemPDEVUni() override;

    [[nodiscard]] IDeviceModelMgr* GetDeviceModelMgr() override;
    bool MoveConstraintHandler(COemPDEVBase* other) override;

    // The model set-up of both builders: printer, description, private-part copy, and a device
    // model manager (made on first use) fed and loaded with the printer's settings (store 4).
    // With keepDescription, a description this PDEV looked up for the same printer serves again
    // without its sources being checked.
    void SetUpModel(const DEVOBJ& devobj, IPrintCoreHelperUni* coreHelper,
                    bool keepDescription = false);
    // Text of OutputColor kept at enable when ApplicationSpecifyDmColor is "On"; empty otherwise.
    [[nodiscard]] const std::string& SavedOutputColor() const { return m_savedOutputColor; }
    // The ApplicationSpecifyDmColor step of enable.
    void ApplyApplicationColor();

private:
    std::unique_ptr<CDeviceModelMgrDdm> m_model;
    std::string m_savedOutputColor;
};

// The owner of an OEM PDEV, which ends it.
using COemPdevOwner = std::unique_ptr<COemPDEVUni>;

// The public DEVMODE under log flag 0x1 and its dmFields under 0x2; "lpDevmode = NULL" for each
// flag that is on when there is none.
void LogDevmode(CLog& log, const DEVMODEW* devmode);

} // namespace Qvpf
