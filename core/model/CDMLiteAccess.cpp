// The light settings access: feature layouts from the caches or the description, and values from
// the private part, printer data, the public DEVMODE and the core driver.
#include "core/model/CDMLiteAccess.h"

#include <iterator>
#include <memory>
#include <stdexcept>
#include <vector>

#include "core/config/CLog.h"
#include "core/description/CDeviceDescription_PlugIn.h"
#include "core/description/FeatureDataCacheValues.h"
#include "core/model/CCustomizeInfo.h"
#include "core/model/CDeviceModel_public.h"
#include "core/model/CDriverCustomizeInfo.h"
#include "core/storage/CPreservation_Devmode.h"
#include "core/storage/CPrinterDriverSettings.h"
#include "core/storage/FeatureLayoutRecord.h"
#include "core/util/CByteReader.h"
#include "core/util/CoreCallGuard.h"
#include "core/util/CoreDriverKind.h"
#include "core/util/NumberText.h"
#include "core/util/PrinterData.h"
#include "core/util/TextConvert.h"

namespace Qvpf {

namespace {

// The byte at this offset holds the header's own size, which is where the records begin.
constexpr size_t kCacheHeaderSizeOffset = 6;
constexpr uint8_t kMinimumCacheHeaderSize = 8;

// The storage rows whose features the light access reads, with their cache values.
constexpr int32_t kDevmodeRow = 0;
// The rows are indexes into kStorageClassTable. This one and the two user rows below share
// m_printerDataLayouts.
constexpr int32_t kPrinterDataRow = 1;
constexpr int32_t kUserDeviceOptionsRow = 7;
constexpr int32_t kUserDeviceCommunicationRow = 8;

// The attributes GetFeatureAttributeRaw answers; any other gives E_FAIL. `*CustomizedDefault:` is
// among them because GetFeatureAttribute asks for it through the same path.
constexpr const char* kRawFeatureAttributes[] = {
    "*DefaultOption:", "*CustomizeFlag:",     "*GPDKeywordMap:",
    "*PPDKeywordMap:", "*CustomizedDefault:",
};
// The attributes GetOptionAttribute answers; `*DdmMap:` serves the check of locked input bins.
constexpr const char* kOptionAttributes[] = {"*GPDKeywordMap:", "*DdmMap:", "*PPDKeywordMap:"};
// The storage kinds whose features the light access lays out.
constexpr const char* kLaidOutKinds[] = {"OEMDM_MUST", "PRINTERDATA", "EXTERNAL_PRINTERDATA",
                                         "PUBDM"};

template <size_t N>
bool IsOneOf(const std::string& text, const char* const (&names)[N])
{
    // Exact, case-sensitive comparison. The array's length is taken from its type, so a list can
    // grow without a count to keep in step.
    for (const char* name : names) {
        if (text == name)
            return true;
    }
    return false;
}

const FeatureLayout* FindLayout(const std::vector<FeatureLayout>& layouts,
                                const std::string& feature)
{
    // The first match wins, so a layout with a place in storage comes before a sizeless one
    // appended later. The pointer leads into the vector and is valid only until Load changes it.
    for (const FeatureLayout& layout : layouts) {
        if (layout.keyword == feature)
            return &layout;
    }
    return nullptr;
}

// The storage classes' own layout of a row, so that the light access finds each value where the
// settings container put it (features that the core driver keeps are left out, the private
// part is sorted by `*DMOrder:`).
class CStorageLayout final : public CPreservation_Devmode
{
public:
    explicit CStorageLayout(const CDeviceDescription_PlugIn* description)
    {
        AdoptDescription(description, nullptr);
    }

    // Raises std::invalid_argument for a layout the storage classes refuse.
    bool Build(int32_t row, std::vector<FeatureLayoutRecord>& records)
    {
        // The row is not checked against the table, so pass only the row constants above.
        const StorageClassRow& entry = kStorageClassTable[row];
        return BuildLayout(m_description, entry.classKeyword, entry.featureType,
                           entry.featureProperty, records);
    }

