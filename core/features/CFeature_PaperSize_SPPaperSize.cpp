// The special pages' paper sizes and the dimensions of their custom size.
#include "core/features/CFeature_PaperSize_SPPaperSize.h"

#include "core/features/CFeature_PaperSize.h"
#include "core/features/internal/PaperFeatureHelpers.h"
#include "core/interfaces/IDeviceModelMgr.h"
#include "core/util/PaperUnits.h"

namespace Qvpf {

namespace {

// "PaperDimension" of "SpecifySize" from the two custom-size features; false for anything else.
bool AnswerCustomDimension(IDeviceModelMgr* manager, const char* option, const char* name,
                           const char* widthFeature, const char* lengthFeature,
                           int32_t (&answer)[2], DWORD* type, const BYTE** data, DWORD* size)
{
    // False tells the caller that the question is not for this helper and that nothing has been
    // written to the answer.
    if (manager == nullptr || !IsText(name, "PaperDimension") || !IsText(option, kSpecifySize))
        return false;
    int32_t width = 0;
    int32_t length = 0;
    // The value is set back to 0 on failure, so that nothing a failed call may have left in it
    // reaches the answer. Width and length are treated separately: one can be 0 while the other is
    // valid.
    if (manager->GetCurrentOptionInt(widthFeature, width) != S_OK)
        width = 0;
    if (manager->GetCurrentOptionInt(lengthFeature, length) != S_OK)
        length = 0;
    (void)AnswerSize(answer, TenthsMmToMicrons(width), TenthsMmToMicrons(length), type, data, size);
    // True means that the question was recognised, even when a feature could not be read and its
    // side was answered as 0.
    return true;
}

} // namespace

CFeature_PaperSize_SPPaperSize::CFeature_PaperSize_SPPaperSize(IDeviceModelMgr* manager,
                                                               CDeviceModelContainer* container,
                                                               const char* keyword,
                                                               const DxdNodeRef& entry)
    : CFeature_PaperSize_Common(manager, container, keyword, entry)
{}

CFeature_PaperSize_SPPaperSize::~CFeature_PaperSize_SPPaperSize() = default;

// Computes only the custom dimensions and leaves the other questions to the plug-in feature.
HRESULT CFeature_PaperSize_SPPaperSize::GetOptionAttribute(const char* option, const char* name,
                                                           DWORD* type, const BYTE** data,
                                                           DWORD* size, LANGID language)
{
    // The answer is written into this object's m_customSize, so a new ask overwrites the values of
    // the last one. A width of 2100 tenths of a millimetre is answered as 210000 micrometres.
    if (AnswerCustomDimension(Manager(), option, name, "SPCustomPageWidth", "SPCustomPageLength",
                              m_customSize, type, data, size))
        return S_OK;
    // The qualified call goes straight to CFeature_PlugIn and passes over the direct base class,
    // CFeature_PaperSize_Common.
    return CFeature_PlugIn::GetOptionAttribute(option, name, type, data, size, language);
}

CFeature_PaperSize_SPPaperSize2nd::CFeature_PaperSize_SPPaperSize2nd(
    IDeviceModelMgr* manager, CDeviceModelContainer* container, const char* keyword,
    const DxdNodeRef& entry)
    : CFeature_PaperSize_Common(manager, container, keyword, entry)
{}

CFeature_PaperSize_SPPaperSize2nd::~CFeature_PaperSize_SPPaperSize2nd() = default;

// Works like the class above but reads the "2nd" pair of features, so the two custom sizes can
// differ.
HRESULT CFeature_PaperSize_SPPaperSize2nd::GetOptionAttribute(const char* option, const char* name,
                                                              DWORD* type, const BYTE** data,
                                                              DWORD* size, LANGID language)
{
    if (AnswerCustomDimension(Manager(), option, name, "SPCustomPageWidth2nd",
                              "SPCustomPageLength2nd", m_customSize, type, data, size))
        return S_OK;
    // Goes directly to CFeature_PlugIn here as well; a change to this route in one class does not
    // reach the other.
    return CFeature_PlugIn::GetOptionAttribute(option, name, type, data, size, language);
}

} // namespace Qvpf
