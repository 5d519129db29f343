// The settings container: storage objects by row, store-mode tables, the DEVMODE part's blob.
#include "core/storage/CPrinterDriverSettings.h"

#include <atomic>
#include <cstddef>
#include <new>
#include <optional>
#include <string_view>
#include <vector>

#include "core/description/CDeviceDescription_PlugIn.h"
#include "core/description/CKeptShared.h"
#include "core/description/FeatureDataCacheValues.h"
#include "core/storage/CPreservation_Devmode.h"
#include "core/storage/CPreservation_NonDev.h"
#include "core/storage/CPreservation_PrinterData_PS.h"
#include "core/storage/CPreservation_Temp.h"
#include "core/storage/CPreservation_UserDriverSettings.h"
#include "core/storage/CPreservation_UserInfo_DocProp.h"
#include "core/storage/CPreservation_UserInfo_UserOnly.h"
#include "core/storage/internal/CStoredStrings.h"
#include "core/storage/internal/KeywordText.h"
#include "core/util/CByteReader.h"
#include "core/util/CoreDriverKind.h"
#include "core/util/HexText.h"
#include "core/util/PrinterData.h"
#include "core/util/SpoolerInfo.h"
#include "core/util/TextConvert.h"

#include "platform/WinSync.h"

namespace Qvpf {

// The rows that hold a keyword (bit per row) and its slot in each row's table.
struct CKeywordSlots
{
    uint32_t rows = 0;
    std::array<int32_t, kStorageRowCount> slots{};
};

// Which rows hold each keyword, made from the nine storage objects' tables and shared by every
// container whose objects have those tables: a read asks only the rows that can answer, at the
// slot found here.
struct CKeywordRows
{
    std::array<std::shared_ptr<const CSettingTable>, kStorageRowCount> tables;
    std::vector<std::pair<std::string_view, CKeywordSlots>> rows; // views of the tables' keywords
    Internal::COpenIndex index;                                   // rows by keyword hash

