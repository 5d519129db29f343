// The N-up order, output paper size and perfect-binding paper size adapters.
#include "core/ddm/CDdmAdpt_PaperLayout.h"

#include <cstring>
#include <string>

#include "core/description/ModelFamily.h"
#include "core/util/DeviceCodes.h"
#include "core/util/NumberText.h"

namespace Qvpf {

namespace {

// Translates numbered layout items to and from named driver options held in a DEVMODE. An adapter
// gives its item numbers to CDdmAdpt_Listed, reads options with ReadOption, turns their text into
// a number, and does the reverse through WriteOption. Output and perfect-binding sizes are matched
// by paper number; outside PostScript those numbers come from PaperNumber, which keeps them in a
// map owned by the adapter. The value lists instead come from AppendPaperMaps. Several answers
// depend on the page language, so the PDLKind option steers both reads and writes.
constexpr DdmItemId kNupItems[] = {264};
// These values are also the indexes of kOrders in CDdmAdpt_NupType::SetItemInt, so a value added
// here needs an entry there and a branch in GetItemInt.
constexpr int32_t kNupValues[] = {0, 1, 2, 3, 4, 5, 6};
constexpr DdmItemId kOutputPaperItems[] = {262};
constexpr DdmItemId kPerfectBindingItems[] = {29280, 29277, 29299};
constexpr int32_t kSameAsPaperSize = 267;
// Reported by the PostScript adapter when a fitted size has no number of its own, so that the read
// still succeeds.
constexpr int32_t kUnnumberedSize = 256;
constexpr DdmItemId kPageComposeItems[] = {321};
constexpr DdmItemId kMixOrientationItems[] = {328};

// A size whose number is fixed here instead of being looked up among the PaperSize options.
struct LongSizeRow
{
    int32_t number;
    const char* option;
};
constexpr LongSizeRow kLongSizes[] = {{311, "LONG_A"}, {312, "LONG_B"}};

struct PerfectBindingRow
{
    DdmItemId item;
    const char* feature;
};
// The items must match kPerfectBindingItems; an item listed there without a row here would get an
// empty feature name.
constexpr PerfectBindingRow kPerfectBinding[] = {
    {29280, "FinishingSize"},
    {29277, "BodyPaperSize"},
    {29299, "CoverPaperSize"},
};

// Options read from DEVMODEs the caller hands in are kept too: their number is bounded.
constexpr size_t kKeptPaperNumbers = 256;

// Answers from the kept map when it can and otherwise asks for the number and stores it, so that
// loops over all sizes do not repeat the lookup for each option.
int32_t PaperNumber(IDeviceModelMgr& owner, std::string_view option,
                    CSettingsCache<PaperNumbers>& kept)
{
    // The map is fetched anew on every call, because numbers kept under earlier settings may no
    // longer hold.
    PaperNumbers& numbers = kept.Current(owner);
    if (const auto found = numbers.find(option); found != numbers.end())
        return found->second;
    const int32_t number = StringToLong(PaperSizeToDdmNumber(owner, std::string(option)));
    // The whole map goes when it is full: the 257th distinct name empties it and is then stored as
    // its sole entry.
    if (numbers.size() >= kKeptPaperNumbers)
        numbers.clear();
    // The key becomes a string of its own here, since the view may point at text that the next
    // read replaces.
    numbers.emplace(option, number);
    return number;
}

// The `*DdmMap:` numbers of the paper sizes named like the feature's options, in their order.
void AppendPaperMaps(IDeviceModelMgr& owner, const char* feature, std::vector<int32_t>& values,
                     const char* skipped)
{
    std::vector<std::string> options;
    if (owner.GetOptionNames(feature, options, 0) != S_OK)
        return;
    // Options without a number are passed over, so the result can be shorter than the option list
    // and its positions do not match it.
    for (const std::string& option : options) {
        std::vector<std::string> map;
        if ((skipped == nullptr || option != skipped) &&
            owner.GetOptionAttribute("PaperSize", option, "*DdmMap:", map) == S_OK && !map.empty())
            values.push_back(static_cast<int32_t>(StringToULong(map.front())));
    }
}

// An unknown item gives an empty name, not null, so callers can pass the result on without a
// check.
const char* PerfectBindingFeature(DdmItemId item)
{
    for (const PerfectBindingRow& row : kPerfectBinding) {
        if (row.item == item)
            return row.feature;
    }
    return "";
}

} // namespace

// --- N-up order ---

CDdmAdpt_NupType::CDdmAdpt_NupType(IDeviceModelMgr& owner, DdmValueKind kind, uint32_t size)
    : CDdmAdpt_Listed(owner, kind, size, kNupItems, kNupValues)
{}

void CDdmAdpt_NupType::GetItemList(std::vector<DdmItemId>& items)
{
    const char* pdlKind = nullptr;
    if (Owner().GetCurrentOption("PDLKind", &pdlKind) != S_OK || pdlKind == nullptr)
        return;
    const char* osType = nullptr;
    // OSType matters under PS alone and is not asked for otherwise. An OSType that cannot be read
    // leaves the item unlisted there.
    if (std::strcmp(pdlKind, "PS") != 0 ||
        (Owner().GetCurrentOption("OSType", &osType) == S_OK && osType != nullptr &&
         std::strcmp(osType, "WindowsVista") == 0))
        CDdmAdpt_Listed::GetItemList(items);
}

// Folds two options into one number. Both must be readable, even though the order has no effect
// when MultipleUp is None.
HRESULT CDdmAdpt_NupType::GetItemInt(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId,
                                     int32_t* value)
{
    std::string_view pages;
    std::string_view order;
    if (value == nullptr || FAILED(ReadOption(devmode, devmodeSize, "MultipleUp", pages)))
        return E_FAIL;
    // A view lasts only until its feature's next read.
    const std::string pagesText(pages);
    if (FAILED(ReadOption(devmode, devmodeSize, "ImageOrder", order)))
        return E_FAIL;
    // The tests run from pages to order: 2Up has just two directions, so any order but
    // Converse_Horz gives 1. For other page counts Regular_Vert gives 4, and 6 stands for
    // Converse_Vert as well as any order not named here.
    if (pagesText == "None")
        *value = 0;
    else if (pagesText == "2Up")
        *value = order == "Converse_Horz" ? 2 : 1;
    else if (order == "Regular_Horz")
        *value = 3;
    else if (order == "Regular_Vert")
        *value = 4;
    else if (order == "Converse_Horz")
        *value = 5;
    else
        *value = 6;
    return S_OK;
}

HRESULT CDdmAdpt_NupType::SetItemInt(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId, int32_t value)
{
    // Indexed by the item value. Several values share an order because the page count is not
    // stored here: writing 5 sets Converse_Horz, which reads back as 2 while MultipleUp is 2Up.
    constexpr const char* kOrders[] = {"Regular_Horz", "Regular_Horz", "Converse_Horz",
                                       "Regular_Horz", "Regular_Vert", "Converse_Horz",
                                       "Converse_Vert"};
    // This must come before the table is indexed, as the value comes straight from the caller.
    if (value < 0 || value >= static_cast<int32_t>(std::size(kOrders)))
        return E_FAIL;
    // The pages per sheet stay; what the write answered is not passed on.
    (void)WriteOption(devmode, devmodeSize, "ImageOrder", kOrders[value]);
    return S_OK;
}

// --- Output paper size ---

CDdmAdpt_OutputPaperSize::CDdmAdpt_OutputPaperSize(IDeviceModelMgr& owner, DdmValueKind kind,
                                                   uint32_t size)
    : CDdmAdpt_Listed(owner, kind, size, kOutputPaperItems)
{}

HRESULT CDdmAdpt_OutputPaperSize::GetItemInt(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId,
                                             int32_t* value)
{
    if (value == nullptr)
        return E_FAIL;
    std::string_view text;
    // A printer without a fit-to-page choice prints on the document's own paper.
    if (SUCCEEDED(ReadOption(devmode, devmodeSize, "PDLKind", text)) && text != "RDK" &&
        (FAILED(ReadOption(devmode, devmodeSize, "FitToNewPage", text)) || text == "Off")) {
        *value = kSameAsPaperSize;
        return S_OK;
    }
    // Reached under RDK, with fitting switched on, or when PDLKind could not be read; the size
    // option then decides alone.
    if (FAILED(ReadOption(devmode, devmodeSize, "OutputPaperSize", text)))
        return E_FAIL;
    *value =
        text == "SameAsPaperSize" ? kSameAsPaperSize : PaperNumber(Owner(), text, m_paperNumbers);
    return S_OK;
}

// Undoes what GetItemInt reads: 267 switches fitting off or, under RDK, picks the option of that
// name, while a paper number switches fitting on and picks the size.
HRESULT CDdmAdpt_OutputPaperSize::SetItemInt(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId,
                                             int32_t value)
{
    if (value == kSameAsPaperSize) {
        std::string_view pdlKind;
        if (const HRESULT status = ReadOption(devmode, devmodeSize, "PDLKind", pdlKind);
            FAILED(status))
            return status;
        // Outside RDK the stored OutputPaperSize is left as it was, because GetItemInt does not
        // look at it while fitting is off.
        if (pdlKind != "RDK")
            return WriteOption(devmode, devmodeSize, "FitToNewPage", "Off");
        return WriteOption(devmode, devmodeSize, "OutputPaperSize", "SameAsPaperSize");
    }
    std::vector<std::string> sizes;
    // This status is also the answer for a number that matches no size: nothing is written, and
    // the call succeeds if the names could be listed.
    HRESULT status = Owner().GetOptionNames("PaperSize", sizes, 0);
    if (SUCCEEDED(status)) {
        for (const std::string& size : sizes) {
            // The first size with the number wins. Fitting is switched on as well, since outside
            // RDK a read would otherwise still answer 267; only the result of the size write is
            // returned.
            if (PaperNumber(Owner(), size, m_paperNumbers) == value) {
                (void)WriteOption(devmode, devmodeSize, "FitToNewPage", "On");
                status = WriteOption(devmode, devmodeSize, "OutputPaperSize", size.c_str());
                break;
            }
        }
    }
    // Runs whatever the search above gave, so 311 and 312 can be set even when the size names
    // could not be listed, and the status of this write replaces the earlier one.
    for (const LongSizeRow& row : kLongSizes) {
        if (row.number == value) {
            (void)WriteOption(devmode, devmodeSize, "FitToNewPage", "On");
            status = WriteOption(devmode, devmodeSize, "OutputPaperSize", row.option);
        }
    }
    return status;
}

bool CDdmAdpt_OutputPaperSize::GetItemValues(DdmItemId, std::vector<int32_t>& values)
{
    // The fixed 267 goes first, and the option of the same meaning is skipped below so that it
    // does not add a second entry.
    values.push_back(kSameAsPaperSize);
    AppendPaperMaps(Owner(), "OutputPaperSize", values, "SameAsPaperSize");
    return true;
}

// --- Output paper size under PostScript ---

CDdmAdpt_OutputPaperSize_PS::CDdmAdpt_OutputPaperSize_PS(IDeviceModelMgr& owner, DdmValueKind kind,
                                                         uint32_t size)
    : CDdmAdpt_Listed(owner, kind, size, kOutputPaperItems)
{}

// Starts from 267 and replaces it only when a fitting is on and its size can be read, with the
// booklet's fitting tried before the plain one.
HRESULT CDdmAdpt_OutputPaperSize_PS::GetItemInt(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId,
                                                int32_t* value)
{
    if (value == nullptr)
        return E_FAIL;
    *value = kSameAsPaperSize;
    std::string_view text;
    int32_t number = 0;
    // The one view is reused along the chain, first for the switch and then for the size name. If
    // any step fails, control falls through to the plain fitting.
    if (SUCCEEDED(ReadOption(devmode, devmodeSize, "BookletFitToNewPage", text)) && text == "On" &&
        SUCCEEDED(ReadOption(devmode, devmodeSize, "BookletOutputPaperSize", text)) &&
        SUCCEEDED(OptionDdmNumber("BookletOutputPaperSize", std::string(text), number))) {
        *value = number;
        return S_OK;
    }
    // Plain fitting numbers the output size as the paper size of the same name.
    if (SUCCEEDED(ReadOption(devmode, devmodeSize, "FitToNewPage", text)) && text == "On" &&
        SUCCEEDED(ReadOption(devmode, devmodeSize, "OutputPaperSize", text)))
        *value = SUCCEEDED(OptionDdmNumber("PaperSize", std::string(text), number))
                     ? number
                     : kUnnumberedSize;
    return S_OK;
}

HRESULT CDdmAdpt_OutputPaperSize_PS::SetItemInt(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId,
                                                int32_t value)
{
    std::string_view text;
    if (const HRESULT status = ReadOption(devmode, devmodeSize, "BookletFitToNewPage", text);
        FAILED(status))
        return status;
    // Any text other than Off selects the booklet's pair of features for the rest of the call.
    const bool booklet = text != "Off";
    // No fitting: only the fitting in use goes off.
    if (value == kSameAsPaperSize)
        return WriteOption(devmode, devmodeSize, booklet ? "BookletFitToNewPage" : "FitToNewPage",
                           "Off");
    // Each fitting matches the number of its own feature's option.
    const char* feature = booklet ? "BookletOutputPaperSize" : "OutputPaperSize";
    std::string option;
    HRESULT status = S_OK;
    // Without a match the caller gets the status as the search left it, and no option has been
    // written yet.
    if (!FindOptionByDdmNumber(feature, value, option, status))
        return status;
    // Plain fitting may still be off and must be on for GetItemInt to report the size. Booklet
    // fitting needs no such write, as it is what led here.
    if (!booklet)
        (void)WriteOption(devmode, devmodeSize, "FitToNewPage", "On");
    return WriteOption(devmode, devmodeSize, feature, option.c_str());
}

bool CDdmAdpt_OutputPaperSize_PS::GetItemValues(DdmItemId, std::vector<int32_t>& values)
{
    // Unlike CDdmAdpt_OutputPaperSize, the list holds paper numbers alone: the option for the
    // paper's own size is skipped and 267 is not added.
    AppendPaperMaps(Owner(), "OutputPaperSize", values, "SameAsPaperSize");
    return true;
}

// --- Page composition ---

CDdmAdpt_PageComposeType::CDdmAdpt_PageComposeType(IDeviceModelMgr& owner, DdmValueKind kind,
                                                   uint32_t size)
    : CDdmAdpt_Listed(owner, kind, size, kPageComposeItems)
{}

HRESULT CDdmAdpt_PageComposeType::GetItemInt(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId,
                                             int32_t* value)
{
    std::string_view layout;
    if (value == nullptr || FAILED(ReadOption(devmode, devmodeSize, "PageLayout", layout)))
        return E_FAIL;
    *value = layout == "Booklet" ? 2 : layout == "Poster" ? 1 : 0;
    return S_OK;
}

HRESULT CDdmAdpt_PageComposeType::SetItemInt(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId,
                                             int32_t value)
{
    // These defaults serve 0 and every value other than 1 and 2, so such a value ends both the
    // booklet and the poster.
    const char* booklet = "Off";
    const char* layout = "None";
    if (value == 1) {
        // PostScript prints no posters.
        const char* pdlKind = nullptr;
        // Refused before anything is written, so the present layout survives. A PDLKind that
        // cannot be read counts as a refusal too.
        if (Owner().GetCurrentOption("PDLKind", &pdlKind) != S_OK || pdlKind == nullptr ||
            std::strcmp(pdlKind, "PS") == 0)
            return E_FAIL;
        layout = "Poster";
    } else if (value == 2) {
        booklet = "On";
        layout = "Booklet";
    }
    (void)WriteOption(devmode, devmodeSize, "BookletLayout", booklet);
    return WriteOption(devmode, devmodeSize, "PageLayout", layout);
}

bool CDdmAdpt_PageComposeType::GetItemValues(DdmItemId, std::vector<int32_t>& values)
{
    // The values are appended in the order 0, 2 and, under RDK, 1, so they are not sorted.
    values.insert(values.end(), {0, 2});
    const char* pdlKind = nullptr;
    if (Owner().GetCurrentOption("PDLKind", &pdlKind) == S_OK && pdlKind != nullptr &&
        std::strcmp(pdlKind, "RDK") == 0)
        values.push_back(1);
    return true;
}

// --- Mixed page orientation ---

CDdmAdpt_MixPageOrientation::CDdmAdpt_MixPageOrientation(IDeviceModelMgr& owner, DdmValueKind kind,
                                                         uint32_t size)
    : CDdmAdpt_Listed(owner, kind, size, kMixOrientationItems)
{}

// Landscape is the one orientation whose number depends on the model family: 0 on a listed family
// and 2 elsewhere. Any other text reads as 1.
HRESULT CDdmAdpt_MixPageOrientation::GetItemInt(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId,
                                                int32_t* value)
{
    const bool listed = IsModelFamilyInList(ItemModelFamily(devmode, devmodeSize));
    std::string_view orientation;
    if (value == nullptr ||
        FAILED(ReadOption(devmode, devmodeSize, "MixPageOrientation", orientation)))
        return E_FAIL;
    *value = orientation != "Landscape" ? 1 : listed ? 0 : 2;
    return S_OK;
}

HRESULT CDdmAdpt_MixPageOrientation::SetItemInt(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId,
                                                int32_t value)
{
    const bool listed = IsModelFamilyInList(ItemModelFamily(devmode, devmodeSize));
    // Must use the same family test as GetItemInt, or a value would not read back as written.
    // Every number but the family's landscape one means Portrait, so 2 on a listed family writes
    // Portrait.
    const bool landscape = value == (listed ? 0 : 2);
    return WriteOption(devmode, devmodeSize, "MixPageOrientation",
                       landscape ? "Landscape" : "Portrait");
}

bool CDdmAdpt_MixPageOrientation::GetItemValues(DdmItemId, std::vector<int32_t>& values)
{
    // No DEVMODE is at hand here, so the family comes from the description. Without one nothing is
    // appended, yet the item still counts as handled.
    const std::optional<uint16_t> family = DescriptionModelFamily(Owner());
    if (family)
        values.insert(values.end(), {IsModelFamilyInList(*family) ? 0 : 2, 1});
    return true;
}

// --- Perfect-binding paper sizes ---

CDdmAdpt_PaperSize_PerfectBinding::CDdmAdpt_PaperSize_PerfectBinding(IDeviceModelMgr& owner,
                                                                     DdmValueKind kind,
                                                                     uint32_t size)
    : CDdmAdpt_Listed(owner, kind, size, kPerfectBindingItems)
{}

// The item picks the feature, and the option's name is then numbered as a paper size. The three
// items share one map, so a size used by several of them is looked up once.
HRESULT CDdmAdpt_PaperSize_PerfectBinding::GetItemInt(DEVMODEW* devmode, DWORD devmodeSize,
                                                      DdmItemId item, int32_t* value)
{
    std::string_view option;
    if (value == nullptr ||
        FAILED(ReadOption(devmode, devmodeSize, PerfectBindingFeature(item), option)))
        return E_FAIL;
    *value = PaperNumber(Owner(), option, m_paperNumbers);
    return S_OK;
}

HRESULT CDdmAdpt_PaperSize_PerfectBinding::SetItemInt(DEVMODEW* devmode, DWORD devmodeSize,
                                                      DdmItemId item, int32_t value)
{
    const char* feature = PerfectBindingFeature(item);
    std::vector<std::string> options;
    if (const HRESULT status = Owner().GetOptionNames(feature, options, 0); FAILED(status))
        return status;
    // Compares through PaperNumber, as GetItemInt does, so a written number reads back the same.
    // If two options share a number, the first one listed is set.
    for (const std::string& option : options) {
        if (PaperNumber(Owner(), option, m_paperNumbers) == value)
            return WriteOption(devmode, devmodeSize, feature, option.c_str());
    }
    return S_OK;
}

bool CDdmAdpt_PaperSize_PerfectBinding::GetItemValues(DdmItemId item, std::vector<int32_t>& values)
{
    // No option is skipped here, as these features have no entry of their own for the 267 choice.
    AppendPaperMaps(Owner(), PerfectBindingFeature(item), values, nullptr);
    return true;
}

} // namespace Qvpf
