// The job-information record and its trailer lines.
#include "render/job/RmJobInfo.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>

#include "core/jobcontrol/JclValueChecks.h"
#include "render/layout/RmJobLayout.h"
#include "platform/WinNls.h"

namespace Qvpf {

namespace {

// Gathers what is known about a print job into one record and turns that record into PJL comment
// lines for the job's trailer. Pages are appended one by one while the job is written, and
// FillJobInfoRecord adds the job-wide items at its end. Each item has a value and a present flag,
// and FormatJobInfoLines visits the present items in number order, asking FormatJobInfoItem for
// the text. The record also holds the resume position, so a caller with a small buffer calls again
// until no lines remain. The first formatting call derives the page totals, so pages and job items
// must be complete before it.
constexpr size_t kBlockStep = 100;
constexpr size_t kBlockLimit = 1600;
constexpr std::string_view kLinePrefix = "@PJL COMMENT QVJOBINFO ";

// Item numbers.
enum : int
{
    // The numbers index both `items` and `present`, and the lines leave in ascending number.
    // Renumbering an item therefore moves its line in the trailer, and also affects the lists that
    // use bare numbers, such as kFormItems and those in CheckRequiredItems.
    kItemVersion = 1,
    kItemBegin = 2,
    kItemPdl = 3,
    kItemJobType = 4,
    kItemStoredJob = 5,
    kItemJobCopies = 6,
    kItemPageCopies = 7,
    kItemDuplex = 8,
    kItemColor = 9,
    kItemNup = 10,
    kItemNupOrder = 11,
    kItemPoster = 12,
    kItemBooklet = 13,
    kItemPageOrder = 15,
    kItemStaple = 16,
    kItemStapleEx = 18,
    kItemSaddle = 19,
    kItemPunch = 20,
    kItemPunchEx = 22,
    kItemSlipSheet = 24,
    kItemTonerSave = 25,
    kItemOrientation = 26,
    kItemMixedSize = 27,
    kItemBindMargin = 28,
    kItemCud = 29,
    kItemPhysicalPages = 30,
    kItemLogicalPages = 31,
    kItemEstimatedSheets = 32,
    kItemPassThrough = 33,
    kItemPageInfoBegin = 34,
    kItemPageLine = 35,
    kItemPageInfoEnd = 36,
    kItemEnd = 38,
    // Items 40 to 44 give no line of their own. Their present flags hold for the whole record and
    // switch parts of every PAGEINFO line on.
    kItemPageSize = 40,
    kItemPageMode = 41,
    kItemPageColors = 42,
    kItemPageTray = 43,
    kItemPageDuplex = 44,
    // Counts the appended pages but is never marked present, so it yields no line.
    kItemPageCount = 50,
};

// A null result is the signal for an index outside the table, negative ones included. Named turns
// it into an empty text, and an empty text means that no line is written.
template <size_t N>
const char* NameAt(const char* const (&names)[N], int32_t index)
{
    return index >= 0 && static_cast<size_t>(index) < N ? names[index] : nullptr;
}

// In these tables the position is the stored value, so entries can only be added at the end
// without changing what existing values print.
constexpr const char* kPdlNames[] = {"UNKNOWN", "KORVA", "POSTSCRIPT", "PCLXL"};
constexpr const char* kJobTypeNames[] = {"PRINT", "DIRECTFAX", "INTERNETFAX", "FORMREGISTRATION"};
constexpr const char* kStoredJobNames[] = {"IMMEDIATE", "SECURITY",  "PROOF",
                                           "DELAY",     "QUICKCOPY", "PERSONALBOX"};
constexpr const char* kDuplexNames[] = {"SIMPLEX", "DUPLEX", "TUMBLE"};
constexpr const char* kColorNames[] = {"GRAYSCALE", "COLOR", "UNICOLOR", "BICOLOR"};
constexpr const char* kNupOrderNames[] = {"UNKNOWN",       "RIGHTTODOWN",   "LEFTTOUP",
                                          "RIGHTTHENDOWN", "DOWNTHENRIGHT", "LEFTTHENDOWN",
                                          "DOWNTHENLEFT"};
constexpr const char* kBookletNames[] = {"NOBOOKLET", "NONEDIVIDE", "AUTODIVIDE", "MANUALDIVIDE"};
constexpr const char* kPageOrderNames[] = {"1TON", "NTO1"};
// Here 0 prints ON, the reverse of the next table. The staple and punch items use this order,
// which is why FillJobInfoRecord stores 0 for them when the finishing is chosen.
constexpr const char* kOnOffNames[] = {"ON", "OFF"};
constexpr const char* kOffOnNames[] = {"OFF", "ON"};
constexpr const char* kStapleExNames[] = {
    "UNKNOWN",    "TOPLEFT",  "TOPDUAL", "TOPRIGHT",  "RIGHTDUAL",  "BOTTOMRIGHT", "BOTTOMDUAL",
    "BOTTOMLEFT", "LEFTDUAL", "TOPQUAD", "RIGHTQUAD", "BOTTOMQUAD", "LEFTQUAD"};
constexpr const char* kHoleNames[] = {"UNKNOWN", "TWO", "THREE", "FOUR", "COIL"};
constexpr const char* kLocationNames[] = {"UNKNOWN", "TOP", "RIGHT", "BOTTOM", "LEFT"};
constexpr const char* kSlipSheetNames[] = {"NOSLIPSHEET", "EMPTY", "COPY"};
constexpr const char* kOrientationNames[] = {"UNKNOWN", "PORTRAIT", "LANDSCAPE", "REVPORTRAIT",
                                             "REVLANDSCAPE"};
constexpr const char* kMixedSizeNames[] = {"UNKNOWN", "NONE", "TYPE1", "TYPE2"};
constexpr const char* kBindMarginNames[] = {"UNKNOWN", "OFF", "TOP", "RIGHT", "BOTTOM", "LEFT"};
constexpr const char* kPageModeNames[] = {"UNKNOWN", "COLOR", "MONOCHROME", "EMPTY"};

// The items a form-registration job writes.
constexpr int kFormItems[] = {2, 3, 4, 9, 30, 31, 32, 34, 35, 36, 38};

void Set(RmJobInfo& r, int item, int32_t value)
{
    r.items[item] = value;
    r.present[item] = 1;
}

// Pages live in blocks of at most 1600 entries, each growing by 100, so a long job never has to
// move all its entries at once. The returned pointer holds only until the next append, which may
// reallocate the block. Allocation failure leaves as std::bad_alloc, which the two callers turn
// into -1.
RmJobInfoPage* AppendPage(RmJobInfo& r)
{
    if (r.pages.empty() || r.pages.back().size() >= kBlockLimit)
        r.pages.emplace_back().reserve(kBlockStep);
    std::vector<RmJobInfoPage>& block = r.pages.back();
    if (block.size() == block.capacity())
        block.reserve(block.size() + kBlockStep);
    block.emplace_back();
    ++r.items[kItemPageCount];
    return &block.back();
}

template <typename... A>
std::string Format(const char* format, A... args)
{
    char text[160];
    // snprintf returns the length the full text would have had, so the count is capped at the 159
    // characters that really are in the buffer.
    const int n = std::snprintf(text, sizeof(text), format, args...);
    return n > 0 ? std::string(text, std::min<size_t>(static_cast<size_t>(n), sizeof(text) - 1))
                 : std::string();
}

std::string Named(const char* format, const char* name)
{
    return name != nullptr ? Format(format, name) : std::string();
}

// A text field of the record as its trailer line may carry it: the record is filled in place and
// may hold anything, the line must stay one line.
std::string RecordText(const char* field, size_t size)
{
    // strnlen stops at the field's end, so a field filled without a terminating zero is not read
    // past. A text that the guard rejects counts as empty.
    return GuardJclText(std::string_view(field, strnlen(field, size)), EJclTextPlace::Comment,
                        CP_ACP)
        .value_or(std::string());
}

// Joins the parts that exist with colons. A page of size 210.0X297.0, tray 1 and duplex 0 starts
// with SIZE[210.0X297.0], then has its mode, and ends with INTRAY[1]:DUPLEX[SIMPLEX]. The prefix
// is there even when no part is, so a page entry always gives a line.
std::string PageLine(RmJobInfo& r, const RmJobInfoPage& page)
{
    std::string line = "PAGEINFO=";
    bool first = true;
    const auto add = [&](const std::string& part) {
        if (part.empty())
            return;
        if (!first)
            line += ':';
        line += part;
        first = false;
    };
    const std::string size = RecordText(page.size, sizeof(page.size));
    // A missing size only raises a warning flag in the record; the page's line is still written
    // with its other parts.
    if (r.present[kItemPageSize] && !size.empty())
        add("SIZE[" + size + "]");
    else
        r.warnings |= kJobInfoMissingItem;
    if (r.present[kItemPageMode]) {
        std::string mode =
            Named("MODE[%s]", NameAt(kPageModeNames, static_cast<int32_t>(page.mode)));
        // The colour count belongs to the mode and is added only behind MODE[...] of a colour
        // page, so it cannot appear alone.
        if (!mode.empty() && page.mode == kJobInfoPageColor && r.present[kItemPageColors])
            mode += Format(":COLORS[%d]", static_cast<int>(page.colorCount));
        add(mode);
    }
    if (r.present[kItemPageTray])
        add(Format("INTRAY[%u]", page.tray));
    if (r.present[kItemPageDuplex])
        add(Named("DUPLEX[%s]", NameAt(kDuplexNames, static_cast<int32_t>(page.duplex))));
    return line;
}

std::string Positive(const char* format, int32_t value)
{
    return value > 0 ? Format(format, value) : std::string();
}

// The text of one item; empty for no line.
std::string FormatJobInfoItem(RmJobInfo& r, int item, uint32_t page)
{
    const int32_t v = r.items[item];
    const int32_t jobType = r.items[kItemJobType];
    // A form-registration job is filtered here and not when the record is filled, so its record
    // may hold items that never reach the trailer, the version line among them.
    if (jobType == kJobInfoFormRegistration &&
        std::find(std::begin(kFormItems), std::end(kFormItems), item) == std::end(kFormItems))
        return {};
    switch (item) {
    case kItemVersion:
        return "VERSION=1.5.0";
    case kItemBegin:
        return "BEGIN";
    case kItemPdl: {
        const char* name = NameAt(kPdlNames, r.pdlType);
        const std::string version = RecordText(r.pdlVersion, sizeof(r.pdlVersion));
        return name != nullptr ? Format("PDLTYPE=PDL[%s]:VERSION[%s]", name, version.c_str())
                               : std::string();
    }
    case kItemJobType:
        return Named("JOBTYPE=%s", NameAt(kJobTypeNames, v));
    case kItemStoredJob:
        return Named("STOREDJOBTYPE=%s", NameAt(kStoredJobNames, v));
    case kItemJobCopies:
        return Positive("JOBCOPIES=%d", v);
    case kItemPageCopies:
        return Positive("PAGECOPIES=%d", v);
    case kItemDuplex:
        return Named("DUPLEXTYPE=%s", NameAt(kDuplexNames, v));
    case kItemColor:
        return Named("COLORMODE=%s", NameAt(kColorNames, v));
    case kItemNup:
        return Positive("NUP=%d", v);
    case kItemNupOrder:
        return Named("NUPEX=%s", NameAt(kNupOrderNames, v));
    case kItemPoster:
        return Positive("POSTER=%d", v);
    case kItemBooklet: {
        const char* name = NameAt(kBookletNames, v);
        if (name == nullptr)
            return {};
        // Types 0 and 1 have no threshold. For types 2 and 3 the line needs a positive one, and
        // without it the whole line is dropped, not just the THRESHOLD part.
        if (v <= 1)
            return Format("BOOKLETTYPE=TYPE[%s]", name);
        return r.threshold > 0 ? Format("BOOKLETTYPE=TYPE[%s]:THRESHOLD[%d]", name, r.threshold)
                               : std::string();
    }
    case kItemPageOrder:
        return Named("PAGEORDER=%s", NameAt(kPageOrderNames, v));
    case kItemStaple:
        return jobType == kJobInfoPrint ? Named("STAPLE=%s", NameAt(kOnOffNames, v))
                                        : std::string();
    case kItemStapleEx:
        return Named("STAPLEEX=%s", NameAt(kStapleExNames, v));
    case kItemSaddle:
        return Named("SADDLESTAPLE=%s", NameAt(kOffOnNames, v));
    case kItemPunch:
        return jobType == kJobInfoPrint ? Named("PUNCH=%s", NameAt(kOnOffNames, v)) : std::string();
    case kItemPunchEx: {
        const char* holes = NameAt(kHoleNames, v);
        if (holes == nullptr)
            return {};
        // Location 0 means none is known, and the line then carries the holes alone. A location
        // outside the name table drops the line.
        if (r.punchLocation == 0)
            return Format("PUNCHEX=HOLES[%s]", holes);
        const char* location = NameAt(kLocationNames, r.punchLocation);
        return location != nullptr ? Format("PUNCHEX=HOLES[%s]:LOCATION[%s]", holes, location)
                                   : std::string();
    }
    case kItemSlipSheet:
        return Named("SLIPSHEET=%s", NameAt(kSlipSheetNames, v));
    case kItemTonerSave:
        return Named("TONERSAVE=%s", NameAt(kOffOnNames, v));
    case kItemOrientation:
        return Named("ORIENTATION=%s", NameAt(kOrientationNames, v));
    case kItemMixedSize:
        return Named("MIXEDSIZETYPE=%s", NameAt(kMixedSizeNames, v));
    case kItemBindMargin:
        return Named("BINDMARGIN=%s", NameAt(kBindMarginNames, v));
    case kItemCud:
        return Named("CUD=%s", NameAt(kOffOnNames, v));
    case kItemPhysicalPages:
        // The value is stored signed, so it goes back through uint32_t to print counts above
        // 2147483647 as positive numbers.
        return Format("PHYSICALPAGES=%lu", static_cast<unsigned long>(static_cast<uint32_t>(v)));
    case kItemLogicalPages:
        return Format("LOGICALPAGES=%lu", static_cast<unsigned long>(static_cast<uint32_t>(v)));
    case kItemEstimatedSheets:
        return Format("ESTIMATEDSHEETS=%lu", static_cast<unsigned long>(static_cast<uint32_t>(v)));
    case kItemPassThrough:
        return v != 0 ? "PASSTHROUGH=ON" : "PASSTHROUGH=OFF";
    case kItemPageInfoBegin:
        return "PAGEINFOBEGIN";
    case kItemPageLine: {
        // Pages are counted from 1 in the resume position but from 0 in the page list.
        const RmJobInfoPage* entry = JobInfoPageAt(r, page - 1);
        return entry != nullptr ? PageLine(r, *entry) : std::string();
    }
    case kItemPageInfoEnd:
        return "PAGEINFOEND";
    case kItemEnd:
        return "END";
    default:
        return {};
    }
}

// Only notes missing items in the warnings and stops nothing. Item 35 is marked when the record
// has pages, so a job without pages always gets the warning. A record without a job type is
// checked against the shorter list.
void CheckRequiredItems(RmJobInfo& r)
{
    constexpr int kPrintItems[] = {3, 4, 6, 7, 35, 40};
    constexpr int kOtherItems[] = {3, 4, 35, 40};
    const bool print = r.present[kItemJobType] && r.items[kItemJobType] == kJobInfoPrint;
    const auto check = [&](const auto& items) {
        for (int item : items)
            if (!r.present[item])
                r.warnings |= kJobInfoMissingItem;
    };
    if (print)
        check(kPrintItems);
    else
        check(kOtherItems);
}

} // namespace

void CreateJobInfoRecord(RmJobInfo& record)
{
    record = RmJobInfo{};
    // These three lines frame the trailer and depend on no job data, so they are marked at once.
    record.present[kItemVersion] = record.present[kItemBegin] = record.present[kItemEnd] = 1;
}

size_t JobInfoPageCount(const RmJobInfo& record)
{
    size_t count = 0;
    for (const auto& block : record.pages)
        count += block.size();
    return count;
}

// Walks the blocks and takes each one's size off the index. With a full first block of 1600, index
// 1700 becomes 100 in the second block.
const RmJobInfoPage* JobInfoPageAt(const RmJobInfo& record, size_t index)
{
    for (const auto& block : record.pages) {
        if (index < block.size())
            return &block[index];
        index -= block.size();
    }
    return nullptr;
}

// The mapping is not monotonic: bin 2 gives tray 3 and bin 3 gives tray 2. A bin that is not
// listed gets 32768, the same number as bin 277.
uint32_t JobInfoTrayOfBin(uint16_t bin)
{
    struct CRow
    {
        uint16_t bin;
        uint32_t tray;
    };
    constexpr CRow kRows[] = {
        {1, 1},   {2, 3},   {3, 2},     {4, 5},     {7, 0},       {257, 4}, {260, 5}, {261, 3},
        {262, 4}, {264, 8}, {265, 201}, {266, 202}, {267, 203},   {268, 7}, {271, 2}, {272, 1},
        {273, 6}, {274, 6}, {275, 6},   {276, 7},   {277, 32768}, {283, 6}, {285, 2}, {286, 3},
    };
    for (const CRow& row : kRows)
        if (row.bin == bin)
            return row.tray;
    return 32768;
}

int AddPageJobInfo(RmJobInfo& r, const RmJobInfoPageFacts& f)
{
    // A form has one page entry at most; later pages are accepted without being recorded.
    if (f.formCreation && JobInfoPageCount(r) > 0)
        return 0;
    RmJobInfoPage* page = nullptr;
    try {
        page = AppendPage(r);
    } catch (const std::bad_alloc&) {
        return -1;
    }

    // The shorter side comes first whatever the orientation, so landscape and portrait sheets
    // print alike. Sides are in tenths: 2970 by 2100 becomes 210.0X297.0, with a leading asterisk
    // for a custom size.
    const int shortSide = std::min(f.paperWidth, f.paperHeight);
    const int longSide = std::max(f.paperWidth, f.paperHeight);
    std::snprintf(page->size, sizeof(page->size), f.customSize ? "*%d.%dX%d.%d" : "%d.%dX%d.%d",
                  shortSide / 10, shortSide % 10, longSide / 10, longSide % 10);
    r.present[kItemPageSize] = 1;

    // An empty page stays empty whatever the colour mode says, which keeps it out of the physical
    // page count. Otherwise an explicit colour mode decides, and only mode 0 looks at the page's
    // own content: colour needs a mode word other than 1 together with colour class 2.
    if (f.pageModeWord == 0)
        page->mode = kJobInfoPageEmpty;
    else if (f.colorMode == 2)
        page->mode = kJobInfoPageColor;
    else if (f.colorMode == 1)
        page->mode = kJobInfoPageMono;
    else if (f.colorMode != 0)
        page->mode = kJobInfoPageUnknown;
    else
        page->mode =
            f.pageModeWord != 1 && f.pageColorClass == 2 ? kJobInfoPageColor : kJobInfoPageMono;
    page->colorCount = f.colorSetCollect && page->mode == kJobInfoPageColor ? f.colorCount : 0;
    r.present[kItemPageMode] = r.present[kItemPageColors] = 1;

    page->tray = JobInfoTrayOfBin(f.bin);
    r.present[kItemPageTray] = 1;

    // The result indexes kDuplexNames: 0 SIMPLEX, 1 DUPLEX, 2 TUMBLE. The sources number the two
    // kinds differently: duplexMode 1 is tumble and 2 is duplex, while the per-sheet setting uses
    // 2 for duplex and 3 for tumble. A booklet is always tumble.
    if (f.booklet)
        page->duplex = 2;
    else if (f.duplexPerSheet)
        page->duplex = f.sheetDuplexSetting == 2 ? 1 : f.sheetDuplexSetting == 3 ? 2 : 0;
    else
        page->duplex = f.duplexMode == 1 ? 2 : f.duplexMode == 2 ? 1 : 0;
    r.present[kItemPageDuplex] = 1;
    return 0;
}

int AddBannerPageJobInfo(RmJobInfo& r, uint8_t coverSizeByte, uint32_t& sheetsCounted)
{
    RmJobInfoPage* page = nullptr;
    try {
        page = AppendPage(r);
    } catch (const std::bad_alloc&) {
        return -1;
    }
    // Byte 2 is A4 and 0 is Letter. For other values the size stays as the new entry has it.
    if (coverSizeByte == 2)
        std::strcpy(page->size, "210.0X297.0");
    else if (coverSizeByte == 0)
        std::strcpy(page->size, "215.9X279.4");
    page->mode = kJobInfoPageMono;
    // The size item is not marked here. It is marked by AddPageJobInfo, so the cover sheet's SIZE
    // part depends on an ordinary page having been recorded too.
    for (int item : {kItemPageMode, kItemPageColors, kItemPageTray, kItemPageDuplex})
        r.present[item] = 1;
    // The cover sheet is paper as well, so it enters the caller's sheet count, from which the
    // estimate is made.
    ++sheetsCounted;
    return 0;
}

void FillJobInfoRecord(RmJobInfo& r, const RmJobOptions& o, const RmLayoutState& l,
                       const RmJobInfoJobFacts& job)
{
    // 3 selects PCLXL in kPdlNames. The version is packed one number to a byte, so 0x030100 prints
    // as 3.1.0.
    r.pdlType = 3;
    std::snprintf(r.pdlVersion, sizeof(r.pdlVersion), "%d.%d.%d", (o.xlVersion >> 16) & 0xFF,
                  (o.xlVersion >> 8) & 0xFF, o.xlVersion & 0xFF);
    r.present[kItemPdl] = 1;

    int32_t jobType = kJobInfoPrint;
    // Form creation is tested first and wins even when the job is also a fax.
    if (o.formCreation)
        jobType = kJobInfoFormRegistration;
    else if (job.directFaxSubJobs || o.jobType == kJobTypeFax)
        jobType = kJobInfoDirectFax;
    Set(r, kItemJobType, jobType);
    // The values index kStoredJobNames, and a job type not listed here is IMMEDIATE.
    const int32_t stored = o.jobType == kJobTypeSecure    ? 1
                           : o.jobType == kJobTypeSample  ? 2
                           : o.jobType == kJobTypeMailBox ? 5
                           : o.jobType == kJobTypeDelayed ? 3
                                                          : 0;
    Set(r, kItemStoredJob, stored);

    int32_t jobCopies = 1;
    int32_t pageCopies = 1;
    // At most one of the two counts differs from 1. Three collated copies give JOBCOPIES=3 and
    // PAGECOPIES=1, uncollated ones the reverse. With driverCollate both stay 1.
    if (!o.driverCollate) {
        if (o.collateOn || o.jobType == kJobTypeSample)
            jobCopies = o.copies;
        else
            pageCopies = o.copies;
    }
    Set(r, kItemJobCopies, jobCopies);
    Set(r, kItemPageCopies, pageCopies);
    Set(r, kItemDuplex, o.booklet || l.duplexMode == 1 ? 2 : l.duplexMode == 2 ? 1 : 0);
    // The values index kColorNames. Colour modes other than 0, 1 and 2 count as UNICOLOR, and the
    // dual-colour option matters only in mode 0, where the default is COLOR.
    int32_t colour = 1;
    if (o.colorMode == 1)
        colour = 0;
    else if (o.colorMode == 2)
        colour = 1;
    else if (o.colorMode != 0)
        colour = 2;
    else if (o.dualColor != 0)
        colour = 3;
    Set(r, kItemColor, colour);
    Set(r, kItemNup, l.nupCells);
    Set(r, kItemPoster, o.poster ? o.posterColumns * o.posterRows : 1);

    if (!o.booklet) {
        Set(r, kItemBooklet, 0);
        r.threshold = 1;
    } else if (o.bookletKind == 2 || o.bookletKind == 1) {
        Set(r, kItemBooklet, o.bookletKind == 2 ? 3 : 2);
        r.threshold = o.bookletSubsetSheets;
    } else {
        Set(r, kItemBooklet, o.bookletKind == 0 ? 1 : 0);
    }
    Set(r, kItemPageOrder, o.reverseOrder ? 1 : 0);
    Set(r, kItemStaple, o.stapleInMenu ? 0 : 1);
    Set(r, kItemPunch, o.punchInMenu ? 0 : 1);
    Set(r, kItemSlipSheet, o.slipSheetMode == 1 ? 1 : o.slipSheetMode == 2 ? 2 : 0);
    Set(r, kItemTonerSave, o.setting1320 ? 1 : 0);
    if (job.logicalPagesValid)
        Set(r, kItemLogicalPages, static_cast<int32_t>(job.logicalPages));
    // A negative copy count would turn into a huge unsigned number in the products below, so it is
    // held at 0.
    const auto copies = static_cast<uint32_t>(std::max<int16_t>(o.copies, 0));
    uint32_t sheets = copies * job.sheetsCounted;
    // A booklet sheet takes four sides, rounded up: 10 sides give (10 + 3) / 4 = 3 sheets, and 2
    // copies make 6. A poster multiplies instead: 2 rows by 2 columns, 5 sheets and 3 copies make
    // 60.
    if (o.booklet)
        sheets = ((job.sidesWritten + 3) / 4) * copies;
    else if (o.poster)
        sheets = copies * static_cast<uint32_t>(o.posterRows * o.posterColumns) * job.sheetsCounted;
    else if (o.formCreation)
        sheets = 0;
    Set(r, kItemEstimatedSheets, static_cast<int32_t>(sheets));
    Set(r, kItemPassThrough, job.passThrough ? 1 : 0);

    // The items below are filled only with the extension on. Without it they stay absent and have
    // no lines.
    if (!o.jobInfoExtension)
        return;
    Set(r, kItemOrientation, job.jobFeedCode >= 1 && job.jobFeedCode <= 4 ? job.jobFeedCode : 0);
    // The order is recorded only where it fits the cell count: 1 or 2 for two cells, 3 to 6 for
    // four or more. Any other pairing leaves the item out.
    if ((l.nupCells == 2 && (l.nupOrder == 1 || l.nupOrder == 2)) ||
        (l.nupCells > 3 && l.nupOrder >= 3 && l.nupOrder <= 6))
        Set(r, kItemNupOrder, l.nupOrder);
    Set(r, kItemSaddle, o.biFoldStapleMulti ? 1 : 0);
    struct CCode
    {
        uint16_t code;
        int32_t index;
    };
    // Codes that differ only by 0x1000 share a position: 0x0101 and 0x1101 are both TOPDUAL. An
    // unlisted code leaves the item absent.
    constexpr CCode kStaples[] = {
        {0x0101, 2}, {0x1101, 2}, {0x0103, 1},  {0x1103, 1},  {0x0104, 3},
        {0x1104, 3}, {0x0202, 6}, {0x1202, 6},  {0x0203, 7},  {0x1203, 7},
        {0x0204, 5}, {0x1204, 5}, {0x0303, 8},  {0x1303, 8},  {0x0404, 4},
        {0x1404, 4}, {0x0909, 9}, {0x0A0A, 11}, {0x0B0B, 12}, {0x0C0C, 10},
    };
    const auto staple = static_cast<uint16_t>(o.infoStapleCode);
    for (const CCode& row : kStaples)
        if (row.code == staple)
            Set(r, kItemStapleEx, row.index);
    if (o.punchInMenu) {
        // Maps the setting to kHoleNames, which orders the hole counts differently: setting 1
        // gives index 3, FOUR, and setting 2 gives index 2, THREE.
        constexpr int32_t kHoles[] = {1, 3, 2, 4};
        if (o.infoSetting445 < std::size(kHoles)) {
            Set(r, kItemPunchEx, kHoles[o.infoSetting445]);
            const auto punch = static_cast<uint16_t>(o.infoPunchCode);
            r.punchLocation = punch == 0x0101   ? 1
                              : punch == 0x0202 ? 3
                              : punch == 0x0303 ? 4
                              : punch == 0x0404 ? 2
                                                : 0;
        }
    }
    if (o.mixedSizeMode >= 1 && o.mixedSizeMode <= 3)
        Set(r, kItemMixedSize, static_cast<int32_t>(o.mixedSizeMode));
    // Translates the shift edge into the order of kBindMarginNames: edges 0 to 4 become OFF, LEFT,
    // RIGHT, TOP and BOTTOM.
    constexpr int32_t kBindMargins[] = {1, 5, 3, 2, 4};
    if (l.marginShiftEdge >= 0 && l.marginShiftEdge <= 4)
        Set(r, kItemBindMargin, kBindMargins[l.marginShiftEdge]);
    Set(r, kItemCud, o.setting29253 ? 1 : 0);
}

// Resumable: resumeItem and resumePage in the record name the next line to write, and resumeItem 0
// marks the first call. Between the calls of one trailer the record must not be changed, since the
// totals are not worked out again.
int FormatJobInfoLines(RmJobInfo& r, char* buffer, size_t size, int& more, uint32_t& warnings)
{
    more = 0;
    if (buffer == nullptr)
        return -1;
    const size_t pageCount = JobInfoPageCount(r);
    if (r.resumeItem == 0) {
        size_t physical = 0;
        for (size_t i = 0; i < pageCount; ++i)
            if (JobInfoPageAt(r, i)->mode != kJobInfoPageEmpty)
                ++physical;
        // Without pages the PAGEINFO frame is not marked, and the physical page count is left out
        // too.
        if (pageCount > 0) {
            Set(r, kItemPhysicalPages, static_cast<int32_t>(physical));
            r.present[kItemPageInfoBegin] = r.present[kItemPageLine] = r.present[kItemPageInfoEnd] =
                1;
        }
        CheckRequiredItems(r);
        r.resumeItem = 1;
        r.resumePage = 1;
    }

    size_t written = 0;
    // The terminator length comes from the record and is capped at 2 so that the view stays within
    // the bytes used for it.
    const std::string_view terminator(reinterpret_cast<const char*>(r.terminator),
                                      std::min<uint32_t>(r.terminatorLength, 2));
    // The page position goes back to 1 with each new item, so only a call that stopped within the
    // page lines resumes at a later page.
    for (; r.resumeItem <= kJobInfoLastItem; ++r.resumeItem, r.resumePage = 1) {
        const int item = static_cast<int>(r.resumeItem);
        if (!r.present[item])
            continue;
        for (;;) {
            const std::string text = FormatJobInfoItem(r, item, r.resumePage);
            // The prefix is 23 bytes, so VERSION=1.5.0 with a two-byte terminator needs 23 + 13 +
            // 2 = 38. A line that fits exactly is accepted. `written` never exceeds `size`, so the
            // subtraction below cannot wrap.
            const size_t length = kLinePrefix.size() + text.size() + terminator.size();
            if (!text.empty()) {
                if (length > size - written) {
                    // A line never straddles two calls; one that no call can hold ends the lines.
                    if (written == 0)
                        return -1;
                    // The resume position still names the line that did not fit, so the next call
                    // begins with it.
                    more = 1;
                    warnings = r.warnings;
                    return static_cast<int>(written);
                }
                std::memcpy(buffer + written, kLinePrefix.data(), kLinePrefix.size());
                std::memcpy(buffer + written + kLinePrefix.size(), text.data(), text.size());
                std::memcpy(buffer + written + kLinePrefix.size() + text.size(), terminator.data(),
                            terminator.size());
                written += length;
            }
            // Only item 35 repeats, once per page; an entry without text is passed over and the
            // next one still comes.
            if (item != kItemPageLine || r.resumePage >= pageCount)
                break;
            ++r.resumePage;
        }
    }
    // Set to 1 and not 0: a further call repeats all the lines but not the first call's counting
    // and checking.
    r.resumeItem = 1;
    r.resumePage = 1;
    warnings = r.warnings;
    return static_cast<int>(written);
}

} // namespace Qvpf
