// The storage class base: a class's layout from the description or from its layout cache, and
// the previous layout of a stored blob.
#include "core/storage/CPreservation.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <typeindex>
#include <typeinfo>

#include "core/description/CKeptShared.h"
#include "core/description/CDeviceDescription_PlugIn.h"
#include "core/description/FeatureDataCacheValues.h"
#include "core/storage/CAttributeCache_Singleton.h"
#include "core/storage/CPrinterDriverSettings.h"
#include "core/storage/internal/CStoredStrings.h"
#include "core/util/CByteReader.h"
#include "core/util/CByteWriter.h"
#include "core/util/CoreDriverKind.h"
#include "core/util/HexText.h"
#include "core/util/PrinterData.h"
#include "core/util/TextConvert.h"

namespace Qvpf {

// A feature's attributes that decide its storage class; texts are the description's own.
struct CFeatureClassRow
{
    DxdNodeRef feature;
    const char* dataType;        // "*OEMDataType:"
    const char* featureType;     // "*Featuretype:"
    const char* featureProperty; // "*FeatureProperty:"
    const char* coreMap;         // the core driver's "*GPDKeywordMap:" or "*PPDKeywordMap:"
};
using FeatureClassRows = std::vector<CFeatureClassRow>;

namespace {

// The layout-cache value names of the storage classes, in the container's row order.
struct CCacheNameRow
{
    const char* classKeyword;
    const char* featureType;     // null: none given
    const char* featureProperty; // null: none given
    const WCHAR* current;
    const WCHAR* older;
};

constexpr CCacheNameRow kCacheNames[] = {
    {"OEMDM_MUST", nullptr, nullptr, u"FeatureDataCache_Devmode", u"FeatureDataCache_Devmode"},
    {"PRINTERDATA", nullptr, nullptr, u"FeatureDataCache_PrinterData_Ex",
     u"FeatureDataCache_PrinterData"},
    {"EXTERNAL", "DOC_PROPERTY", nullptr, u"FeatureDataCache_UserInfoDocProp",
     u"FeatureDataCache_UserInfoDocProp"},
    {"EXTERNAL", "PRINTER_PROPERTY", nullptr, u"FeatureDataCache_UserInfoPrnProp",
     u"FeatureDataCache_UserInfoPrnProp"},
    {"EXTERNAL", "POPUP", nullptr, u"FeatureDataCache_UserInfoPopUp",
     u"FeatureDataCache_UserInfoPopUp"},
    {"OEMDM", nullptr, nullptr, u"FeatureDataCache_NonDev", u"FeatureDataCache_NonDev"},
    {"TEMPORARY", nullptr, nullptr, u"FeatureDataCache_Temp", u"FeatureDataCache_Temp"},
    {"EXTERNAL_PRINTERDATA", nullptr, "DEVICE_OPTIONS", u"FeatureDataCache_UserDeviceOptions_Ex",
     u"FeatureDataCache_UserDeviceOptions"},
    {"EXTERNAL_PRINTERDATA", nullptr, "DEVICE_COMMUNICATION",
     u"FeatureDataCache_UserDeviceCommunication_Ex", u"FeatureDataCache_UserDeviceCommunication"},
};

constexpr size_t kCacheHeaderMinimum = 8;

// Byte-wise equality where a null text equals only another null.
bool SameText(const char* a, const char* b)
{
    if (a == nullptr || b == nullptr)
        return a == b;
    return std::strcmp(a, b) == 0;
}

const CCacheNameRow* FindCacheNameRow(const char* classKeyword, const char* featureType,
                                      const char* featureProperty)
{
    for (const CCacheNameRow& row : kCacheNames) {
        if (SameText(row.classKeyword, classKeyword) && SameText(row.featureType, featureType) &&
            SameText(row.featureProperty, featureProperty))
            return &row;
    }
    return nullptr;
}

// Leading decimal digits, as strtoul reads them; 0 when there are none, held at UINT32_MAX on
// overflow (so that an oversized count is refused rather than wrapped to a small one).
uint32_t ReadDecimalPrefix(const std::string& text)
{
    uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            break;
        value = std::min<uint64_t>(value * 10 + static_cast<uint64_t>(c - '0'), UINT32_MAX);
    }
    return static_cast<uint32_t>(value);
}

// A layout whose numbers do not fit the record's fields would be stored cut, putting one
// setting's value inside another's: such a description is refused as unreadable.
[[noreturn]] void RefuseLayout(const CDeviceDescription_PlugIn* description, uint32_t node,
                               const std::string& what)
{
    const char* keyword = description != nullptr ? description->GetValueByIndex(node) : nullptr;
    throw std::invalid_argument(std::string("feature ") + (keyword != nullptr ? keyword : "?") +
                                ": " + what);
}

// The position of a child in the feature's block, as the 8-bit record field holds it.
uint8_t ChildPosition(const CDeviceDescription_PlugIn* description, const DxdNodeRef& feature,
                      const DxdNodeRef& child, const char* keyword)
{
    const uint32_t position = child.index - description->GetFirstChildIndex(&feature);
    if (position > std::numeric_limits<uint8_t>::max())
        RefuseLayout(description, feature.index,
                     std::string(keyword) + " is entry " + std::to_string(position) +
                         " of the block, past the 255 a layout record can name");
    return static_cast<uint8_t>(position);
}

// The records of a layout-cache value and the blob size they describe.
struct CParsedCache
{
    std::vector<FeatureLayoutRecord> records;
    uint32_t layoutSize = 0;
};

// The blob size is taken from the last record, as every reader does; a record that reaches past
// it means the value is damaged, and no record of it may be trusted. Layouts are written end to
// end, so a record that does not start where the one before it ends was cut when stored (a
// layout past 16-bit offsets) or damaged since.
bool RecordsFit(const CParsedCache& cache)
{
    uint64_t end = cache.records.empty() ? 0 : cache.records.front().offset;
    for (const FeatureLayoutRecord& record : cache.records) {
        if (record.offset != end || uint64_t{record.offset} + record.ByteSize() > cache.layoutSize)
            return false;
        end = uint64_t{record.offset} + record.ByteSize();
    }
    return true;
}

// A value of the current format: the header size at byte 6, then whole 12-byte records.
std::optional<CParsedCache> ParseCurrentCache(std::span<const BYTE> value)
{
    if (value.size() < kCacheHeaderMinimum)
        return std::nullopt;
    const size_t headerSize = value[6];
    if (headerSize < kCacheHeaderMinimum || headerSize > value.size())
        return std::nullopt;
    const size_t recordBytes = value.size() - headerSize;
    if (recordBytes % kFeatureLayoutRecordSize != 0)
        return std::nullopt;
    CParsedCache cache;
    CByteReader in(value.data() + headerSize, recordBytes);
    cache.records.resize(recordBytes / kFeatureLayoutRecordSize);
    for (FeatureLayoutRecord& record : cache.records) {
        if (!ReadLayoutRecord(in, record))
            return std::nullopt;
    }
    if (!cache.records.empty())
        cache.layoutSize = cache.records.back().offset + cache.records.back().ByteSize();
    if (!RecordsFit(cache))
        return std::nullopt;
    return cache;
}

// A value of the older format: whole 32-bit-field records without a header; the blob size comes
// from the full fields of the last one.
std::optional<CParsedCache> ParseLegacyCache(std::span<const BYTE> value)
{
    if (value.empty() || value.size() % kLegacyFeatureLayoutRecordSize != 0)
        return std::nullopt;
    std::vector<LegacyFeatureLayoutRecord> legacy(value.size() / kLegacyFeatureLayoutRecordSize);
    CByteReader in(value.data(), value.size());
    for (LegacyFeatureLayoutRecord& record : legacy) {
        if (!ReadLegacyLayoutRecord(in, record))
            return std::nullopt;
    }
    const uint64_t layoutSize = legacy.back().End();
    if (layoutSize > UINT32_MAX)
        return std::nullopt;
    CParsedCache cache;
    cache.layoutSize = static_cast<uint32_t>(layoutSize);
    for (const LegacyFeatureLayoutRecord& record : legacy) {
        if (record.End() > layoutSize)
            return std::nullopt;
        cache.records.push_back(record.ToRecord());
    }
    return cache;
}

// Descriptions whose rows are kept; the oldest beyond them is dropped.
constexpr size_t kKeptClassDescriptions = 4;

// A description's serial and the core driver kind its rows were read for.
struct CKeptClassRows
{
    std::pair<uint64_t, int32_t> key;
    std::shared_ptr<const FeatureClassRows> rows;
};

CKeptShared<CKeptClassRows, kKeptClassDescriptions>& ClassRowsKept()
{
    static CKeptShared<CKeptClassRows, kKeptClassDescriptions> kept;
    return kept;
}

// A layout made from a description depends only on the description, the core driver kind, the
// storage class and the object's own steps (its class): every settings container of a process
// made the same nine layouts again, so they are kept and shared.
struct CSharedLayoutKey
{
    uint64_t serial = 0;
    int64_t stamp = 0;
    int32_t core = 0;
    std::type_index type = typeid(void);
    std::string classKeyword;
    std::optional<std::string> featureType;
    std::optional<std::string> featureProperty;

