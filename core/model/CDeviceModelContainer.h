// The device models of one printer context under their fixed indexes: 0 the description, 1 the
// core driver's GPD or PPD, 2 the public DEVMODE.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>

#include "core/model/CDeviceModel.h"
#include "platform/WinPrintCore.h"
#include "platform/WinTypes.h"

namespace Qvpf {

class CDeviceDescription_PlugIn;

// Owns its models. The DEVMODEs, helpers, description and printer handed in are not owned and
// must outlive the models.
class CDeviceModelContainer
{
public:
    CDeviceModelContainer() = default;
    CDeviceModelContainer(const CDeviceModelContainer&) = delete;
    CDeviceModelContainer& operator=(const CDeviceModelContainer&) = delete;
    virtual ~CDeviceModelContainer();

    // Deletes every model; the Unidrv flag stays as it is.
    virtual void DeleteAllModels();
    // Each creates its model only when the index holds none. The GPD model sets the Unidrv flag,
    // the PPD model clears it.
    virtual void CreateGpdModel(IPrintCoreHelperUni* helper);
    virtual void CreatePpdModel(IPrintCoreHelperPS* helper);
    // Creates model 0 when missing (std::invalid_argument for a null description, container
    // unchanged), then hands it the private part whether it is new or not.
    virtual void CreatePlugInModel(const CDeviceDescription_PlugIn* description,
                                   SettingsBlob privatePart, HANDLE printer);
    virtual void CreatePublicModel(DEVMODEW* devmode);

    // Null when the index holds no model.
    [[nodiscard]] virtual CDeviceModel* GetModel(int32_t index) const;
    // Stores the model only when the index holds none; otherwise the given model is dropped
    // (deleted), the existing one kept.
    virtual void SetModel(int32_t index, std::unique_ptr<CDeviceModel> model);
    // True when model 1 was created as the GPD (Unidrv core) model.
    [[nodiscard]] virtual bool IsUnidrvCore() const { return m_unidrvCore; }

    // The core-keyword map text that the manager read for a description entry just before it
    // builds that entry's feature, so that the feature takes it instead of reading it again.
    // `mapped` points into the description; null when the entry has no map.
    struct CEntryMapping
    {
        uint32_t entryIndex = 0;
        const char* mapped = nullptr;
    };
    void SetPendingMapping(const CEntryMapping& mapping) { m_pendingMapping = mapping; }
    void ClearPendingMapping() { m_pendingMapping.reset(); }
    // The pending map text of the entry, when the manager left one for it.
    [[nodiscard]] const CEntryMapping* PendingMappingOf(uint32_t entryIndex) const
    {
        return m_pendingMapping && m_pendingMapping->entryIndex == entryIndex ? &*m_pendingMapping
                                                                              : nullptr;
    }

    // Hand new pointers to the existing models, creating model 2 or model 1 when missing.
    virtual void SetPublicDevmode(DEVMODEW* devmode);
    virtual void SetPrivateDevmode(SettingsBlob privatePart);
    virtual void SetCoreHelperPS(IPrintCoreHelperPS* helper);
    virtual void SetCoreHelperUni(IPrintCoreHelperUni* helper);

private:
    std::map<int32_t, std::unique_ptr<CDeviceModel>> m_models;
    std::optional<CEntryMapping> m_pendingMapping;
    bool m_unidrvCore = false;
};

} // namespace Qvpf
