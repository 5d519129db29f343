// The document-name and sequence-number makers.
#include "core/jobcontrol/DocumentNameMakers.h"

#include <optional>

#include "core/interfaces/IDeviceModelMgr.h"
#include "core/jobcontrol/CCheckStringCode.h"
#include "core/jobcontrol/JobInfoBlock.h"
#include "core/jobcontrol/internal/CodePageText.h"
#include "core/util/DeviceCodes.h"

namespace Qvpf {
namespace {

// The document name is taken as at most 522 UTF-16 units; an application's name counts its
// stored bytes, terminator included, against the same number.
constexpr size_t kDocumentNameUnits = 522;

} // namespace

void CDocumentNameMaker::Make(std::string& out)
{
    if (const auto name = EscapeOverride(33, kDocumentNameUnits, kDocumentNameUnits + 1)) {
        WriteOwnKeyWide(out, "ACNA", *name);
        return;
    }

    const bool printer = IsOption("pfsst_DeviceType", "Printer");
    const bool sameAsMf = printer && IsOption("pfsst_PJLDocNameSameAsMF_Ponly", "True");
    const std::string feature = sameAsMf ? "MFPJLInfo_Ponly" : "PJLInfo";
    uint16_t maximum = 0;
    if (!ReadMaxLength(feature, "ACNA", maximum) ||
        !SetValueLimitMax(kJclKindDocumentName, maximum))
        return;

    std::u16string name = EntryWide(JobInfoId::kDocumentName, kDocumentNameUnits + 1);
    if (IsUtf8()) {
        if (name.empty())
            return;
    } else {
        const std::optional<std::string> bytes =
            ToCodePage(name, GetFeatureSetCodePage(*Model()), 0, nullptr);
        if (!bytes)
            return;
        // A printer of its own limits leaves a long name out rather than cutting it.
        if (printer && !sameAsMf && bytes->size() > maximum)
            return;
    }
    if (name.find_first_of(u"\r\n") != std::u16string::npos)
        return;
    EJclValueProblem problem = EJclValueProblem::None;
    if (!CheckValue(kJclKindDocumentName, name, problem))
        return;
    if (IsOption("pfsst_FeatureSet", "QV") &&
        !CCheckStringCode(Model(), feature, "ACNA").IsValid(name))
        return;
    WriteOwnKeyWide(out, "ACNA", name);
}

void CSequenceNumberMaker::Make(std::string& out)
{
    if (IsFaxOrFormJob())
        return;
    std::string number;
    if (ReadOption("NumberInSequence", number))
        WriteOwnKey(out, "MDOC", number);
}

} // namespace Qvpf
