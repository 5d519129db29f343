// The paper sizes of perfect binding: the body paper (`BodyPaperSize`), the cover paper
// (`CoverPaperSize`) and the finished size after trimming (`FinishingSize`).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/features/CFeature_PaperSize_Common.h"

namespace Qvpf {

// Options are `PaperSize`'s; "PaperDimension" comes from the description's `*MMDimensions:`
// of each paper size (millimetres, answered in micrometres), everything else from `PaperSize`.
class CFeature_PaperSize_PerfectBinding : public CFeature_PaperSize_Common
{
public:
    CFeature_PaperSize_PerfectBinding(IDeviceModelMgr* manager, CDeviceModelContainer* container,
                                      const char* keyword, const DxdNodeRef& entry);
    ~CFeature_PaperSize_PerfectBinding() override;

    using CFeature::GetOptions;
    // E_FAIL when the `PaperSize` list cannot be read.
    HRESULT GetOptions(const char* const** names, DWORD* count) override;
    HRESULT GetOptionAttribute(const char* option, const char* name, DWORD* type, const BYTE** data,
                               DWORD* size, LANGID language) override;

    // Fills the dimension map once (while it is empty); E_FAIL when the description sizes cannot
    // be listed. Sizes without `*MMDimensions:` are passed over.
    HRESULT LoadDimensions();
    // Width and length in micrometres; null when the option has no entry.
    [[nodiscard]] const std::pair<int32_t, int32_t>* FindDimensions(const std::string& option);

private:
    std::map<std::string, std::pair<int32_t, int32_t>> m_dimensions;
    std::vector<std::string> m_optionKeys;
    std::vector<const char*> m_options;
    int32_t m_sizeAnswer[2] = {};
};

// Defaults to "Tabloid" in Letter countries, else "A3".
class CFeature_PaperSize_PerfectBinding_CoverPaperSize : public CFeature_PaperSize_PerfectBinding
{
public:
    CFeature_PaperSize_PerfectBinding_CoverPaperSize(IDeviceModelMgr* manager,
                                                     CDeviceModelContainer* container,
                                                     const char* keyword, const DxdNodeRef& entry);
    ~CFeature_PaperSize_PerfectBinding_CoverPaperSize() override;

    [[nodiscard]] std::string GetComputedDefaultOption() override;
};

// The finished size of "SpecifySize" follows the body paper less what the cut method trims,
// limited by `FinishingSizeWidth` and `FinishingSizeLength`; with "Auto" it is those two
// features themselves.
class CFeature_PaperSize_PerfectBinding_FinishingSize : public CFeature_PaperSize_PerfectBinding
{
public:
    CFeature_PaperSize_PerfectBinding_FinishingSize(IDeviceModelMgr* manager,
                                                    CDeviceModelContainer* container,
                                                    const char* keyword, const DxdNodeRef& entry);
    ~CFeature_PaperSize_PerfectBinding_FinishingSize() override;

    HRESULT GetOptionAttribute(const char* option, const char* name, DWORD* type, const BYTE** data,
                               DWORD* size, LANGID language) override;

    // (minimum cut, maximum cut) in tenths of a millimetre: the cut method's `*MinLength:` and
    // `*MaxLength:` divided by 100; 0 for what cannot be read.
    [[nodiscard]] std::pair<int32_t, int32_t> GetCutLengths(const std::string& cutMethod);

    // Tenths of a millimetre; all 0 unless all four limits can be read.
    struct Limits
    {
        int32_t minLength = 0;
        int32_t maxLength = 0;
        int32_t minWidth = 0;
        int32_t maxWidth = 0;
    };
    [[nodiscard]] const Limits& FinishingLimits();

private:
    int32_t m_finishedWidth = 0;
    int32_t m_finishedLength = 0;
    std::u16string m_customName; // resource 28710, loaded at every ask
    Limits m_limits;
    bool m_limitsRead = false;
    int32_t m_sizeAnswer[2] = {};
};

} // namespace Qvpf
