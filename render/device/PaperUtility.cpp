// The paper utility over the device model manager.
#include "render/device/PaperUtility.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/interfaces/IDeviceModelMgr.h"
#include "core/util/NumberText.h"
#include "core/util/TextConvert.h"
#include "render/devicedata/DdObject.h"
#include "render/base/COemPDEV.h"
#include "render/base/RenderBridge.h"

namespace Qvpf {

namespace {

// Answers questions about paper by asking the device model manager for the current option of a
// feature or for an option's attributes, then checking and converting the text or bytes that come
// back. The class methods hold the queries and work through the one model pointer they are given.
// The plain functions fetch that model from the PDEV, build a utility for the length of one call
// and turn a failure into 0. Nothing is cached, so an answer follows the options as they stand at
// the call. The last function uses no model and searches the device data's paper objects instead.
constexpr char kPaperSize[] = "PaperSize";
constexpr char kOutputPaperSize[] = "OutputPaperSize";
constexpr char kSpecifySize[] = "SpecifySize";

// Feature names of one margin row. `paper` names the feature that holds the paper the row applies
// to, and is null in the default row, which applies to no particular paper.
struct MarginRow
{
    const char* paper;
    const char* left;
    const char* right;
    const char* top;
    const char* bottom;
};

// Rows 1 to 6, then the default row.
constexpr MarginRow kMarginRows[] = {
    {"MarginsEntry1_PaperSize", "MarginsEntry1_Left", "MarginsEntry1_Right", "MarginsEntry1_Top",
     "MarginsEntry1_Bottom"},
    {"MarginsEntry2_PaperSize", "MarginsEntry2_Left", "MarginsEntry2_Right", "MarginsEntry2_Top",
     "MarginsEntry2_Bottom"},
    {"MarginsEntry3_PaperSize", "MarginsEntry3_Left", "MarginsEntry3_Right", "MarginsEntry3_Top",
     "MarginsEntry3_Bottom"},
    {"MarginsEntry4_PaperSize", "MarginsEntry4_Left", "MarginsEntry4_Right", "MarginsEntry4_Top",
     "MarginsEntry4_Bottom"},
    {"MarginsEntry5_PaperSize", "MarginsEntry5_Left", "MarginsEntry5_Right", "MarginsEntry5_Top",
     "MarginsEntry5_Bottom"},
    {"MarginsEntry6_PaperSize", "MarginsEntry6_Left", "MarginsEntry6_Right", "MarginsEntry6_Top",
     "MarginsEntry6_Bottom"},
    {nullptr, "Margins_Left", "Margins_Right", "Margins_Top", "Margins_Bottom"},
};
// Both the index of the default row and the number of per-paper rows before it. Loops over the
// per-paper rows stop below it, which keeps the null `paper` out of the queries, so a row added to
// the table has to move this value too.
constexpr int kDefaultMarginRow = 6;

// An empty option counts as none. A null model is accepted and gives false, so callers can pass a
// model they have not checked.
bool CurrentOption(IDeviceModelMgr* model, const char* feature, std::string& option)
{
    return model != nullptr && model->GetCurrentOptionString(feature, option) == S_OK &&
           !option.empty();
}

// The first `count` values of an option attribute as numbers.
bool OptionNumbers(IDeviceModelMgr* model, const char* feature, const std::string& option,
                   const char* attribute, size_t count, int32_t* out)
{
    std::vector<std::string> values;
    // Surplus values are ignored, but fewer than `count` is a failure, so the loop below never
    // indexes past the end.
    if (model == nullptr || model->GetOptionAttribute(feature, option, attribute, values) != S_OK ||
        values.size() < count)
        return false;
    // A value that does not parse ends the read with earlier elements of `out` already written.
    // The callers therefore read into a local array and copy it out only on success.
    for (size_t i = 0; i < count; ++i)
        if (!ParseDecimalInt(values[i], out[i]))
            return false;
    return true;
}

IDeviceModelMgr* ModelOf(COemPDEVUni* pdev)
{
    return pdev != nullptr ? pdev->GetDeviceModelMgr() : nullptr;
}

} // namespace

// A missing model or feature reads as off, and only the exact text "On" turns the margins on.
bool CCWPaperUtility::IsSpecifyMarginsOn() const
{
    std::string option;
    return CurrentOption(m_model, "SpecifyMargins", option) && option == "On";
}

// The map is looked up under "PaperSize" even when the option came from "OutputPaperSize". The
// model is used unchecked here, so a caller must first have had a successful CurrentOption, which
// rules out a null one.
int16_t CCWPaperUtility::PaperIdOfOption(const std::string& option) const
{
    if (option == kSpecifySize)
        return kPaperIdCustom;
    std::vector<std::string> values;
    if (m_model->GetOptionAttribute(kPaperSize, option, "*DdmMap:", values) != S_OK ||
        values.empty())
        return kPaperIdCustom;
    int32_t id = 0;
    // The range is tested before narrowing because a larger number could turn into a valid id:
    // 65545 cut to 16 bits would be 9, the id of A4.
    if (!ParseIntAutoBase(values.front(), id) || id < INT16_MIN || id > INT16_MAX)
        return 0;
    return static_cast<int16_t>(id);
}

int16_t CCWPaperUtility::GetPaperSizeId() const
{
    std::string option;
    return CurrentOption(m_model, kPaperSize, option) ? PaperIdOfOption(option) : 0;
}

int16_t CCWPaperUtility::GetOutputPaperSizeId() const
{
    std::string option;
    if (!CurrentOption(m_model, kOutputPaperSize, option))
        return 0;
    return option == "INITIAL" ? kPaperIdInitial : PaperIdOfOption(option);
}

// Takes the first match in the order the model lists the options, not the nearest one. For a width
// of 210000 an option of 210999 matches and one of 211000 does not.
int16_t CCWPaperUtility::FindPaperIdByDimension(int32_t width, int32_t height) const
{
    std::vector<std::string> options;
    if (m_model == nullptr || m_model->GetOptionNames(kPaperSize, options, false) != S_OK)
        return 0;
    for (const std::string& option : options) {
        int32_t size[2] = {};
        // The differences are taken in 64 bits, since two distant 32-bit values could overflow an
        // int. An option without two readable numbers is passed over.
        if (!OptionNumbers(m_model, kPaperSize, option, "PaperDimension", 2, size) ||
            std::abs(static_cast<int64_t>(size[0]) - width) >= 1000 ||
            std::abs(static_cast<int64_t>(size[1]) - height) >= 1000)
            continue;
        std::vector<std::string> values;
        int32_t id = 0;
        // A fitting size with an unusable id does not end the search, as a later option of the
        // same size may have a usable one. An id of 0 is refused because 0 is the answer for no
        // match.
        if (m_model->GetOptionAttribute(kPaperSize, option, "*DdmMap:", values) == S_OK &&
            !values.empty() && ParseIntAutoBase(values.front(), id) && id != 0 &&
            id != kPaperIdCustom && id >= INT16_MIN && id <= INT16_MAX)
            return static_cast<int16_t>(id);
    }
    return 0;
}

bool CCWPaperUtility::GetDefaultPaperSize(int16_t& id, std::string& name) const
{
    // The map reads as every other "*DdmMap:" does, hexadecimal with "0x" too.
    std::vector<std::string> defaults;
    std::vector<std::string> map;
    int32_t value = 0;
    // The second attribute spelling is asked for only when the call for the first fails, not when
    // it succeeds with an empty list. The order of the tests guards each front(), and `id` and
    // `name` stay untouched unless all of them pass.
    if (m_model == nullptr ||
        (m_model->GetFeatureAttribute(kPaperSize, "*DefaultOption:", defaults) != S_OK &&
         m_model->GetFeatureAttribute(kPaperSize, "DefaultOption", defaults) != S_OK) ||
        defaults.empty() ||
        m_model->GetOptionAttribute(kPaperSize, defaults.front(), "*DdmMap:", map) != S_OK ||
        map.empty() || !ParseIntAutoBase(map.front(), value) || value < INT16_MIN ||
        value > INT16_MAX)
        return false;
    id = static_cast<int16_t>(value);
    name = defaults.front();
    return true;
}

std::u16string CCWPaperUtility::GetFormName(const std::string& option) const
{
    // Both answers are binary: a 32-bit kind and the name as UTF-16 text.
    DWORD type = 0;
    const BYTE* data = nullptr;
    DWORD size = 0;
    int32_t kind = -1;
    if (m_model == nullptr ||
        m_model->GetOptionAttributeRaw(kPaperSize, option.c_str(), "FormType", &type, &data, &size,
                                       0) != S_OK ||
        data == nullptr || size < sizeof(kind))
        return {};
    // The kind is copied out before the second query reuses `data` and `size`. memcpy also avoids
    // reading an int32_t through a byte pointer that may not be aligned for it.
    std::memcpy(&kind, data, sizeof(kind));
    if ((kind != 0 && kind != 1) ||
        m_model->GetOptionAttributeRaw(kPaperSize, option.c_str(), "FormName", &type, &data, &size,
                                       0) != S_OK ||
        data == nullptr)
        return {};
    // The division drops an odd last byte, so 7 bytes give 3 characters. The text is cut at its
    // first null, and kept whole when it has none.
    std::u16string name(size / sizeof(char16_t), u'\0');
    std::memcpy(name.data(), data, name.size() * sizeof(char16_t));
    return name.substr(0, name.find(u'\0'));
}

bool CCWPaperUtility::FillMarginRecord(uint16_t devmodePaperSize, uint16_t paperId, int row,
                                       MarginRecord& record) const
{
    // Cleared first and filled in one step at the end, so a failure leaves zeros and never a mix
    // of old and new margins.
    record = {};
    if (m_model == nullptr || row < 0 || row > kDefaultMarginRow)
        return false;
    const MarginRow& r = kMarginRows[row];
    int32_t values[4] = {};
    const char* features[4] = {r.left, r.right, r.top, r.bottom};
    for (int i = 0; i < 4; ++i)
        if (m_model->GetCurrentOptionInt(features[i], values[i]) != S_OK)
            return false;
    record = {devmodePaperSize,
              paperId,
              static_cast<uint16_t>(values[0]),
              static_cast<uint16_t>(values[1]),
              static_cast<uint16_t>(values[2]),
              static_cast<uint16_t>(values[3])};
    return true;
}

// The first row whose paper matches decides, even if a later row names the same paper. If that
// row's margins cannot be read the answer is false, with no fallback to the default row.
bool CCWPaperUtility::GetSpecifiedMargins(uint16_t devmodePaperSize, uint16_t paperId,
                                          const std::string& paperOption,
                                          MarginRecord& record) const
{
    std::string perPaper;
    if (CurrentOption(m_model, "SpecifyMarginsPaperSize", perPaper) && perPaper == "On") {
        for (int row = 0; row < kDefaultMarginRow; ++row) {
            std::string option;
            // "NotDefined" marks a row as unused, so it is skipped before the comparison with the
            // paper.
            if (CurrentOption(m_model, kMarginRows[row].paper, option) && option != "NotDefined" &&
                option == paperOption)
                return FillMarginRecord(devmodePaperSize, paperId, row, record);
        }
    }
    // Reached when per-paper margins are off or no row matches. The record then carries 256
    // instead of the caller's paper id.
    return FillMarginRecord(devmodePaperSize, kPaperIdCustom, kDefaultMarginRow, record);
}

bool CCWPaperUtility::GetMarginRecord(MarginRecord& record) const
{
    std::string option;
    if (!CurrentOption(m_model, kPaperSize, option))
        return false;
    int32_t devmodeSize = 0;
    // A missing "dmPaperSize" does not fail the record, which then holds 0 for it.
    if (m_model->GetCurrentOptionInt("dmPaperSize", devmodeSize) != S_OK)
        devmodeSize = 0;
    return GetSpecifiedMargins(static_cast<uint16_t>(devmodeSize),
                               static_cast<uint16_t>(GetPaperSizeId()), option, record);
}

bool CCWPaperUtility::GetPaperDimension(const std::string& option, int32_t& width,
                                        int32_t& height) const
{
    int32_t size[2] = {};
    if (!OptionNumbers(m_model, kPaperSize, option, "PaperDimension", 2, size))
        return false;
    width = size[0];
    height = size[1];
    return true;
}

// An option without its own output dimension takes that of the "PaperSize" option of the same
// name.
bool CCWPaperUtility::GetOutputPaperDimension(const std::string& option, int32_t& width,
                                              int32_t& height) const
{
    int32_t size[2] = {};
    if (OptionNumbers(m_model, kOutputPaperSize, option, "PaperDimension", 2, size)) {
        width = size[0];
        height = size[1];
        return true;
    }
    return GetPaperDimension(option, width, height);
}

bool CCWPaperUtility::GetImageableArea(const std::string& option, int32_t& a, int32_t& b,
                                       int32_t& c, int32_t& d) const
{
    int32_t values[4] = {};
    if (!OptionNumbers(m_model, kPaperSize, option, "ImageableArea", 4, values))
        return false;
    // The attribute's order differs from the order of the results: stored values 10, 20, 30, 40
    // give a = 40, b = 10, c = 30 and d = 20.
    a = values[3];
    b = values[0];
    c = values[2];
    d = values[1];
    return true;
}

int GetPaperSizeOptionA(COemPDEVUni* pdev, char* buffer32)
{
    std::string option;
    if (!CurrentOption(ModelOf(pdev), kPaperSize, option))
        return 0;
    return CopyTextA(option, 32, buffer32);
}

int GetOutputPaperSizeOptionA(COemPDEVUni* pdev, char* buffer32)
{
    std::string option;
    if (!CurrentOption(ModelOf(pdev), kOutputPaperSize, option))
        return 0;
    // "INITIAL" is answered with the current "PaperSize" option's name, whereas
    // GetOutputPaperSizeId keeps it apart as 267.
    if (option == "INITIAL")
        return GetPaperSizeOptionA(pdev, buffer32);
    return CopyTextA(option, 32, buffer32);
}

// An id comes back in every case, with A4 standing in when there is no model or no readable
// default.
int16_t GetDefaultPaperId(COemPDEVUni* pdev, char* name, DWORD size)
{
    int16_t id = kPaperIdA4;
    std::string found = "A4";
    if (IDeviceModelMgr* model = ModelOf(pdev)) {
        if (!CCWPaperUtility(model).GetDefaultPaperSize(id, found)) {
            id = kPaperIdA4;
            found = "A4";
        }
    } else if (size <= 2) {
        return kPaperIdA4;
    }
    // The name is copied only when it fits with its terminator: "A4" needs a `size` of at least 3.
    // Otherwise the buffer is left as it was and the returned id does not show it.
    if (name != nullptr && found.size() < size)
        std::memcpy(name, found.c_str(), found.size() + 1);
    return id;
}

int GetSpecifiedMarginRecord(COemPDEVUni* pdev, MarginRecord* record)
{
    IDeviceModelMgr* model = ModelOf(pdev);
    if (model == nullptr || record == nullptr)
        return 0;
    const CCWPaperUtility utility(model);
    // The switch is tested first, so `record` is not touched while specified margins are off.
    return utility.IsSpecifyMarginsOn() && utility.GetMarginRecord(*record) ? 1 : 0;
}

int GetFormNameW(COemPDEVUni* pdev, const char* option, LPWSTR buffer32)
{
    IDeviceModelMgr* model = ModelOf(pdev);
    if (model == nullptr || option == nullptr || buffer32 == nullptr)
        return 0;
    const std::u16string name = CCWPaperUtility(model).GetFormName(option);
    // A name of 32 or more characters is refused, not shortened; 31 and the terminator fill the
    // buffer.
    if (name.empty() || name.size() >= 32)
        return 0;
    name.copy(buffer32, name.size());
    // copy() writes no terminator, so it is added here.
    buffer32[name.size()] = 0;
    return 1;
}

int GetPaperDimensionA(COemPDEVUni* pdev, const char* option, int32_t* width, int32_t* height)
{
    IDeviceModelMgr* model = ModelOf(pdev);
    // The pointer tests must stay ahead of the call, which dereferences them as it binds its
    // reference arguments.
    return model != nullptr && option != nullptr && width != nullptr && height != nullptr &&
                   CCWPaperUtility(model).GetPaperDimension(option, *width, *height)
               ? 1
               : 0;
}

int GetImageableAreaA(COemPDEVUni* pdev, const char* option, int32_t* a, int32_t* b, int32_t* c,
                      int32_t* d)
{
    IDeviceModelMgr* model = ModelOf(pdev);
    return model != nullptr && option != nullptr && a != nullptr && b != nullptr && c != nullptr &&
                   d != nullptr && CCWPaperUtility(model).GetImageableArea(option, *a, *b, *c, *d)
               ? 1
               : 0;
}

int GetOutputPaperDimensionA(COemPDEVUni* pdev, const char* option, int32_t* width, int32_t* height)
{
    IDeviceModelMgr* model = ModelOf(pdev);
    return model != nullptr && option != nullptr && width != nullptr && height != nullptr &&
                   CCWPaperUtility(model).GetOutputPaperDimension(option, *width, *height)
               ? 1
               : 0;
}

// 0 stands for a missing model as well as for no current option or a map that does not parse, so a
// caller cannot tell these apart.
int16_t GetPaperSizeIdOf(COemPDEVUni* pdev)
{
    IDeviceModelMgr* model = ModelOf(pdev);
    return model != nullptr ? CCWPaperUtility(model).GetPaperSizeId() : 0;
}

int16_t GetOutputPaperSizeIdOf(COemPDEVUni* pdev)
{
    IDeviceModelMgr* model = ModelOf(pdev);
    return model != nullptr ? CCWPaperUtility(model).GetOutputPaperSizeId() : 0;
}

int16_t FindPaperIdByDimensionOf(COemPDEVUni* pdev, int32_t width, int32_t height)
{
    IDeviceModelMgr* model = ModelOf(pdev);
    return model != nullptr ? CCWPaperUtility(model).FindPaperIdByDimension(width, height) : 0;
}

// Reads the paper objects one by one from index 1 until a key matches or a read fails. The status
// of that failed read is the result, and `out` is assigned only on a match.
uint32_t FindDdPaperObject(DdFile* ddd, DdFile* cdd, uint16_t paperId,
                           std::unique_ptr<DdObject>& out)
{
    if (ddd == nullptr || cdd == nullptr)
        return 1;
    for (uint16_t index = 1;; ++index) {
        std::unique_ptr<DdObject> object;
        const uint32_t status = ReadDdObject(false, ddd, cdd, kDdKindPaper, index, object);
        if (status != kDdOk)
            return status;
        if (object->key == paperId) {
            out = std::move(object);
            return kDdOk;
        }
        (void)FreeDdObject(object, -1);
        // Tested before the increment, because a 16-bit index would wrap from 65535 to 0 and the
        // loop would start over.
        if (index == UINT16_MAX)
            return kDdNotFound;
    }
}

} // namespace Qvpf
