// The domain, preview, line weight, booklet direction and code-set makers.
#include "core/jobcontrol/JobAttributeMakers.h"

#include <optional>
#include <span>

#include "core/interfaces/IDeviceModelMgr.h"
#include "core/jobcontrol/JobInfoBlock.h"
#include "core/jobcontrol/internal/OptionReads.h"
#include "core/jobcontrol/internal/OptionWords.h"
#include "core/util/DeviceCodes.h"
#include "platform/WinNls.h"

namespace Qvpf {
namespace {

namespace At = AccountRecordOffset;

// Domain IDs are at most 64 characters and their terminator.
constexpr size_t kDomainIdUnits = 65;

// Each row pairs the driver's option name with the word the device expects.
constexpr OptionWord kPreviews[] = {
    {"Device", "DEVICE"},
    {"Off", "OFF"},
    {"On", "ON"},
};

constexpr OptionWord kLineWeights[] = {
    {"2", "-2"}, {"1", "-1"}, {"Zero", "0"}, {"-1", "1"}, {"-2", "2"},
};

// There is no automatic choice here, unlike in the N-up table below. An orientation that is not
// listed has no word, and its line is left out.
constexpr OptionWord kPageOrientations[] = {
    {"Portrait", "PORTRAIT"},
    {"Landscape", "LANDSCAPE"},
};
constexpr OptionWord kNupOrientations[] = {
    {"Auto", "AUTO"},
    {"Portrait", "PORTRAIT"},
    {"Landscape", "LANDSCAPE"},
};
constexpr OptionWord kBindEdges[] = {
    {"LeftTop", "LEFT"},
    {"RightBottom", "RIGHT"},
};
constexpr OptionWord kDivisions[] = {
    {"NoSubsets", "NONEDIVIDE"},
    {"AutoSubsets", "AUTODIVIDE"},
    {"CustomSubsets", "MANUALDIVIDE"},
};

struct CodeSetRow
{
    UINT codePage;
    std::string_view name;
};
// The lookup compares every row and does not rely on the order. A code page without a row, such as
// 65001, gets no line.
constexpr CodeSetRow kCodeSetNames[] = {
    // sorted by code page
    {874, "CP874"},      {932, "CP932"},      {936, "CP936"},          {949, "CP949"},
    {950, "CP950"},      {1250, "CP1250"},    {1251, "CP1251"},        {1252, "CP1252"},
    {1254, "CP1254"},    {1258, "CP1258"},    {28591, "ISO88591"},     {28592, "ISO88592"},
    {28595, "ISO88595"}, {28599, "ISO88599"}, {50222, "JISX02011976"},
};

} // namespace

void CJoadMaker::Make(std::string& out)
{
    if (!IsAccountingOn() || IsBlackAndWhiteFreeMode())
        return;
    // Billing is tested before the account record is read, so the key is still sent, but with an
    // empty value instead of the domain ID.
    if (IsOption("AccountIDSelection", "BillingID")) {
        WriteOwnKey(out, "JOAD", "");
        return;
    }
    WriteOwnKeyWide(
        out, "JOAD",
        AccountField(IsAccountPopupOn() ? At::kPopupDomainId : At::kDomainId, kDomainIdUnits));
}

void CTpicMaker::Make(std::string& out)
{
    if (GetJobKind() == EJobKind::Form)
        return;
    // No line is written if the model has no such option or its value is not in the table.
    if (const auto preview = CurrentOption(Model(), "DeviceSidePreview"))
        if (const auto word = WordOf(kPreviews, *preview))
            WriteOwnKey(out, "TPIC", *word);
}

void CLwadMaker::Make(std::string& out)
{
    const EJobKind kind = GetJobKind();
    if (kind == EJobKind::Fax || kind == EJobKind::Form)
        return;
    // Unlike the preview, a value that is not in the table still writes the key, with an empty
    // text. Only a missing option leaves the line out.
    if (const auto weight = CurrentOption(Model(), "LineWeightAdjustment"))
        WriteOwnKey(out, "LWAD", WordOf(kLineWeights, *weight).value_or(""));
}

void CDindMaker::Make(std::string& out)
{
    if (GetJobKind() == EJobKind::Form)
        return;
    // If the layout cannot be read nothing is written, not even the "OFF" lines, so an unreadable
    // layout differs from one that is no booklet.
    const auto layout = CurrentOption(Model(), "PageLayout");
    if (!layout)
        return;
    if (*layout != "Booklet") {
        for (const std::string_view key : {"DIND", "DIBB", "DIBK"})
            WriteOwnKey(out, key, "OFF");
        return;
    }
    // Each key stands on its own: a missing option or an unlisted value drops that line and leaves
    // the other two alone.
    const auto write = [&](std::string_view key, const std::string& feature,
                           std::span<const OptionWord> words) {
        if (const auto option = CurrentOption(Model(), feature))
            if (const auto word = WordOf(words, *option))
                WriteOwnKey(out, key, *word);
    };
    // PostScript lays the pages out itself, so only its own orientation counts there.
    if (PdlKind() == kPdlPostScript)
        write("DIND", "Orientation", kPageOrientations);
    else
        write("DIND", "NupOrientation", kNupOrientations);
    write("DIBB", "BindEdge", kBindEdges);
    write("DIBK", "Divide", kDivisions);
}

// The name tells the device how to read the header's texts, so it has to agree with the code set
// the other makers write in.
void CStringCodeSetMaker::Make(std::string& out)
{
    if (IsUtf8()) {
        WriteSetLine(out, "STRINGCODESET", "UTF8", false);
        return;
    }
    // 0 stands for no code page of the feature set, whether the model is missing or names none,
    // and the machine's ANSI code page takes over.
    UINT codePage = Model() != nullptr ? GetFeatureSetCodePage(*Model()) : 0;
    if (codePage == 0)
        codePage = GetACP();
    for (const CodeSetRow& row : kCodeSetNames)
        if (row.codePage == codePage)
            WriteSetLine(out, "STRINGCODESET", row.name, false);
}

} // namespace Qvpf
