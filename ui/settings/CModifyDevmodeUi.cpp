// The user interface's public-DEVMODE reconciliation.
#include "ui/settings/CModifyDevmodeUi.h"

#include <cstring>
#include <vector>

#include "core/manager/CDeviceModelMgr.h"
#include "core/util/CoreDriverKind.h"
#include "core/util/NumberText.h"

namespace Qvpf {

namespace {

constexpr DWORD kPaperListSelector = 23;
constexpr DWORD kDimensionKind = 8;             // two 32-bit integers: width, length
constexpr uint32_t kPaperLengthWidthBits = 0xC; // DM_PAPERLENGTH | DM_PAPERWIDTH

// Without a manager the pair stays {0, 0}, and the zero flag means that no public paper was set.
PublicPaperPair PairOf(const CDeviceModelMgr* manager)
{
    PublicPaperPair pair;
    if (manager != nullptr)
        manager->GetPublicPaperSize(&pair.paperId, &pair.flag);
    return pair;
}

} // namespace

CModifyDevmodeUi::CModifyDevmodeUi(CDeviceModelMgr* manager)
    : CModifyDevmode(manager, nullptr), m_manager(manager), m_paper(PairOf(manager))
{}

// Each step is called on the left of "&& ok" so that it runs even after a failure. With the
// operands swapped, the first failure would skip all later steps.
bool CModifyDevmodeUi::ApplyPublicDevmodeUi()
{
    bool ok = true;
    if (IsPostScriptCore() == kPostScriptCore) {
        ok = SyncCollate(nullptr, nullptr) && ok;
        ok = ReapplyPaperSize() && ok;
        return ok;
    }
    ok = SyncTrueType("TTOption") && ok;
    ok = SyncInputBin("DefaultSource") && ok;
    ok = SyncIcmMethod() && ok;
    ok = SyncPublicColor() && ok;
    ok = SyncApplyZoom() && ok;
    ok = ReapplyPaperSizeWithFields() && ok;
    return ok;
}

bool CModifyDevmodeUi::SyncPaperSettingsFromDevmode()
{
    bool ok = true;
    if (IsPostScriptCore() != kPostScriptCore) {
        ok = SyncTrueType("TrueTypeFont") && ok;
        ok = SyncInputBin("InputBin") && ok;
        ok = SyncColorMode() && ok;
    }
    // A failed read makes the result false but still lets the custom size and the paper write-back
    // below run.
    int32_t current = 0;
    if (m_manager == nullptr || m_manager->GetCurrentOptionInt("dmPaperSize", current) != S_OK) {
        ok = false;
    } else if (static_cast<int16_t>(current) != m_paper.paperId && m_paper.flag != 0) {
        // Finding no matching option keeps the current paper and does not count as a failure. The
        // choice is stored before the two steps below read "PaperSize".
        if (std::string option; FindPaperSizeByFormId(m_paper.paperId, option))
            (void)m_manager->SetCurrentOptionString("PaperSize", option);
    }
    ok = SyncCustomPageSize() && ok;
    ok = ReapplyPaperSize() && ok;
    return ok;
}

bool CModifyDevmodeUi::FindPaperSizeByFormId(int16_t formId, std::string& option)
{
    if (m_manager == nullptr)
        return false;
    int32_t length = 0;
    int32_t width = 0;
    if (m_manager->GetCurrentOptionInt("PaperLength", length) != S_OK ||
        m_manager->GetCurrentOptionInt("PaperWidth", width) != S_OK)
        return false;
    // Cut to signed 16 bits, the width of the DEVMODE's own paper fields. A value above 32767
    // turns negative, 40000 into -25536, and then matches no positive dimension.
    length = static_cast<int16_t>(length);
    width = static_cast<int16_t>(width);
    std::vector<std::string> options;
    if (m_manager->GetOptionNames("PaperSize", options, kPaperListSelector) != S_OK)
        return false;
    // Sign extension makes a negative id a large unsigned number: -1 becomes 4294967295.
    const auto wanted = static_cast<uint32_t>(static_cast<int32_t>(formId));
    for (const std::string& candidate : options) {
        std::vector<std::string> ids;
        uint32_t id = 0;
        // An option with a missing or unreadable "FormID" counts as id 0, so a search for form 0
        // considers it as well.
        if (m_manager->GetOptionAttribute("PaperSize", candidate, "FormID", ids) != S_OK ||
            ids.empty() || !ParseDecimalUInt(ids.front(), id))
            id = 0;
        if (id != wanted)
            continue;
        DWORD kind = 0;
        const BYTE* data = nullptr;
        DWORD size = 0;
        // The kind, pointer and size are tested before the copy below reads eight bytes. An option
        // that fails is passed over and the search goes on.
        if (m_manager->GetOptionAttributeRaw("PaperSize", candidate.c_str(), "PaperDimension",
                                             &kind, &data, &size, 0) != S_OK ||
            kind != kDimensionKind || data == nullptr || size < 2 * sizeof(int32_t))
            continue;
        int32_t dimension[2];
        std::memcpy(dimension, data, sizeof(dimension));
        // The stored order is width, then length. Division drops the remainder, so 215900 by
        // 279400 matches a current width of 2159 and length of 2794. `option` is written only on a
        // match.
        if (length == dimension[1] / 100 && width == dimension[0] / 100) {
            option = candidate;
            return true;
        }
    }
    return false;
}

bool CModifyDevmodeUi::SyncCustomPageSize()
{
    std::string paper;
    if (GetSetting("PaperSize", paper) != S_OK || paper != "SpecifySize")
        return true;
    int32_t length = 0;
    int32_t width = 0;
    // Both values are read before either is written, so a failed read never leaves a new width
    // beside an old length.
    if (GetSettingInt("PaperLength", length) == S_OK &&
        GetSettingInt("PaperWidth", width) == S_OK) {
        (void)SetSettingInt("CustomPageWidth", width);
        (void)SetSettingInt("CustomPageLength", length);
    }
    return true;
}

bool CModifyDevmodeUi::ReapplyPaperSizeWithFields()
{
    std::string paper;
    if (GetSetting("PaperSize", paper) != S_OK)
        return false;
    // Zero means that "DMFields" is left alone. It cannot be confused with a value read, as the
    // added bits make that non-zero: 0x2 becomes 0xE. The read comes before "PaperSize" is
    // written, the write after it and only if it succeeded.
    uint32_t fields = 0;
    std::string handling;
    if (int32_t read = 0; GetSetting("ChangePaperInfoHandling", handling) == S_OK &&
                          handling == "On" && GetSettingInt("DMFields", read) == S_OK)
        fields = static_cast<uint32_t>(read) | kPaperLengthWidthBits;
    HRESULT last = SetSetting("PaperSize", paper);
    if (last == S_OK && fields != 0)
        last = SetSettingInt("DMFields", static_cast<int32_t>(fields));
    return last == S_OK;
}

bool CModifyDevmodeUi::ReapplyPaperSize()
{
    std::string paper;
    return GetSetting("PaperSize", paper) == S_OK && SetSetting("PaperSize", paper) == S_OK;
}

} // namespace Qvpf