    // Null for an unknown keyword.
    [[nodiscard]] const CKeywordSlots* Find(std::string_view keyword) const
    {
        const int32_t at = index.Find(Internal::KeywordHash(keyword),
                                      [&](uint32_t row) { return rows[row].first == keyword; });
        return at < 0 ? nullptr : &rows[static_cast<size_t>(at)].second;
    }
};

namespace {

// The last change count handed to any container of the process.
std::atomic<uint64_t> g_lastChange{0};

// Store modes by store kind (line) and row (column): 0 printer data, 1 per-user key, 2 favorite,
// 4 document-property INI file, 6 printer data with a per-user copy, 7 none, 8 description
// defaults, 9 keep the current mode.
constexpr int8_t kLoadModes[][kStorageRowCount] = {
    {7, 0, 1, 1, 1, 7, 7, 6, 6}, // 0
    {7, 0, 0, 1, 1, 0, 7, 6, 6}, // 1
    {7, 0, 1, 1, 1, 1, 7, 6, 6}, // 2
    {7, 0, 1, 1, 1, 4, 7, 6, 6}, // 3
    {7, 0, 1, 1, 1, 4, 7, 6, 6}, // 4
    {2, 7, 7, 7, 7, 2, 7, 7, 7}, // 5
    {9, 9, 9, 9, 9, 4, 9, 9, 9}, // 6
    {7, 8, 8, 8, 8, 8, 7, 8, 8}, // 7
    {7, 0, 0, 0, 0, 0, 7, 0, 0}, // 8
};

constexpr int8_t kSaveModes[][kStorageRowCount] = {
    {7, 0, 7, 1, 7, 7, 7, 6, 6}, // 0
    {7, 7, 0, 7, 7, 0, 7, 6, 6}, // 1
    {7, 7, 1, 7, 7, 1, 7, 6, 6}, // 2
    {7, 7, 1, 7, 7, 4, 7, 6, 6}, // 3
    {7, 7, 7, 7, 1, 7, 7, 6, 6}, // 4
    {2, 7, 7, 7, 7, 2, 7, 7, 7}, // 5
    {7, 7, 7, 7, 7, 4, 7, 7, 7}, // 6
    {7, 0, 0, 0, 0, 0, 7, 0, 0}, // 7
    {7, 0, 0, 0, 0, 0, 7, 0, 0}, // 8
    {7, 7, 7, 7, 7, 7, 7, 0, 0}, // 9
};

template <size_t Kinds>
StoreMode ModeOf(const int8_t (&table)[Kinds][kStorageRowCount], int32_t storeKind, int32_t row)
{
    if (storeKind < 0 || static_cast<size_t>(storeKind) >= Kinds || row < 0 ||
        row >= kStorageRowCount)
        return StoreMode::None;
    return static_cast<StoreMode>(table[storeKind][row]);
}

std::unique_ptr<CPreservation> MakeStorage(int32_t row)
{
    switch (row) {
    case 0:
        return std::make_unique<CPreservation_Devmode>();
    case 1:
        return std::make_unique<CPreservation_PrinterData_PS>();
    case 2:
        return std::make_unique<CPreservation_UserInfo_DocProp>();
    case 3:
    case 4:
        return std::make_unique<CPreservation_UserInfo_UserOnly>();
    case 5:
        return std::make_unique<CPreservation_NonDev>();
    case 6:
        return std::make_unique<CPreservation_Temp>();
    case 7:
        return std::make_unique<CPreservation_UserDriverSettings>(true);
    default:
        return std::make_unique<CPreservation_UserDriverSettings>(false);
    }
}

// Where the core driver keeps the size of its own private block, and the least driver extra
// that holds that word.
struct CoreBlockRule
{
    uint32_t sizeWordOffset;
    uint32_t minimumDriverExtra;
};
constexpr CoreBlockRule kUnidrvBlock = {8, 11};
constexpr CoreBlockRule kPostScriptBlock = {114, 117};

// A save reads a printer's stored rows and writes them back with its changes: one save of that
// printer at a time, among the threads and processes of the machine (a named mutex per printer
// name). A holder that does not let go within the wait is not waited for longer.
class CPrinterSettingsLock
{
public:
    explicit CPrinterSettingsLock(HANDLE printer)
    {
        PrinterInfoBuffer info{{}, printer, 4};
        if (!LoadPrinterInfo(info) || info.As<PRINTER_INFO_4W>()->pPrinterName == nullptr)
            return;
        // Object names take no backslash but the namespace's own.
        std::u16string name = u"Global\\QvpfSettings:";
        for (const char16_t* c = info.As<PRINTER_INFO_4W>()->pPrinterName; *c != 0; ++c)
            name += *c == u'\\' ? u'/' : *c;
        m_mutex.Reset(CreateMutexW(nullptr, FALSE, name.c_str()));
        if (!m_mutex)
            return;
        const DWORD wait = WaitForSingleObject(m_mutex.Get(), kWaitMilliseconds);
        m_owned = wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED;
    }
    ~CPrinterSettingsLock()
    {
        if (m_owned)
            (void)ReleaseMutex(m_mutex.Get());
    }
    CPrinterSettingsLock(const CPrinterSettingsLock&) = delete;
    CPrinterSettingsLock& operator=(const CPrinterSettingsLock&) = delete;

private:
    static constexpr DWORD kWaitMilliseconds = 10000;
    CFileHandle m_mutex; // a kernel handle
    bool m_owned = false;
};

// Enough for the containers of a few descriptions.
CKeptShared<CKeywordRows, 8>& KeptKeywordRows()
{
    static CKeptShared<CKeywordRows, 8> kept;
    return kept;
}

std::shared_ptr<const CKeywordRows>
KeywordRowsOf(const std::array<std::unique_ptr<CPreservation>, kStorageRowCount>& storage)
{
    auto made = std::make_shared<CKeywordRows>();
    for (int32_t row = 0; row < kStorageRowCount; ++row)
        made->tables[row] = storage[row]->SettingTable();
    if (auto kept = KeptKeywordRows().Find(
            [&](const CKeywordRows& rows) { return rows.tables == made->tables; }))
        return kept;
    size_t total = 0;
    for (const auto& table : made->tables)
        total += table != nullptr ? table->Slots().size() : 0;
    made->index = Internal::COpenIndex(total);
    made->rows.reserve(total);
    for (int32_t row = 0; row < kStorageRowCount; ++row) {
        if (made->tables[row] == nullptr)
            continue;
        const auto slots = made->tables[row]->Slots();
        for (size_t slot = 0; slot < slots.size(); ++slot) {
            // A keyword of several rows has one entry, made by the first.
            const std::string_view keyword = slots[slot].keyword;
            const auto next = static_cast<uint32_t>(made->rows.size());
            const uint32_t at =
                made->index.Claim(Internal::KeywordHash(keyword), next,
                                  [&](uint32_t held) { return made->rows[held].first == keyword; });
            if (at == next)
                made->rows.emplace_back(keyword, CKeywordSlots{});
            CKeywordSlots& entry = made->rows[at].second;
            entry.rows |= uint32_t{1} << row;
            entry.slots[row] = static_cast<int32_t>(slot);
        }
    }
    return KeptKeywordRows().Keep(std::move(made));
}

} // namespace

StoreMode LoadModeOf(int32_t storeKind, int32_t row)
{
    return ModeOf(kLoadModes, storeKind, row);
}

StoreMode SaveModeOf(int32_t storeKind, int32_t row)
{
    return ModeOf(kSaveModes, storeKind, row);
}

void CPreservingMemory::Release()
{
    m_owned.reset();
    m_memory = {};
}

bool CPreservingMemory::Allocate(uint32_t size)
{
    Release();
    m_owned.reset(new (std::nothrow) BYTE[size == 0 ? 1 : size]());
    if (!m_owned)
        return false;
    m_memory = SettingsBlob(m_owned.get(), size);
    return true;
}

void CPreservingMemory::Borrow(SettingsBlob memory)
{
    Release();
    m_memory = memory;
}

CPrinterDriverSettings::CPrinterDriverSettings(const CDeviceDescription_PlugIn* description,
                                               HANDLE printer, SettingsBlob privatePart)
    : m_userKey(printer, description)
{
    NoteChange();
    // Several storage objects load values from the same keys.
    const auto storedKeys = std::make_shared<Internal::CStoredKeys>();
    for (int32_t row = 0; row < kStorageRowCount; ++row) {
        m_storage[row] = MakeStorage(row);
        m_storage[row]->ShareStoredKeys(storedKeys);
    }
    if (description != nullptr)
        Initialize(description, printer);
    if (!privatePart.empty())
        (void)AttachPrivatePart(privatePart);
}

CPrinterDriverSettings::~CPrinterDriverSettings()
{
    for (auto& storage : m_storage)
        (void)storage->Clear();
}

void CPrinterDriverSettings::Initialize(const CDeviceDescription_PlugIn* description,
                                        HANDLE printer)
{
    // Every storage object asks whether the layout caches are the description's; nothing writes
    // the identifier before all of them are initialised.
    // One enumeration of the key that holds the caches answers the identifier too; it is read by
    // itself only when the key cannot be read whole. Stale caches are not handed on.
    const uint32_t stamp = static_cast<uint32_t>(description->GetStamp());
    std::optional<Internal::CStoredValues> caches = Internal::CStoredValues::Read(printer);
    const bool layoutIdCurrent =
        caches ? IsFeatureDataCacheIdCurrent(caches->Find(u"FeatureDataCache_ID"), stamp)
               : IsFeatureDataCacheIdCurrent(printer, stamp);
    if (!layoutIdCurrent)
        caches.reset();
    for (const StorageClassRow& row : kStorageClassTable) {
        CPreservation& storage = *m_storage[row.row];
        storage.SetLayoutIdCurrent(layoutIdCurrent);
        storage.SetLayoutCaches(&caches);
        (void)storage.Initialize(description, printer, row.classKeyword, row.featureType,
                                 row.featureProperty, true);
        // Row 0 works on the private DEVMODE part; the others on memory of their own, even when
        // their layout could not be made.
        storage.SetLayoutIdCurrent(std::nullopt);
        storage.SetLayoutCaches(nullptr);
        if (row.row == 0)
            continue;
        CPreservingMemory& blob = m_blobs[row.row];
        if (blob.Allocate(storage.GetLayoutSize()))
            (void)storage.AttachBlob(blob.Memory());
    }

    // The layout caches now belong to this description; carried-over values are applied only
    // once that is on record, so that a printer without rights to its data keeps them pending.
    bool current = layoutIdCurrent;
    if (!current) {
        const BYTE bytes[4] = {static_cast<BYTE>(stamp), static_cast<BYTE>(stamp >> 8),
                               static_cast<BYTE>(stamp >> 16), static_cast<BYTE>(stamp >> 24)};
        (void)SetPrinterDataBinaryTop(printer, u"FeatureDataCache_ID_Check", bytes);
        current = SetPrinterDataBinaryTop(printer, u"FeatureDataCache_ID", bytes);
    }
    if (current) {
        for (const int32_t row : {1, 7, 8})
            m_storage[row]->ApplyMigratedValues();
    }
}

void CPrinterDriverSettings::NoteChange()
{
    m_changeCount = g_lastChange.fetch_add(1, std::memory_order_relaxed) + 1;
}

bool CPrinterDriverSettings::AttachPrivatePart(SettingsBlob privatePart)
{
    NoteChange();
    const uint32_t layoutSize = m_storage[0]->GetLayoutSize();
    if (privatePart.size() < kPrivatePartHeaderSize + size_t{layoutSize})
        return false;
    m_blobs[0].Borrow(privatePart.subspan(kPrivatePartHeaderSize, layoutSize));
    return m_storage[0]->AttachBlob(m_blobs[0].Memory());
}

bool CPrinterDriverSettings::LocateDevmodeBlob(const DEVMODEW* devmode, DWORD devmodeSize,
                                               int32_t row, size_t& offset) const
{
    if (devmode == nullptr || row != 0)
        return true;
    const uint32_t layoutSize = m_storage[0]->GetLayoutSize();
    if (kPrivatePartHeaderSize + uint64_t{layoutSize} >= devmodeSize)
        return false;

    const int32_t core = IsPostScriptCore();
    if (core != kUnidrvCore && core != kPostScriptCore)
        return false;
    const CoreBlockRule rule = core == kUnidrvCore ? kUnidrvBlock : kPostScriptBlock;

    // Trust the sizes inside the DEVMODE only as far as the buffer we were given reaches (not
    // dmDriverExtra: it may count only the core driver's block).
    CByteReader in(devmode, devmodeSize);
    uint16_t publicSize = 0;
    uint16_t driverExtra = 0;
    if (!in.Seek(offsetof(DEVMODEW, dmSize)) || !in.ReadU16LE(publicSize) ||
        !in.ReadU16LE(driverExtra) || publicSize < kMinimumPublicDevmodeSize)
        return false;
    uint16_t coreBlockSize = 0;
    if (driverExtra >= rule.minimumDriverExtra &&
        (!in.Seek(size_t{publicSize} + rule.sizeWordOffset) || !in.ReadU16LE(coreBlockSize)))
        return false;

    const size_t part = size_t{publicSize} + coreBlockSize;
    uint32_t signature = 0;
    if (!in.Seek(part + kPrivatePartSignatureOffset) || !in.ReadU32LE(signature) ||
        signature != kPrivatePartSignature ||
        part + kPrivatePartHeaderSize + layoutSize > devmodeSize)
        return false;
    offset = part + kPrivatePartHeaderSize;
    return true;
}

const CKeywordSlots* CPrinterDriverSettings::RowsOf(const char* keyword)
{
    if (keyword == nullptr)
        return nullptr;
    // Asked for every value read or written: the tables are compared only after any changed.
    const uint64_t changes = CSettingAccessors::TableChanges();
    if (m_keywordRows == nullptr || changes != m_tablesCheckedAt) {
        bool current = m_keywordRows != nullptr;
        for (int32_t row = 0; current && row < kStorageRowCount; ++row)
            current = m_keywordRows->tables[row] == m_storage[row]->SettingTable();
        if (!current)
            m_keywordRows = KeywordRowsOf(m_storage);
        m_tablesCheckedAt = changes;
    }
    return m_keywordRows->Find(keyword);
}

HRESULT CPrinterDriverSettings::GetValue(const DEVMODEW* devmode, DWORD devmodeSize,
                                         const char* keyword, std::string& text)
{
    const CKeywordSlots* found = RowsOf(keyword);
    const uint32_t rows = found == nullptr ? 0 : found->rows;
    for (int32_t row = 0; row < kStorageRowCount; ++row) {
        if ((rows & (uint32_t{1} << row)) == 0)
            continue;
        size_t offset = 0;
        if (!LocateDevmodeBlob(devmode, devmodeSize, row, offset))
            continue;
        ConstSettingsBlob blob;
        if (devmode != nullptr && row == 0)
            blob = ConstSettingsBlob(reinterpret_cast<const BYTE*>(devmode) + offset,
                                     m_storage[0]->GetLayoutSize());
        if (m_storage[row]->GetSlotValue(blob, found->slots[row], keyword, text) >= 0)
            return S_OK;
    }
    return E_FAIL;
}

HRESULT CPrinterDriverSettings::SetValue(DEVMODEW* devmode, DWORD devmodeSize, const char* keyword,
                                         const std::string& text)
{
    // Even a write into a DEVMODE of the caller's counts: it may be the one attached.
    NoteChange();
    const CKeywordSlots* found = RowsOf(keyword);
    const uint32_t rows = found == nullptr ? 0 : found->rows;
    for (int32_t row = 0; row < kStorageRowCount; ++row) {
        if ((rows & (uint32_t{1} << row)) == 0)
            continue;
        size_t offset = 0;
        if (!LocateDevmodeBlob(devmode, devmodeSize, row, offset))
            continue;
        SettingsBlob blob;
        if (devmode != nullptr && row == 0)
            blob = SettingsBlob(reinterpret_cast<BYTE*>(devmode) + offset,
                                m_storage[0]->GetLayoutSize());
        if (m_storage[row]->SetValue(blob, keyword, text) >= 0)
            return S_OK;
    }
    return E_FAIL;
}

HRESULT CPrinterDriverSettings::GetBinaryValue(const char* keyword, BYTE* buffer, DWORD& size)
{
    std::string text;
    if (FAILED(GetValue(nullptr, 0, keyword, text)))
        return E_FAIL;
    return HexToBytes(std::move(text), buffer, size);
}

HRESULT CPrinterDriverSettings::SetBinaryValue(const char* keyword, const BYTE* bytes, DWORD length)
{
    const auto data = std::as_bytes(std::span(bytes, bytes == nullptr ? 0 : length));
    return SetValue(nullptr, 0, keyword, BytesToHex(data));
}

ValueState CPrinterDriverSettings::GetValueState(int32_t row, const char* keyword) const
{
    if (row < 0 || row >= kStorageRowCount)
        return ValueState::NotLoaded;
    return m_storage[row]->GetValueState(keyword);
}

void CPrinterDriverSettings::PassContextValues(bool loading)
{
    std::string text;
    if (m_storage[6]->GetValue({}, "SettingName", text) >= 0) {
        const std::u16string name = Utf8ToWide(text);
        m_storage[0]->SetContextValue(u"SettingName", name);
        m_storage[5]->SetContextValue(u"SettingName", name);
    }
    if (m_storage[0]->GetValue({}, "DocPropFileName", text) >= 0)
        m_storage[5]->SetContextValue(u"DocPropFileName", Utf8ToWide(text));
    if (loading && m_storage[0]->GetValue({}, "PrinterPreference", text) >= 0)
        m_storage[5]->SetContextValue(u"PrinterPreference", Utf8ToWide(text));
}

bool CPrinterDriverSettings::Save(HANDLE printer, int32_t storeKind)
{
    const CPrinterSettingsLock lock(printer);
    NoteChange();
    PassContextValues(false);
    for (int32_t row = 0; row < kStorageRowCount; ++row) {
        if (row >= 7)
            m_storage[row]->SetStoreKind(storeKind);
        m_storage[row]->SaveAll(printer, SaveModeOf(storeKind, row));
    }
    return true;
}

bool CPrinterDriverSettings::Load(HANDLE printer, int32_t storeKind)
{
    NoteChange();
    PassContextValues(true);
    for (int32_t row = 0; row < kStorageRowCount; ++row) {
        if (row >= 7)
            m_storage[row]->SetStoreKind(storeKind);
        m_storage[row]->Load(printer, LoadModeOf(storeKind, row), storeKind);
    }
    return true;
}

} // namespace Qvpf