    bool operator==(const CSharedLayoutKey&) const = default;
};

struct CSharedLayout
{
    CSharedLayoutKey key;
    std::shared_ptr<const std::vector<FeatureLayoutRecord>> records;
    uint32_t layoutSize = 0;
};

// Enough for the nine classes of a few descriptions; the oldest beyond them is dropped.
constexpr size_t kKeptSharedLayouts = 64;

std::optional<std::string> OptionalText(const char* text)
{
    return text != nullptr ? std::optional<std::string>(text) : std::nullopt;
}

CKeptShared<CSharedLayout, kKeptSharedLayouts>& SharedLayouts()
{
    static CKeptShared<CSharedLayout, kKeptSharedLayouts> kept;
    return kept;
}

// The current format starts with a 32-bit 0 and the 16-bit format 1.
bool IsOlderCacheFormat(std::span<const BYTE> value)
{
    return value[0] != 0 || value[1] != 0 || value[2] != 0 || value[3] != 0 || value[4] != 1 ||
           value[5] != 0;
}

} // namespace

void CPreservation::AdoptDescription(const CDeviceDescription_PlugIn* description, HANDLE printer)
{
    ForgetStoredStrings();
    if (m_description == nullptr) {
        m_description = description;
        m_layoutSize = 0;
    }
    SetPrinter(printer);
}

