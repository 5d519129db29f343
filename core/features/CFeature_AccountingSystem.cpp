// The accounting feature and its probe for the outside accounting component.
#include "core/features/CFeature_AccountingSystem.h"

#include "core/features/internal/SpecialFeatureHelpers.h"
#include "core/interfaces/IDeviceModelMgr.h"
#include "core/util/CHandleOwner.h"

namespace Qvpf {

namespace {

// Answers the "DefaultOption" query with the description's default or the text in
// m_fallbackDefault. The base class is asked first, and its answer stands under the feature set
// "QV" when the component can be created; under another readable set the caller's pointers are
// turned to the fallback. The probe sets up COM on the calling thread where needed, creates the
// component and has released it before COM is closed again.
struct ComInterfaceTraits
{
    using Handle = IUnknown*;
    static Handle Empty() { return nullptr; }
    static bool IsOpen(Handle h) { return h != nullptr; }
    static void Close(Handle h) { (void)h->Release(); }
};
using CComInterface = CHandleOwner<ComInterfaceTraits>;

// Only the answer matters: an interface received goes back at once.
bool ProbeComponent()
{
    void* object = nullptr;
    const HRESULT created = CoCreateInstance(
        kAccountingComponentClsid, nullptr, CLSCTX_INPROC_SERVER, kAccountingComponentIid, &object);
    const CComInterface component(SUCCEEDED(created) ? static_cast<IUnknown*>(object) : nullptr);
    return static_cast<bool>(component);
}

} // namespace

CFeature_AccountingSystem::CFeature_AccountingSystem(IDeviceModelMgr* manager,
                                                     CDeviceModelContainer* container,
                                                     const char* keyword, const DxdNodeRef& entry)
    : CFeature_PlugIn(manager, container, keyword, entry, false)
{}

bool CFeature_AccountingSystem::IsAccountingComponentInstalled()
{
    // S_FALSE, returned when the thread already has COM in this same model, also passes SUCCEEDED
    // and must be balanced by CoUninitialize; RPC_E_CHANGED_MODE took no reference and must not
    // be.
    const HRESULT init = CoInitialize(nullptr);
    // A thread whose owner chose the multithreaded model already has COM: probe in it, and leave
    // its set-up alone.
    const bool ownInit = SUCCEEDED(init);
    if (!ownInit && init != RPC_E_CHANGED_MODE)
        return false;
    // The interface's owner lives inside this call, so its release comes before the CoUninitialize
    // below.
    const bool installed = ProbeComponent();
    if (ownInit)
        CoUninitialize();
    return installed;
}

HRESULT CFeature_AccountingSystem::GetAttributeValue(const char* name, DWORD* type,
                                                     const BYTE** data, DWORD* size)
{
    const HRESULT status = CFeature_PlugIn::GetAttributeValue(name, type, data, size);
    if (!SpecialFeature::IsDefaultOption(name))
        return status;
    std::string featureSet;
    if (Manager() == nullptr ||
        Manager()->GetCurrentOptionString("pfsst_FeatureSet", featureSet) != S_OK)
        return status;
    // The set is compared first, so COM is touched only under "QV".
    if (featureSet == "QV" && IsAccountingComponentInstalled())
        return status;
    if (data != nullptr)
        *data = reinterpret_cast<const BYTE*>(m_fallbackDefault.c_str());
    // The size counts the terminator: the 8 characters of "Standard" give 9.
    if (size != nullptr)
        *size = static_cast<DWORD>(m_fallbackDefault.size() + 1);
    return status;
}

} // namespace Qvpf
