// The binding makers: two-sided printing and its binding edge, booklets (on or off, subsets,
// binding side, sheets per subset), trimming and square folding. None writes for fax or form
// jobs; all but the trim and square-fold makers also none for PostScript.
#pragma once

#include <string>
#include <cstdint>
#include <optional>

#include "core/jobcontrol/CJclCommandMaker.h"

namespace Qvpf {

// SET "DUPLEX" and "BINDING", always as a pair; "ADJ" joins the binding edge for mixed sizes.
class CDuplexMaker : public CJclCommandMaker
{
public:
    using CJclCommandMaker::CJclCommandMaker;

protected:
    void Make(std::string& out) override;
};

// The booklet makers' tests.
class CBookletMakerBase : public CJclCommandMaker
{
public:
    using CJclCommandMaker::CJclCommandMaker;

protected:
    // `PageLayout` is "Booklet", or does not read.
    [[nodiscard]] bool IsBookletLayout() const;
    // `BookletFinishing` is not "Off" (or does not read).
    [[nodiscard]] bool IsBookletFinished() const;
};

// Own key "BKLT": "OFF", or how a booklet is divided.
class CBookletMaker : public CBookletMakerBase
{
public:
    using CBookletMakerBase::CBookletMakerBase;

protected:
    void Make(std::string& out) override;
};

// Own key "BKDN": the booklet count of automatic subsets, or the sheets of custom ones (two
// characters at most).
class CBookletDivideMaker : public CBookletMakerBase
{
public:
    using CBookletMakerBase::CBookletMakerBase;

protected:
    void Make(std::string& out) override;
};

// Own key "BKSG": the booklet's binding side.
class CBookletBindEdgeMaker : public CBookletMakerBase
{
public:
    using CBookletMakerBase::CBookletMakerBase;

protected:
    void Make(std::string& out) override;
};

// Own key "BKTP": the booklet sheet count of a multi-sheet bi-fold in automatic subsets.
class CBookletSubsetMaker : public CBookletMakerBase
{
public:
    using CBookletMakerBase::CBookletMakerBase;

protected:
    void Make(std::string& out) override;
};

// Own keys "TRMR" (fore-edge trim), "TRFW" (top and bottom trim) and "TROP" (trim position
// adjustment), in the device's tenths of a millimetre.
class CTrimMaker : public CJclCommandMaker
{
public:
    using CJclCommandMaker::CJclCommandMaker;

protected:
    void Make(std::string& out) override;

    // Half the long edge of the paper, less `TrimWidth`; 0 when anything is missing.
    [[nodiscard]] int32_t GetTrimWidth() const;
    // The short edge of the paper, less `TrimHeight`; 0 when anything is missing.
    [[nodiscard]] int32_t GetTrimHeight() const;
    // The first value of the feature's "*MaxValue:" or "*MinValue:"; none when it has none.
    [[nodiscard]] std::optional<int32_t> ReadMaxValue(const std::string& feature) const;
    [[nodiscard]] std::optional<int32_t> ReadMinValue(const std::string& feature) const;

private:
    // The paper's two edges in the device's units (the description's, divided by 100 and
    // rounded); false when the paper or its size cannot be read.
    [[nodiscard]] bool ReadPaperEdges(int32_t& longEdge, int32_t& shortEdge) const;
    [[nodiscard]] std::optional<int32_t> ReadLimit(const std::string& feature,
                                                   const char* attribute) const;
};

// Own key "SQFD": "OFF" or the strength of the square fold.
class CSquareFoldMaker : public CJclCommandMaker
{
public:
    using CJclCommandMaker::CJclCommandMaker;

protected:
    void Make(std::string& out) override;
};

} // namespace Qvpf
