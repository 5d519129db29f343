// The comment lines of PCL XL headers: when the job was made and the document's name.
#pragma once

#include <string>

#include "core/jobcontrol/CJclCommandMaker.h"

namespace Qvpf {

// "@PJL COMMENT DATE=MM/DD/YYYY" and "@PJL COMMENT TIME=HH:MM:SS" in the machine's local time.
// PCL XL only; not for form jobs.
class CDateTimeCommentMaker : public CJclCommandMaker
{
public:
    using CJclCommandMaker::CJclCommandMaker;

protected:
    void Make(std::string& out) override;
};

// "@PJL COMMENT DNAME=" and the job's document name, when it fits 260 bytes (cut to them) or
// UTF-16 units, is not all blanks and holds only the characters the "ACNA" option of "PJLInfo"
// allows; a name that would break the line (a byte below 0x20 or 0x7F) writes nothing. PCL XL
// only; not for form jobs.
class CDocumentNameCommentMaker : public CJclCommandMaker
{
public:
    using CJclCommandMaker::CJclCommandMaker;

protected:
    void Make(std::string& out) override;
};

} // namespace Qvpf