    // The row's features that the storage classes leave out only for a data type outside their
    // table: such a value has no size, so it takes no room and shifts nothing.
    std::vector<DxdNodeRef> SizelessFeatures(int32_t row)
    {
        const StorageClassRow& entry = kStorageClassTable[row];
        std::vector<DxdNodeRef> nodes;
        if (!CollectFeatureNodes(m_description, entry.classKeyword, entry.featureType,
                                 entry.featureProperty, nodes))
            return {};
        // Drops the nodes whose data type can be read, since Build deals with those. What stays
        // are the features without a size.
        std::erase_if(nodes, [&](const DxdNodeRef& node) {
            FeatureLayoutRecord record;
            return ReadDataType(node, record);
        });
        return nodes;
    }
};

std::string ChildValue(const CDeviceDescription_PlugIn& description, const DxdNodeRef& node,
                       const char* keyword)
{
    // A missing entry and an empty one both come back as an empty string, so callers cannot tell
    // them apart.
    const char* value = nullptr;
    if (description.GetValueOf(&node, &value, nullptr, keyword, 0) != S_OK || value == nullptr)
        return {};
    return value;
}

} // namespace

// Only keeps what it is given and reads nothing. Load must run before features in the private part
// or the printer data can be found.
CDMLiteAccess::CDMLiteAccess(const CDeviceDescription_PlugIn* description, HANDLE printer,
                             DEVMODEW* publicDevmode, SettingsBlob privatePart,
                             IPrintCoreHelper* coreHelper)
    : m_description(description), m_printer(printer), m_publicDevmode(publicDevmode),
      m_privatePart(privatePart), m_coreHelper(coreHelper)
{}

CDMLiteAccess::~CDMLiteAccess() = default;

// --- Layouts ---

bool CDMLiteAccess::Load(bool withUserExternal)
{
    // Load may be called again, and the readers below append, so old layouts would otherwise stay
    // in front and be found first.
    m_devmodeLayouts.clear();
    m_printerDataLayouts.clear();
    m_publicLayouts.clear();

    // If the first cache fails, the second is not read at all, since one missing cache makes the
    // whole set useless.
    bool complete = ReadCachedLayouts(u"FeatureDataCache_Devmode", m_devmodeLayouts) &&
                    ReadCachedLayouts(u"FeatureDataCache_PrinterData_Ex", m_printerDataLayouts);
    if (withUserExternal) {
        const bool options =
            ReadCachedLayouts(u"FeatureDataCache_UserDeviceOptions_Ex", m_printerDataLayouts);
        const bool communication =
            ReadCachedLayouts(u"FeatureDataCache_UserDeviceCommunication_Ex", m_printerDataLayouts);
        complete = complete && options && communication;
    }
    // The caches count all together or not at all. A partial set is dropped because every wanted
    // row is then built from the description, and the features already read would appear twice.
    if (!complete) {
        m_devmodeLayouts.clear();
        m_printerDataLayouts.clear();
    }
    try {
        // Runs after complete caches too, because they hold neither the sizeless features nor the
        // public ones.
        BuildDescriptionLayouts(withUserExternal, complete);
    } catch (const std::invalid_argument& error) {
        // A layout the settings container refuses: no value is read or written in a place it
        // would not use.
        CLog log;
        log << "CDMLiteAccess: the description is refused: " << error.what() << "\n";
        m_devmodeLayouts.clear();
        m_printerDataLayouts.clear();
        m_publicLayouts.clear();
        return false;
    }
    // Missing caches are no failure: the description has filled the layouts instead. Only a
    // refused layout gives false.
    return true;
}

bool CDMLiteAccess::ReadCachedLayouts(const WCHAR* valueName,
                                      std::vector<FeatureLayout>& layouts) const
{
    if (m_description == nullptr)
        return false;
    DWORD size = 0;
    const std::unique_ptr<BYTE[]> value = ReadFeatureDataCacheValue(
        m_printer, valueName, size, static_cast<uint32_t>(m_description->GetStamp()));
    if (value == nullptr)
        return false;

    // The header and the records are outside bytes: the header size must lie inside the value,
    // and each record must name a feature entry of this description.
    CByteReader in(value.get(), size);
    // A header size of 8 puts the first record at byte 8. A size of 7, or one beyond the value's
    // end, refuses the cache.
    uint8_t headerSize = 0;
    if (!in.Seek(kCacheHeaderSizeOffset) || !in.ReadU8(headerSize) ||
        headerSize < kMinimumCacheHeaderSize || headerSize > size || !in.Seek(headerSize))
        return false;
    // Records are collected here first, so a bad one in the middle leaves `layouts` as it was.
    std::vector<FeatureLayout> read;
    read.reserve(in.Remaining() / kFeatureLayoutRecordSize);
    FeatureLayoutRecord record;
    while (ReadLayoutRecord(in, record)) {
        // The record holds only an entry index. Its keyword is searched again as a `*Feature:`,
        // and the search must lead back to the same index; otherwise the record belongs to another
        // kind of entry and the whole cache is refused.
        const char* keyword = m_description->GetValueByIndex(record.node);
        DxdNodeRef feature;
        if (keyword == nullptr ||
            m_description->FindNode(nullptr, &feature, "*Feature:", keyword) != S_OK ||
            feature.index != record.node)
            return false;
        // Cached records carry no `*DMOrder:` text, so that field stays empty, unlike in layouts
        // built from the description.
        read.push_back({std::string(), keyword, feature, record.ByteSize(), record.offset});
    }
    // Appends rather than replaces, because up to three caches go into m_printerDataLayouts.
    layouts.insert(layouts.end(), std::make_move_iterator(read.begin()),
                   std::make_move_iterator(read.end()));
    return true;
}

void CDMLiteAccess::BuildDescriptionLayouts(bool withUserExternal, bool cachesComplete)
{
    if (m_description == nullptr)
        return;
    const CDeviceDescription_PlugIn& description = *m_description;
    const auto append = [&](int32_t row, std::vector<FeatureLayout>& layouts) {
        // Uses the storage classes' own rules, so the offsets agree with those of the settings
        // container. An std::invalid_argument from Build passes through here to Load.
        CStorageLayout storage(&description);
        std::vector<FeatureLayoutRecord> records;
        if (!storage.Build(row, records))
            return;
        for (const FeatureLayoutRecord& record : records) {
            const char* keyword = description.GetValueByIndex(record.node);
            if (keyword == nullptr)
                continue;
            const DxdNodeRef node{0, record.node};
            layouts.push_back({ChildValue(description, node, "*DMOrder:"), keyword, node,
                               record.ByteSize(), record.offset});
        }
    };
    // Neither the storage layouts nor their caches hold the features without a size; they read
    // as the value 0 wherever the caches came from.
    const auto appendSizeless = [&](int32_t row, std::vector<FeatureLayout>& layouts) {
        // Size 0 and offset 0 pass the range check of ReadStoredValue, which then gives the value
        // 0 without touching a byte.
        CStorageLayout storage(&description);
        for (const DxdNodeRef& node : storage.SizelessFeatures(row)) {
            const char* keyword = description.GetNodeValue(&node);
            if (keyword != nullptr)
                layouts.push_back(
                    {ChildValue(description, node, "*DMOrder:"), keyword, node, 0, 0});
        }
    };
    // Pairs each row with the list it fills. The two user rows count only when the caller asked
    // for them, just as with their caches in Load.
    const struct
    {
        int32_t row;
        std::vector<FeatureLayout>& layouts;
        bool counted;
    } rows[] = {
        {kDevmodeRow, m_devmodeLayouts, true},
        {kPrinterDataRow, m_printerDataLayouts, true},
        {kUserDeviceOptionsRow, m_printerDataLayouts, withUserExternal},
        {kUserDeviceCommunicationRow, m_printerDataLayouts, withUserExternal},
    };
    for (const auto& entry : rows) {
        if (!entry.counted)
            continue;
        // With complete caches the sized features are already there, and building them again would
        // double them. The sizeless ones are added in either case.
        if (!cachesComplete)
            append(entry.row, entry.layouts);
        appendSizeless(entry.row, entry.layouts);
    }

    // No storage class keeps the public fields; their layouts only name the features.
    std::vector<DxdNodeRef> features;
    // On failure the public layouts stay empty and Load still succeeds, as the stored features do
    // not depend on them.
    if (FAILED(description.FindNodes(nullptr, "*Feature:", features)))
        return;
    CStorageLayout sizes(&description);
    for (const DxdNodeRef& feature : features) {
        const char* keyword = description.GetNodeValue(&feature);
        if (keyword == nullptr || ChildValue(description, feature, "*OEMDataType:") != "PUBDM")
            continue;
        FeatureLayoutRecord record;
        const uint32_t size = sizes.ReadDataType(feature, record) ? record.ByteSize() : 0;
        // The offset 0 is a filler, since public values go through CDeviceModel_public.
        // GetOptionNames uses these layouts for their nodes.
        m_publicLayouts.push_back(
            {ChildValue(description, feature, "*DMOrder:"), keyword, feature, size, 0});
    }
}

// --- Bytes of the DEVMODE ---

SettingsBlob CDMLiteAccess::SettingsArea() const
{
    // Layout offsets count from behind the private part's header. A part with nothing after the
    // header gives an empty area, so any sized read or write fails its range check.
    if (m_privatePart.size() <= kPrivatePartHeaderSize)
        return {};
    return m_privatePart.subspan(kPrivatePartHeaderSize);
}

bool CDMLiteAccess::ReadStoredValue(const FeatureLayout& layout, uint32_t& value) const
{
    const SettingsBlob area = SettingsArea();
    // Added in 64 bits so that a huge offset cannot wrap: in 32 bits 0xFFFFFFFF plus 4 would be 3
    // and would pass.
    if (uint64_t{layout.offset} + layout.size > area.size())
        return false;
    CByteReader in(area.data() + layout.offset, layout.size);
    // Values are little-endian and unsigned, so a 2-byte field holding 34 12 reads as 0x1234. Any
    // size other than 1, 2 or 4 reads as 0 and still succeeds.
    switch (layout.size) {
    case 1: {
        uint8_t byte = 0;
        if (!in.ReadU8(byte))
            return false;
        value = byte;
        return true;
    }
    case 2: {
        uint16_t word = 0;
        if (!in.ReadU16LE(word))
            return false;
        value = word;
        return true;
    }
    case 4:
        return in.ReadU32LE(value);
    default:
        value = 0;
        return true;
    }
}

// Const for the object only: the bytes it changes belong to the private part the caller handed in.
bool CDMLiteAccess::WriteStoredValue(const FeatureLayout& layout, uint32_t value) const
{
    const SettingsBlob area = SettingsArea();
    if (uint64_t{layout.offset} + layout.size > area.size())
        return false;
    // Such a size has no number to store, so nothing is written and the call still succeeds,
    // matching how ReadStoredValue treats it.
    if (layout.size != 1 && layout.size != 2 && layout.size != 4)
        return true;
    BYTE* target = area.data() + layout.offset;
    // Lowest byte first, as ReadStoredValue expects: 0x1234 in two bytes is stored as 34 12. Bits
    // beyond the field's size are dropped.
    for (uint32_t i = 0; i < layout.size; ++i)
        target[i] = static_cast<BYTE>(value >> (8 * i));
    return true;
}

DWORD CDMLiteAccess::PublicFieldsSize() const
{
    // 0 means there are no usable public fields, and GetSetting, GetSettingInt and SetSetting then
    // skip the public model.
    if (m_publicDevmode == nullptr || m_publicDevmode->dmSize < kMinimumPublicDevmodeSize)
        return 0;
    return m_publicDevmode->dmSize;
}

DWORD CDMLiteAccess::WholeDevmodeSize() const
{
    // The core driver's calls take the DEVMODE with its driver part: 220 public bytes and 1000
    // extra ones make 1220.
    return m_publicDevmode != nullptr
               ? DWORD{m_publicDevmode->dmSize} + DWORD{m_publicDevmode->dmDriverExtra}
               : 0;
}

// --- Description ---

bool CDMLiteAccess::FindFeature(const std::string& feature, DxdNodeRef& node) const
{
    // `node` may be used only after true.
    return m_description != nullptr &&
           m_description->FindNode(nullptr, &node, "*Feature:", feature.c_str()) == S_OK;
}

const char* CDMLiteAccess::CoreMapKeyword() const
{
    // A description can map its keywords for both kinds of core driver, and the running core
    // decides which mapping counts.
    return IsPostScriptCore() == kPostScriptCore ? "*PPDKeywordMap:" : "*GPDKeywordMap:";
}

bool CDMLiteAccess::CoreFeatureKeyword(const std::string& feature, std::string& keyword)
{
    std::vector<std::string> values;
    // An empty mapping counts as none, so the core driver is never asked for a feature without a
    // name.
    if (GetFeatureAttributeRaw(feature, CoreMapKeyword(), values) != S_OK || values.empty() ||
        values.front().empty())
        return false;
    keyword = values.front();
    return true;
}

bool CDMLiteAccess::CoreOptionKeyword(const std::string& feature, const std::string& option,
                                      std::string& keyword)
{
    std::vector<std::string> values;
    // Unlike the feature's keyword, an empty option keyword is passed on as it is.
    if (GetOptionAttribute(feature, option, CoreMapKeyword(), values) != S_OK || values.empty())
        return false;
    keyword = values.front();
    return true;
}

HRESULT CDMLiteAccess::GetDescriptionValue(const std::string& keyword, std::string& value)
{
    if (keyword.empty())
        return E_INVALIDARG;
    if (m_description == nullptr)
        return E_FAIL;
    const char* text = nullptr;
    const HRESULT status = m_description->GetValueOf(nullptr, &text, nullptr, keyword.c_str(), 0);
    if (status != S_OK)
        return status;
    // An entry that exists without a text gives an empty string and S_OK. On errors `value` is
    // left alone.
    value = text != nullptr ? text : "";
    return S_OK;
}

HRESULT CDMLiteAccess::GetFeatureAttributeRaw(const std::string& feature,
                                              const std::string& attribute,
                                              std::vector<std::string>& values)
{
    const bool flagAsked = attribute == "*CustomizeFlag:";
    // In a driver that is not customised no feature can be locked, so the flag is "None" whatever
    // the description says.
    if (flagAsked && !IsCustomizedDriver()) {
        values.emplace_back("None");
        return S_OK;
    }
    if (!IsOneOf(attribute, kRawFeatureAttributes))
        return E_FAIL;

    HRESULT status = E_FAIL;
    const char* value = nullptr;
    DxdNodeRef node;
    if (m_description != nullptr) {
        status = m_description->FindNode(nullptr, &node, "*Feature:", feature.c_str());
        if (status == S_OK) {
            status = m_description->GetValueOf(&node, &value, nullptr, attribute.c_str(), 0);
            // A feature without `*DefaultOption:` takes the value of its `*Option:` entry as the
            // default.
            if (status != S_OK && attribute == "*DefaultOption:")
                status = m_description->GetValueOf(&node, &value, nullptr, "*Option:", 0);
        }
    }
    if (status != S_OK || value == nullptr) {
        // A missing flag, or even a missing feature, also reads as "None", so CCustomizeInfo gets
        // a readable and unlocked state.
        if (flagAsked) {
            values.emplace_back("None");
            return S_OK;
        }
        // The lookup can end with a success code other than S_OK, or with no text. That becomes
        // E_FAIL, so callers never see success without a value.
        return FAILED(status) ? status : E_FAIL;
    }
    values.emplace_back(value);
    return S_OK;
}

HRESULT CDMLiteAccess::GetFeatureAttribute(const std::string& feature, const std::string& attribute,
                                           std::vector<std::string>& values)
{
    // In a customised driver the customised default wins over the ordinary one. A failed first
    // query appends nothing, so `values` never gets both.
    if (attribute == "*DefaultOption:" && IsCustomizedDriver() &&
        GetFeatureAttributeRaw(feature, "*CustomizedDefault:", values) == S_OK)
        return S_OK;
    return GetFeatureAttributeRaw(feature, attribute, values);
}

HRESULT CDMLiteAccess::GetOptionAttribute(const std::string& feature, const std::string& option,
                                          const std::string& attribute,
                                          std::vector<std::string>& values)
{
    if (!IsOneOf(attribute, kOptionAttributes) || m_description == nullptr)
        return E_FAIL;
    DxdNodeRef featureNode;
    HRESULT status = m_description->FindNode(nullptr, &featureNode, "*Feature:", feature.c_str());
    if (status != S_OK)
        return FAILED(status) ? status : E_FAIL;
    DxdNodeRef optionNode;
    // Searched below the feature's own node, since several features can have options of the same
    // name.
    status = m_description->FindNode(&featureNode, &optionNode, "*Option:", option.c_str());
    if (status != S_OK)
        return FAILED(status) ? status : E_FAIL;
    const char* value = nullptr;
    status = m_description->GetValueOf(&optionNode, &value, nullptr, attribute.c_str(), 0);
    if (status != S_OK || value == nullptr)
        return FAILED(status) ? status : E_FAIL;
    values.emplace_back(value);
    return S_OK;
}

HRESULT CDMLiteAccess::GetOptionNames(const std::string& feature, std::vector<std::string>& names)
{
    // The plug-in's paper sizes belong to the feature mapped onto the core driver's PaperSize,
    // whatever its own keyword.
    if (feature == "PaperSize") {
        std::vector<DxdNodeRef> features;
        if (m_description == nullptr ||
            FAILED(m_description->FindNodes(nullptr, "*Feature:", features)))
            return E_FAIL;
        // The first feature mapped onto PaperSize decides, and later ones are not looked at.
        for (const DxdNodeRef& node : features) {
            if (ChildValue(*m_description, node, "*GPDKeywordMap:") != "PaperSize")
                continue;
            names.clear();
            return SUCCEEDED(m_description->GetChildValues(&node, names, "*Option:", false))
                       ? S_OK
                       : E_FAIL;
        }
        return E_FAIL;
    }

    // A layout can exist only when Load had a description, so m_description needs no test here. A
    // failed listing still gives S_OK, with an empty list.
    for (const std::vector<FeatureLayout>* layouts :
         {&m_devmodeLayouts, &m_printerDataLayouts, &m_publicLayouts}) {
        if (const FeatureLayout* layout = FindLayout(*layouts, feature)) {
            names.clear();
            (void)m_description->GetChildValues(&layout->node, names, "*Option:", false);
            return S_OK;
        }
    }
    // The storage classes leave the features that the core driver keeps out of their layouts;
    // their options are still the description's.
    DxdNodeRef node;
    // FindFeature also tests the description for null, which makes the dereference in the second
    // condition valid.
    if (FindFeature(feature, node) &&
        IsOneOf(ChildValue(*m_description, node, "*OEMDataType:"), kLaidOutKinds)) {
        names.clear();
        (void)m_description->GetChildValues(&node, names, "*Option:", false);
        return S_OK;
    }

    // Last resort: the names that the public DEVMODE model itself knows for the feature.
    CDeviceModel_public model(m_publicDevmode);
    const char* const* list = nullptr;
    DWORD count = 0;
    if (model.GetOptionNames(feature.c_str(), &list, &count) != S_OK || list == nullptr)
        return E_FAIL;
    names.assign(list, list + count);
    return S_OK;
}

// --- Customisation ---

bool CDMLiteAccess::IsCustomizedDriver()
{
    // Asked once and then kept, because nearly every query of a setting or an attribute comes
    // through here.
    if (!m_customizedKnown) {
        CDriverCustomizeInfo info(nullptr, this, m_printer);
        m_customized = info.IsCustomizedDriver(nullptr);
        m_customizedKnown = true;
    }
    return m_customized;
}

// The result says whether the feature is locked, and `readable` whether the option it is locked to
// is known. `readable` is untouched when the answer is false, so callers set it beforehand.
bool CDMLiteAccess::LockedOption(const std::string& feature, std::string& option, bool& readable)
{
    if (!IsCustomizedDriver())
        return false;
    // Built over this object, so its questions come back through GetFeatureAttribute and the
    // option found is the customised default where there is one.
    CCustomizeInfo info(this);
    if (!info.IsNotChangeable(feature))
        return false;
    readable = info.GetDefaultOption(feature, option);
    return true;
}

bool CDMLiteAccess::IsChangeAllowed(const std::string& feature, const std::string& value)
{
    std::string locked;
    bool readable = false;
    if (!LockedOption(feature, locked, readable))
        return true;
    // Input bins are set by their device number, which the locked option maps to.
    if (readable && feature == "InputBin") {
        // With a `*DdmMap:` of 7 the locked bin compares as "7", the form SetSettingInt passes.
        // Without a map the option's name is compared instead.
        std::vector<std::string> map;
        if (GetOptionAttribute(feature, locked, "*DdmMap:", map) == S_OK && !map.empty())
            locked = std::to_string(StringToULong(map.front()));
    }
    // A locked feature accepts only the value it is locked to. If that value cannot be read, every
    // change is refused.
    return readable && locked == value;
}

// --- Values ---

HRESULT CDMLiteAccess::GetSetting(const std::string& feature, std::string& option)
{
    std::string locked;
    bool readable = false;
    // The lock comes before any stored value, so an old DEVMODE with another option cannot
    // override it.
    if (LockedOption(feature, locked, readable)) {
        if (!readable)
            return E_FAIL;
        option = locked;
        return S_OK;
    }

    // For a feature kept in the private part this block gives the final answer: a failure is
    // returned and the later sources are not tried.
    if (const FeatureLayout* layout = FindLayout(m_devmodeLayouts, feature)) {
        uint32_t stored = 0;
        if (!ReadStoredValue(*layout, stored))
            return E_FAIL;
        std::vector<DxdNodeRef> options;
        if (FAILED(m_description->FindNodes(&layout->node, "*Option:", options)))
            return E_FAIL;
        // Turns the stored number back into an option by comparing `*Value:` numbers. An option
        // without a keyword or value ends the search with a failure if it is met before the match.
        for (const DxdNodeRef& node : options) {
            const char* keyword = m_description->GetNodeValue(&node);
            const char* text = nullptr;
            if (keyword == nullptr ||
                m_description->GetValueOf(&node, &text, nullptr, "*Value:", 0) != S_OK ||
                text == nullptr)
                return E_FAIL;
            // Stored bytes are unsigned: a byte 255 is no `*Value:` of -1.
            int32_t number = 0;
            if (ParseDecimalInt(text, number) && static_cast<uint32_t>(number) == stored) {
                option = keyword;
                return S_OK;
            }
        }
        return E_FAIL;
    }

    // Printer data holds the option's keyword itself under the feature's name, so no `*Value:`
    // mapping is needed. A missing entry falls back to the description's default.
    if (const FeatureLayout* layout = FindLayout(m_printerDataLayouts, feature)) {
        std::u16string stored;
        if (GetPrinterDataString(m_printer, u"DriverSettings", Utf8ToWide(feature), stored)) {
            option = WideToUtf8(stored);
            return S_OK;
        }
        const char* byDefault = nullptr;
        if (m_description->GetValueOf(&layout->node, &byDefault, nullptr, "*DefaultOption:", 0) !=
                S_OK ||
            byDefault == nullptr)
            return E_FAIL;
        option = byDefault;
        return S_OK;
    }

    // Features without a stored layout are looked for in the public fields first and then in the
    // core driver.
    if (const DWORD size = PublicFieldsSize(); size != 0) {
        CDeviceModel_public model(m_publicDevmode);
        const char* current = nullptr;
        if (model.GetCurrentOptionEx(m_publicDevmode, size, feature.c_str(), &current) == S_OK &&
            current != nullptr) {
            option = current;
            return S_OK;
        }
    }
    return GetCoreSetting(feature, option);
}

HRESULT CDMLiteAccess::GetCoreSetting(const std::string& feature, std::string& option)
{
    std::string coreFeature;
    if (m_coreHelper == nullptr || m_publicDevmode == nullptr ||
        !CoreFeatureKeyword(feature, coreFeature))
        return E_FAIL;
    PCSTR coreOption = nullptr;
    const HRESULT status = GuardedCoreCall(m_coreHelper->GetOption(
        m_publicDevmode, WholeDevmodeSize(), coreFeature.c_str(), &coreOption));
    if (FAILED(status) || coreOption == nullptr)
        return FAILED(status) ? status : E_FAIL;
    // The core driver answers with its own option keyword. Each option of the feature is mapped
    // the same way, and the one whose mapped keyword equals the answer is returned.
    std::vector<std::string> options;
    if (FAILED(GetOptionNames(feature, options)))
        return status;
    for (const std::string& candidate : options) {
        std::string keyword;
        if (CoreOptionKeyword(feature, candidate, keyword) && keyword == coreOption) {
            option = candidate;
            return status;
        }
    }
    return status;
}

HRESULT CDMLiteAccess::GetSettingInt(const std::string& feature, int32_t& value)
{
    std::string text;
    bool readable = false;
    if (!LockedOption(feature, text, readable)) {
        // From here on only a number found in the public fields may set this; a locked feature
        // keeps the answer LockedOption gave.
        readable = false;
        if (const DWORD size = PublicFieldsSize(); size != 0) {
            CDeviceModel_public model(m_publicDevmode);
            const char* current = nullptr;
            if (model.GetCurrentOptionEx(m_publicDevmode, size, feature.c_str(), &current) ==
                    S_OK &&
                current != nullptr) {
                text = current;
                readable = true;
            }
        }
    }
    int32_t number = 0;
    // Covers a locked option that is unreadable, a feature the public fields lack and a text that
    // is no decimal number.
    if (!readable || !ParseDecimalInt(text, number))
        return E_FAIL;
    value = number;
    return S_OK;
}

HRESULT CDMLiteAccess::SetSetting(const std::string& feature, const std::string& option)
{
    // S_FALSE tells a refused change from an error: nothing was written, yet FAILED() does not
    // report it.
    if (!IsChangeAllowed(feature, option))
        return S_FALSE;

    if (const DWORD size = PublicFieldsSize(); size != 0) {
        CDeviceModel_public model(m_publicDevmode);
        const PRINT_FEATURE_OPTION pair{feature.c_str(), option.c_str()};
        DWORD result = 0;
        const HRESULT status =
            model.SetCurrentOptionInDevmode(m_publicDevmode, size, &pair, &result);
        // Any success code ends here; only a feature or option the public model rejects goes on to
        // the core driver.
        if (status >= 0)
            return status;
    }

    // The core driver knows only its own names, so both the feature and the option need a mapping
    // before it can be asked.
    std::string coreFeature;
    std::string coreOption;
    if (m_coreHelper == nullptr || m_publicDevmode == nullptr ||
        !CoreFeatureKeyword(feature, coreFeature) ||
        !CoreOptionKeyword(feature, option, coreOption))
        return E_FAIL;
    // One pair is passed, hence the count of 1 in the call. The two result words are required
    // outputs and are not evaluated.
    const PRINT_FEATURE_OPTION pair{coreFeature.c_str(), coreOption.c_str()};
    DWORD written = 0;
    DWORD result = 0;
    return GuardedCoreCall(m_coreHelper->SetOptions(m_publicDevmode, WholeDevmodeSize(), FALSE,
                                                    &pair, 1, &written, &result));
}

HRESULT CDMLiteAccess::SetSettingInt(const std::string& feature, int32_t value)
{
    const std::string text = IntToString(value);
    // Tested here as well as in SetSetting: a refusal there is also S_FALSE, which would fall
    // through to the direct write below and change a locked value.
    if (!IsChangeAllowed(feature, text))
        return S_FALSE;
    const HRESULT status = SetSetting(feature, text);
    if (status == S_OK)
        return S_OK;
    // The number is the stored value itself; GetSetting maps it back through `*Value:`.
    if (const FeatureLayout* layout = FindLayout(m_devmodeLayouts, feature))
        return WriteStoredValue(*layout, static_cast<uint32_t>(value)) ? S_OK : E_FAIL;
    // Without a place in the private part the answer of SetSetting stands.
    return status;
}

} // namespace Qvpf
