// The public DEVMODE model: the field table, reads and writes of the fields.
#include "core/model/CDeviceModel_public.h"

#include <cstddef>
#include <cstring>
#include <iterator>
#include <vector>

#include "core/model/internal/Favorites.h"
#include "core/util/NumberText.h"
#include "core/util/TextConvert.h"

namespace Qvpf {

namespace {

// Presents DEVMODE fields as named features through one constant table. Each row gives a keyword,
// a byte offset, a width and a way of turning the bytes into text; reads and writes look the row
// up by keyword, check that it fits a DEVMODE handed in, then copy bytes at that offset. Option
// calls that pass no DEVMODE work on the one the model holds. Returned strings are table constants
// or copies kept in the model's maps, so a caller frees nothing. Saving and loading favorites hand
// the model and its full keyword list to shared helpers.
enum class EFieldKind
{
    Short,      // signed 16-bit number
    Long,       // 32-bit number, read as signed
    WideText,   // dmFormName, 32 UTF-16 units with the terminating zero
    Enumerated, // one of the row's options
};

// Reads go from number to name and writes from name to number, so neither should repeat within one
// table: a repeated number would read back as the first name that has it.
struct PublicOption
{
    const char* name;
    int32_t value;
};

struct PublicRow
{
    const char* keyword;
    size_t offset;
    // Bytes taken at the offset. ReadField and WriteField treat 2 as a 16-bit number and anything
    // else as 32 bits; the form name copies its whole 64 bytes.
    size_t width;
    EFieldKind kind;
    // The answer to the "DefaultOption" attribute and nothing more: it is not applied to a
    // DEVMODE. A numeric row may carry a word here, such as "A4" for dmPaperSize.
    const char* defaultOption;
    const char* const* optionNames; // enumerated rows only
    const PublicOption* options;
    // 0 in rows made by QVPF_NUMBER, which is how GetOptionAttributeByName refuses features
    // without options.
    DWORD optionCount;
};

// The name arrays repeat the option names because GetOptionNames hands out a plain array of
// pointers. Each must keep the entries and order of its option table: the count that goes with it
// is taken from the option table, so a shorter name array would be read past its end.
constexpr const char* kColorNames[] = {"Mono", "Color"};
constexpr PublicOption kColor[] = {{"Mono", 1}, {"Color", 2}};
constexpr const char* kTTOptionNames[] = {"Bitmap", "SubDev", "Download", "DownloadOutline"};
// The numbers do not follow the list order here, SubDev being 3 and Download 2, so a value must be
// looked up and not worked out from its position.
constexpr PublicOption kTTOption[] = {
    {"Bitmap", 1}, {"SubDev", 3}, {"Download", 2}, {"DownloadOutline", 4}};
constexpr const char* kICMMethodNames[] = {"None", "System", "Driver", "Device"};
constexpr PublicOption kICMMethod[] = {{"None", 1}, {"System", 2}, {"Driver", 3}, {"Device", 4}};
constexpr const char* kICMIntentNames[] = {"Saturate", "Contrast", "ColorIMetric",
                                           "AbsColorIMetric"};
constexpr PublicOption kICMIntent[] = {
    {"Saturate", 1}, {"Contrast", 2}, {"ColorIMetric", 3}, {"AbsColorIMetric", 4}};
constexpr const char* kOrientationNames[] = {"Portrait", "Landscape"};
constexpr PublicOption kOrientation[] = {{"Portrait", 1}, {"Landscape", 2}};
constexpr const char* kDuplexNames[] = {"None", "DuplexLongEdge", "DuplexShortEdge"};
constexpr PublicOption kDuplex[] = {{"None", 1}, {"DuplexLongEdge", 2}, {"DuplexShortEdge", 3}};
constexpr const char* kCollateNames[] = {"On", "Off"};
// Off is 0, so a zeroed dmCollate reads as "Off", whereas 0 in the other enumerated fields matches
// no option.
constexpr PublicOption kCollate[] = {{"On", 1}, {"Off", 0}};

#define QVPF_NUMBER(keyword, field, width, kind, byDefault)                                        \
    {                                                                                              \
        keyword, offsetof(DEVMODEW, field), width, kind, byDefault, nullptr, nullptr, 0            \
    }
// Pastes "Names" onto the table argument: a row given kColor also takes kColorNames, so a new
// option table needs a name array spelled that way.
#define QVPF_ENUM(keyword, field, width, byDefault, table)                                         \
    {                                                                                              \
        keyword, offsetof(DEVMODEW, field), width, EFieldKind::Enumerated, byDefault,              \
            table##Names, table, static_cast<DWORD>(std::size(table))                              \
    }

// The order is that of GetFeatureNames and of the names the core-driver model leaves out.
constexpr PublicRow kRows[] = {
    QVPF_NUMBER("DMFields", dmFields, 4, EFieldKind::Long, "0"),
    QVPF_NUMBER("dmPaperSize", dmPaperSize, 2, EFieldKind::Short, "A4"),
    QVPF_NUMBER("PaperLength", dmPaperLength, 2, EFieldKind::Short, "210"),
    QVPF_NUMBER("PaperWidth", dmPaperWidth, 2, EFieldKind::Short, "297"),
    QVPF_NUMBER("dmFormName", dmFormName, 64, EFieldKind::WideText, "A4"),
    QVPF_NUMBER("InputBin", dmDefaultSource, 2, EFieldKind::Short, "Auto"),
    QVPF_NUMBER("AppZoomValue", dmScale, 2, EFieldKind::Short, "100"),
    QVPF_NUMBER("Copies", dmCopies, 2, EFieldKind::Short, "1"),
    QVPF_ENUM("ColorMode", dmColor, 2, "Color", kColor),
    QVPF_ENUM("TTOption", dmTTOption, 2, "SubDev", kTTOption),
    QVPF_ENUM("ICMMethod", dmICMMethod, 4, "None", kICMMethod),
    QVPF_ENUM("ICMIntent", dmICMIntent, 4, "Contrast", kICMIntent),
    QVPF_ENUM("Orientation", dmOrientation, 2, "Portrait", kOrientation),
    QVPF_ENUM("Duplex", dmDuplex, 2, "DuplexLongEdge", kDuplex),
    QVPF_ENUM("Collate", dmCollate, 2, "On", kCollate),
    // Only the low 16 bits of dmMediaType.
    QVPF_NUMBER("PaperType", dmMediaType, 2, EFieldKind::Short, "None"),
    QVPF_NUMBER("PrintQuality", dmPrintQuality, 2, EFieldKind::Short, "600"),
    QVPF_NUMBER("YResolution", dmYResolution, 2, EFieldKind::Short, "600"),
};

#undef QVPF_NUMBER
#undef QVPF_ENUM

// Rows reach fields by byte offset, and a DEVMODE may come from outside this build, so moved
// members must stop the compilation instead of shifting values. Example: 64 bytes of device name,
// four 16-bit members (72), dmFields (76) and dmOrientation (78) put dmPaperSize at 78.
static_assert(offsetof(DEVMODEW, dmPaperSize) == 78);
static_assert(offsetof(DEVMODEW, dmPaperLength) == 80);
static_assert(offsetof(DEVMODEW, dmPaperWidth) == 82);
static_assert(offsetof(DEVMODEW, dmScale) == 84);
static_assert(offsetof(DEVMODEW, dmCopies) == 86);
static_assert(offsetof(DEVMODEW, dmDefaultSource) == 88);
static_assert(offsetof(DEVMODEW, dmDuplex) == 94);
static_assert(offsetof(DEVMODEW, dmYResolution) == 96);
static_assert(offsetof(DEVMODEW, dmTTOption) == 98);
static_assert(offsetof(DEVMODEW, dmICMIntent) == 192);

// Taken from the rows, so spelling and order follow the table. A new row needs a new entry here;
// the assertion below compares the counts, not the contents.
constexpr const char* kNames[] = {
    kRows[0].keyword,  kRows[1].keyword,  kRows[2].keyword,  kRows[3].keyword,  kRows[4].keyword,
    kRows[5].keyword,  kRows[6].keyword,  kRows[7].keyword,  kRows[8].keyword,  kRows[9].keyword,
    kRows[10].keyword, kRows[11].keyword, kRows[12].keyword, kRows[13].keyword, kRows[14].keyword,
    kRows[15].keyword, kRows[16].keyword, kRows[17].keyword,
};
static_assert(std::size(kNames) == std::size(kRows));

// Two zero bytes, so the reported size is 2 and not the 1 that an empty text with its terminator
// would give.
constexpr char kEmptyGroup[2] = {0, 0};

// Compares exactly, case included, so "copies" does not find "Copies". A null keyword finds
// nothing, which lets callers pass a feature on without testing it first.
const PublicRow* FindRow(const char* keyword)
{
    if (keyword == nullptr)
        return nullptr;
    for (const PublicRow& row : kRows) {
        if (std::strcmp(row.keyword, keyword) == 0)
            return &row;
    }
    return nullptr;
}

// A DEVMODE handed in may come from an application: the field must lie inside the bytes it
// was given with (none for a size of 0). The model's own DEVMODE is whole.
bool FitsIn(const PublicRow& row, const DEVMODEW* given, DWORD devmodeSize)
{
    // Example: Copies lies at offset 86 with width 2, so a size of 88 is enough and 87 is refused.
    return given == nullptr || row.offset + row.width <= devmodeSize;
}

// Copies the bytes instead of casting the pointer, so the address needs no particular alignment. A
// 16-bit field goes through a signed type and keeps its sign: the bytes FF FF read as -1, not
// 65535.
int32_t ReadField(const BYTE* base, const PublicRow& row)
{
    if (row.width == 2) {
        int16_t value = 0;
        std::memcpy(&value, base + row.offset, sizeof(value));
        return value;
    }
    int32_t value = 0;
    std::memcpy(&value, base + row.offset, sizeof(value));
    return value;
}

void WriteField(BYTE* base, const PublicRow& row, int32_t value)
{
    if (row.width == 2) {
        // Keeps the low 16 bits without reporting a loss: 70000 is stored as 4464.
        const int16_t narrow = static_cast<int16_t>(value);
        std::memcpy(base + row.offset, &narrow, sizeof(narrow));
    } else {
        std::memcpy(base + row.offset, &value, sizeof(value));
    }
}

// The C library's lenient reading: blanks and a sign, digits up to the first other character,
// 0 without digits, saturated at the 32-bit limits.
int32_t ParseLenientInt(const char* text)
{
    // A null option counts as 0, so a pair without text writes 0 into a numeric field.
    return text != nullptr ? StringToLong(text) : 0;
}

} // namespace

std::span<const char* const> PublicDevmodeFeatureNames()
{
    return kNames;
}

// Keeps the pointer without looking at it. Null is accepted; option reads and writes that bring no
// DEVMODE of their own then answer E_INVALIDARG until SetPublicDevmode supplies one.
CDeviceModel_public::CDeviceModel_public(DEVMODEW* devmode) : m_devmode(devmode) {}

CDeviceModel_public::~CDeviceModel_public() = default;

// Converts a name on first request and afterwards returns the stored text. Map elements do not
// move when others are added, so pointers handed out earlier stay valid.
const WCHAR* CDeviceModel_public::KeepDisplayName(const char* name)
{
    auto found = m_displayNames.find(name);
    if (found == m_displayNames.end()) {
        std::u16string wide = AnsiToWide(name);
        // An empty result counts as a failed conversion and is not stored, so the next request
        // tries again.
        if (wide.empty())
            return nullptr;
        found = m_displayNames.emplace(name, std::move(wide)).first;
    }
    return found->second.c_str();
}

HRESULT CDeviceModel_public::GetFeatureNames(const char* const** names, DWORD* count)
{
    if (names == nullptr || count == nullptr)
        return E_INVALIDARG;
    *names = kNames;
    *count = static_cast<DWORD>(std::size(kNames));
    return S_OK;
}

HRESULT CDeviceModel_public::GetOptionNames(const char* feature, const char* const** names,
                                            DWORD* count)
{
    if (names == nullptr || count == nullptr)
        return E_INVALIDARG;
    const PublicRow* row = FindRow(feature);
    if (row == nullptr || row->kind != EFieldKind::Enumerated) {
        *names = nullptr;
        *count = 0;
        return E_FAIL;
    }
    *names = row->optionNames;
    *count = row->optionCount;
    return S_OK;
}

HRESULT CDeviceModel_public::GetCurrentOption(const char* feature, const char** option)
{
    // Null selects the model's own DEVMODE; the size of 0 is then not looked at.
    return GetCurrentOptionEx(nullptr, 0, feature, option);
}

// Sets *option only when there is a text to return. A caller that must tell "no option" from an
// option has to set its variable to null before the call, since both answer S_OK.
HRESULT CDeviceModel_public::GetCurrentOptionEx(const DEVMODEW* devmode, DWORD devmodeSize,
                                                const char* feature, const char** option)
{
    const DEVMODEW* source = devmode != nullptr ? devmode : m_devmode;
    if (source == nullptr || option == nullptr)
        return E_INVALIDARG;
    const PublicRow* row = FindRow(feature);
    // FitsIn gets the caller's pointer and not `source`: null there means the model's own DEVMODE,
    // for which no size is passed.
    if (row == nullptr || !FitsIn(*row, devmode, devmodeSize))
        return E_FAIL;
    const BYTE* base = reinterpret_cast<const BYTE*>(source);

    std::string text;
    switch (row->kind) {
    case EFieldKind::Short:
    case EFieldKind::Long:
        text = std::to_string(ReadField(base, *row));
        break;
    case EFieldKind::WideText: {
        // One unit longer than the field and zeroed, so a name that fills all 32 units without a
        // terminator still ends.
        WCHAR name[CCHFORMNAME + 1] = {};
        std::memcpy(name, base + row->offset, row->width);
        const std::u16string wide(name);
        // An empty result from a non-empty name means the conversion failed and must not pass for
        // an empty form name. The limit counts bytes: in a double-byte code page 20 characters can
        // take 40 bytes, which is refused.
        text = WideToAnsi(wide);
        // The text must fit 33 bytes with its terminating zero.
        if ((text.empty() && !wide.empty()) || text.size() > CCHFORMNAME)
            return E_FAIL;
        break;
    }
    case EFieldKind::Enumerated: {
        const int32_t value = ReadField(base, *row);
        for (DWORD i = 0; i < row->optionCount; ++i) {
            // The name is a table constant, so it is returned directly and needs no copy in
            // m_texts. Example: dmColor 2 gives "Color".
            if (row->options[i].value == value) {
                *option = row->options[i].name;
                return S_OK;
            }
        }
        break;
    }
    }
    // Numbers always produce text, so this is an empty form name or a value without an option;
    // *option keeps what the caller had in it.
    if (text.empty())
        return S_OK;
    // One text is kept per feature. Reading another feature leaves this pointer valid; reading the
    // same one replaces the text, even when the value comes from a different DEVMODE.
    std::string& kept = m_texts[row->keyword];
    kept = std::move(text);
    *option = kept.c_str();
    return S_OK;
}

HRESULT CDeviceModel_public::SetCurrentOption(const PRINT_FEATURE_OPTION* pair, DWORD* result)
{
    return SetCurrentOptionInDevmode(nullptr, 0, pair, result);
}

// The counterpart of GetCurrentOptionEx: finds the row, turns the option text into the field's
// form and overwrites that field alone.
HRESULT CDeviceModel_public::SetCurrentOptionInDevmode(DEVMODEW* devmode, DWORD devmodeSize,
                                                       const PRINT_FEATURE_OPTION* pair,
                                                       DWORD* result)
{
    DEVMODEW* target = devmode != nullptr ? devmode : m_devmode;
    if (target == nullptr || pair == nullptr)
        return E_INVALIDARG;
    const PublicRow* row = FindRow(pair->pszFeature);
    if (row == nullptr || !FitsIn(*row, devmode, devmodeSize))
        return E_FAIL;
    BYTE* base = reinterpret_cast<BYTE*>(target);
    // Set before the option text is examined, so it is also written when a form name is refused
    // further down; the failures above leave it untouched.
    if (result != nullptr)
        *result = SETOPTIONS_RESULT_NO_CONFLICT;

    switch (row->kind) {
    case EFieldKind::Short:
    case EFieldKind::Long:
        WriteField(base, *row, ParseLenientInt(pair->pszOption));
        break;
    case EFieldKind::WideText: {
        // Null is taken as an empty text, which is valid and clears the form name.
        const std::string text = pair->pszOption != nullptr ? pair->pszOption : "";
        const std::u16string wide = AnsiToWide(text);
        // 31 units and the terminator fill the 64-byte field exactly; with 32 the terminator would
        // land in the member that follows.
        if ((wide.empty() && !text.empty()) || wide.size() >= CCHFORMNAME)
            return E_FAIL;
        // Copies up to the terminator; units behind it keep their old contents.
        std::memcpy(base + row->offset, wide.c_str(), (wide.size() + 1) * sizeof(WCHAR));
        break;
    }
    case EFieldKind::Enumerated:
        for (DWORD i = 0; i < row->optionCount; ++i) {
            if (pair->pszOption != nullptr &&
                std::strcmp(row->options[i].name, pair->pszOption) == 0) {
                WriteField(base, *row, row->options[i].value);
                // Leaves the loop, not the switch.
                break;
            }
        }
        break;
    }
    return S_OK;
}

// Writes the first pair only: with three pairs and resolveConflicts off, pairs[0] is stored and
// *pairsWritten becomes 1, so a caller with several pairs has to go by that number.
HRESULT CDeviceModel_public::SetCurrentOptionEx(DEVMODEW* devmode, DWORD devmodeSize,
                                                BOOL resolveConflicts,
                                                const PRINT_FEATURE_OPTION* pairs, DWORD pairCount,
                                                DWORD* pairsWritten, DWORD* result)
{
    if ((resolveConflicts && pairCount != 1) || pairs == nullptr || pairCount == 0)
        return E_FAIL;
    // Null is passed for the result so that the caller's *result changes on success alone.
    const HRESULT status = SetCurrentOptionInDevmode(devmode, devmodeSize, pairs, nullptr);
    if (SUCCEEDED(status)) {
        if (result != nullptr)
            *result = SETOPTIONS_RESULT_NO_CONFLICT;
        if (pairsWritten != nullptr)
            *pairsWritten = 1;
    }
    return status;
}

// An unknown feature answers E_INVALIDARG and an unknown attribute E_FAIL; neither writes an
// output. `type` and `size` may be null, `data` may not.
HRESULT CDeviceModel_public::GetFeatureAttributeByName(const char* feature, const char* attribute,
                                                       DWORD* type, const BYTE** data, DWORD* size)
{
    if (feature == nullptr || attribute == nullptr || data == nullptr)
        return E_INVALIDARG;
    const PublicRow* row = FindRow(feature);
    if (row == nullptr)
        return E_INVALIDARG;
    DWORD answerType = kADT_ASCII;
    DWORD answerSize = 0;
    if (std::strcmp(attribute, "DisplayName") == 0) {
        const WCHAR* name = KeepDisplayName(row->keyword);
        if (name == nullptr)
            return E_FAIL;
        *data = reinterpret_cast<const BYTE*>(name);
        answerType = kADT_UNICODE;
        // Size in bytes with the terminator: "Copies" gives (6 + 1) * 2 = 14. The narrow length
        // serves because the keywords are ASCII, one unit per character.
        answerSize = static_cast<DWORD>((std::strlen(row->keyword) + 1) * sizeof(WCHAR));
    } else if (std::strcmp(attribute, "DefaultOption") == 0) {
        *data = reinterpret_cast<const BYTE*>(row->defaultOption);
        answerSize = static_cast<DWORD>(std::strlen(row->defaultOption) + 1);
    } else if (std::strcmp(attribute, "OpenGroupType") == 0) {
        *data = reinterpret_cast<const BYTE*>(kEmptyGroup);
        answerSize = sizeof(kEmptyGroup);
    } else {
        return E_FAIL;
    }
    if (type != nullptr)
        *type = answerType;
    if (size != nullptr)
        *size = answerSize;
    return S_OK;
}

// Has no value for any keyword and leaves the outputs as they were.
HRESULT CDeviceModel_public::GetDescriptionValue(const char*, DWORD*, const BYTE**, DWORD*)
{
    return E_FAIL;
}

HRESULT CDeviceModel_public::GetOptionAttributeByName(const char* feature, const char* option,
                                                      const char* attribute, DWORD* type,
                                                      const BYTE** data, DWORD* size)
{
    // Here an attribute other than "DisplayName" is E_INVALIDARG, not the E_FAIL of the feature
    // version. The null tests come first because strcmp needs a real string.
    if (feature == nullptr || attribute == nullptr || data == nullptr || option == nullptr ||
        std::strcmp(attribute, "DisplayName") != 0)
        return E_INVALIDARG;
    const PublicRow* row = FindRow(feature);
    if (row == nullptr || row->optionCount == 0)
        return E_INVALIDARG;
    const char* known = nullptr;
    for (DWORD i = 0; i < row->optionCount; ++i) {
        if (std::strcmp(row->options[i].name, option) == 0)
            known = row->options[i].name;
    }
    if (known == nullptr)
        return E_INVALIDARG;
    // Option names share the map with feature keywords. "None" of ICMMethod and of Duplex is one
    // entry, which works because the text depends on the name alone.
    const WCHAR* name = KeepDisplayName(known);
    if (name == nullptr)
        return E_FAIL;
    *data = reinterpret_cast<const BYTE*>(name);
    if (type != nullptr)
        *type = kADT_UNICODE;
    if (size != nullptr)
        *size = static_cast<DWORD>((std::strlen(known) + 1) * sizeof(WCHAR));
    return S_OK;
}

// Neither frees the previous DEVMODE nor drops kept texts: strings already handed out are copies
// and do not depend on it.
void CDeviceModel_public::SetPublicDevmode(DEVMODEW* devmode)
{
    m_devmode = devmode;
}

// Saving and loading both build their list from kNames, so they cover the same features in the
// same order, "DMFields" included.
void CDeviceModel_public::SaveToFavorite(HANDLE printer, std::u16string name)
{
    SaveModelFavorite(*this, printer, name, {std::begin(kNames), std::end(kNames)});
}

void CDeviceModel_public::LoadFromFavorite(HANDLE printer, std::u16string name)
{
    LoadModelFavorite(*this, printer, name, {std::begin(kNames), std::end(kNames)});
}

} // namespace Qvpf
