// Small makers of the job-control header: the account's domain, the device-side preview, the
// line weight, the booklet's page direction, binding edge and division, and the code set of the
// job's texts.
#pragma once

#include <string>

#include "core/jobcontrol/CJclCommandMaker.h"

namespace Qvpf {

// Own key "JOAD": the domain ID of the account record (the popup's while the popup is on),
// empty under billing; only while accounting is on and not in the free mode.
class CJoadMaker : public CJclCommandMaker
{
public:
    using CJclCommandMaker::CJclCommandMaker;

protected:
    void Make(std::string& out) override;
};

// Own key "TPIC": the device-side preview; not for form jobs.
class CTpicMaker : public CJclCommandMaker
{
public:
    using CJclCommandMaker::CJclCommandMaker;

protected:
    void Make(std::string& out) override;
};

// Own key "LWAD": the line weight adjustment with its sign reversed, as the device counts it;
// not for fax and form jobs.
class CLwadMaker : public CJclCommandMaker
{
public:
    using CJclCommandMaker::CJclCommandMaker;

protected:
    void Make(std::string& out) override;
};

// Own keys "DIND", "DIBB" and "DIBK": "OFF" outside booklets, else the booklet's page direction,
// binding edge and division; not for form jobs.
class CDindMaker : public CJclCommandMaker
{
public:
    using CJclCommandMaker::CJclCommandMaker;

protected:
    void Make(std::string& out) override;
};

// "@PJL SET STRINGCODESET=name": "UTF8" in UTF-8 headers, else the name of the feature set's code
// page (the ANSI code page without one); nothing for a code page the device does not know.
class CStringCodeSetMaker : public CJclCommandMaker
{
public:
    using CJclCommandMaker::CJclCommandMaker;

protected:
    void Make(std::string& out) override;
};

} // namespace Qvpf
