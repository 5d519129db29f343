// The base of the producers of whole job-control blocks: the composer and the job-ticket maker.
#pragma once

#include <string>

namespace Qvpf {

class IDeviceModelMgr;
class JobInfoBlock;

// Appends its block to the caller's text; the base writes nothing and succeeds. The manager and
// the record belong to the caller.
class CJclMakerBase
{
public:
    CJclMakerBase(IDeviceModelMgr* model, const JobInfoBlock* jobInfo)
        : m_model(model), m_jobInfo(jobInfo)
    {}
    virtual ~CJclMakerBase() = default;
    CJclMakerBase(const CJclMakerBase&) = delete;
    CJclMakerBase& operator=(const CJclMakerBase&) = delete;

    virtual bool MakeJclHeader(std::string& out)
    {
        (void)out;
        return true;
    }
    virtual bool MakeJclTrailer(std::string& out)
    {
        (void)out;
        return true;
    }

protected:
    [[nodiscard]] IDeviceModelMgr* Model() const { return m_model; }
    [[nodiscard]] const JobInfoBlock* JobInfo() const { return m_jobInfo; }

private:
    IDeviceModelMgr* m_model;
    const JobInfoBlock* m_jobInfo;
};

} // namespace Qvpf
