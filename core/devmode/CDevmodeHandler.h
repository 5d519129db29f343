// The DEVMODE handler of both plug-ins: the private part's size, defaults (cached, in printer data
// and in the ".dxdm" file), conversion of older parts, merge with the DEVMODE-emulation rules and
// the paper-information rule, and the merge-time pushes into the core driver.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "core/config/DmeRules.h"
#include "core/storage/CFeatureOnDevmode.h"
#include "core/storage/CPreservation.h"
#include "core/storage/PrivateDevmodePart.h"
#include "platform/WinOemDm.h"
#include "platform/WinPrintCore.h"
#include "platform/WinTypes.h"

namespace Qvpf {

class CDeviceDescription_PlugIn;
class CDMLiteAccess;
class IDeviceModelMgr;

// One per plug-in object (kept across its DevMode calls) or short-lived; no lock of its own.
// HRESULTs: S_OK, E_FAIL, E_OUTOFMEMORY for a buffer too small.
//
// Every DEVMODE byte it reads lies inside a buffer whose size it was told: the output part inside
// cbBufSize, a public DEVMODE's fields inside its dmSize, the input part inside the input public
// DEVMODE's dmSize + dmDriverExtra when it lies there (else inside cbBufSize, the size the core
// gives both parts), stored images inside the bytes read. A part whose sizes lie is refused.
class CDevmodeHandler
{
public:
    static constexpr int32_t kCallerRender = 1;
    static constexpr int32_t kCallerUserInterface = 2;
    static constexpr uint32_t kDefaultImageCapacity = 65536;

    // `description` stands in for the printer's description of the process-wide holder (tests,
    // components that hold one already); null means the holder's, taken on first need.
    CDevmodeHandler(HANDLE printer, int32_t callerKind,
                    std::shared_ptr<const CDeviceDescription_PlugIn> description = nullptr);
    CDevmodeHandler(const CDevmodeHandler&) = delete;
    CDevmodeHandler& operator=(const CDevmodeHandler&) = delete;
    virtual ~CDevmodeHandler();

    // 32 + the blob size rounded up to 4 (a stored default image is served only at that size);
    // 32 when the description cannot be read or its layout is refused.
    virtual uint32_t GetDevmodeSize();
    // The default image into pOEMDMOut; E_FAIL when there is none or (with the region check) it
    // was made for the other paper region and the user may replace it.
    virtual HRESULT GetDefaultDevmode(OEMDMPARAM* param, bool regionCheck);
    // New defaults from the manager's features (the manager may be null: header only), cached
    // and stored.
    virtual HRESULT CreateDefaultDevmode(OEMDMPARAM* param, IDeviceModelMgr* manager);
    virtual HRESULT ConvertDevmode(OEMDMPARAM* param);
    virtual HRESULT MergeDevmode(OEMDMPARAM* param);
    virtual HRESULT ApplyDmeRules(OEMDMPARAM* param);
    // The user interface's merge step; `privatePart` is the whole output part.
    virtual bool UpdatePublicDevmode(DEVMODEW* publicDevmode, SettingsBlob privatePart,
                                     IPrintCoreHelper* coreHelper);
    virtual bool EnsureStoredDefaults();
    // The rendering side's merge step.
    virtual bool ApplyCustomizedSettings(DEVMODEW* publicDevmode, SettingsBlob privatePart,
                                         IPrintCoreHelper* coreHelper);
    virtual bool ApplyCustomizedPrinterFeatures(IDeviceModelMgr* manager);
    // The printer-data image, held in the cache; empty when there is none usable.
    virtual std::span<const BYTE> ReadStoredDefaults();

    [[nodiscard]] int32_t CallerKind() const { return m_callerKind; }
    [[nodiscard]] bool HasDmeRules() { return Rules() != nullptr; }

    // The light accessor pointed at the DEVMODE of the call, created and loaded on its first use;
    // null without a description. Exposed for the merge steps' helpers.
    CDMLiteAccess* PointLightAccess(DEVMODEW* publicDevmode, SettingsBlob privatePart,
                                    IPrintCoreHelper* coreHelper, bool withUserExternal);

protected:
    // Paper-information rule of the Unidrv merge.
    void ApplyChangePaperInfoHandling(OEMDMPARAM& param, SettingsBlob input);
    // The form's (smaller, larger) sides in tenths of a millimetre; false past the last form.
    [[nodiscard]] virtual bool GetFormSizeByIndex(int32_t index, int32_t& width, int32_t& height);
    [[nodiscard]] bool IsRegionStale(const PrivatePartHeader& image) const;

private:
    [[nodiscard]] const CDeviceDescription_PlugIn* Description();
    // The DEVMODE-emulation rules of the printer's .cfg file, read once; null without them.
    [[nodiscard]] const DmeRules* Rules();
    // The description is loaded and the storage class laid out for the private part; tried once.
    [[nodiscard]] bool EnsureStorage();
    // The part the current layout needs; 0 when there is none.
    [[nodiscard]] uint32_t LayoutPartSize();
    [[nodiscard]] std::span<const BYTE> LookUpDefaultImage();
    [[nodiscard]] std::span<const BYTE> ReadDefaultsFile();
    bool WriteStoredDefaults(std::span<const BYTE> part);
    bool WriteDefaultsFile(std::span<const BYTE> part);
    [[nodiscard]] std::span<const BYTE> CachedImage() const;
    void EnsureCache();
    void ApplyDefaultOptions(IDeviceModelMgr& manager, DEVMODEW* combined, DWORD combinedSize);
    // Bytes of pOEMDMIn that may be read; 0 without one.
    [[nodiscard]] static size_t InputPartBytes(const OEMDMPARAM& param);
    // MoveOlderPart; false when the input's sizes lie.
    [[nodiscard]] bool MoveOlderPart(std::span<const BYTE> input, const PrivatePartHeader& in,
                                     SettingsBlob output, const PrivatePartHeader& out);

    HANDLE m_printer;
    std::shared_ptr<const CDeviceDescription_PlugIn> m_description;
    bool m_descriptionTried = false;
    std::unique_ptr<CPreservation> m_storage;
    bool m_storageReady = false;
    bool m_storageTried = false;
    bool m_cacheValid = false;
    uint32_t m_cacheBytes = 0; // bytes of the cached image
    std::unique_ptr<std::array<BYTE, kDefaultImageCapacity>> m_cache;
    int32_t m_callerKind;
    CDmeRulesOwner m_rules;
    bool m_rulesTried = false;
    std::unique_ptr<CDMLiteAccess> m_light;
};

} // namespace Qvpf
