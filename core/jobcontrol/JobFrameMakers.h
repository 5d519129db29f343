// The makers that frame a job and identify it to the device: the universal exit, the job mode,
// the end of job, the language switch, the job client identifier, the banner sheet, the
// completion notice and the raw job attribute of the host address.
#pragma once

#include <string>
#include <string_view>

#include "core/jobcontrol/CJclCommandMaker.h"

namespace Qvpf {

// ESC "%-12345X" without a terminator: the next line follows on the same line.
class CUelMaker : public CJclCommandMaker
{
public:
    using CJclCommandMaker::CJclCommandMaker;

protected:
    void Make(std::string& out) override;
};

// "@PJL EOJ".
class CEndOfJobMaker : public CJclCommandMaker
{
public:
    using CJclCommandMaker::CJclCommandMaker;

protected:
    void Make(std::string& out) override;
};

// "@PJL JOB MODE=DIRECTFAX" for fax jobs, else "@PJL JOB MODE=PRINTER".
class CJobModeMaker : public CJclCommandMaker
{
public:
    using CJclCommandMaker::CJclCommandMaker;

protected:
    void Make(std::string& out) override;
};

// "@PJL ENTER LANGUAGE=" POSTSCRIPT, PCLXL or RDK by the maker's PDL kind.
class CEnterLanguageMaker : public CJclCommandMaker
{
public:
    using CJclCommandMaker::CJclCommandMaker;

protected:
    void Make(std::string& out) override;
};

// Own key "JCID": the "JobID" setting, else the user interface's identifier (entry 10).
class CJobIdMaker : public CJclCommandMaker
{
public:
    using CJclCommandMaker::CJclCommandMaker;

protected:
    void Make(std::string& out) override;
    // Each true when it wrote the key.
    virtual bool FromJobInfo(std::string& out);
    virtual bool FromFeature(std::string& out);
    virtual void Write(std::string& out, std::string_view value);
};

// Own key "BANR" by job kind and "BannerSheet".
class CBannerMaker : public CJclCommandMaker
{
public:
    using CJclCommandMaker::CJclCommandMaker;

protected:
    void Make(std::string& out) override;
};

// Own key "JCRQ" with the notification address (entry 21).
class CMailNotifyMaker : public CJclCommandMaker
{
public:
    using CJclCommandMaker::CJclCommandMaker;

protected:
    void Make(std::string& out) override;
};

// The host address text of the job-owner text library (entry 15) as a raw JOBATTR line.
class CRawJobAttrMaker : public CJclCommandMaker
{
public:
    using CJclCommandMaker::CJclCommandMaker;

protected:
    void Make(std::string& out) override;
};

} // namespace Qvpf
