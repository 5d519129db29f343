// The makers of fax jobs, tab-paper image shift and pages per sheet.
#pragma once

#include <string>
#include <string_view>

#include "core/jobcontrol/CJclCommandMaker.h"
#include "platform/WinTypes.h"

namespace Qvpf {

class IDeviceModelMgr;

// Entry 22 comes from a file a DEVMODE names or from the fax library, and its lines go out
// outside the line forms. Only `@PJL SET JOBATTR="@KEY=value"` is taken: a key of letters and
// digits, a value without another command that the guard of quoted values takes unchanged (no
// control byte, no quote, no lead byte that would take the closing quote as its trail byte).
[[nodiscard]] bool IsFaxAttributeLine(std::string_view line, UINT codePage);
// The code page entry 22's lines are in: UTF-8 with the PJL UTF-8 switch, else the feature
// set's; the machine's without a model.
[[nodiscard]] UINT FaxLineCodePage(IDeviceModelMgr* model);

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
