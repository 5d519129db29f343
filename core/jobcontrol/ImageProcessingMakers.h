// The makers that tell the device how to render: the screen and the colour processing of text,
// graphics and images, and the resolution and bits per pixel of the job.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "core/jobcontrol/CJclCommandMaker.h"
#include "core/jobcontrol/ImageRuleTables.h"

namespace Qvpf {

// One text of a feature and its condition code.
struct ImageCodeRow
{
    std::string_view option;
    uint16_t code;
};

// The readings the three makers share; a feature that cannot be read, or holds a value not
// listed, gives code 0.
class CImageConditionMaker : public CJclCommandMaker
{
public:
    using CJclCommandMaker::CJclCommandMaker;

protected:
    // The current option, else the feature's default.
    [[nodiscard]] uint16_t ReadCodeOrDefault(const std::string& feature,
                                             std::span<const ImageCodeRow> rows) const;
    // The current option only.
    [[nodiscard]] uint16_t ReadCurrentCode(const std::string& feature,
                                           std::span<const ImageCodeRow> rows) const;
    // PCL XL: "ImageAdjustmentMode"; RDK: "GraphicsMode" "General", or its "Expert" adjustment.
    [[nodiscard]] uint16_t ReadMode() const;
    // PostScript, fax and form jobs get none of these lines.
    [[nodiscard]] bool IsSkipped() const;
};

// Own keys "TSCR", "GSCR", "ISCR" from the screening table of the imager type; "12" each in
// barcode mode. Not for PostScript, fax or form jobs.
class CScreeningMaker : public CImageConditionMaker
{
public:
    using CImageConditionMaker::CImageConditionMaker;

    // The settings as the screening table sees them.
    [[nodiscard]] ScreeningCondition ReadCondition() const;

protected:
    void Make(std::string& out) override;

private:
    void EmitScreeningCommands(std::string& out, std::span<const ScreeningRule> rules,
                               const ScreeningCondition& condition) const;
};

// Own keys "TCPR", "GCPR", "ICPR" and the under-colour removal "TUCR", "GUCR", "IUCR" from the
// colour-processing table of the imager type; "14" for the first three in barcode mode unless the
// output is gray. Not for PostScript, fax or form jobs, nor the "Mono" imager.
class CColorProcessingMaker : public CImageConditionMaker
{
public:
    using CImageConditionMaker::CImageConditionMaker;

    [[nodiscard]] ColorProcessingCondition ReadCondition() const;

protected:
    void Make(std::string& out) override;

private:
    void EmitColorProcessingCommands(std::string& out, std::span<const ColorProcessingRule> rules,
                                     const ColorProcessingCondition& condition) const;
};

// SET lines "RESOLUTION", "BITSPERPIXEL", "IMAGEADAPT" and own keys "DRDM", "DDQM" from the
// resolution table of the imager type, or the fixed barcode block. Not for PostScript, fax or
// form jobs.
class CResolutionMaker : public CImageConditionMaker
{
public:
    using CImageConditionMaker::CImageConditionMaker;

    [[nodiscard]] ResolutionCondition ReadCondition() const;

protected:
    void Make(std::string& out) override;

private:
    void EmitResolutionCommands(std::string& out, std::span<const ResolutionRule> rules,
                                const ResolutionCondition& condition) const;
};

} // namespace Qvpf
