// The date, time and document-name comment makers.
#include "core/jobcontrol/CommentMakers.h"

#include <cstdio>

#include "core/jobcontrol/CCheckStringCode.h"
#include "core/jobcontrol/JobInfoBlock.h"
#include "core/util/TextConvert.h"
#include "platform/WinTime.h"

namespace Qvpf {
namespace {

// The document name is read into 260 UTF-16 units and a terminator; a longer one reads empty.
constexpr size_t kCommentNameUnits = 261;

} // namespace

void CDateTimeCommentMaker::Make(std::string& out)
{
    if (PdlKind() != kPdlPclXl || GetJobKind() == EJobKind::Form)
        return;
    SYSTEMTIME now{};
    GetLocalTime(&now);
    char line[64];
    std::snprintf(line, sizeof(line), "@PJL COMMENT DATE=%02d/%02d/%04d", now.wMonth, now.wDay,
                  now.wYear);
    WriteLine(out, line);
    std::snprintf(line, sizeof(line), "@PJL COMMENT TIME=%02d:%02d:%02d", now.wHour, now.wMinute,
                  now.wSecond);
    WriteLine(out, line);
}

void CDocumentNameCommentMaker::Make(std::string& out)
{
    if (PdlKind() != kPdlPclXl || GetJobKind() == EJobKind::Form)
        return;
    // An empty name (unset, or too long for the buffer) fails the check as well.
    std::u16string name = EntryWide(JobInfoId::kDocumentName, kCommentNameUnits);
    EJclValueProblem problem = EJclValueProblem::None;
    if (!CheckValue(kJclKindCommentName, name, problem))
        return;
    if (!CCheckStringCode(Model(), "PJLInfo", "ACNA").IsValid(name))
        return;
    // WriteLine leaves out a name that would end the line or start an escape sequence.
    WriteLine(out, "@PJL COMMENT DNAME=" + (IsUtf8() ? WideToUtf8(name) : WideToAnsi(name)));
}

} // namespace Qvpf
