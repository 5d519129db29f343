// The watermark preview's paper size.
#include "core/features/CFeature_wmPreviewPaperSize.h"

#include <algorithm>

#include "core/features/CFeature_PaperSize.h"
#include "core/features/internal/PaperFeatureHelpers.h"
#include "core/interfaces/IDeviceModelMgr.h"

namespace Qvpf {

// Builds the preview's list of paper sizes by copying the PaperSize list and taking out the
// unsuitable entries, and answers attribute questions by asking PaperSize as well. The remaining
// names are kept in the object because the caller receives bare pointers; the next successful
// GetOptions call replaces them.
CFeature_wmPreviewPaperSize::CFeature_wmPreviewPaperSize(IDeviceModelMgr* manager,
                                                         CDeviceModelContainer* container,
                                                         const char* keyword,
                                                         const DxdNodeRef& entry)
    : CFeature_PaperSize_Common(manager, container, keyword, entry)
{}

CFeature_wmPreviewPaperSize::~CFeature_wmPreviewPaperSize() = default;

HRESULT CFeature_wmPreviewPaperSize::GetOptions(const char* const** names, DWORD* count)
{
    if (names == nullptr || count == nullptr)
        return E_INVALIDARG;
    std::vector<std::string> options;
    if (!CopyPaperSizeOptions(Manager(),
                              kPaperListDescription | kPaperListCustomSize | kPaperListCommon |
                                  kPaperListLocal,
                              options))
        return E_FAIL;
    std::vector<std::string> longSizes;
    // When the macro cannot be evaluated, the long sizes simply stay in the list. If the list is
    // A4, LongA and SpecifySize and the macro yields LongA, A4 is what remains after both
    // removals.
    if (EvaluateManagerMacro(Manager(), "@CM_PaperSize_LONGX", "", longSizes)) {
        std::erase_if(options, [&](const std::string& option) {
            return std::find(longSizes.begin(), longSizes.end(), option) != longSizes.end();
        });
    }
    // The preview has no picture of a free size.
    if (const auto custom = std::find(options.begin(), options.end(), kSpecifySize);
        custom != options.end())
        options.erase(custom);
    // The pointers must be made from the member and not from the local list, which ends with this
    // call. Until this line a failure leaves the previously stored names untouched.
    m_optionKeys = std::move(options);
    return HandOutOptions(m_optionKeys, m_options, names, count);
}

HRESULT CFeature_wmPreviewPaperSize::GetOptionAttribute(const char* option, const char* name,
                                                        DWORD* type, const BYTE** data, DWORD* size,
                                                        LANGID language)
{
    return AskPaperSizeAttribute(Manager(), option, name, type, data, size, language);
}

} // namespace Qvpf
