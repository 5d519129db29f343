// The customer flag and the customer name fields.
#include "core/jobcontrol/CustomerNameMakers.h"

#include <cstdlib>
#include <vector>

#include "core/interfaces/IDeviceModelMgr.h"
#include "core/jobcontrol/DhHelper.h"
#include "core/util/MessageText.h"
#include "core/util/TextConvert.h"

namespace Qvpf {
namespace {

// Writes the customer flag and two typed names as own keys of the job header, all behind one gate.
// Each Make first asks IsCustomerNameOn, which wants a non-empty `OMRUName`; without that text the
// `TAVIName` key stays out as well. WriteName then reads its feature's text, fetches the length
// limit from the model and cuts the text in the header's encoding.
std::u16string ReadName(IDeviceModelMgr* model, const std::string& feature)
{
    std::u16string name;
    if (model == nullptr || model->GetCurrentOptionW(feature, name) != S_OK)
        name.clear();
    return name;
}

} // namespace

bool CCustomerNameMakerBase::IsCustomerNameOn() const
{
    return GetJobKind() != EJobKind::Form && IsOption("pfsst_RE4520", "On") &&
           !ReadName(Model(), "OMRUName").empty();
}

std::optional<uint16_t> CCustomerNameMakerBase::FeatureMaxLength(const std::string& feature) const
{
    std::vector<std::string> values;
    if (Model() == nullptr ||
        Model()->GetFeatureAttribute(feature, "*MaxLength:", values) != S_OK || values.empty())
        return std::nullopt;
    // Only the first value counts, and its leading digits are read as decimal.
    return static_cast<uint16_t>(std::strtoul(values.front().c_str(), nullptr, 10));
}

void CCustomerNameMakerBase::WriteName(std::string& out, std::string_view key,
                                       const std::string& feature) const
{
    std::u16string name = ReadName(Model(), feature);
    const auto limit = FeatureMaxLength(feature);
    if (name.empty() || !limit)
        return;
    if (IsUtf8()) {
        (void)TruncateWideString(name, *limit);
        WriteOwnKeyWide(out, key, name);
        return;
    }
    // The limit counts bytes here, so the conversion comes before the cut: three double-byte
    // characters take 6 bytes, and a limit of 5 leaves two of them, 4 bytes.
    std::string ansi = WideToAnsi(name);
    if (ansi.empty())
        return;
    if (ansi.size() > *limit)
        TruncateMbcs(*limit, ansi);
    WriteOwnKey(out, key, ansi);
}

void CMscfMaker::Make(std::string& out)
{
    if (IsCustomerNameOn())
        WriteOwnKey(out, "MSCF", "ON");
}

void CSfnaMaker::Make(std::string& out)
{
    if (IsCustomerNameOn())
        WriteName(out, "SFNA", "TAVIName");
}

void CSsnaMaker::Make(std::string& out)
{
    if (IsCustomerNameOn())
        WriteName(out, "SSNA", "OMRUName");
}

} // namespace Qvpf
