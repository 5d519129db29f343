// The document and device sheet handlers the core drives through the common property-sheet
// protocol: tabs from the layout description at init, the settings' way back at set result, the
// tabs freed at destroy.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ui/printer/CSystemUIInfo.h"
#include "ui/sheet/CDspCreator.h"
#include "ui/sheet/CDspTab.h"
#include "platform/WinOemUI.h"

namespace Qvpf {

class CDevCaps_Handler;
class CDeviceModelMgr;
class IDataMgr;

// Counts the open document sheets of one printer for one user: the DWORD "ReferenceCounter" in
// the printer's per-user key + "\Printer Bidi", never below 0. Registry failures are ignored.
class BidiReferenceCounter
{
public:
    explicit BidiReferenceCounter(HANDLE printer) : m_printer(printer) {}
    void Increment();
    void Decrement();
    [[nodiscard]] static DWORD Read(HANDLE printer);

private:
    HANDLE m_printer;
};

// Neither manager is owned; both belong to the user-interface object and outlive the handler.
class CPropSheet
{
public:
    CPropSheet(const PROPSHEETUI_INFO* info, int32_t sheetKind, IDataMgr& data,
               CDeviceModelMgr& manager);
    virtual ~CPropSheet();
    CPropSheet(const CPropSheet&) = delete;
    CPropSheet& operator=(const CPropSheet&) = delete;

    // 0 whatever the tabs did.
    virtual LONG_PTR Init();
    // 0, or E_FAIL when the output-bin rule leaves more than one change (nothing is saved then).
    virtual LONG_PTR SetResult(PROPSHEETUI_INFO& info, const SETRESULT_INFO* result);
    virtual LONG_PTR Destroy();
    // One tab per "*Tab:" of "DOCPROP" (document sheet) or "DEVPROP", each asked for its page;
    // names without a tab class are skipped. 0.
    virtual LONG_PTR AddPages();

    // The core hands each call its own record; the handler keeps pointing at the latest.
    void Refresh(const PROPSHEETUI_INFO& info);

    [[nodiscard]] CSystemUIInfo& Info() { return m_info; }
    [[nodiscard]] size_t TabCount() const { return m_tabs.size(); }

protected:
    // The changes the output-bin rule asks for now, in order (usually none or one).
    virtual std::vector<std::pair<std::string, std::string>> ResolveOutputBin();
    // Refreshes the applied capabilities through the handler made for the host kind.
    virtual void RunCapsRefresh(CDevCaps_Handler& handler, DWORD mode);

    CSystemUIInfo m_info;
    IDataMgr& m_data;
    CDeviceModelMgr& m_manager;
    std::vector<std::unique_ptr<CDspTab>> m_tabs;

private:
    void MakeDocPropFile(HANDLE printer);
    void RefreshCapabilities(HANDLE printer, int32_t hostKind);
};

class CDevicePropSheet : public CPropSheet
{
public:
    CDevicePropSheet(const PROPSHEETUI_INFO* info, IDataMgr& data, CDeviceModelMgr& manager)
        : CPropSheet(info, kDeviceSheet, data, manager)
    {}
};

class CDocumentPropSheet : public CPropSheet
{
public:
    CDocumentPropSheet(const PROPSHEETUI_INFO* info, IDataMgr& data, CDeviceModelMgr& manager)
        : CPropSheet(info, kDocumentSheet, data, manager)
    {}
    ~CDocumentPropSheet() override;

    // Protected-mode clean-up, the printer's open-sheet count, COM and the tabs. 0.
    LONG_PTR Init() override;
    LONG_PTR Destroy() override;

private:
    std::unique_ptr<BidiReferenceCounter> m_bidi;
};

// The common property-sheet protocol over a handler: a null record or one of another version
// than 0x100 answers 0 with ERROR_INVALID_PARAMETER; otherwise the reason's answer, also stored
// in the record's Result.
LONG_PTR PropSheetCallback(CPropSheet& sheet, PROPSHEETUI_INFO* info, LPARAM lParam);

} // namespace Qvpf
