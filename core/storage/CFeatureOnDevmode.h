// Accessors of one feature's value in a settings blob: raw bytes, typed numbers and text.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "core/description/DxdNodeRef.h"
#include "core/storage/FeatureLayoutRecord.h"
#include "core/storage/StorageTypes.h"
#include "platform/WinTypes.h"

namespace Qvpf {

class CDeviceDescription_PlugIn;
class CSettingTable;

// A blob argument is a whole settings blob laid out by the same records as the accessor. Every
// operation that takes one fails (false, blob unchanged) when the blob is empty or ends before
// the feature's value does, so a layout taken from stored data can never reach past a blob.
using SettingsBlob = std::span<BYTE>;
using ConstSettingsBlob = std::span<const BYTE>;

// The base of the accessors; made by a storage object from one layout record and owned by it.
// The accessor never owns a blob; the description is not owned and must outlive it. Numbers are
// little-endian in the blob. Typed operations serve only a count of 1 and the types each names;
// every read and write stays inside [offset, offset + byte size) of the blob.
class CFeatureOnDevmode
{
public:
    // With a settings table, what the description says of the setting (its default text, a
    // pick-one setting's options) comes from the table's slot, read there once for every storage
    // object of the process; the table must outlive the accessor. Without one the accessor reads
    // it from the description itself, on first need.
    CFeatureOnDevmode(const CDeviceDescription_PlugIn* description,
                      const FeatureLayoutRecord& record, const CSettingTable* table = nullptr,
                      int32_t slot = -1);
    CFeatureOnDevmode(const CFeatureOnDevmode&) = delete;
    CFeatureOnDevmode& operator=(const CFeatureOnDevmode&) = delete;
    virtual ~CFeatureOnDevmode();

    [[nodiscard]] virtual bool IsPickOne() const = 0;
    // The value as text: an option keyword for a pick-one feature, the value itself otherwise.
    // False (blob unchanged) for text that does not parse or a keyword that is not listed.
    [[nodiscard]] virtual bool SetText(SettingsBlob blob, const char* text) = 0;
    // The text stays valid as the concrete class says (at least until its next GetText).
    [[nodiscard]] virtual bool GetText(ConstSettingsBlob blob, const char*& text) = 0;
    // GetText copied into the caller's string (left as it was on false); a class whose texts run
    // long may write them there directly.
    [[nodiscard]] virtual bool GetTextInto(ConstSettingsBlob blob, std::string& text);

    // STR only: WriteRaw of the bytes (UTF-16 units, little-endian).
    [[nodiscard]] virtual bool SetString(SettingsBlob blob, const void* data, uint32_t bytes);
    // FLOAT (stored in single precision) and DOUBLE.
    [[nodiscard]] virtual bool SetDouble(SettingsBlob blob, double value);
    // BOOL, BYTE, WORD, DWORD; the element size keeps the low bytes.
    [[nodiscard]] virtual bool SetUnsigned(SettingsBlob blob, uint32_t value);
    // CHAR, SHORT, LONG; the element size keeps the low bytes.
    [[nodiscard]] virtual bool SetSigned(SettingsBlob blob, int32_t value);
    // Fails for length 0; clears the value's bytes, then copies min(byte size, length) bytes.
    [[nodiscard]] virtual bool WriteRaw(SettingsBlob blob, const void* source, uint32_t length);
    // STR only: ReadRaw into the buffer of `bytes` bytes.
    [[nodiscard]] virtual bool GetString(ConstSettingsBlob blob, void* buffer, uint32_t bytes);
    // FLOAT (widened) and DOUBLE.
    [[nodiscard]] virtual bool GetDouble(ConstSettingsBlob blob, double& value);
    // BOOL, BYTE, WORD, DWORD, extended with 0 bits.
    [[nodiscard]] virtual bool GetUnsigned(ConstSettingsBlob blob, uint32_t& value);
    // CHAR (1 byte), SHORT (2 bytes), LONG (4 bytes), sign-extended.
    [[nodiscard]] virtual bool GetSigned(ConstSettingsBlob blob, int32_t& value);
    // Fails for length 0; clears destination[0, length), then copies min(byte size, length) bytes.
    [[nodiscard]] virtual bool ReadRaw(ConstSettingsBlob blob, void* destination, uint32_t length);

    virtual void SetDefaultText(const std::string& text);
    // The feature's default option (or default value): the value of the description entry at the
    // record's default position, read once and cached; empty when the description has none.
    virtual void GetDefaultText(std::string& text);

    [[nodiscard]] virtual bool IsEncrypted() const = 0;
    [[nodiscard]] virtual bool IsByteArray() const = 0;

    virtual void SetState(ValueState state) { m_state = state; }
    [[nodiscard]] virtual ValueState GetState() const { return m_state; }
    [[nodiscard]] virtual bool IsLoaded() const { return m_state != ValueState::NotLoaded; }
    virtual void MarkNotLoaded() { m_state = ValueState::NotLoaded; }
    [[nodiscard]] virtual uint16_t GetCount() const { return m_record.count; }
    [[nodiscard]] virtual uint32_t GetByteSize() const { return m_record.ByteSize(); }
    [[nodiscard]] virtual uint16_t GetOffset() const { return m_record.offset; }
    [[nodiscard]] virtual int32_t GetTypeCode() const { return m_record.TypeCode(); }

    [[nodiscard]] const FeatureLayoutRecord& Record() const { return m_record; }

    // The value of the description entry at the record's default position; null when there is
    // none. Owned by the description.
    [[nodiscard]] static const char*
    DescriptionDefault(const CDeviceDescription_PlugIn& description,
                       const FeatureLayoutRecord& record);

protected:
    // True when the blob holds the whole value.
    [[nodiscard]] bool Covers(size_t blobSize) const;
    [[nodiscard]] EFeatureDataType Type() const
    {
        return static_cast<EFeatureDataType>(m_record.TypeCode());
    }
    // CHAR, SHORT, LONG: the types of the signed operations.
    [[nodiscard]] bool HoldsSigned() const;
    // BOOL, BYTE, WORD, DWORD: the types of the unsigned operations.
    [[nodiscard]] bool HoldsUnsigned() const;
    // The reference of the feature's `*Feature:` entry.
    [[nodiscard]] DxdNodeRef FeatureRef() const { return DxdNodeRef{0, m_record.node}; }

    const FeatureLayoutRecord m_record;
    const CDeviceDescription_PlugIn* const m_description;
    const CSettingTable* const m_settingTable; // null: none
    const int32_t m_slot;                      // in m_settingTable

private:
    ValueState m_state = ValueState::NotLoaded;
    bool m_defaultLooked = false;
    // The description's default text (null when it has none): found once, and only copied out,
    // since every load that falls back to a default asks for it.
    const char* m_descriptionDefault = nullptr;
    std::string m_defaultText; // set by SetDefaultText; an empty one leaves the description's
};

} // namespace Qvpf
