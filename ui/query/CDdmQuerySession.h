// The escape query service: an outside settings component's requests on a device context of the
// printer, answered in the request's own buffer, and the query session that holds a private copy
// of the printer's DEVMODE and settings between an open and the component's last commit.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/datamgr/CDataMgr.h"
#include "core/ddm/CDeviceModelMgrDdm.h"
#include "ui/query/WatermarkSeams.h"
#include "platform/WinPrintCore.h"
#include "platform/WinTypes.h"

namespace Qvpf {

class CDeviceDescription_PlugIn;

inline constexpr int kEscapeDdmQuery = 4608;

// Result codes written at offset 0.
inline constexpr int32_t kDdmQueryOk = 1;
inline constexpr int32_t kDdmQueryUnknownSelector = -4;
inline constexpr int32_t kDdmQueryTooSmall = -5;
inline constexpr int32_t kDdmQueryWrongSize = -8;
inline constexpr int32_t kDdmQueryFailed = -10;
inline constexpr int32_t kDdmQueryUnknownList = -12;
inline constexpr int32_t kDdmQueryNoPaper = -21;
inline constexpr int32_t kDdmQueryNoWatermark = -22;
// The device query could not open the printer; its answer k (1 to 8) gives -26 - k.
inline constexpr int32_t kDdmQueryNoAccess = -26;
inline constexpr int32_t kDdmQueryNotSupported = -35;

// The request record's header; the data area follows it.
inline constexpr size_t kDdmQueryHeaderSize = 16;

// A request in the sender's buffer, taken only when its header and the data area its size names
// lie inside the bytes the escape says it passed.
class CDdmQueryRequest
{
public:
    // Null when the buffer cannot hold the header plus the size at offset 12.
    [[nodiscard]] static std::optional<CDdmQueryRequest> Take(std::span<BYTE> buffer);

    [[nodiscard]] uint16_t Category() const { return m_category; }
    [[nodiscard]] uint16_t Item() const { return m_item; }
    [[nodiscard]] uint32_t Flags() const { return m_flags; }
    [[nodiscard]] uint32_t Size() const { return m_size; }
    // The data area: exactly Size() bytes.
    [[nodiscard]] std::span<BYTE> Data() const
    {
        return m_buffer.subspan(kDdmQueryHeaderSize, m_size);
    }
    void SetResult(int32_t result);
    // A size query's answer, at offset 12.
    void SetAnswer(uint32_t value);

private:
    explicit CDdmQueryRequest(std::span<BYTE> buffer) : m_buffer(buffer) {}

    std::span<BYTE> m_buffer;
    uint16_t m_category = 0;
    uint16_t m_item = 0;
    uint32_t m_flags = 0;
    uint32_t m_size = 0;
};

// One per device context, owned by that context's document-event object; used on its thread.
class CDdmQuerySession
{
public:
    // Sessions of the user's defaults (mode 0) or the printer's defaults (mode 1).
    static constexpr int32_t kModeUser = 0;
    static constexpr int32_t kModePrinter = 1;

    // Face name -> substitute, ANSI code page; ordered byte-wise.
    using FontPairs = std::map<std::string, std::string>;
    using WatermarkMap = std::map<std::string, WatermarkAttributes>;

    // The printer and core helper are borrowed from the document-event object.
    CDdmQuerySession(HANDLE printer, IPrintCoreHelper* coreHelper, int32_t mode);
    CDdmQuerySession(const CDdmQuerySession&) = delete;
    CDdmQuerySession& operator=(const CDdmQuerySession&) = delete;
    // Deletes the temporary document-property file when one was named.
    virtual ~CDdmQuerySession();

    // One request of an open session; false when it is not handled (nothing written).
    [[nodiscard]] bool Dispatch(IPrintCoreHelper* coreHelper, CDdmQueryRequest& request,
                                bool postScript);

