// The device models of one printer context: creation, lookup and re-binding.
#include "core/model/CDeviceModelContainer.h"

#include <utility>

#include "core/model/CDeviceModel_GpdPpd.h"
#include "core/model/CDeviceModel_PlugIn.h"
#include "core/model/CDeviceModel_public.h"

namespace Qvpf {

// Keeps at most one model per index and hands out bare pointers that hold until DeleteAllModels or
// the destructor empties the map. The Create methods fill an empty index and leave an occupied one
// alone; SetPublicDevmode and the two core-helper setters update the model they find and otherwise
// fall back to the matching Create method. The GPD and PPD models share one index, so the kind
// created first stays until the models are deleted.
CDeviceModelContainer::~CDeviceModelContainer()
{
    DeleteAllModels();
}

void CDeviceModelContainer::DeleteAllModels()
{
    m_models.clear();
}

void CDeviceModelContainer::CreateGpdModel(IPrintCoreHelperUni* helper)
{
    if (GetModel(kCoreDriverModel) != nullptr)
        return;
    m_models[kCoreDriverModel] = std::make_unique<CDeviceModel_Gpd>(helper);
    // Reached only when a model was created, so a call that finds a PPD model in place leaves the
    // flag matching it.
    m_unidrvCore = true;
}

void CDeviceModelContainer::CreatePpdModel(IPrintCoreHelperPS* helper)
{
    if (GetModel(kCoreDriverModel) != nullptr)
        return;
    m_models[kCoreDriverModel] = std::make_unique<CDeviceModel_Ppd>(helper);
    m_unidrvCore = false;
}

void CDeviceModelContainer::CreatePlugInModel(const CDeviceDescription_PlugIn* description,
                                              SettingsBlob privatePart, HANDLE printer)
{
    CDeviceModel* model = GetModel(kDescriptionModel);
    if (model == nullptr) {
        // Built before it is stored, so a refused description leaves the container as it was.
        auto created = std::make_unique<CDeviceModel_PlugIn>(description, privatePart, printer);
        model = created.get();
        m_models[kDescriptionModel] = std::move(created);
    }
    // An existing model takes only the new private part; description and printer are not used for
    // it.
    model->SetPrivateDevmode(privatePart);
}

void CDeviceModelContainer::CreatePublicModel(DEVMODEW* devmode)
{
    if (GetModel(kPublicModel) == nullptr)
        m_models[kPublicModel] = std::make_unique<CDeviceModel_public>(devmode);
}

CDeviceModel* CDeviceModelContainer::GetModel(int32_t index) const
{
    // Unlike operator[], find adds no empty entry for a missing index.
    const auto found = m_models.find(index);
    return found != m_models.end() ? found->second.get() : nullptr;
}

void CDeviceModelContainer::SetModel(int32_t index, std::unique_ptr<CDeviceModel> model)
{
    if (GetModel(index) == nullptr)
        m_models[index] = std::move(model);
}

void CDeviceModelContainer::SetPublicDevmode(DEVMODEW* devmode)
{
    if (CDeviceModel* model = GetModel(kPublicModel))
        model->SetPublicDevmode(devmode);
    else
        CreatePublicModel(devmode);
}

void CDeviceModelContainer::SetPrivateDevmode(SettingsBlob privatePart)
{
    // No fallback here: building model 0 takes a description, which this call does not get.
    if (CDeviceModel* model = GetModel(kDescriptionModel))
        model->SetPrivateDevmode(privatePart);
}

void CDeviceModelContainer::SetCoreHelperPS(IPrintCoreHelperPS* helper)
{
    if (CDeviceModel* model = GetModel(kCoreDriverModel))
        model->SetCoreHelperPS(helper);
    else
        CreatePpdModel(helper);
}

void CDeviceModelContainer::SetCoreHelperUni(IPrintCoreHelperUni* helper)
{
    if (CDeviceModel* model = GetModel(kCoreDriverModel))
        model->SetCoreHelperUni(helper);
    else
        CreateGpdModel(helper);
}

} // namespace Qvpf
