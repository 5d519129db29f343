// The makers that identify the document to the device: its name and the number-in-sequence
// setting.
#pragma once

#include <string>

#include "core/jobcontrol/CJclCommandMaker.h"

namespace Qvpf {

// Own key "ACNA": an application's document name (entry 33) as it came, else the job's document
// name checked against the device's length and character rules.
class CDocumentNameMaker : public CJclCommandMaker
{
public:
    using CJclCommandMaker::CJclCommandMaker;

protected:
    void Make(std::string& out) override;
};

// Own key "MDOC": "NumberInSequence" as it reads; not for fax and form jobs.
class CSequenceNumberMaker : public CJclCommandMaker
{
public:
    using CJclCommandMaker::CJclCommandMaker;

protected:
    void Make(std::string& out) override;
};

} // namespace Qvpf
