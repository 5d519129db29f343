// The job frame and identification makers.
#include "core/jobcontrol/JobFrameMakers.h"

#include "core/jobcontrol/JobInfoBlock.h"
#include "core/interfaces/IDeviceModelMgr.h"

namespace Qvpf {
namespace {

// A missing record reads as empty text, so the makers below need only one test for both cases.
std::string EntryText(const JobInfoBlock* jobInfo, uint32_t id)
{
    return jobInfo != nullptr ? jobInfo->GetText(id) : std::string();
}

} // namespace

void CUelMaker::Make(std::string& out)
{
    // Appended without a line end, unlike the other frame lines, because PJL expects its first
    // command directly after the universal exit. The hex escape ends at the percent sign, which is
    // no hex digit.
    out.append("\x1B%-12345X");
}

void CEndOfJobMaker::Make(std::string& out)
{
    WriteLine(out, "@PJL EOJ");
}

void CJobModeMaker::Make(std::string& out)
{
    WriteLine(out,
              GetJobKind() == EJobKind::Fax ? "@PJL JOB MODE=DIRECTFAX" : "@PJL JOB MODE=PRINTER");
}

void CEnterLanguageMaker::Make(std::string& out)
{
    switch (PdlKind()) {
    case kPdlPostScript:
        WriteLine(out, "@PJL ENTER LANGUAGE=POSTSCRIPT");
        break;
    case kPdlPclXl:
        WriteLine(out, "@PJL ENTER LANGUAGE=PCLXL");
        break;
    case kPdlRdk:
        WriteLine(out, "@PJL ENTER LANGUAGE=RDK");
        break;
    // An unknown page description language gets no ENTER line rather than a guessed one.
    default:
        break;
    }
}

void CJobIdMaker::Make(std::string& out)
{
    // The "JobID" feature wins, and the record's client identifier is asked only if the feature
    // gave nothing, so at most one "JCID" is written.
    if (!FromFeature(out))
        (void)FromJobInfo(out);
}

bool CJobIdMaker::FromFeature(std::string& out)
{
    std::string value;
    // An empty feature value counts as none, which lets the record's identifier step in.
    if (Model() == nullptr || Model()->GetCurrentOptionString("JobID", value) != S_OK ||
        value.empty())
        return false;
    Write(out, value);
    return true;
}

bool CJobIdMaker::FromJobInfo(std::string& out)
{
    const std::string value = EntryText(JobInfo(), JobInfoId::kJobClientId);
    if (value.empty())
        return false;
    Write(out, value);
    return true;
}

void CJobIdMaker::Write(std::string& out, std::string_view value)
{
    WriteOwnKey(out, "JCID", value);
}

void CBannerMaker::Make(std::string& out)
{
    // The job kind comes before the setting: the held and stored kinds force "OFF" whatever
    // "BannerSheet" says, and fax and form jobs send no line. Only normal and sample jobs reach
    // the setting below.
    switch (GetJobKind()) {
    case EJobKind::Secure:
    case EJobKind::Delayed:
    case EJobKind::SaveToMailBox:
        WriteOwnKey(out, "BANR", "OFF");
        return;
    case EJobKind::Fax:
    case EJobKind::Form:
        return;
    case EJobKind::Normal:
    case EJobKind::Sample:
        break;
    }
    std::string sheet;
    if (Model() == nullptr || Model()->GetCurrentOptionString("BannerSheet", sheet) != S_OK)
        return;
    // A sheet value other than these three writes nothing.
    if (sheet == "Printer")
        WriteOwnKey(out, "BANR", "DEVICE");
    else if (sheet == "StartPage")
        WriteOwnKey(out, "BANR", "START");
    else if (sheet == "None")
        WriteOwnKey(out, "BANR", "OFF");
}

void CMailNotifyMaker::Make(std::string& out)
{
    // Without an address the key is left out altogether instead of being sent empty.
    if (const std::string address = EntryText(JobInfo(), JobInfoId::kMailAddress); !address.empty())
        WriteOwnKey(out, "JCRQ", address);
}

void CRawJobAttrMaker::Make(std::string& out)
{
    // The host address is handed on even when it is empty, unlike the mail address above.
    WriteJobAttrRaw(out, EntryText(JobInfo(), JobInfoId::kHostAddressText));
}

} // namespace Qvpf
