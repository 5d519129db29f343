// The makers that say what the device does with the finished job: hold it (secure, sample,
// delayed and mailbox jobs), name it for the user at the device, and offset-stack its output.
#pragma once

#include <string>

#include "core/jobcontrol/CJclCommandMaker.h"

namespace Qvpf {

// SET lines "HOLD", "HOLDTYPE", "BOXNUMBER", quoted "HOLDENCRYPTKEY" and "BOXENCRYPTKEY" (the
// secrets in their scrambled form), and own key "PRTM" (the delayed job's local start time).
class CHoldMaker : public CJclCommandMaker
{
public:
    using CJclCommandMaker::CJclCommandMaker;

protected:
    void Make(std::string& out) override;

private:
    void WriteSecure(std::string& out) const;
    void WriteDelayed(std::string& out) const;
    void WriteMailbox(std::string& out) const;
};

// Quoted SET line "JOBNAME" of held jobs: the name to retrieve the job by, or the document name
// checked against the device's limits.
class CJobNameMaker : public CJclCommandMaker
{
public:
    using CJclCommandMaker::CJclCommandMaker;

protected:
    void Make(std::string& out) override;
};

// SET line "JOBOFFSET" and own key "OCSN" where paper, size, finishing and output bin allow
// offset stacking ("OFF" and "0" where they do not).
class COffsetStackingMaker : public CJclCommandMaker
{
public:
    using CJclCommandMaker::CJclCommandMaker;

protected:
    void Make(std::string& out) override;

private:
    [[nodiscard]] bool CanOffset() const;
    // False when the macro evaluates for `value` and does not list it.
    [[nodiscard]] bool MacroAllows(const std::string& macro, const std::string& value) const;
};

} // namespace Qvpf
