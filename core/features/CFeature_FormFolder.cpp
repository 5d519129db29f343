// The form folder feature.
#include "core/features/CFeature_FormFolder.h"

#include "core/description/CDeviceDescription_PlugIn.h"
#include "core/description/CResourceHandler.h"
#include "core/description/SharedFormFolder.h"
#include "core/features/internal/SpecialFeatureHelpers.h"
#include "core/interfaces/IDeviceModelMgr.h"
#include "core/util/TextConvert.h"

namespace Qvpf {

// Answers "DefaultOption" with the shared form folder, which is looked up through the device
// description and a resource handler, converted to UTF-8 and kept in the feature. Other attributes
// go to the base class.
CFeature_FormFolder::CFeature_FormFolder(IDeviceModelMgr* manager, CDeviceModelContainer* container,
                                         const char* keyword, const DxdNodeRef& entry)
    : CFeature_PlugIn(manager, container, keyword, entry, false)
{}

HRESULT CFeature_FormFolder::GetAttributeValue(const char* name, DWORD* type, const BYTE** data,
                                               DWORD* size)
{
    if (!SpecialFeature::IsDefaultOption(name))
        return CFeature_PlugIn::GetAttributeValue(name, type, data, size);
    // An empty result is not remembered as an answer, so the lookup runs again at the next call.
    // Once filled, the text is not changed here, which keeps pointers given out earlier good for
    // the feature's lifetime.
    if (m_cachedDefault.empty()) {
        const CDeviceDescription_PlugIn* description =
            Manager() != nullptr ? Manager()->GetDeviceDescription() : nullptr;
        // Without a description the handler gets an empty base directory, and the lookup still
        // runs with a null description.
        CResourceHandler handler(description != nullptr ? description->GetBaseDirectory()
                                                        : std::u16string());
        m_cachedDefault =
            WideToUtf8(GetSharedFormFolder({&handler, description, kFormFolderStringId}));
    }
    return SpecialFeature::AnswerText(m_cachedDefault.c_str(), type, data, size);
}

} // namespace Qvpf