    [[nodiscard]] int32_t Mode() const { return m_mode; }
    [[nodiscard]] CDeviceModelMgrDdm* Manager() const { return m_manager.get(); }
    [[nodiscard]] std::span<BYTE> DevmodeCopy() { return m_devmode; }
    [[nodiscard]] const FontPairs& Fonts() const { return m_fonts; }
    [[nodiscard]] const std::u16string& TempFileName() const { return m_tempFile; }
    [[nodiscard]] const std::array<uint16_t, 4>& Margins() const { return m_margins; }
    [[nodiscard]] const std::vector<std::string>& MarginsEntries() const
    {
        return m_marginsEntries;
    }
    [[nodiscard]] const std::vector<BYTE>& MarkingBlock() const { return m_marking; }

protected:
    // The manager a load builds.
    [[nodiscard]] virtual std::unique_ptr<CDeviceModelMgrDdm> CreateManager();

private:
    // Requests of the session.
    int32_t Load();
    int32_t Commit(uint32_t flags);
    int32_t CommitWith(HANDLE printer, uint32_t flags);
    int32_t GetDevmode(CDdmQueryRequest& request);
    int32_t SetDevmode(CDdmQueryRequest& request);
    // Data items.
    [[nodiscard]] bool ItemBlockSize(uint32_t& size);
    int32_t GetItemBlock(CDdmQueryRequest& request);
    int32_t SetItemBlock(CDdmQueryRequest& request);
    int32_t GetSupportFlag(const CDdmQueryRequest& request);
    [[nodiscard]] bool SupportedItems(uint32_t selector, std::vector<uint16_t>& ids);
    // Collections.
    void LoadCollections();
    void CommitCollections(HANDLE printer);
    void LoadFontPairs();
    void SaveFontPairs(HANDLE printer);
    [[nodiscard]] std::vector<BYTE> FontList() const;
    int32_t SetFontPairs(const CDdmQueryRequest& request);
    void LoadWatermarks();
    void SaveWatermarks();
    [[nodiscard]] std::vector<BYTE> WatermarkNames() const;
    int32_t WatermarkAction(const CDdmQueryRequest& request);
    [[nodiscard]] std::vector<BYTE> MarginsPapers();
    int32_t MarginsAction(const CDdmQueryRequest& request);
    int32_t QueryDeviceConfiguration(const CDdmQueryRequest& request);
    int32_t ImportCustomization(const CDdmQueryRequest& request);
    // Rewrites the printer's defaults DEVMODE with its public fields refreshed from its private
    // part; its failures are not reported.
    void UpdatePrinterDefaults();

    // The OEM part of the copy, found only inside its driver-extra bytes; empty when it is not.
    [[nodiscard]] SettingsBlob LocateOemPart();
    // The "DocPropFileName" of the copy; false when it cannot be read.
    [[nodiscard]] bool ReadDocPropFileName(std::string& name);
    [[nodiscard]] DEVMODEW* Copy();
    [[nodiscard]] DWORD CopySize() const { return static_cast<DWORD>(m_devmode.size()); }
    [[nodiscard]] SettingsStoreKind StoreKind() const;
    void BindCoreHelper(CDeviceModelMgr& manager);
    void RefreshCapabilities(HANDLE printer, bool printerRefresh);
    void ReleaseLoad();

    std::unique_ptr<CDeviceModelMgrDdm> m_manager;
    IPrintCoreHelper* m_coreHelper;
    HANDLE m_printer;
    std::vector<BYTE> m_devmode; // public part, then the private parts; empty until loaded
    int32_t m_mode;
    FontPairs m_fonts;
    std::u16string m_tempFile;
    WatermarkMap m_predefinedWatermarks;
    WatermarkMap m_userWatermarks;
    std::array<uint16_t, 4> m_margins{}; // left, top, right, bottom as seen on the page
    std::vector<std::string> m_marginsEntries;
    std::vector<BYTE> m_marking;
    bool m_postScript = false;
    std::shared_ptr<CDeviceDescription_PlugIn> m_description;
    CDataMgr m_data;
};

// The first escape of a device context: a session when it is the query service's open request
// (result 1 written), else none and nothing written.
[[nodiscard]] std::unique_ptr<CDdmQuerySession> CreateDdmQuerySession(HANDLE printer,
                                                                      IPrintCoreHelper* coreHelper,
                                                                      int escape,
                                                                      std::span<BYTE> request);

// Every later escape of that device context; false when it is not handled (nothing written).
[[nodiscard]] bool DispatchDdmQuery(CDdmQuerySession& session, IPrintCoreHelper* coreHelper,
                                    int escape, std::span<BYTE> request, bool postScript);

} // namespace Qvpf
