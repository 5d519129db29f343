// The perfect-binding group of the job-control header: the finishing, body and cover sizes, how
// the book is cut and bound, the cover's paper and the fine adjustments of the binder.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/jobcontrol/CJclCommandMaker.h"

namespace Qvpf {

// Own keys "PBRE" to "PBTH", the cover's "PBCI" to "PBCT" and the adjustments "PBAH" to "PBAY"
// with the image shift "ISXO" to "ISYT"; nothing for fax and form jobs, without
// `EnablePerfectBinding` "True", or when a size cannot be worked out. Lengths are the sizes'
// tenths of a millimetre.
class CPerfectBindingMaker : public CJclCommandMaker
{
public:
    using CJclCommandMaker::CJclCommandMaker;

protected:
    void Make(std::string& out) override;

private:
    // Fills the sizes, their kinds, the cut method and the binding position; false stops the
    // group.
    [[nodiscard]] bool Prepare();
    // "FORMALSIZE" when the size's current option is one the macro lists, else "CUSTOM"; false
    // when the option does not read or the macro does not evaluate.
    [[nodiscard]] bool ResolveSizeKind(const std::string& feature, const std::string& macro,
                                       std::string& kind) const;
    void WriteBodyAndTrim(std::string& out) const;
    void WriteCover(std::string& out) const;
    void WriteAdjustments(std::string& out) const;
    void WriteImageShift(std::string& out) const;
    void WriteNumber(std::string& out, std::string_view key, int32_t value) const;
    [[nodiscard]] bool IsRightBind() const { return m_bindingPosition == "RightBind"; }

    std::string m_finishingKind;
    std::string m_coverKind;
    std::string m_bodyKind;
    int32_t m_finishingShort = 0;
    int32_t m_finishingLong = 0;
    int32_t m_coverShort = 0;
    int32_t m_coverLong = 0;
    int32_t m_bodyShort = 0;
    int32_t m_bodyLong = 0;
    std::string m_cutMethod;
    std::string m_bindingPosition;
};

} // namespace Qvpf
