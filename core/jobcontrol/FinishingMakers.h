// The finishing makers: finisher use, stapling, punching, folding and creasing. None writes for
// PostScript, nor for fax or form jobs.
#pragma once

#include <string>

#include "core/jobcontrol/CJclCommandMaker.h"

namespace Qvpf {

// SET "FINISH": "NONE" for no finisher or no finishing set, else "ON".
class CFinishMaker : public CJclCommandMaker
{
public:
    using CJclCommandMaker::CJclCommandMaker;

protected:
    void Make(std::string& out) override;
};

// SET "STAPLE" with the staple position (or "SADDLE" for stapled bi-folds) and own key "STLL",
// stapled or stapleless.
class CStapleMaker : public CJclCommandMaker
{
public:
    using CJclCommandMaker::CJclCommandMaker;

protected:
    void Make(std::string& out) override;
};

// SET "PUNCH" with the punched edge.
class CPunchMaker : public CJclCommandMaker
{
public:
    using CJclCommandMaker::CJclCommandMaker;

protected:
    void Make(std::string& out) override;
};

// Own key "PNHN" with the count of holes, or "COIL".
class CPunchHoleMaker : public CJclCommandMaker
{
public:
    using CJclCommandMaker::CJclCommandMaker;

protected:
    void Make(std::string& out) override;
};

// One own key "FOLD": a half-sheet Z-fold, the folding type of a model without image position,
// else the fold key table's word for the fold or crease, empty for a key it lacks.
class CFoldMaker : public CJclCommandMaker
{
public:
    using CJclCommandMaker::CJclCommandMaker;

protected:
    void Make(std::string& out) override;
};

// SET "FEEDDIRECTION" of a crease: "SEF" along the short edge, else "LEF".
class CCreaseDirectionMaker : public CJclCommandMaker
{
public:
    using CJclCommandMaker::CJclCommandMaker;

protected:
    void Make(std::string& out) override;
};

} // namespace Qvpf
