// The tray paper adapter: the item table, the feeder swaps and the value codes.
#include "core/ddm/CDdmAdpt_PaperInDevice.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <span>

#include "core/model/CForm.h"
#include "core/util/NumberText.h"

namespace Qvpf {

namespace {

// Six runs of fifteen items cover each half of the positions, so an item is the first of its run
// plus the position within that half. kValues has to equal the number of ETrayValue members,
// because the tables below are indexed by the member minus one.
constexpr size_t kPositions = 30;
constexpr size_t kHalf = 15;
constexpr size_t kValues = 6;

// The first item of each value, for positions 0-14 and 15-29.
constexpr DdmItemId kFirstItems[2][kValues] = {
    {6145, 6160, 6175, 6190, 6205, 6295},
    {6220, 6235, 6250, 6265, 6280, 6310},
};
// In ETrayValue order, like the columns of kFirstItems; a change of order in one needs the same
// change in the enum and the other table.
constexpr const char* kFeaturePrefixes[kValues] = {"PaperSize",  "PaperDirection", "PaperType",
                                                   "PaperWidth", "PaperLength",    "PaperColor"};
// The tray number of each position that has tray features.
struct TrayRow
{
    uint8_t position;
    char tray;
};
// Tray numbers part from the positions after the seventh: position 6 is tray 7, but position 10 is
// tray 8 and position 20 is tray 9. A position missing here has no feature name, which makes its
// reads give 0 and its writes do nothing.
constexpr TrayRow kTrays[] = {{0, '1'}, {1, '2'}, {2, '3'},  {3, '4'}, {4, '5'},
                              {5, '6'}, {6, '7'}, {10, '8'}, {20, '9'}};

// The order in which items are listed, which differs from the enum's order and so must not be used
// to index the tables.
constexpr ETrayValue kListOrder[] = {ETrayValue::Width,     ETrayValue::Length, ETrayValue::Size,
                                     ETrayValue::Direction, ETrayValue::Type,   ETrayValue::Color};

// The inverse of Describe. Position 20 with Direction lies in the second half, so it gives 6235 +
// 20 - 15 = 6240. The position must be below kPositions, which is not checked here.
constexpr DdmItemId ItemOf(size_t position, ETrayValue value)
{
    const size_t half = position < kHalf ? 0 : 1;
    return static_cast<DdmItemId>(kFirstItems[half][static_cast<size_t>(value) - 1] + position -
                                  half * kHalf);
}

constexpr std::array<DdmItemId, kPositions * kValues> MakeItemList()
{
    // Filled at compile time with exactly 30 * 6 entries, starting 6190, 6205, 6145, 6160, 6175,
    // 6295, then 6191. A seventh value in kListOrder without a larger kValues would index past the
    // array and fail to compile.
    std::array<DdmItemId, kPositions * kValues> items{};
    size_t next = 0;
    for (size_t position = 0; position < kPositions; ++position)
        for (const ETrayValue value : kListOrder)
            items[next++] = ItemOf(position, value);
    return items;
}
constexpr auto kItemList = MakeItemList();

// The positions that trade items while HCFTray is the feeder named.
struct FeederSwap
{
    const char* feeder;
    uint8_t pairs[2][2];
    size_t count;
};
// Each pair works in both directions. With "HCF2", size item 6151 (position 6) becomes 6221
// (position 16), which has no feature, while 6221 becomes 6151 and so reaches PaperSize_Tray7.
constexpr FeederSwap kFeederSwaps[] = {
    {"HCF2", {{6, 16}}, 1},
    {"HCF1A3", {{6, 15}}, 1},
    {"HCF2A3", {{6, 17}, {10, 18}}, 2},
};

constexpr int32_t kNoReport = 0;
constexpr int32_t kUndefinedSize = 273;
constexpr int32_t kCustomSize = 275;
constexpr int32_t kUndefinedType = 28;
constexpr int32_t kNoColor = 0;
constexpr int32_t kLongEdgeFirst = 1;
constexpr int32_t kShortEdgeFirst = 2;
// Custom forms by list position: 0-4 and 5-19.
constexpr int32_t kFirstFormCodes = 262;
// Both ends are inclusive: five codes here and fifteen from 287 to 301, together the
// kFormCodeCount positions that have a code of their own.
constexpr int32_t kFirstFormCodesEnd = 266;
constexpr int32_t kMoreFormCodes = 287;
constexpr int32_t kMoreFormCodesEnd = 301;
// Added to the list position from 5 on, not to a count restarting at 0: position 5 gives 287 and
// position 19 gives 301.
constexpr int32_t kMoreFormOffset = 282;
constexpr int32_t kFormCodeCount = 20;

constexpr char kUndefined[] = "*Undefined";
constexpr char kSizePrefix[] = "*Size:";
// A custom form matches a tray's sides within this many tenths of a millimetre.
constexpr int64_t kSideTolerance = 10;
constexpr int32_t kMicronsPerTenth = 100;
// The distance from a position's size item to its width and length items. It is the same in both
// halves (6190 - 6145 and 6265 - 6220 are both 45), so it can be applied to an item without
// knowing its position.
constexpr DdmItemId kWidthOffset = 45;
constexpr DdmItemId kLengthOffset = 60;

bool IsOneOf(DdmItemId item, std::initializer_list<DdmItemId> items)
{
    return std::find(items.begin(), items.end(), item) != items.end();
}

// Micrometres of a length in tenths; none when they do not fit 32 bits.
std::optional<int32_t> Microns(int64_t tenths)
{
    // Multiplied in 64 bits so that the range test sees the true product: 21474836 tenths still
    // fit, 21474837 do not.
    const int64_t microns = tenths * kMicronsPerTenth;
    if (microns < std::numeric_limits<int32_t>::min() ||
        microns > std::numeric_limits<int32_t>::max())
        return std::nullopt;
    return static_cast<int32_t>(microns);
}

bool SidesMatch(int64_t formWidth, int64_t formLength, int64_t width, int64_t length)
{
    // The tolerance is inclusive: a side of 2100 matches anything from 2090 to 2110. Orientation
    // is not considered, so a caller that accepts either one tests both.
    return std::abs(formWidth - width) <= kSideTolerance &&
           std::abs(formLength - length) <= kSideTolerance;
}

} // namespace

CDdmAdpt_PaperInDevice::CDdmAdpt_PaperInDevice(IDeviceModelMgr& owner, DdmValueKind kind,
                                               uint32_t size)
    : CDdmAdapter(owner, kind, size)
{}

std::optional<TrayItem> CDdmAdpt_PaperInDevice::Describe(DdmItemId item)
{
    for (size_t half = 0; half < 2; ++half) {
        for (size_t value = 0; value < kValues; ++value) {
            const DdmItemId first = kFirstItems[half][value];
            // The position is rebuilt from the half and the place in the run: 6230 lies 10 past
            // 6220 in the second half, so it is position 25 with the value Size.
            if (item >= first && item < first + kHalf)
                return TrayItem{item, static_cast<uint8_t>(half * kHalf + item - first),
                                static_cast<ETrayValue>(value + 1)};
        }
    }
    return std::nullopt;
}

std::string CDdmAdpt_PaperInDevice::TrayFeature(uint8_t position, ETrayValue value)
{
    for (const TrayRow& row : kTrays) {
        if (row.position == position)
            return std::string(kFeaturePrefixes[static_cast<size_t>(value) - 1]) + "_Tray" +
                   row.tray;
    }
    return {};
}

void CDdmAdpt_PaperInDevice::GetItemList(std::vector<DdmItemId>& items)
{
    items.insert(items.end(), kItemList.begin(), kItemList.end());
}

bool CDdmAdpt_PaperInDevice::GetItemValues(DdmItemId, std::vector<int32_t>&)
{
    return true;
}

CDdmAdpt_PaperInDevice::Target
CDdmAdpt_PaperInDevice::Resolve(const DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item) const
{
    // The answer when nothing can be learned about feeders: the caller's own item and feeder 0. An
    // item outside the range also passes through unchanged, and the callers reject it when they
    // describe it again.
    Target target{item, 0};
    const char* const* names = nullptr;
    DWORD count = 0;
    if (Owner().GetOptionList("HCFTray", &names, &count, 0) != S_OK || names == nullptr ||
        count == 0)
        return target;
    const std::span<const char* const> feeders(names, count);
    const bool serveTwo = std::any_of(feeders.begin(), feeders.end(), [](const char* f) {
        return f != nullptr && (std::strcmp(f, "HCF2") == 0 || std::strcmp(f, "HCF2A3") == 0);
    });
    // This depends on which feeders are listed, while the swap below depends on the one currently
    // selected. A device that lists "HCF2" thus has feeder 2 even when no swap applies.
    target.feeder = serveTwo ? 2 : 1;

    std::string_view feeder;
    const std::optional<TrayItem> row = Describe(item);
    if (!row || FAILED(ReadOption(devmode, devmodeSize, "HCFTray", feeder)))
        return target;
    for (const FeederSwap& swap : kFeederSwaps) {
        if (feeder != swap.feeder)
            continue;
        // Both tests use the position of the caller's item, never the swapped one, so a pair
        // cannot swap an item there and back.
        for (size_t i = 0; i < swap.count; ++i) {
            const uint8_t* pair = swap.pairs[i];
            if (row->position == pair[0])
                target.item = ItemOf(pair[1], row->value);
            else if (row->position == pair[1])
                target.item = ItemOf(pair[0], row->value);
        }
    }
    return target;
}

bool CDdmAdpt_PaperInDevice::IsHighCapacityComposition(const DEVMODEW* devmode,
                                                       DWORD devmodeSize) const
{
    // A composition that cannot be read counts as not being "4TrayHC".
    std::string_view composition;
    return SUCCEEDED(ReadOption(devmode, devmodeSize, "TrayComposition", composition)) &&
           composition == "4TrayHC";
}

bool CDdmAdpt_PaperInDevice::IsFeedReversed(const DEVMODEW* devmode, DWORD devmodeSize) const
{
    // A failed read counts as not reversed, so the directions then keep their plain meaning.
    std::string_view feed;
    return SUCCEEDED(ReadOption(devmode, devmodeSize, "pfsst_FeedDirection", feed)) &&
           (feed == "FB" || feed == "FB_BF_PATH");
}

HRESULT CDdmAdpt_PaperInDevice::GetItemInt(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item,
                                           int32_t* value)
{
    if (value == nullptr)
        return E_FAIL;
    const Target target = Resolve(devmode, devmodeSize, item);
    const std::optional<TrayItem> row = Describe(target.item);
    if (!row)
        return E_FAIL;
    const std::string feature = TrayFeature(row->position, row->value);
    // Tested after the swap, so a position that normally has a tray also reads 0 while a feeder
    // has traded it for one without.
    if (feature.empty()) {
        *value = kNoReport;
        return S_OK;
    }
    const DdmItemId effective = target.item;

    switch (row->value) {
    case ETrayValue::Size:
        return ReadSize(devmode, devmodeSize, target, feature, value);
    case ETrayValue::Direction: {
        // Reversal exchanges the two codes: "SEF" reads 2 normally and 1 when reversed. SetItemInt
        // applies the same exchange, so a written direction reads back as the same number; the two
        // must change together.
        const bool reversed = IsFeedReversed(devmode, devmodeSize);
        std::string_view direction;
        if (const HRESULT status = ReadOption(devmode, devmodeSize, feature.c_str(), direction);
            FAILED(status))
            return status;
        if (direction == "SEF")
            *value = reversed ? kLongEdgeFirst : kShortEdgeFirst;
        else if (direction == "LEF")
            *value = reversed ? kShortEdgeFirst : kLongEdgeFirst;
        else
            *value = kNoReport;
        return S_OK;
    }
    case ETrayValue::Type:
        return ReadNumbered(devmode, devmodeSize, feature, "PaperType", kUndefinedType, value);
    case ETrayValue::Color:
        return ReadNumbered(devmode, devmodeSize, feature, "PaperColor", kNoColor, value);
    case ETrayValue::Width:
    case ETrayValue::Length: {
        std::string_view text;
        const HRESULT status = ReadOption(devmode, devmodeSize, feature.c_str(), text);
        if (SUCCEEDED(status))
            *value = StringToLong(text) / kMicronsPerTenth;
        // Trays 3 and 4 exist only in the high-capacity composition, 5 and 6 only without it;
        // the composition is read for their items alone.
        const bool hidden = IsOneOf(effective, {6192, 6193, 6194, 6195, 6207, 6208, 6209, 6210}) &&
                            (IsHighCapacityComposition(devmode, devmodeSize)
                                 ? IsOneOf(effective, {6192, 6193, 6207, 6208})
                                 : IsOneOf(effective, {6194, 6195, 6209, 6210}));
        // This replaces whatever was read but leaves the status alone: a hidden side whose option
        // could not be read gives 0 together with the failure.
        if (hidden)
            *value = kNoReport;
        return status;
    }
    }
    return E_FAIL;
}

const std::vector<std::string>* CDdmAdpt_PaperInDevice::OutputSizes() const
{
    // The reference leads into the cache itself, so filling it below also serves later calls. The
    // pointer returned to the caller points there too and should be used at once rather than kept.
    std::optional<std::vector<std::string>>& kept = m_outputSizes.Current(Owner());
    if (!kept) {
        const char* const* sizes = nullptr;
        DWORD count = 0;
        // A failure leaves the cached value unset, so the next call asks again; a successful but
        // empty list is kept as an empty vector.
        if (Owner().GetOptionList("OutputPaperSize", &sizes, &count, 0) != S_OK)
            return nullptr;
        kept.emplace();
        for (DWORD i = 0; sizes != nullptr && i < count; ++i)
            kept->emplace_back(sizes[i] != nullptr ? sizes[i] : "");
    }
    return &*kept;
}

HRESULT CDdmAdpt_PaperInDevice::ReadSize(DEVMODEW* devmode, DWORD devmodeSize, const Target& target,
                                         const std::string& feature, int32_t* value) const
{
    const DdmItemId effective = target.item;
    const bool hidden =
        IsOneOf(effective, {6147, 6148, 6149, 6150}) &&
        (IsHighCapacityComposition(devmode, devmodeSize) ? IsOneOf(effective, {6147, 6148})
                                                         : IsOneOf(effective, {6149, 6150}));
    // Decided before the tray's option is read, so a hidden tray reports 273 whatever its option
    // holds.
    if (hidden) {
        *value = kUndefinedSize;
        return S_OK;
    }
    std::string_view text;
    if (FAILED(ReadOption(devmode, devmodeSize, feature.c_str(), text)))
        return S_OK;
    // A copy, so that the text no longer depends on what the view refers to during the calls that
    // follow.
    const std::string option(text);
    const std::vector<std::string>* outputSizes = OutputSizes();
    if (outputSizes == nullptr)
        return S_OK;

    if (std::find(outputSizes->begin(), outputSizes->end(), option) != outputSizes->end()) {
        int32_t number = 0;
        if (SUCCEEDED(OptionDdmNumber("OutputPaperSize", option, number))) {
            *value = number;
            return S_OK;
        }
        // An unnumbered size is a custom form: its code is the common form's list position.
        const auto listed = CustomForms();
        const std::vector<FormEntry>& forms = *listed;
        const auto form = std::find_if(forms.begin(), forms.end(), [&](const FormEntry& f) {
            return f.key == option && f.kind == kFormKindCommon;
        });
        // At most 19 gets a code. Position 4 is below 266 - 262 + 1 = 5 and gives 266, position 5
        // gives 282 + 5 = 287, and position 20 falls back to 275. The position counts entries of
        // every kind, as WriteSize does when it turns a code back into a form.
        const auto index = static_cast<int32_t>(form - forms.begin());
        if (form == forms.end() || index >= kFormCodeCount)
            *value = kCustomSize;
        else
            *value = index < kFirstFormCodesEnd - kFirstFormCodes + 1 ? kFirstFormCodes + index
                                                                      : kMoreFormOffset + index;
        return S_OK;
    }
    if (option.starts_with(kSizePrefix)) {
        *value = kCustomSize;
        return S_OK;
    }
    // Any other text: undefined where the tray exists, nothing to report elsewhere.
    bool undefined = false;
    // The bounds are size items after the swap: 6150 is position 5, 6151 position 6 and 6155
    // position 10. Position 6 therefore counts as existing only if some feeder is listed, position
    // 10 only if one serving two trays is, and position 20 reports 0 in every case.
    switch (target.feeder) {
    case 2:
        undefined = effective < 6152 || effective == 6155;
        break;
    case 1:
        undefined = effective < 6152;
        break;
    default:
        undefined = effective < 6151;
        break;
    }
    *value = undefined ? kUndefinedSize : kNoReport;
    return S_OK;
}

HRESULT CDdmAdpt_PaperInDevice::ReadNumbered(DEVMODEW* devmode, DWORD devmodeSize,
                                             const std::string& feature, const char* options,
                                             int32_t undefined, int32_t* value) const
{
    std::string_view text;
    const HRESULT status = ReadOption(devmode, devmodeSize, feature.c_str(), text);
    // The text must also be among the names of `options` before its number is looked up. Text that
    // is not, such as "*Undefined" where it is not listed, gives the undefined code with success.
    if (SUCCEEDED(status) && !text.empty()) {
        const std::string option(text);
        std::vector<std::string> names;
        if (Owner().GetOptionNames(options, names, 0) == S_OK &&
            std::find(names.begin(), names.end(), option) != names.end()) {
            int32_t number = 0;
            // Here the caller's value stays untouched, unlike a failed read of the tray's option,
            // which sets the undefined code and returns the failure.
            if (const HRESULT read = OptionDdmNumber(options, option, number); FAILED(read))
                return read;
            *value = number;
            return S_OK;
        }
    }
    *value = undefined;
    // Reached by failed reads and by unlisted or empty text alike; the status tells them apart.
    return status;
}

HRESULT CDdmAdpt_PaperInDevice::SetItemInt(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item,
                                           int32_t value)
{
    const Target target = Resolve(devmode, devmodeSize, item);
    const std::optional<TrayItem> row = Describe(target.item);
    if (!row)
        return E_FAIL;
    const std::string feature = TrayFeature(row->position, row->value);
    if (feature.empty())
        return S_OK;

    std::string option;
    HRESULT status = S_OK;
    switch (row->value) {
    case ETrayValue::Size:
        // The caller's item is passed, not the swapped one, because WriteSize reads the sides
        // through the swap again. With "HCF2", 6221 leads to side item 6266, which swaps to 6196,
        // the width of tray 7; starting from 6151 would swap the other way and end at a position
        // without a tray.
        return WriteSize(devmode, devmodeSize, item, feature, value);
    case ETrayValue::Direction: {
        const bool reversed = IsFeedReversed(devmode, devmodeSize);
        // Any number other than 1 and 2, including the 0 that a read can report, writes
        // "*Undefined".
        const char* direction = kUndefined;
        if (value == kShortEdgeFirst)
            direction = reversed ? "LEF" : "SEF";
        else if (value == kLongEdgeFirst)
            direction = reversed ? "SEF" : "LEF";
        return WriteOption(devmode, devmodeSize, feature.c_str(), direction);
    }
    case ETrayValue::Type:
        // The undefined code bypasses the lookup; other numbers are looked up among the ordinary
        // types first and the bypass types second.
        if (value == kUndefinedType)
            return WriteOption(devmode, devmodeSize, feature.c_str(), kUndefined);
        if (!FindOptionByDdmNumber("PaperType", value, option, status) &&
            !FindOptionByDdmNumber("BypassPaperType", value, option, status))
            return E_FAIL;
        return WriteOption(devmode, devmodeSize, feature.c_str(), option.c_str());
    case ETrayValue::Color:
        if (!FindOptionByDdmNumber("PaperColor", value, option, status))
            return E_FAIL;
        return WriteOption(devmode, devmodeSize, feature.c_str(), option.c_str());
    case ETrayValue::Width:
    case ETrayValue::Length: {
        const std::optional<int32_t> microns = Microns(value);
        if (!microns)
            return E_FAIL;
        const HRESULT written =
            WriteOption(devmode, devmodeSize, feature.c_str(), IntToString(*microns).c_str());
        // A custom size follows its new sides.
        const DdmItemId sizeItem =
            item - (row->value == ETrayValue::Width ? kWidthOffset : kLengthOffset);
        // Only a size that reads 275 is written again, which makes WriteSize derive its text from
        // the side just stored; the side has to be written first. The result of this second write
        // is dropped, and the caller gets the status of the side.
        int32_t size = 0;
        if (SUCCEEDED(ReadItem(devmode, devmodeSize, sizeItem, size)) && size == kCustomSize)
            (void)WriteItem(devmode, devmodeSize, sizeItem, kCustomSize);
        return written;
    }
    }
    return E_FAIL;
}

HRESULT CDdmAdpt_PaperInDevice::WriteSize(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item,
                                          const std::string& feature, int32_t value) const
{
    // 0 is what a read gives when there is nothing to report, so writing it back succeeds and
    // changes nothing.
    if (value == kNoReport)
        return S_OK;
    if (value == kUndefinedSize)
        return WriteOption(devmode, devmodeSize, feature.c_str(), kUndefined);

    if (value == kCustomSize) {
        // The tray's sides, through this adapter and its swaps again.
        int32_t width = 0;
        // A side that cannot be read counts as 0 and does not stop the write.
        int32_t length = 0;
        if (FAILED(ReadItem(devmode, devmodeSize, item + kWidthOffset, width)))
            width = 0;
        if (FAILED(ReadItem(devmode, devmodeSize, item + kLengthOffset, length)))
            length = 0;
        const auto listed = CustomForms();
        // The first form that matches in either orientation wins, so setting 275 can select a
        // named form instead of a free size.
        for (const FormEntry& form : *listed) {
            const int64_t formWidth = form.width / kMicronsPerTenth;
            const int64_t formLength = form.length / kMicronsPerTenth;
            if (SidesMatch(formWidth, formLength, width, length) ||
                SidesMatch(formWidth, formLength, length, width))
                return WriteOption(devmode, devmodeSize, feature.c_str(), form.key.c_str());
        }
        const std::optional<int32_t> shorter = Microns(std::min(width, length));
        const std::optional<int32_t> longer = Microns(std::max(width, length));
        if (!shorter || !longer)
            return E_FAIL;
        // The shorter side comes first whatever the tray's orientation: 2970 by 2100 tenths
        // becomes "*Size:210000,297000". ReadSize recognises the prefix and reports 275 again.
        const std::string size = kSizePrefix + IntToString(*shorter) + "," + IntToString(*longer);
        return WriteOption(devmode, devmodeSize, feature.c_str(), size.c_str());
    }

    const bool firstCodes = value >= kFirstFormCodes && value <= kFirstFormCodesEnd;
    if (firstCodes || (value >= kMoreFormCodes && value <= kMoreFormCodesEnd)) {
        // The reverse of ReadSize's codes: 264 is position 2, and 290 is 290 - 282 = position 8.
        const auto index =
            static_cast<size_t>(value - (firstCodes ? kFirstFormCodes : kMoreFormOffset));
        const auto listed = CustomForms();
        const std::vector<FormEntry>& forms = *listed;
        if (index >= forms.size())
            return S_OK; // no such form: nothing to select
        return WriteOption(devmode, devmodeSize, feature.c_str(), forms[index].key.c_str());
    }

    std::string option;
    HRESULT status = S_OK;
    if (!FindOptionByDdmNumber("OutputPaperSize", value, option, status, "SameAsPaperSize"))
        return E_FAIL;
    return WriteOption(devmode, devmodeSize, feature.c_str(), option.c_str());
}

} // namespace Qvpf
