// The settings container of a printer: the nine storage objects, their blobs and the store kinds
// that load and save them together.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "core/storage/CPreservation.h"
#include "core/storage/PerPrinterUserKey.h"
#include "platform/WinTypes.h"

namespace Qvpf {

class CDeviceDescription_PlugIn;
struct CKeywordRows;
struct CKeywordSlots;

// The private DEVMODE part's header: size, signature, version (twice), model id, two flags.
inline constexpr uint32_t kPrivatePartHeaderSize = 32;
inline constexpr uint32_t kPrivatePartSignatureOffset = 4;
inline constexpr uint32_t kPrivatePartSignature = 0x51565046; // "QVPF"
// The largest private part a DEVMODE can carry: dmDriverExtra is 16 bits, and a part's size is a
// multiple of 4. Its settings blob holds at most this less the header.
inline constexpr uint32_t kMaxPrivatePartSize = 0xFFFC;

// The smallest dmSize the spooler takes: the Windows 3.1 fields, up to dmTTOption. A smaller one
// would place the core driver's block and our part over the public fields.
inline constexpr uint16_t kMinimumPublicDevmodeSize = 100;
static_assert(offsetof(DEVMODEW, dmCollate) == kMinimumPublicDevmodeSize);

// One row of the storage-class table: which features a storage object serves. A null feature
// type or property means none is given.
struct StorageClassRow
{
    int32_t row;
    const char* classKeyword;
    const char* featureType;
    const char* featureProperty;
};

inline constexpr int32_t kStorageRowCount = 9;

inline constexpr StorageClassRow kStorageClassTable[kStorageRowCount] = {
    {0, "OEMDM_MUST", nullptr, nullptr},
    {1, "PRINTERDATA", nullptr, nullptr},
    {2, "EXTERNAL", "DOC_PROPERTY", nullptr},
    {3, "EXTERNAL", "PRINTER_PROPERTY", nullptr},
    {4, "EXTERNAL", "POPUP", nullptr},
    {5, "OEMDM", nullptr, nullptr},
    {6, "TEMPORARY", nullptr, nullptr},
    {7, "EXTERNAL_PRINTERDATA", nullptr, "DEVICE_OPTIONS"},
    {8, "EXTERNAL_PRINTERDATA", nullptr, "DEVICE_COMMUNICATION"},
};

// The store mode of each row for a load or a save of a store kind (kinds without a row of their
// own give StoreMode::None everywhere).
[[nodiscard]] StoreMode LoadModeOf(int32_t storeKind, int32_t row);
[[nodiscard]] StoreMode SaveModeOf(int32_t storeKind, int32_t row);

// One settings blob: owned memory, or memory of somebody else (the private DEVMODE part).
class CPreservingMemory
{
public:
    CPreservingMemory() = default;
    CPreservingMemory(const CPreservingMemory&) = delete;
    CPreservingMemory& operator=(const CPreservingMemory&) = delete;
    virtual ~CPreservingMemory() { Release(); }

    // Frees owned memory; afterwards no memory and size 0.
    virtual void Release();
    // New zero-filled memory of the size; false when it cannot be had.
    [[nodiscard]] bool Allocate(uint32_t size);
    void Borrow(SettingsBlob memory);
    [[nodiscard]] SettingsBlob Memory() const { return m_memory; }

private:
    std::unique_ptr<BYTE[]> m_owned;
    SettingsBlob m_memory;
};

// Owned by one device model and used on one thread. Values cross it as UTF-8 text.
class CPrinterDriverSettings
{
public:
    // With a description, every storage object is initialised for its row and given its blob;
    // with a private part (the whole part, header included), row 0 works on it. A description
    // whose layout the storage classes refuse raises their std::invalid_argument.
    CPrinterDriverSettings(const CDeviceDescription_PlugIn* description, HANDLE printer,
                           SettingsBlob privatePart = {});
    CPrinterDriverSettings(const CPrinterDriverSettings&) = delete;
    CPrinterDriverSettings& operator=(const CPrinterDriverSettings&) = delete;
    virtual ~CPrinterDriverSettings();

    // Row 0 works on the part's blob behind its header; refused (false, nothing changed) when the
    // part cannot hold the header and the row's layout.
    virtual bool AttachPrivatePart(SettingsBlob privatePart);
    // The first row that holds the keyword and answers, rows 0 to 8 in order, with the DEVMODE's
    // private part for row 0 when a DEVMODE of `devmodeSize` bytes is given. E_FAIL when no row
    // answers.
    virtual HRESULT GetValue(const DEVMODEW* devmode, DWORD devmodeSize, const char* keyword,
                             std::string& text);
    virtual HRESULT SetValue(DEVMODEW* devmode, DWORD devmodeSize, const char* keyword,
                             const std::string& text);
    // The value's hexadecimal text decoded into the buffer of `size` bytes: E_FAIL for no value
    // or a bad digit, E_OUTOFMEMORY with the needed size when the buffer is short.
    virtual HRESULT GetBinaryValue(const char* keyword, BYTE* buffer, DWORD& size);
    virtual HRESULT SetBinaryValue(const char* keyword, const BYTE* bytes, DWORD length);
    // NotLoaded for a row outside the table.
    virtual ValueState GetValueState(int32_t row, const char* keyword) const;
    // Where row 0's blob lies in the DEVMODE: true with `offset` set (bytes from the DEVMODE's
    // start) when the DEVMODE holds our private part with room for the blob; true with `offset`
    // untouched for no DEVMODE or another row; false otherwise, also for a dmSize below
    // kMinimumPublicDevmodeSize.
    virtual bool LocateDevmodeBlob(const DEVMODEW* devmode, DWORD devmodeSize, int32_t row,
                                   size_t& offset) const;
    // Every row in the mode the store kind gives it. Always true.
    virtual bool Save(HANDLE printer, int32_t storeKind);
    virtual bool Load(HANDLE printer, int32_t storeKind);

    // The storage object of a row (0 to 8).
    [[nodiscard]] CPreservation& Storage(int32_t row) const { return *m_storage[row]; }

    // Moves on every write, load, save and private part attached, taken from one count of the
    // whole process, so that no two containers ever show the same number: what was derived from
    // the values at one count still holds while the count stays.
    [[nodiscard]] uint64_t ChangeCount() const { return m_changeCount; }

private:
    void NoteChange();

    void Initialize(const CDeviceDescription_PlugIn* description, HANDLE printer);
    // Copies "SettingName", "DocPropFileName" (and on loads "PrinterPreference") to the rows that
    // need them.
    void PassContextValues(bool loading);
    // The rows whose storage objects hold the keyword and its slot in each; null for a null or
    // unknown keyword.
    [[nodiscard]] const CKeywordSlots* RowsOf(const char* keyword);

    // The per-user key of the printer, resolved once for all storage objects from the
    // container's description.
    CPerPrinterUserKeyScope m_userKey;
    // Storage objects go before the blobs they work on.
    std::array<CPreservingMemory, kStorageRowCount> m_blobs;
    std::array<std::unique_ptr<CPreservation>, kStorageRowCount> m_storage;
    uint64_t m_changeCount = 0;
    // Made again whenever a storage object's table is no longer the one it was made from.
    std::shared_ptr<const CKeywordRows> m_keywordRows;
    // CSettingAccessors::TableChanges() when the tables were last found to be those.
    uint64_t m_tablesCheckedAt = 0;
};

} // namespace Qvpf