bool CPreservation::IsLayoutCacheStale() const
{
    if (m_description == nullptr)
        return false;
    if (m_layoutIdCurrent)
        return !*m_layoutIdCurrent;
    return !IsFeatureDataCacheIdCurrent(m_printer,
                                        static_cast<uint32_t>(m_description->GetStamp()));
}

std::vector<std::u16string>
CPreservation::ScrambledKeywordList(std::span<const FeatureLayoutRecord> records) const
{
    std::vector<std::u16string> keywords;
    if (m_description == nullptr)
        return keywords;
    keywords.reserve(records.size());
    for (const FeatureLayoutRecord& record : records) {
        const char* keyword = m_description->GetValueByIndex(record.node);
        keywords.push_back(Utf8ToWide(ScrambleToBase64(keyword != nullptr ? keyword : "")));
    }
    return keywords;
}

bool CPreservation::FitsCachedLayout(size_t storedSize) const
{
    return storedSize != 0 && storedSize == GetCachedLayoutSize();
}

void CPreservation::CollectCachedValues(ConstSettingsBlob buffer, MigratedValues& values) const
{
    values.clear();
    for (const auto& [keyword, accessor] : m_cachedAccessors) {
        const char* text = nullptr;
        if (!accessor->GetText(buffer, text) || text == nullptr)
            continue;
        values[keyword] = accessor->IsEncrypted() ? ScrambleToBase64(text) : std::string(text);
    }
}

