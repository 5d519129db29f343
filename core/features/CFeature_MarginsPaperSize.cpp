// The margin-entry paper sizes: their options, and the numbers they are stored as.
#include "core/features/CFeature_MarginsPaperSize.h"

#include <algorithm>
#include <optional>

#include "core/features/CFeature_PaperSize.h"
#include "core/features/internal/PaperFeatureHelpers.h"
#include "core/interfaces/IDeviceModelMgr.h"
#include "core/model/CDeviceModel.h"
#include "core/util/FormNameCrc16.h"
#include "core/util/NumberText.h"

namespace Qvpf {

namespace {

// Translates between paper size names, which callers see, and decimal numbers, which are stored.
// GetStoredNumber makes the number for both store methods. LoadCurrentOption goes the other way by
// search: it works out the number of one candidate after another until one equals the stored
// number, using the `*DdmMap:` values below 20000 and the checksums of form names from there on.
// Both directions must derive numbers alike, or stored values stop being found. A name found by a
// load sits in m_value and holds until a later load replaces it.
constexpr char kNotDefined[] = "NotDefined";
constexpr UINT kNotDefinedName = 35409;
// Splits the number range between description sizes and custom forms. GetCustomFormNumber and
// LoadCurrentOption both depend on it, and values already stored were made with it.
constexpr uint32_t kCustomFormNumberBase = 20000;

// The option's first `*DdmMap:` value; none when the option has no `*DdmMap:`.
std::optional<uint32_t> DdmNumber(IDeviceModelMgr* manager, const std::string& option)
{
    std::vector<std::string> values;
    if (manager->GetOptionAttribute("PaperSize", option, "*DdmMap:", values) != S_OK ||
        values.empty())
        return std::nullopt;
    return StringToULong(values.front());
}

} // namespace

CFeature_MarginsPaperSize::CFeature_MarginsPaperSize(IDeviceModelMgr* manager,
                                                     CDeviceModelContainer* container,
                                                     const char* keyword, const DxdNodeRef& entry)
    : CFeature_PaperSize_Common(manager, container, keyword, entry)
{}

CFeature_MarginsPaperSize::~CFeature_MarginsPaperSize() = default;

bool CFeature_MarginsPaperSize::DescriptionSizes(std::vector<std::string>& sizes)
{
    // The list is fetched with kPaperListNoMacroFilter and then filtered under this feature's own
    // name instead of as `PaperSize`.
    if (!CopyPaperSizeOptions(Manager(), kPaperListDescription | kPaperListNoMacroFilter, sizes))
        return false;
    RemoveForbidden(*this, GetName(), sizes);
    return true;
}

HRESULT CFeature_MarginsPaperSize::GetOptions(const char* const** names, DWORD* count)
{
    if (names == nullptr || count == nullptr)
        return E_INVALIDARG;
    std::vector<std::string> options{kNotDefined};
    std::vector<std::string> sizes;
    if (!DescriptionSizes(sizes))
        return E_FAIL;
    options.insert(options.end(), sizes.begin(), sizes.end());
    if (FAILED(AppendOptionsWithinLimits(Manager(), kPaperListCommon, options)))
        return E_FAIL;
    // The kept list is replaced only after every step has succeeded, so a failed call leaves the
    // list of an earlier one in place.
    m_optionKeys = std::move(options);
    return HandOutOptions(m_optionKeys, m_options, names, count);
}

HRESULT CFeature_MarginsPaperSize::GetAttributeValue(const char* name, DWORD* type,
                                                     const BYTE** data, DWORD* size)
{
    // The size includes the terminating zero: 11 bytes. The first entry gets its default from the
    // base class.
    if (IsText(name, "DefaultOption") && !IsText(GetName(), "MarginsEntry1_PaperSize"))
        return AnswerAscii(kNotDefined, sizeof(kNotDefined), type, data, size);
    return CFeature_PaperSize_Common::GetAttributeValue(name, type, data, size);
}

HRESULT CFeature_MarginsPaperSize::GetOptionAttribute(const char* option, const char* name,
                                                      DWORD* type, const BYTE** data, DWORD* size,
                                                      LANGID language)
{
    // "NotDefined" is no option of `PaperSize`, so its display name has to come from a resource
    // string.
    if (IsText(option, kNotDefined) && IsText(name, "DisplayName"))
        return AnswerDescriptionString(Manager(), kNotDefinedName, m_notDefinedName, type, data,
                                       size);
    return AskPaperSizeAttribute(Manager(), option, name, type, data, size, language);
}

// The number follows the display name and not the option keyword, so a renamed form gets another
// number and a value stored under the old name no longer finds it.
uint16_t CFeature_MarginsPaperSize::GetCustomFormNumber(const std::string& option)
{
    std::u16string name;
    if (Manager() == nullptr || !Manager()->GetOptionDisplayNameStr("PaperSize", option, name, 0))
        return 0;
    // The name ends in the size in brackets; the number follows the name before it.
    const size_t bracket = name.rfind(u'(');
    if (bracket == 0)
        return 0;
    // The last "(" counts: "Card (A) (100 x 150)" gives "Card (A) ", with the space before the
    // bracket kept as part of the checksummed text.
    const std::u16string_view stem = std::u16string_view(name).substr(
        0, bracket == std::u16string::npos ? name.size() : bracket);
    std::vector<std::byte> bytes;
    // The checksum runs over the UTF-16 units low byte first, plus a two-byte zero at the end:
    // "A4" becomes 41 00 34 00 00 00. Leaving out the zero would change the numbers.
    bytes.reserve((stem.size() + 1) * 2);
    for (const char16_t unit : stem) {
        bytes.push_back(static_cast<std::byte>(unit & 0xFF));
        bytes.push_back(static_cast<std::byte>(unit >> 8));
    }
    bytes.push_back(std::byte{0});
    bytes.push_back(std::byte{0});
    const uint16_t crc = FormNameCrc16(bytes);
    // Low checksums move up out of the range of the description sizes: 5 becomes 20005 and 19999
    // becomes 39999, while 20000 stays. The sum fits 16 bits. Two forms can share a number, for
    // instance with checksums 5 and 20005; a load then takes the first in the list.
    return crc < kCustomFormNumberBase ? static_cast<uint16_t>(crc + kCustomFormNumberBase) : crc;
}

std::string CFeature_MarginsPaperSize::GetStoredNumber(const std::string& option)
{
    if (option == kNotDefined || Manager() == nullptr)
        return "0";
    std::vector<std::string> sizes;
    // Description sizes are tried first. An option not among them is taken for a custom form,
    // which yields 0 when its display name cannot be read.
    if (DescriptionSizes(sizes) && std::find(sizes.begin(), sizes.end(), option) != sizes.end())
        return std::to_string(DdmNumber(Manager(), option).value_or(0));
    return std::to_string(GetCustomFormNumber(option));
}

HRESULT CFeature_MarginsPaperSize::StoreCurrentOption(const char* option, DWORD* result)
{
    const std::string number = GetStoredNumber(option != nullptr ? option : "");
    // Goes to CFeature_PlugIn directly, past CFeature_PaperSize_Common, because the value is now a
    // number and no longer a paper size keyword.
    return CFeature_PlugIn::StoreCurrentOption(number.c_str(), result);
}

HRESULT CFeature_MarginsPaperSize::StoreCurrentOptionEx(DEVMODEW* devmode, DWORD devmodeSize,
                                                        BOOL resolveConflicts,
                                                        const PRINT_FEATURE_OPTION* pairs,
                                                        DWORD pairCount, DWORD* pairsWritten,
                                                        DWORD* result)
{
    if (pairs == nullptr || pairCount == 0)
        return E_INVALIDARG;
    CDeviceModel* description = Model(kDescriptionModel);
    if (description == nullptr)
        return E_FAIL;
    const std::string number =
        GetStoredNumber(pairs[0].pszOption != nullptr ? pairs[0].pszOption : "");
    // Only the first pair is stored, under the caller's feature name. It points into `number`,
    // which must outlive the call below.
    const PRINT_FEATURE_OPTION pair{pairs[0].pszFeature, number.c_str()};
    return description->SetCurrentOptionEx(devmode, devmodeSize, resolveConflicts, &pair, 1,
                                           pairsWritten, result);
}

// The answer starts as "NotDefined" and changes only when an option is found, so the caller has a
// usable name even when the read fails or nothing matches.
HRESULT CFeature_MarginsPaperSize::LoadCurrentOption(const char** option)
{
    if (option == nullptr)
        return E_INVALIDARG;
    *option = kNotDefined;
    const char* stored = nullptr;
    const HRESULT status = CFeature_PlugIn::LoadCurrentOption(&stored);
    if (FAILED(status))
        return status;
    const std::string text = stored != nullptr ? stored : "";
    uint32_t number = 0;
    if (!ParseDecimalUInt(text, number))
        number = 0;

    if (number == 0) {
        // A text that is no number (a keyword written before numbers were stored) stays as it is.
        uint32_t zero = 0;
        // Parsing again tells a stored "0" from a text that is no number, since both leave
        // `number` at 0: "0" and an empty text answer "NotDefined", "A4" answers "A4".
        if (!text.empty() && !ParseDecimalUInt(text, zero)) {
            m_value = text;
            *option = m_value.c_str();
        }
        return status;
    }

    if (Manager() == nullptr)
        return S_OK;
    if (number < kCustomFormNumberBase) {
        std::vector<std::string> sizes;
        // Unlike DescriptionSizes, this list is not passed through RemoveForbidden, so a stored
        // size is still recognised while it is forbidden.
        if (!CopyPaperSizeOptions(Manager(), kPaperListDescription | kPaperListNoMacroFilter,
                                  sizes))
            return S_OK;
        const uint32_t wanted = StringToULong(text);
        for (const std::string& size : sizes) {
            const std::optional<uint32_t> ddm = DdmNumber(Manager(), size);
            // A size without a `*DdmMap:` value is passed over. When several share a number, the
            // first in the list is the answer.
            if (ddm && *ddm == wanted) {
                m_value = size;
                *option = m_value.c_str();
                break;
            }
        }
        return S_OK;
    }

    std::vector<std::string> forms;
    if (FAILED(AppendOptionsWithinLimits(Manager(), kPaperListCommon, forms)))
        return S_OK;
    for (const std::string& form : forms) {
        // The computed number has 16 bits, so a stored number above 65535 matches no form and the
        // answer stays "NotDefined".
        if (GetCustomFormNumber(form) == number) {
            m_value = form;
            *option = m_value.c_str();
            break;
        }
    }
    return S_OK;
}

} // namespace Qvpf
