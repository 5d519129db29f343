// The makers of fax jobs, tab-paper image shift and pages per sheet.
#pragma once

#include <string>

#include "core/jobcontrol/CJclCommandMaker.h"

namespace Qvpf {

// For fax jobs: SET line "RESOLUTION", own keys "FARE", "TRRE" and "TXHE", then the destination
// lines the user interface prepared (entry 22), each ended by the maker's terminator. Only lines
// of the form `@PJL SET JOBATTR="@KEY=value"` are taken; the others are left out and logged.
class CFaxMaker : public CJclCommandMaker
{
public:
    using CJclCommandMaker::CJclCommandMaker;

protected:
    void Make(std::string& out) override;

private:
    void WriteFaxLines(std::string& out) const;
};

// Own key "TABS": "OFF", or the tab margin shift as a decimal number.
class CTabShiftMaker : public CJclCommandMaker
{
public:
    using CJclCommandMaker::CJclCommandMaker;

protected:
    void Make(std::string& out) override;
};

// Own key "NLPP": the poster layout ("P4") of PCL XL and RDK jobs, else the pages per sheet
// ("1", "N4").
class CNupMaker : public CJclCommandMaker
{
public:
    using CJclCommandMaker::CJclCommandMaker;

protected:
    void Make(std::string& out) override;
};

} // namespace Qvpf