bool CPreservation::Initialize(const CDeviceDescription_PlugIn* description, HANDLE printer,
                               const char* classKeyword, const char* featureType,
                               const char* featureProperty, bool writeCache)
{
    AdoptDescription(description, printer);
    if (m_description == nullptr)
        return false;

    // A cache value exists only for the description whose stamp "FeatureDataCache_ID" holds, so
    // its node indexes are valid here.
    const WCHAR* cacheName = GetCacheValueNameEx(classKeyword, featureType, featureProperty);
    if (cacheName != nullptr && !IsLayoutCacheStale()) {
        std::unique_ptr<BYTE[]> read;
        std::span<const BYTE> value;
        if (m_layoutCaches != nullptr && *m_layoutCaches) {
            value = (*m_layoutCaches)->Find(cacheName);
        } else {
            DWORD size = 0;
            read = GetPrinterDataAlloc(m_printer, cacheName, size);
            if (read != nullptr)
                value = std::span<const BYTE>(read.get(), size);
        }
        if (!value.empty()) {
            const std::optional<CParsedCache> cache = ParseCurrentCache(value);
            if (cache) {
                CreateAccessors(cache->records);
                m_layoutSize = cache->layoutSize;
                return true;
            }
        }
    }
    // What follows may write printer data: the caches still to be read are read as they are then.
    if (m_layoutCaches != nullptr)
        m_layoutCaches->reset();

    // Only a layout that starts at 0 is shared: a second Initialize of a held description goes on
    // from where the first left the size.
    std::optional<CSharedLayoutKey> sharedKey;
    if (m_layoutSize == 0 && classKeyword != nullptr)
        sharedKey = CSharedLayoutKey{m_description->Serial(),
                                     m_description->GetStamp(),
                                     IsPostScriptCore(),
                                     LayoutClass(),
                                     classKeyword,
                                     OptionalText(featureType),
                                     OptionalText(featureProperty)};
    std::vector<FeatureLayoutRecord> records;
    std::shared_ptr<const CSharedLayout> shared;
    if (sharedKey)
        shared = SharedLayouts().Find(
            [&](const CSharedLayout& layout) { return layout.key == *sharedKey; });
    if (shared != nullptr) {
        records = *shared->records;
        m_layoutSize = shared->layoutSize;
    } else {
        if (!BuildLayout(m_description, classKeyword, featureType, featureProperty, records))
            return false;
        if (sharedKey)
            SharedLayouts().Keep(std::make_shared<const CSharedLayout>(CSharedLayout{
                *sharedKey, std::make_shared<const std::vector<FeatureLayoutRecord>>(records),
                m_layoutSize}));
    }
    if (writeCache && cacheName != nullptr) {
        CByteWriter out;
        for (const FeatureLayoutRecord& record : records)
            WriteLayoutRecord(out, record);
        const std::vector<std::byte>& bytes = out.Bytes();
        // Fails for a user without the right to change printer data; the layout is then simply
        // built from the description again next time.
        static_cast<void>(WriteFeatureDataCacheValue(
            m_printer, cacheName,
            std::span<const BYTE>(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size())));
    }
    CreateAccessors(records);
    WriteKeywordCache(m_printer, records);
    return true;
}

std::type_index CPreservation::LayoutClass() const
{
    return typeid(*this);
}

bool CPreservation::BuildCachedLayout(const CDeviceDescription_PlugIn* description,
                                      const std::vector<std::u16string>& keywords,
                                      std::span<const BYTE> cacheValue)
{
    if (description == nullptr || keywords.empty() || cacheValue.size() < kCacheHeaderMinimum)
        return false;
    const bool olderFormat = IsOlderCacheFormat(cacheValue);
    const std::optional<CParsedCache> cache =
        olderFormat ? ParseLegacyCache(cacheValue) : ParseCurrentCache(cacheValue);
    if (!cache || cache->records.size() != keywords.size())
        return false;

    ClearCachedLayout();
    m_cachedLayoutSize = cache->layoutSize;
    // Features the current description no longer has are skipped; their values are dropped.
    for (size_t i = 0; i < keywords.size(); ++i) {
        const std::string keyword = Base64ToUnscramble(WideToUtf8(keywords[i]));
        DxdNodeRef feature;
        if (keyword.empty() ||
            description->FindNode(nullptr, &feature, "*Feature:", keyword.c_str()) != S_OK)
            continue;
        FeatureLayoutRecord record;
        if (!ReadCachedRecord(feature, cache->records[i], record, olderFormat) ||
            m_cachedAccessors.contains(keyword))
            continue;
        m_cachedAccessors.emplace(keyword, MakeAccessor(description, record));
    }
    return true;
}

bool CPreservation::CollectFeatureNodes(const CDeviceDescription_PlugIn* description,
                                        const char* classKeyword, const char* featureType,
                                        const char* featureProperty, std::vector<DxdNodeRef>& nodes)
{
    nodes.clear();
    if (description == nullptr || classKeyword == nullptr)
        return false;
    const std::shared_ptr<const FeatureClassRows> rows = ClassRowsOf(description);
    if (!rows)
        return false;

    // A feature mapped onto the core driver's own keyword lives in the core driver's settings.
    const bool temporary = std::strcmp(classKeyword, "TEMPORARY") == 0;
    for (const CFeatureClassRow& row : *rows) {
        if (!SameText(row.dataType, classKeyword))
            continue;
        if (featureType != nullptr &&
            !SameText(row.featureType != nullptr ? row.featureType : "DOC_PROPERTY", featureType))
            continue;
        if (featureProperty != nullptr &&
            !SameText(row.featureProperty != nullptr ? row.featureProperty : "DEVICE_OPTIONS",
                      featureProperty))
            continue;
        if (!temporary && row.coreMap != nullptr)
            continue;
        nodes.push_back(row.feature);
    }
    return true;
}

