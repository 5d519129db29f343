// The printer-data values of the feature-layout caches.
#include "core/description/FeatureDataCacheValues.h"

#include <optional>
#include <vector>

#include "core/util/PrinterData.h"

namespace Qvpf {

namespace {

// The first 32 bits of the value, little-endian; nothing when it is missing or shorter.
std::optional<uint32_t> ReadId(HANDLE printer, const WCHAR* name, bool& exists)
{
    // Four bytes are needed: a shorter value gives no id but still sets `exists`, so the caller
    // can tell a damaged entry from a missing one.
    DWORD size = 0;
    const std::unique_ptr<BYTE[]> data = GetPrinterDataAlloc(printer, name, size);
    exists = data != nullptr;
    if (data == nullptr || size < 4)
        return std::nullopt;
    // Each byte is widened before its shift, so a top byte of 0x80 or more does not shift into a
    // sign bit. Bytes 10 02 00 00 give 0x210.
    return uint32_t{data[0]} | uint32_t{data[1]} << 8 | uint32_t{data[2]} << 16 |
           uint32_t{data[3]} << 24;
}

} // namespace

bool IsFeatureDataCacheIdCurrent(HANDLE printer, uint32_t id)
{
    DWORD size = 0;
    const std::unique_ptr<BYTE[]> data = GetPrinterDataAlloc(printer, u"FeatureDataCache_ID", size);
    return IsFeatureDataCacheIdCurrent(
        data != nullptr ? std::span<const BYTE>(data.get(), size) : std::span<const BYTE>(), id);
}

bool IsFeatureDataCacheIdCurrent(std::span<const BYTE> value, uint32_t id)
{
    // An empty value stands for a missing identifier, which agrees with id 0 alone.
    if (value.empty())
        return id == 0;
    // The length test runs first and keeps the four reads in bounds; bytes after the fourth are
    // ignored.
    return value.size() >= 4 && (uint32_t{value[0]} | uint32_t{value[1]} << 8 |
                                 uint32_t{value[2]} << 16 | uint32_t{value[3]} << 24) == id;
}

std::unique_ptr<BYTE[]> ReadFeatureDataCacheValue(HANDLE printer, const WCHAR* name, DWORD& size,
                                                  uint32_t id)
{
    // The identifier is tested before the value is read, which is why `size` stays untouched on a
    // mismatch.
    if (name == nullptr || !IsFeatureDataCacheIdCurrent(printer, id))
        return nullptr;
    return GetPrinterDataAlloc(printer, name, size);
}

bool IsFeatureDataCacheIdChecked(HANDLE printer)
{
    bool idExists = false;
    const uint32_t id = ReadId(printer, u"FeatureDataCache_ID", idExists).value_or(0);
    bool checkExists = false;
    const std::optional<uint32_t> check =
        ReadId(printer, u"FeatureDataCache_ID_Check", checkExists);
    // A check that exists but is too short holds no id and so differs from every identifier, 0
    // included.
    return checkExists ? check == id : id == 0;
}

bool WriteFeatureDataCacheValue(HANDLE printer, const WCHAR* name, std::span<const BYTE> records)
{
    // Two 12-byte records give a value of 8 + 24 = 32 bytes.
    std::vector<BYTE> value(std::begin(kFeatureDataCacheHeader), std::end(kFeatureDataCacheHeader));
    value.insert(value.end(), records.begin(), records.end());
    return SetPrinterDataBinaryTop(printer, name, value);
}

} // namespace Qvpf
