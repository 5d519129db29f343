// The paper makers: the paper type of the trays and of the bypass tray, and the paper colour.
// None writes for PostScript, nor for fax or form jobs.
#pragma once

#include <string>

#include "core/jobcontrol/CJclCommandMaker.h"

namespace Qvpf {

// Own key "APSP": the device word of `PaperType` ("OFF" for a job saved to a mailbox).
class CPaperTypeMaker : public CJclCommandMaker
{
public:
    using CJclCommandMaker::CJclCommandMaker;

protected:
    void Make(std::string& out) override;
};

// Own key "MSIP": the device word of `BypassPaperType`.
class CBypassPaperTypeMaker : public CJclCommandMaker
{
public:
    using CJclCommandMaker::CJclCommandMaker;

protected:
    void Make(std::string& out) override;
};

// The paper colour as three comment lines: "BVKbegin", the default medium colour, "BVKend".
class CPaperColorMaker : public CJclCommandMaker
{
public:
    using CJclCommandMaker::CJclCommandMaker;

protected:
    void Make(std::string& out) override;
};

} // namespace Qvpf