std::shared_ptr<const FeatureClassRows>
CPreservation::ClassRowsOf(const CDeviceDescription_PlugIn* description)
{
    // Every storage class of every settings container walks all features for these: each
    // description's answers are read once.
    const int32_t core = IsPostScriptCore();
    const std::pair<uint64_t, int32_t> key{description->Serial(), core};
    const bool shared = description == m_description;
    if (shared) {
        if (const auto kept = ClassRowsKept().Find(
                [&](const CKeptClassRows& rows) { return rows.key == key; }))
            return kept->rows;
    }
    const char* coreMapKeyword = core == kUnidrvCore ? "*GPDKeywordMap:" : "*PPDKeywordMap:";
    std::vector<DxdNodeRef> features;
    if (FAILED(description->FindNodes(nullptr, "*Feature:", features)))
        return nullptr;
    auto rows = std::make_shared<FeatureClassRows>();
    rows->reserve(features.size());
    for (const DxdNodeRef& feature : features)
        rows->push_back({feature, GetAttributeCached(feature, "*OEMDataType:"),
                         GetAttributeCached(feature, "*Featuretype:"),
                         GetAttributeCached(feature, "*FeatureProperty:"),
                         GetAttributeCached(feature, coreMapKeyword)});
    if (!shared)
        return rows;
    ClassRowsKept().Keep(std::make_shared<const CKeptClassRows>(CKeptClassRows{key, rows}));
    return rows;
}

bool CPreservation::ReadFeatureLayout(const DxdNodeRef& feature, FeatureLayoutRecord& record)
{
    FeatureLayoutRecord read;
    read.node = feature.index;
    if (!ReadDataType(feature, read) || !ReadPickOne(feature, read) ||
        !ReadEncrypt(feature, read) || !ReadDefaultOption(feature, read) ||
        !ReadDmOrder(feature, read))
        return false;
    // Only a feature that takes part in the layout can make it unrecordable.
    std::string typeName;
    uint32_t count = 1;
    (void)ReadDataTypeText(feature, typeName, count);
    if (count > std::numeric_limits<uint16_t>::max())
        RefuseLayout(m_description, feature.index,
                     "*DataType: count " + std::to_string(count) +
                         " is above the 65535 a layout record can hold");
    record = read;
    return true;
}

bool CPreservation::ReadDataType(const DxdNodeRef& feature, FeatureLayoutRecord& record)
{
    std::string typeName;
    uint32_t count = 1;
    if (!ReadDataTypeText(feature, typeName, count))
        return false;
    const std::optional<FeatureDataTypeRow> row = FindFeatureDataType(typeName);
    if (!row)
        return false;
    record.typeByte =
        static_cast<uint8_t>((record.typeByte & ~kTypeCodeMask) | static_cast<uint8_t>(row->code));
    record.elementSize = row->elementSize;
    // Cut to the field; ReadFeatureLayout refuses a laid-out feature whose count does not fit.
    record.count = static_cast<uint16_t>(count);
    return true;
}

bool CPreservation::ReadPickOne(const DxdNodeRef& feature, FeatureLayoutRecord& record)
{
    if (SameText(GetAttributeCached(feature, "*InputType:"), "PickOne"))
        record.typeByte |= kTypePickOneBit;
    return true;
}

bool CPreservation::ReadEncrypt(const DxdNodeRef& feature, FeatureLayoutRecord& record)
{
    if (IsEncryptedSecurity(GetAttributeCached(feature, kSecurityAttribute)))
        record.typeByte |= kTypeEncryptBit;
    return true;
}

bool CPreservation::ReadDefaultOption(const DxdNodeRef& feature, FeatureLayoutRecord& record)
{
    if (m_description == nullptr)
        return false;
    DxdNodeRef child;
    const char* keyword = "*DefaultOption:";
    if (m_description->FindNthNode(&feature, &child, keyword, 0) != S_OK) {
        keyword = "*Option:";
        if (m_description->FindNthNode(&feature, &child, keyword, 0) != S_OK)
            return false;
    }
    record.defaultPosition = ChildPosition(m_description, feature, child, keyword);
    return true;
}

