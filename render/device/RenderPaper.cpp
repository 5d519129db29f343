// Paper selection and surface geometry of the render device.
#include "render/device/RenderPaper.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "core/util/TextConvert.h"
#include "render/devicedata/DdObject.h"
#include "render/base/RmSpoolerForms.h"
#include "render/settings/RmSettingReaders.h"
#include "render/settings/RmSettings.h"
#include "render/base/RmUtil.h"
#include "render/device/PaperUtility.h"
#include "render/base/RenderBridge.h"
#include "render/xl/XlOperators.h"
#include "platform/WinMemory.h"

namespace Qvpf {

namespace {

// DEVMODE fields of setting 6.
constexpr uint32_t kFieldPaperSize = 0x2;
constexpr uint32_t kFieldPaperLength = 0x4;
constexpr uint32_t kFieldPaperWidth = 0x8;
constexpr uint32_t kFieldScale = 0x10;
constexpr uint32_t kFieldFormName = 0x10000;

// A device-data paper's measures in tenths of a millimetre, the unit SetPaperSizeTenths takes. A
// fixed paper has equal smallest and largest sizes; a custom one spans a range between them.
struct PaperGeometry
{
    DdPair size;      // fixed or smallest size
    DdPair maxSize;   // largest size
    DdPair margin1;   // left, top
    DdPair margin2;   // right, bottom
    DdPair printable; // printable size
    // Largest printable size. Zero or less on an axis means no limit there: SetCustomPaper and
    // ComputeSurface both test for a positive value before applying it.
    DdPair maxPrintable;
};

DdPaperObject* PaperOf(DdObject* object)
{
    return object != nullptr ? std::get_if<DdPaperObject>(&object->body) : nullptr;
}

// Flattens the object's three slots: sizes from slot 0, margins from slot 1, printable limits from
// slot 2. A null object, or one that holds no paper, gives an empty geometry instead of failing.
PaperGeometry GeometryOf(const DdObject* object)
{
    const auto* paper = object != nullptr ? std::get_if<DdPaperObject>(&object->body) : nullptr;
    if (paper == nullptr)
        return {};
    return {paper->slots[0].first,  paper->slots[0].second, paper->slots[1].first,
            paper->slots[1].second, paper->slots[2].first,  paper->slots[2].second};
}

// An empty geometry has equal sizes too and so counts as fixed; test the object for null before
// relying on the answer.
bool IsFixedSize(const DdObject* object)
{
    const PaperGeometry g = GeometryOf(object);
    return g.size.x == g.maxSize.x && g.size.y == g.maxSize.y;
}

// Both ends of the range count as inside. Width and height are in tenths of a millimetre and are
// not tried the other way round.
bool IsSizeInPaperRange(const DdObject* object, int32_t width, int32_t height)
{
    const PaperGeometry g = GeometryOf(object);
    return width >= g.size.x && width <= g.maxSize.x && height >= g.size.y && height <= g.maxSize.y;
}

COemPDEVUni* OemOf(RmPdev* pdev)
{
    return pdev != nullptr ? pdev->oemPdev : nullptr;
}

// Looks the id up in the record's device data and lays the OEM's printable-area values over the
// result, so callers get an object that is ready to use and theirs to keep. Ids outside 1 to
// 65535, an unknown id or absent device data give null.
std::unique_ptr<DdObject> ReadPaperObject(RmPdev* pdev, int32_t id)
{
    std::unique_ptr<DdObject> object;
    if (pdev->deviceData == nullptr || id <= 0 || id > UINT16_MAX ||
        FindDdPaperObject(&pdev->deviceData->ddd, &pdev->deviceData->cdd, static_cast<uint16_t>(id),
                          object) != kDdOk)
        return nullptr;
    ApplyPrintableArea(pdev, object.get());
    return object;
}

// Clearing the whole array first leaves a terminator after the copy, and a longer name is cut to
// fit. Because of that clearing, `name` must not be a view into this record's own formName.
void SetFormName(RmPaperRecord& record, std::u16string_view name)
{
    std::fill(std::begin(record.formName), std::end(record.formName), 0);
    name.copy(record.formName, std::min(name.size(), std::size(record.formName) - 1));
}

std::u16string FormNameOf(const RmPaperRecord& record)
{
    return {record.formName, std::find(std::begin(record.formName), std::end(record.formName), 0)};
}

void SetPaperSizeTenths(RmPaperRecord& record, int32_t width, int32_t height)
{
    record.paperWidth = TenthsMmToPaperUnits(width);
    record.paperHeight = TenthsMmToPaperUnits(height);
}

// The object's margins on the record's paper; edge-to-edge prints on the whole sheet. False
// when the margins leave nothing to print on.
bool ApplyMarginsToPaper(RmPaperRecord& record, const DdObject* object, bool edgeToEdge)
{
    if (edgeToEdge) {
        record.printableLeft = record.printableTop = 0;
        record.printableRight = record.paperWidth;
        record.printableBottom = record.paperHeight;
        return true;
    }
    const PaperGeometry g = GeometryOf(object);
    // Negative margins in the device data count as zero.
    const uint32_t left = TenthsMmToPaperUnits(std::max<int16_t>(g.margin1.x, 0));
    const uint32_t top = TenthsMmToPaperUnits(std::max<int16_t>(g.margin1.y, 0));
    const uint32_t right = TenthsMmToPaperUnits(std::max<int16_t>(g.margin2.x, 0));
    const uint32_t bottom = TenthsMmToPaperUnits(std::max<int16_t>(g.margin2.y, 0));
    // The sums are taken in 64 bits so that two large margins cannot wrap round and pass the test.
    // On false the record's printable fields keep what they held before.
    if (static_cast<uint64_t>(left) + right >= record.paperWidth ||
        static_cast<uint64_t>(top) + bottom >= record.paperHeight)
        return false;
    record.printableLeft = left;
    record.printableTop = top;
    record.printableRight = record.paperWidth - right;
    record.printableBottom = record.paperHeight - bottom;
    return true;
}

bool EdgeToEdge(RmPdev* pdev)
{
    return GetSettingShort(pdev, kRmSettingEdgeToEdge) == 1;
}

// The record's paper, margins and form name from the object.
void FillPaperRecordFromObject(RmPdev* pdev, RmPaperRecord& record,
                               std::unique_ptr<DdObject> object)
{
    // A paper with a size range is set up at its smallest size. Should the margins not fit, the
    // printable fields stay as they were, which is why callers pass a freshly reset record.
    const PaperGeometry g = GeometryOf(object.get());
    SetPaperSizeTenths(record, g.size.x, g.size.y);
    (void)ApplyMarginsToPaper(record, object.get(), EdgeToEdge(pdev));
    // A name already in the record wins over the object's. This has to run before the object is
    // moved into the record below.
    if (FormNameOf(record).empty())
        if (const DdPaperObject* paper = PaperOf(object.get()))
            SetFormName(record, paper->name);
    record.paperObject = std::move(object);
}

// The name of the printer's form of the record's size, when one has it.
void FillFormNameFromPrinter(RmPdev* pdev, RmPaperRecord& record)
{
    const int32_t width = PaperUnitsToTenthsMm(record.paperWidth);
    const int32_t height = PaperUnitsToTenthsMm(record.paperHeight);
    // Form positions start at 1. The first position that cannot be read ends the search, and the
    // upper bound stops it on a printer that keeps answering.
    for (DWORD position = 1; position <= 1024; ++position) {
        PrinterFormSize form;
        if (GetPrinterFormSize(pdev->printer, nullptr, position, &form) != kFormOk)
            return;
        // One tenth of a millimetre of slack absorbs the rounding between paper units, tenths and
        // the form's own size.
        if (std::abs(form.width - width) <= 1 && std::abs(form.height - height) <= 1) {
            SetFormName(record, std::u16string_view(form.name, std::find(std::begin(form.name),
                                                                         std::end(form.name), 0) -
                                                                   form.name));
            return;
        }
    }
}

} // namespace

// Sets the record to a free size in tenths of a millimetre, using the margins of the general
// custom paper. On 0 the record may already hold a new name or size, so the caller has to reset
// it, as SelectCurrentPaper does by falling back to SetupDefaultPaper.
int SetCustomPaper(RmPdev* pdev, RmPaperRecord& record, int32_t width, int32_t height,
                   std::u16string_view formName)
{
    if (!formName.empty()) {
        const std::u16string name(formName);
        PrinterFormSize form;
        // A form the printer knows replaces the given size. An unknown name leaves width and
        // height alone, so a call with 0 and 0 then fails at the check below.
        if (GetPrinterFormSize(pdev->printer, name.c_str(), 0, &form) == kFormOk) {
            width = form.width;
            height = form.height;
            SetFormName(record, name);
        }
    }
    if (width <= 0 || height <= 0)
        return 0;
    SetPaperSizeTenths(record, width, height);
    std::unique_ptr<DdObject> custom = ReadPaperObject(pdev, kPaperIdGeneralCustom);
    if (!custom)
        return 0;
    const PaperGeometry g = GeometryOf(custom.get());
    int32_t left = g.margin1.x;
    int32_t top = g.margin1.y;
    int32_t right = g.margin2.x;
    int32_t bottom = g.margin2.y;
    // Past the printable maximum the margins share what is left, the left (top) one the
    // larger half.
    if (g.maxPrintable.x > 0 && width > g.maxPrintable.x + left + right) {
        // With a width of 3201, a printable maximum of 2970 and margins of 40 each, 3201 exceeds
        // 3050. The spare 231 is then split into 116 on the left and 115 on the right.
        const int32_t spare = width - g.maxPrintable.x;
        left = spare - spare / 2;
        right = spare / 2;
    }
    if (g.maxPrintable.y > 0 && height > g.maxPrintable.y + top + bottom) {
        const int32_t spare = height - g.maxPrintable.y;
        top = spare - spare / 2;
        bottom = spare / 2;
    }
    char unitText[16] = {};
    if (GetDescriptionKeywordA(pdev->oemPdev, "*RMUserPaperUnit:", sizeof(unitText), unitText)) {
        const int32_t unit = std::atoi(unitText);
        // Text that is no number reads as 0 and is skipped, as is a unit of 1. With a unit of 10,
        // a width of 2105 adds 5 to the right margin, so the odd remainder of the sheet is not
        // printed on.
        if (unit > 1) {
            right += width % unit;
            bottom += height % unit;
        }
    }
    // Checked before edge-to-edge clears the margins, so a sheet too small for them is refused in
    // that mode as well.
    if (left + right >= width || top + bottom >= height)
        return 0;
    if (EdgeToEdge(pdev))
        left = top = right = bottom = 0;
    record.printableLeft = TenthsMmToPaperUnits(left);
    record.printableTop = TenthsMmToPaperUnits(top);
    // The right and bottom fields are positions measured from the left and top edges, not margin
    // widths, hence the subtraction.
    record.printableRight = record.paperWidth - TenthsMmToPaperUnits(right);
    record.printableBottom = record.paperHeight - TenthsMmToPaperUnits(bottom);
    record.paperObject = std::move(custom);
    record.substitute = 0;
    return 1;
}

namespace {

// Copies the text out of the settings; a setting without a value gives an empty string.
std::u16string SettingText(RmPdev* pdev, uint16_t id)
{
    const auto* text =
        reinterpret_cast<const char16_t*>(GetRmSettingValue(pdev, id, kRmTypeString));
    return text != nullptr ? std::u16string(text) : std::u16string();
}

uint32_t StreamVersion(RmPdev* pdev)
{
    if (pdev == nullptr)
        return kXlVersion20;
    const uint32_t value =
        static_cast<uint32_t>(GetRmSettingValue(pdev, kRmSettingStreamVersion, kRmTypeUInt32));
    // Clamping keeps an unset or odd setting within the two stream versions handled here.
    return std::clamp(value, kXlVersion20, kXlVersion21);
}

// The scale in percent. It counts when the DEVMODE fields mark it as set, and a value of zero or
// less becomes 100, because FillGdiInfo divides by the result.
int32_t ScaleOf(RmPdev* pdev)
{
    const int32_t scale = (GetDevmodeFieldsSetting(pdev) & kFieldScale) != 0
                              ? GetSettingShort(pdev, kRmSettingScale)
                              : 100;
    return scale > 0 ? scale : 100;
}

ULONG HalftonePatternSize(int32_t dpi)
{
    // Rows must stay in ascending order, since the first bound above the resolution wins. The
    // bounds are exclusive: 600 dpi gives 7, 1200 gives 11, and 2400 or more gives 15.
    constexpr struct
    {
        int32_t below;
        ULONG size;
    } kSizes[] = {{180, 3}, {400, 5}, {900, 7}, {1200, 9}, {1800, 11}, {2400, 13}};
    for (const auto& row : kSizes)
        if (dpi < row.below)
            return row.size;
    return 15;
}

} // namespace

// Paper units are 18432 to the inch. The result is cut, not rounded: 2100 tenths (210 mm) become
// 152390 units. Negative input gives 0.
uint32_t TenthsMmToPaperUnits(int64_t tenths)
{
    return static_cast<uint32_t>(std::max<int64_t>(tenths, 0) * 100 * 18432 / 25400);
}

int32_t PaperUnitsToTenthsMm(int64_t units)
{
    // Goes through micrometres and rounds to the nearest tenth, which undoes the cut made on the
    // way in: 152390 units are 209999 micrometres, and adding 50 before dividing by 100 gives 2100
    // again.
    return static_cast<int32_t>((units * 25400 / 18432 + 50) / 100);
}

uint32_t MicronsToPaperUnits(int64_t microns)
{
    return static_cast<uint32_t>(std::max<int64_t>(microns, 0) * 18432 / 25400);
}

int32_t TenthsMmToPixels(int64_t tenths, int32_t dpi)
{
    const int64_t product = tenths * dpi;
    int64_t pixels = product / 254;
    // Looks at the first decimal of the quotient and rounds up from 5. At 600 dpi, 2100 tenths
    // give 4960 remainder 160; the decimal is 6, so the result is 4961 pixels.
    if (10 * (product % 254) / 254 > 4)
        ++pixels;
    return static_cast<int32_t>(pixels);
}

bool IsCustomPaperId(int32_t id)
{
    // Both ends of the ranges are included. ApplyPrintableArea uses this test to choose between
    // the custom-paper limits and the values kept for a single paper and form.
    return id == 256 || (id >= 262 && id <= 266) || (id >= 287 && id <= 301);
}

// Overwrites the object's margins and printable sizes in place with what the OEM PDEV supplies;
// where it supplies nothing, the device data's values stand. ReadPaperObject runs it on the
// objects it returns, so the geometry read later already includes these values.
void ApplyPrintableArea(RmPdev* pdev, DdObject* object)
{
    DdPaperObject* paper = PaperOf(object);
    if (pdev == nullptr || paper == nullptr)
        return;
    COemPDEVUni* oem = OemOf(pdev);
    DdGeometry& margins = paper->slots[1];
    DdGeometry& printable = paper->slots[2];
    int32_t a = 0;
    int32_t b = 0;
    if (IsCustomPaperId(object->key)) {
        // Starts from the device data's origin and follows an override, so that the minimum
        // printable size further down is worked out with the origin in force.
        int32_t originX = margins.first.x;
        int32_t originY = margins.first.y;
        if (GetCustomPrintableOrigin(oem, &a, &b)) {
            // For custom papers a zero means no value for that axis, and the device data's number
            // stays.
            if (a != 0)
                originX = margins.first.x = static_cast<int16_t>(a);
            if (b != 0)
                originY = margins.first.y = static_cast<int16_t>(b);
        }
        if (GetMaxPrintableSize(oem, &a, &b)) {
            if (a != 0)
                printable.second.x = static_cast<int16_t>(a);
            if (b != 0)
                printable.second.y = static_cast<int16_t>(b);
        }
        if (GetMinCustomPaperSize(oem, &a, &b)) {
            // The smallest printable size is the smallest sheet less the origin on both sides: a
            // 900 wide minimum with an origin of 42 leaves 816.
            printable.first.x = static_cast<int16_t>(a - 2 * originX);
            printable.first.y = static_cast<int16_t>(b - 2 * originY);
        }
        return;
    }
    const std::u16string form = paper->name;
    const int16_t id = static_cast<int16_t>(object->key);
    if (GetPrintableOrigin(oem, id, form.c_str(), &a, &b)) {
        // Unlike the custom branch, a successful answer replaces both numbers here, zeros
        // included.
        margins.first = {static_cast<int16_t>(a), static_cast<int16_t>(b)};
    }
    if (GetPrintableArea(oem, id, form.c_str(), &a, &b)) {
        printable.first = {static_cast<int16_t>(a), static_cast<int16_t>(b)};
    }
}

int SetupDefaultPaper(RmPdev* pdev, RmPaperRecord* record)
{
    if (pdev == nullptr || record == nullptr)
        return 0;
    char name[32] = {};
    const int16_t id = GetDefaultPaperId(OemOf(pdev), name, sizeof(name));
    // Read before the record is reset, so an unknown default paper leaves the caller's record
    // unchanged.
    std::unique_ptr<DdObject> object = ReadPaperObject(pdev, id);
    if (!object)
        return 0;
    *record = RmPaperRecord{};
    // The last byte is left out, so the zero from the reset still ends the text.
    std::memcpy(record->paperOption, name, sizeof(record->paperOption) - 1);
    FillPaperRecordFromObject(pdev, *record, std::move(object));
    return record->paperWidth > 0 && record->paperHeight > 0 ? 1 : 0;
}

// Fills the record with the job's paper in portrait terms. The sources are tried in order: a fixed
// paper of the device data, the option's own size and imageable area, then the DEVMODE's length
// and width, its form name and its paper size; the default paper comes last.
int SelectCurrentPaper(RmPdev* pdev, RmPaperRecord* record)
{
    if (pdev == nullptr || record == nullptr)
        return 0;
    RmPaperRecord& r = *record;
    r = RmPaperRecord{};
    COemPDEVUni* oem = OemOf(pdev);
    const uint32_t fields = GetDevmodeFieldsSetting(pdev);
    (void)GetPaperSizeOptionA(oem, r.paperOption);
    const std::string option = r.paperOption;
    const int16_t id = GetPaperSizeIdOf(oem);
    WCHAR formName[32] = {};
    if (GetFormNameW(oem, option.c_str(), formName))
        SetFormName(r, formName);
    else if ((fields & kFieldFormName) != 0)
        SetFormName(r, SettingText(pdev, kRmSettingFormName));

    // A paper of the device data.
    if (id != 0 && id != kPaperIdCustom) {
        // An object that cannot be read, a form the printer does not know, a paper with a size
        // range or margins that do not fit all fall through to the sources below. The form name
        // set here stays in the record meanwhile.
        if (std::unique_ptr<DdObject> object = ReadPaperObject(pdev, id)) {
            // The form the description names, else the one the device data names.
            PrinterFormSize form;
            std::u16string name = FormNameOf(r);
            if (name.empty() ||
                GetPrinterFormSize(pdev->printer, name.c_str(), 0, &form) != kFormOk) {
                name = PaperOf(object.get())->name;
                SetFormName(r, name);
            }
            if (GetPrinterFormSize(pdev->printer, name.c_str(), 0, &form) == kFormOk) {
                int32_t width = 0;
                int32_t height = 0;
                // The option's own dimensions, in micrometres, win over the size of the printer's
                // form.
                if (GetPaperDimensionA(oem, option.c_str(), &width, &height)) {
                    r.paperWidth = MicronsToPaperUnits(width);
                    r.paperHeight = MicronsToPaperUnits(height);
                } else {
                    SetPaperSizeTenths(r, form.width, form.height);
                }
                if (IsFixedSize(object.get()) &&
                    ApplyMarginsToPaper(r, object.get(), EdgeToEdge(pdev))) {
                    r.paperObject = std::move(object);
                    return 1;
                }
            }
        }
    }

    // The option's own size and imageable area, micrometres.
    bool sized = false;
    int32_t width = 0;
    int32_t height = 0;
    int32_t area[4] = {};
    if (!option.empty() && GetPaperDimensionA(oem, option.c_str(), &width, &height) &&
        GetImageableAreaA(oem, option.c_str(), &area[0], &area[1], &area[2], &area[3]) &&
        width > 0 && height > 0) {
        r.paperWidth = MicronsToPaperUnits(width);
        r.paperHeight = MicronsToPaperUnits(height);
        // The four values are taken as left, bottom, right, top, which is why index 3 goes to the
        // top and index 1 to the bottom.
        r.printableLeft = MicronsToPaperUnits(area[0]);
        r.printableTop = MicronsToPaperUnits(area[3]);
        r.printableRight = MicronsToPaperUnits(area[2]);
        r.printableBottom = MicronsToPaperUnits(area[1]);
        // This is a starts-with test. Options beginning with QVC get no object by size here and
        // take the general custom paper at the end of the method.
        if (option.rfind("QVC", 0) != 0)
            r.paperObject = ReadPaperObject(pdev, FindPaperIdByDimensionOf(oem, width, height));
        sized = true;
    } else if ((fields & (kFieldPaperLength | kFieldPaperWidth)) != 0) {
        sized = SetCustomPaper(pdev, r, GetSettingShort(pdev, kRmSettingPaperLength),
                               GetSettingShort(pdev, kRmSettingPaperWidth), {}) != 0;
    } else if ((fields & kFieldFormName) != 0) {
        // No size is passed along, so this succeeds only if the printer knows the form by that
        // name.
        sized = SetCustomPaper(pdev, r, 0, 0, SettingText(pdev, kRmSettingFormName)) != 0;
    } else if ((fields & kFieldPaperSize) != 0) {
        BYTE* block = nullptr;
        const DWORD index = GetSettingWord(pdev, kRmSettingPaperSize);
        if (GetPrinterFormByIndex(pdev->printer, index, &block) == kFormOk && block != nullptr) {
            const auto* form = reinterpret_cast<const FORM_INFO_1W*>(block);
            // Copied because pName may be null and the text must outlive nothing but this block;
            // the sizes are thousandths of a millimetre, and adding 50 rounds them, so 215900
            // becomes 2159 tenths.
            const std::u16string name = form->pName != nullptr ? form->pName : u"";
            SetFormName(r, name);
            sized = SetCustomPaper(pdev, r, (form->Size.cx + 50) / 100, (form->Size.cy + 50) / 100,
                                   name) != 0;
            // The block is this method's to free, and `form` points into it, so this must stay
            // after its last use.
            GlobalFree(block);
        }
    }
    if (!sized)
        return SetupDefaultPaper(pdev, &r);
    // Later steps read margins and limits from the paper object, so a record that has a size but
    // no object gets the general custom one, or gives way to the default paper.
    if (!r.paperObject) {
        r.paperObject = ReadPaperObject(pdev, kPaperIdGeneralCustom);
        if (!r.paperObject)
            return SetupDefaultPaper(pdev, &r);
    }
    return 1;
}

// Finds the paper to feed for the current one. An output size of its own comes first, then the
// current paper itself if the device data covers its size, then the general custom paper, and
// finally a paper looked up by size. Expects the current record before SetupPaper turns it.
int SelectDevicePaper(RmPdev* pdev, const RmPaperRecord* current, RmPaperRecord* device)
{
    if (pdev == nullptr || current == nullptr || device == nullptr)
        return 0;
    COemPDEVUni* oem = OemOf(pdev);
    RmPaperRecord& d = *device;
    const RmPaperRecord& c = *current;

    // An output size of its own.
    if (GetSettingShort(pdev, kRmSettingOutputPaperSize) != kPaperIdInitial) {
        int16_t id = GetOutputPaperSizeIdOf(oem);
        if (id == kPaperIdCustom)
            id = kPaperIdGeneralCustom;
        // If this paper cannot be read, the choice goes on below as though no output size had been
        // set.
        if (std::unique_ptr<DdObject> object = ReadPaperObject(pdev, id)) {
            // Starting from the current record means its size and printable area stay in force
            // when the output option has no dimensions of its own.
            d = c;
            char option[32] = {};
            int32_t width = 0;
            int32_t height = 0;
            if (GetOutputPaperSizeOptionA(oem, option) &&
                GetOutputPaperDimensionA(oem, option, &width, &height)) {
                d.paperWidth = MicronsToPaperUnits(width);
                d.paperHeight = MicronsToPaperUnits(height);
                (void)ApplyMarginsToPaper(d, object.get(), EdgeToEdge(pdev));
                WCHAR form[32] = {};
                if (GetFormNameW(oem, option, form))
                    SetFormName(d, form);
            }
            d.paperObject = std::move(object);
            return 1;
        }
    }

    const int32_t width = PaperUnitsToTenthsMm(c.paperWidth);
    const int32_t height = PaperUnitsToTenthsMm(c.paperHeight);
    if (c.paperObject) {
        if (c.paperObject->key == 0xFFFF) {
            char name[32] = {};
            const int16_t id = GetSettingShort(pdev, kRmSettingDefaultA3) == 1
                                   ? 8
                                   : GetDefaultPaperId(oem, name, sizeof(name));
            if (std::unique_ptr<DdObject> object = ReadPaperObject(pdev, id)) {
                const PaperGeometry g = GeometryOf(object.get());
                // The page has to fit in both directions without being turned; otherwise the
                // general custom paper is tried next.
                if (g.size.x >= width && g.size.y >= height) {
                    d = RmPaperRecord{};
                    FillPaperRecordFromObject(pdev, d, std::move(object));
                    return 1;
                }
            }
        } else if (IsFixedSize(c.paperObject.get()) ||
                   IsSizeInPaperRange(c.paperObject.get(), width, height)) {
            d = c;
            return 1;
        }
    }
    // Reached when the current object is missing or does not cover the size.
    if (std::unique_ptr<DdObject> custom = ReadPaperObject(pdev, kPaperIdGeneralCustom);
        custom && IsSizeInPaperRange(custom.get(), width, height)) {
        d = c;
        d.paperObject = std::move(custom);
        return 1;
    }
    // Chosen by size.
    std::unique_ptr<DdObject> object = ReadPaperObject(
        pdev, FindPaperIdByDimensionOf(oem, static_cast<int32_t>(int64_t{width} * 100),
                                       static_cast<int32_t>(int64_t{height} * 100)));
    if (!object)
        return 0;
    d = RmPaperRecord{};
    FillPaperRecordFromObject(pdev, d, std::move(object));
    // Drops the name taken from the object, so the record ends up with the name of a printer form
    // of that size or with none.
    SetFormName(d, u"");
    FillFormNameFromPrinter(pdev, d);
    // Marks that the paper was picked by size, so its dimensions may differ from those of the
    // current paper.
    d.substitute = 1;
    return 1;
}

// Chooses both papers in portrait, then turns the current one for landscape. The device paper is
// chosen before the turn and stays in portrait. Calling this again is harmless to the orientation,
// since SelectCurrentPaper resets the record first.
int SetupPaper(RmPdev* pdev)
{
    if (pdev == nullptr || !SelectCurrentPaper(pdev, &pdev->currentPaper) ||
        !SelectDevicePaper(pdev, &pdev->currentPaper, &pdev->devicePaper))
        return 0;
    if (GetSettingShort(pdev, kRmSettingOrientation) == 2) {
        RmPaperRecord& r = pdev->currentPaper;
        // The old values are kept because the assignments below overwrite fields that later ones
        // need. A 2100 by 2970 sheet with left 40, top 50, right 2060, bottom 2900 becomes 2970 by
        // 2100 with left 50, top 40, right 2900, bottom 2060.
        const uint32_t width = r.paperWidth;
        const uint32_t left = r.printableLeft;
        const uint32_t top = r.printableTop;
        const uint32_t right = r.printableRight;
        const uint32_t bottom = r.printableBottom;
        std::swap(r.paperWidth, r.paperHeight);
        r.landscape = 1;
        r.printableLeft = top;
        r.printableTop = width - right;
        r.printableRight = bottom;
        r.printableBottom = width - left;
    }
    return 1;
}

// Works out sheet, printable area and offset in tenths of a millimetre from currentPaper, so
// SetupPaper must have run. `forSurfaceSize` keeps the paper's real margins as the offset, where
// enable centres the printable area instead. Returns false if a size comes out as zero or less.
bool ComputeSurface(RmPdev* pdev, const MarginRecord* margins, bool forSurfaceSize,
                    SurfaceTenths& out)
{
    if (pdev == nullptr)
        return false;
    const RmPaperRecord& r = pdev->currentPaper;
    COemPDEVUni* oem = OemOf(pdev);
    out = {};
    WCHAR formName[32] = {};
    PrinterFormSize form;
    // A form known to the printer is measured afresh from its own size; otherwise the record's
    // stored rectangle is used.
    if (r.paperObject && GetFormNameW(oem, r.paperOption, formName) &&
        GetPrinterFormSize(pdev->printer, formName, 0, &form) == kFormOk) {
        const PaperGeometry g = GeometryOf(r.paperObject.get());
        auto fit = [&](int32_t paper, int32_t near, int32_t far, int32_t smallest, int32_t largest,
                       int32_t& printable, int32_t& offset) {
            printable = paper - near - far;
            offset = near;
            // A 3200 wide sheet with margins of 40 leaves 3120. Under a limit of 2970 the
            // printable width becomes 2970, and the offset (3200 - 2970) / 2 = 115, or 40 when
            // measuring the surface size.
            if (largest > 0 && printable > largest) {
                printable = largest;
                if (!forSurfaceSize)
                    offset = (paper - printable) / 2;
            }
            // The paper's own printable size is a floor, applied without moving the offset.
            printable = std::max(printable, smallest);
        };
        fit(form.width, g.margin1.x, g.margin2.x, g.printable.x, g.maxPrintable.x,
            out.printableWidth, out.offsetX);
        fit(form.height, g.margin1.y, g.margin2.y, g.printable.y, g.maxPrintable.y,
            out.printableHeight, out.offsetY);
        out.paperWidth = form.width;
        out.paperHeight = form.height;
        // The form and the object's geometry are in portrait, so the results are turned here. The
        // other branch needs no swap because SetupPaper has already turned the record.
        if (r.landscape != 0) {
            std::swap(out.printableWidth, out.printableHeight);
            std::swap(out.paperWidth, out.paperHeight);
            std::swap(out.offsetX, out.offsetY);
        }
    } else {
        out.printableWidth = PaperUnitsToTenthsMm(r.printableRight - r.printableLeft);
        out.printableHeight = PaperUnitsToTenthsMm(r.printableBottom - r.printableTop);
        out.paperWidth = PaperUnitsToTenthsMm(r.paperWidth);
        out.paperHeight = PaperUnitsToTenthsMm(r.paperHeight);
        if (forSurfaceSize) {
            out.offsetX = PaperUnitsToTenthsMm(r.printableLeft);
            out.offsetY = PaperUnitsToTenthsMm(r.printableTop);
        } else {
            out.offsetX = (out.paperWidth - out.printableWidth) / 2;
            out.offsetY = (out.paperHeight - out.printableHeight) / 2;
        }
    }
    // Overrides both branches above; user margins come afterwards and can still narrow the area.
    if (EdgeToEdge(pdev) || GetSettingShort(pdev, kRmSettingFullPrintable) != 0) {
        out.printableWidth = out.paperWidth;
        out.printableHeight = out.paperHeight;
        out.offsetX = out.offsetY = 0;
    }
    if (margins != nullptr && GetSettingShort(pdev, kRmSettingUserMargins) == 1) {
        // A landscape page turns the sheet a quarter to the left: its left margin is the
        // sheet's bottom one.
        const bool portrait = GetSettingShort(pdev, kRmSettingOrientation) == 1;
        const int32_t left = portrait ? margins->left : margins->bottom;
        const int32_t top = portrait ? margins->top : margins->left;
        const int32_t right = portrait ? margins->right : margins->top;
        const int32_t bottom = portrait ? margins->bottom : margins->right;
        // Margins that would leave nothing to print on are ignored, and the area worked out so far
        // stands.
        if (left + right < out.paperWidth && top + bottom < out.paperHeight) {
            out.offsetX = left;
            out.offsetY = top;
            out.printableWidth = out.paperWidth - left - right;
            out.printableHeight = out.paperHeight - top - bottom;
        }
    }
    return out.printableWidth > 0 && out.printableHeight > 0 && out.paperWidth > 0 &&
           out.paperHeight > 0;
}

// Builds the whole block locally and copies at most `size` bytes at the end, so a surface or
// resolution that cannot be used leaves the caller's block untouched. InitRenderPdev must have set
// the papers and effectiveResolution first.
int FillGdiInfo(RmPdev* pdev, const MarginRecord* margins, ULONG size, GDIINFO* gdiInfo)
{
    SurfaceTenths surface;
    if (gdiInfo == nullptr || !ComputeSurface(pdev, margins, false, surface))
        return 0;
    const int32_t dpi = GetSettingShort(pdev, kRmSettingResolution);
    if (dpi <= 0)
        return 0;
    const int32_t scale = ScaleOf(pdev);
    const bool colour = GetSettingShort(pdev, kRmSettingColor) == 2;
    GDIINFO info{};
    info.ulVersion = 0x400;
    info.ulTechnology = DT_RASPRINTER;
    // Millimetres as the application sees them, rounded after dividing by the scale. A printable
    // width of 2000 tenths gives 200 at 100 percent and 400 at 50 percent.
    info.ulHorzSize = static_cast<ULONG>((surface.printableWidth * 10 + scale / 2) / scale);
    info.ulVertSize = static_cast<ULONG>((surface.printableHeight * 10 + scale / 2) / scale);
    info.ulHorzRes = static_cast<ULONG>(TenthsMmToPixels(surface.printableWidth, dpi));
    info.ulVertRes = static_cast<ULONG>(TenthsMmToPixels(surface.printableHeight, dpi));
    info.cBitsPixel = colour ? 24 : 1;
    info.cPlanes = 1;
    info.ulNumColors =
        colour ? (GetSettingShort(pdev, kRmSettingTrueColor) == 1 ? 0xFFFFFF : 16) : 2;
    // Carries the scale as well: 600 dpi at 50 percent is reported as 300, while the pixel counts
    // above stay at the real resolution. Applications thus lay out a larger page on the same
    // pixels.
    info.ulLogPixelsX = info.ulLogPixelsY = static_cast<ULONG>(pdev->effectiveResolution);
    info.flTextCaps = 0x19F7;
    info.ulAspectX = info.ulAspectY = static_cast<ULONG>(dpi);
    // The diagonal, with 1.414 standing for the square root of two: 600 gives 848.
    info.ulAspectXY = static_cast<ULONG>(dpi * 1414 / 1000);
    info.xStyleStep = 1;
    info.yStyleStep = 1;
    info.denStyleStep = dpi / 25;
    info.ptlPhysOffset = {TenthsMmToPixels(surface.offsetX, dpi),
                          TenthsMmToPixels(surface.offsetY, dpi)};
    info.szlPhysSize = {TenthsMmToPixels(surface.paperWidth, dpi),
                        TenthsMmToPixels(surface.paperHeight, dpi)};
    info.ciDevice = COLORINFO{{6380, 3350, 0},
                              {2345, 6075, 0},
                              {1410, 932, 0},
                              {2000, 2450, 0},
                              {5210, 2100, 0},
                              {4750, 5100, 0},
                              {3127, 3290, 0},
                              12500,
                              12500,
                              12500,
                              585,
                              120,
                              0,
                              0,
                              0,
                              10000};
    info.ulHTPatternSize = HalftonePatternSize(dpi);
    info.ulHTOutputFormat =
        colour && GetSettingShort(pdev, kRmSettingColorMode) != 1 ? HT_FORMAT_4BPP : HT_FORMAT_1BPP;
    info.flHTFlags = HT_FLAG_HAS_BLACK_DYE;
    std::memcpy(gdiInfo, &info, std::min<size_t>(size, sizeof(info)));
    // InitJobInfoDefaults reports success as 0, the reverse of this method. It runs after the
    // copy, so on failure the block is already filled although 0 is returned.
    return InitJobInfoDefaults(pdev) == 0 ? 1 : 0;
}

int InitJobInfoDefaults(RmPdev* pdev)
{
    if (pdev == nullptr)
        return -1;
    RmJobInfoDefaults& d = pdev->jobInfoDefaults;
    d = RmJobInfoDefaults{};
    const uint32_t version = StreamVersion(pdev);
    // Without the switch the job defaults stay at version 2.0, while the escape record below takes
    // the clamped setting either way.
    d.streamVersion = GetSettingLong(pdev, kRmSettingStreamVersionOn) != 0 ? version : kXlVersion20;
    d.setting4103 = static_cast<uint32_t>(GetSettingLong(pdev, kRmSettingKeptInPdev));
    // The application escapes start closed, with nothing overridden, at the version the job's
    // stream is written in: a feature query answers for the stream the printer gets.
    pdev->pesc = RmPescRecord{};
    // RmResetPdev keeps this version and the two capabilities below from the new record, and takes
    // the rest of the escape record from the old one.
    pdev->pesc.xlVersion = version;
    uint8_t kind = 0;
    if (GetColorDeviceKind(pdev, &kind) != 0)
        return -1;
    d.colorCapable = kind == 2 ? 1 : 0;
    // What the private escapes may change on this printer: both sides when a duplex unit is
    // there, page colour modes on a printer that prints colour and black and white.
    pdev->pesc.layoutCapability =
        (GetRmSettingValue(pdev, kRmSettingDevmodeFields, kRmTypeUInt32) & DM_DUPLEX) != 0 ? 1 : 0;
    pdev->pesc.colorCapability = d.colorCapable;
    return 0;
}

} // namespace Qvpf