bool CPreservation::ReadDmOrder(const DxdNodeRef& feature, FeatureLayoutRecord& record)
{
    DxdNodeRef child;
    if (m_description != nullptr &&
        m_description->FindNthNode(&feature, &child, "*DMOrder:", 0) == S_OK)
        record.orderPosition = ChildPosition(m_description, feature, child, "*DMOrder:");
    else
        record.orderPosition = 0;
    return true;
}

const WCHAR* CPreservation::GetCacheValueName(const char* classKeyword, const char* featureType,
                                              const char* featureProperty) const
{
    const CCacheNameRow* row = FindCacheNameRow(classKeyword, featureType, featureProperty);
    return row == nullptr ? nullptr : row->older;
}

const WCHAR* CPreservation::GetCacheValueNameEx(const char* classKeyword, const char* featureType,
                                                const char* featureProperty) const
{
    const CCacheNameRow* row = FindCacheNameRow(classKeyword, featureType, featureProperty);
    return row == nullptr ? nullptr : row->current;
}

bool CPreservation::BuildLayout(const CDeviceDescription_PlugIn* description,
                                const char* classKeyword, const char* featureType,
                                const char* featureProperty,
                                std::vector<FeatureLayoutRecord>& records)
{
    records.clear();
    std::vector<DxdNodeRef> features;
    if (!CollectFeatureNodes(description, classKeyword, featureType, featureProperty, features))
        return false;
    for (const DxdNodeRef& feature : features) {
        FeatureLayoutRecord record;
        if (ReadFeatureLayout(feature, record))
            records.push_back(record);
    }
    SortLayout(records);
    ComputeOffsets(m_layoutSize, records);
    // The DEVMODE's part carries its blob behind the header; a larger one fits no DEVMODE.
    constexpr uint32_t kMaxBlob = kMaxPrivatePartSize - kPrivatePartHeaderSize;
    if (std::strcmp(classKeyword, "OEMDM_MUST") == 0 && m_layoutSize > kMaxBlob) {
        for (const FeatureLayoutRecord& record : records) {
            if (uint64_t{record.offset} + record.ByteSize() > kMaxBlob)
                RefuseLayout(m_description, record.node,
                             "the private DEVMODE part would need " +
                                 std::to_string(kPrivatePartHeaderSize + m_layoutSize) +
                                 " bytes, more than the " + std::to_string(kMaxPrivatePartSize) +
                                 " a DEVMODE can carry");
        }
    }
    return true;
}

bool CPreservation::ReadDataTypeText(const DxdNodeRef& feature, std::string& typeName,
                                     uint32_t& count)
{
    typeName = "DWORD";
    count = 1;
    const char* value = GetAttributeCached(feature, "*DataType:");
    std::vector<std::string> fields;
    if (value == nullptr || m_description == nullptr || !m_description->SplitValue(value, fields))
        return true;
    if (!fields.empty())
        typeName = fields[0];
    if (fields.size() > 1)
        count = ReadDecimalPrefix(fields[1]);
    return true;
}

const char* CPreservation::GetAttributeCached(const DxdNodeRef& feature, const char* keyword)
{
    if (m_description == nullptr || keyword == nullptr)
        return nullptr;
    return GetCachedFeatureAttribute(*m_description, feature.index, keyword);
}

bool CPreservation::ReadCachedRecord(const DxdNodeRef& feature, const FeatureLayoutRecord& source,
                                     FeatureLayoutRecord& record, bool /*olderFormat*/)
{
    // The source comes already widened from either format; positions belong to the current
    // description, the place in the blob to the stored one.
    FeatureLayoutRecord read;
    read.node = feature.index;
    if (!ReadDefaultOption(feature, read) || !ReadDmOrder(feature, read))
        return false;
    read.count = source.count;
    read.offset = source.offset;
    read.elementSize = source.elementSize;
    read.typeByte = source.typeByte;
    record = read;
    return true;
}

void CPreservation::SortLayout(std::vector<FeatureLayoutRecord>& /*records*/) {}

void CPreservation::ComputeOffsets(uint32_t& runningSize, std::vector<FeatureLayoutRecord>& records)
{
    for (FeatureLayoutRecord& record : records) {
        if (runningSize > std::numeric_limits<uint16_t>::max())
            RefuseLayout(m_description, record.node,
                         "its value would start at byte " + std::to_string(runningSize) +
                             ", past the 65535 a layout record can name");
        record.offset = static_cast<uint16_t>(runningSize);
        runningSize += record.ByteSize();
    }
}

} // namespace Qvpf
