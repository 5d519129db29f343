// Printer-data accessors over the spooler's *PrinterDataEx calls.
#include "core/util/PrinterData.h"

#include <algorithm>

#include "core/util/SpoolerInfo.h"
#include "core/util/internal/NulTerminated.h"
#include "platform/WinReg.h"
#include "platform/WinRpc.h"

namespace Qvpf {

namespace {

// Reads and writes typed values under the printer's driver-data key through the spooler. Reads of
// unknown length go through ReadWhole, which tries a stack buffer first and grows into the heap;
// ReadValue adds the type check and an owned copy, and the string readers then decode units from
// it. Writes meet in Write, which turns the spooler's answer into a bool. Nothing is cached
// between calls. The printer identity is built on the string accessors: read first, and created
// and stored only when that fails.
constexpr char16_t kDriverDataKey[] = u"PrinterDriverData";
constexpr char16_t kPrnIdName[] = u"PRNID";

// An empty `sub` gives the key itself without a trailing backslash; "Abc" gives
// "PrinterDriverData\Abc".
std::u16string KeyOf(const std::u16string& sub)
{
    std::u16string key = kDriverDataKey;
    if (!sub.empty()) {
        key += u'\\';
        key += sub;
    }
    return key;
}

// What one spooler call reported. The type starts at 0, which is none of the types asked for here,
// so a failed call that fills nothing in is not taken for a match.
struct ValueFacts
{
    DWORD answer = 0;
    DWORD type = 0;
    DWORD size = 0;
};

// A size question: no buffer, to learn the value's type and size.
ValueFacts AskValue(HANDLE printer, const std::u16string& key, const std::u16string& name)
{
    ValueFacts facts;
    facts.answer =
        GetPrinterDataExW(printer, key.c_str(), name.c_str(), &facts.type, nullptr, 0, &facts.size);
    return facts;
}

// A value that fits the caller's first buffer on the stack takes one call instead of a size
// question and a read; a larger one is read again into the heap. (No buffer is kept per thread:
// this code also lives in plug-ins that are unloaded.)
constexpr size_t kFirstReadSize = 4096;
// A value that grows between the calls makes the buffer short again.
constexpr int kReadAttempts = 3;

// `bytes` points into one of the two buffers handed to ReadWhole and is good only as long as that
// buffer lives unchanged.
struct ValueRead : ValueFacts
{
    const BYTE* bytes = nullptr; // facts.size of them when the answer is ERROR_SUCCESS
};

// Both buffers belong to the caller because the result points into one of them. A value of 10000
// bytes fails the first call at 4096 with ERROR_MORE_DATA, `larger` grows to 10000, and the second
// call reads it.
ValueRead ReadWhole(HANDLE printer, const std::u16string& key, const std::u16string& name,
                    std::span<BYTE> first, std::vector<BYTE>& larger)
{
    ValueRead read;
    BYTE* buffer = first.data();
    auto capacity = static_cast<DWORD>(first.size());
    for (int attempt = 0; attempt < kReadAttempts; ++attempt) {
        read.answer = GetPrinterDataExW(printer, key.c_str(), name.c_str(), &read.type, buffer,
                                        capacity, &read.size);
        // Stops on success and on real errors, and also when the spooler wants more data but names
        // a size that was already offered, since growing would not help.
        if (read.answer != ERROR_MORE_DATA || read.size <= capacity)
            break;
        larger.resize(read.size);
        // Taken anew after each resize, which may move the storage.
        buffer = larger.data();
        capacity = read.size;
    }
    // Set whatever the answer was, so callers must check `answer` before they use the bytes.
    read.bytes = buffer;
    return read;
}

// The value of the type and a non-zero size, whole, with `extra` more zeroed bytes; empty when
// any step fails or the value is empty.
std::vector<BYTE> ReadValue(HANDLE printer, const std::u16string& key, const std::u16string& name,
                            DWORD type, size_t extra)
{
    BYTE first[kFirstReadSize];
    std::vector<BYTE> larger;
    const ValueRead read = ReadWhole(printer, key, name, first, larger);
    std::vector<BYTE> buffer;
    if (read.answer == ERROR_SUCCESS && read.type == type && read.size != 0) {
        // Reserved in full so that adding the zeroed bytes does not allocate a second time.
        buffer.reserve(read.size + extra);
        buffer.assign(read.bytes, read.bytes + read.size);
        buffer.resize(read.size + extra);
    }
    return buffer;
}

// The view refers to `storage`, which must outlive it. Units are put together low byte first, 41
// 00 giving 'A', without relying on the alignment of the byte buffer. An odd last byte is dropped.
std::u16string_view UnitsOf(const std::vector<BYTE>& bytes, std::u16string& storage)
{
    storage.assign(bytes.size() / 2, u'\0');
    for (size_t i = 0; i < storage.size(); ++i)
        storage[i] = static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    return storage;
}

bool Write(HANDLE printer, const std::u16string& key, const WCHAR* name, DWORD type,
           const void* data, size_t size)
{
    // The spooler takes a DWORD size; a larger one would be cut by the cast and store only part of
    // the data.
    if (size > 0xFFFFFFFFu)
        return false;
    return SetPrinterDataExW(printer, key.c_str(), name, type,
                             static_cast<LPBYTE>(const_cast<void*>(data)),
                             static_cast<DWORD>(size)) == ERROR_SUCCESS;
}

} // namespace

// Three extra bytes are asked for because the stored size may be odd: 4 bytes become 7, whose
// third unit is zero, and 5 become 8, whose fourth is. Two would not complete a zero unit after an
// odd size.
bool GetPrinterDataString(HANDLE printer, std::u16string sub, std::u16string name,
                          std::u16string& value)
{
    // Two zero bytes beyond the value end it even when it was stored without its NUL.
    const std::vector<BYTE> bytes = ReadValue(printer, KeyOf(sub), name, REG_SZ, 3);
    if (bytes.empty())
        return false;
    std::u16string units;
    value = std::u16string(Internal::UpToNul(UnitsOf(bytes, units)));
    return true;
}

bool GetPrinterDataMultiString(HANDLE printer, std::u16string sub, std::u16string name,
                               std::vector<std::u16string>& values)
{
    values.clear();
    const std::vector<BYTE> bytes = ReadValue(printer, KeyOf(sub), name, REG_MULTI_SZ, 0);
    if (bytes.empty())
        return false;
    // Bounded by the value's size: a value without its final NULs ends with its last unit.
    std::u16string units;
    std::u16string_view rest = UnitsOf(bytes, units);
    while (!rest.empty()) {
        // For "ab", NUL, "c", NUL, NUL the entries are "ab" and "c"; the empty entry at the final
        // NUL ends the list. A value of a single NUL therefore succeeds with no strings.
        const std::u16string_view entry = Internal::UpToNul(rest);
        if (entry.empty())
            break;
        values.emplace_back(entry);
        // Skips the entry and its NUL. An entry that reaches the end has no NUL to skip, and
        // removing one unit more would run past the view.
        rest.remove_prefix(entry.size() < rest.size() ? entry.size() + 1 : rest.size());
    }
    return true;
}

bool GetPrinterDataDword(HANDLE printer, std::u16string sub, std::u16string name, DWORD& value)
{
    // Zeroed beforehand, so a value of fewer than 4 bytes leaves the upper bytes 0. A longer value
    // does not fit and fails the call.
    BYTE bytes[4] = {};
    DWORD type = 0;
    DWORD needed = 0;
    if (GetPrinterDataExW(printer, KeyOf(sub).c_str(), name.c_str(), &type, bytes, sizeof(bytes),
                          &needed) != ERROR_SUCCESS)
        return false;
    value = static_cast<DWORD>(bytes[0]) | (static_cast<DWORD>(bytes[1]) << 8) |
            (static_cast<DWORD>(bytes[2]) << 16) | (static_cast<DWORD>(bytes[3]) << 24);
    return true;
}

bool GetPrinterDataBinaryVector(HANDLE printer, std::u16string sub, std::u16string name,
                                std::vector<BYTE>& value)
{
    value.clear();
    std::vector<BYTE> bytes = ReadValue(printer, KeyOf(sub), name, REG_BINARY, 0);
    if (bytes.empty())
        return false;
    value = std::move(bytes);
    return true;
}

bool GetPrinterDataBinary(HANDLE printer, std::u16string sub, std::u16string name, DWORD& size,
                          BYTE* buffer)
{
    const std::u16string key = KeyOf(sub);
    const ValueFacts facts = AskValue(printer, key, name);
    // A value with data answers a call without a buffer with ERROR_MORE_DATA, so success here
    // means there is nothing to read.
    if (facts.answer == ERROR_SUCCESS || facts.type != REG_BINARY || facts.size == 0)
        return false;
    if (size < facts.size) {
        size = facts.size;
        return false;
    }
    DWORD type = 0;
    DWORD needed = 0;
    // Offers the measured size rather than the caller's: a value that has grown since the question
    // fails instead of being read in part.
    return GetPrinterDataExW(printer, key.c_str(), name.c_str(), &type, buffer, facts.size,
                             &needed) == ERROR_SUCCESS;
}

std::unique_ptr<BYTE[]> GetPrinterDataAlloc(HANDLE printer, std::u16string name, DWORD& size)
{
    BYTE first[kFirstReadSize];
    std::vector<BYTE> larger;
    const ValueRead read = ReadWhole(printer, kDriverDataKey, name, first, larger);
    if (read.answer != ERROR_SUCCESS || read.size == 0)
        return nullptr;
    auto buffer = std::make_unique<BYTE[]>(read.size);
    // Copied because the source is the stack buffer or a local vector, and both end with this
    // call.
    std::copy(read.bytes, read.bytes + read.size, buffer.get());
    size = read.size;
    return buffer;
}

bool SetPrinterDataString(HANDLE printer, std::u16string sub, std::u16string name,
                          std::u16string value)
{
    const std::u16string_view text = Internal::UpToNul(value);
    // Counts the NUL after the text: "AB" is stored as 6 bytes. The unit behind `text` is a NUL in
    // either case, an embedded one or the string's own.
    return Write(printer, KeyOf(sub), name.c_str(), REG_SZ, value.c_str(),
                 (text.size() + 1) * sizeof(char16_t));
}

bool SetPrinterDataMultiString(HANDLE printer, std::u16string sub, std::u16string name,
                               const std::vector<std::u16string>& values)
{
    std::u16string data;
    for (const std::u16string& value : values) {
        // Cut at an embedded NUL, which would otherwise split one string into two for readers.
        // {"a", "bc"} becomes 6 units, 12 bytes.
        data += Internal::UpToNul(value);
        data += u'\0';
    }
    data += u'\0';
    return Write(printer, KeyOf(sub), name.c_str(), REG_MULTI_SZ, data.data(),
                 data.size() * sizeof(char16_t));
}

bool SetPrinterDataDword(HANDLE printer, std::u16string sub, std::u16string name, DWORD value)
{
    // Low byte first, the order GetPrinterDataDword puts together again: 0x01020304 is stored as
    // 04 03 02 01.
    const BYTE bytes[4] = {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8),
                           static_cast<BYTE>(value >> 16), static_cast<BYTE>(value >> 24)};
    return Write(printer, KeyOf(sub), name.c_str(), REG_DWORD, bytes, sizeof(bytes));
}

bool SetPrinterDataBinaryVector(HANDLE printer, std::u16string sub, std::u16string name,
                                std::vector<BYTE> value)
{
    return Write(printer, KeyOf(sub), name.c_str(), REG_BINARY, value.data(), value.size());
}

bool SetPrinterDataBinaryTop(HANDLE printer, const WCHAR* name, std::span<const BYTE> data)
{
    if (!name || !data.data() || data.empty())
        return false;
    return Write(printer, kDriverDataKey, name, REG_BINARY, data.data(), data.size());
}

bool SetPrinterDataBinary(HANDLE printer, std::u16string sub, std::u16string name,
                          std::span<const BYTE> data)
{
    if (name.empty() || !data.data() || data.empty())
        return false;
    return Write(printer, KeyOf(sub), name.c_str(), REG_BINARY, data.data(), data.size());
}

bool DeletePrinterDataValue(HANDLE printer, std::u16string sub, std::u16string name)
{
    if (name.empty())
        return false;
    return DeletePrinterDataExW(printer, KeyOf(sub).c_str(), name.c_str()) == ERROR_SUCCESS;
}

bool SetPrnId(HANDLE printer, std::u16string id)
{
    return SetPrinterDataString(printer, u"", kPrnIdName, std::move(id));
}

bool GetOrCreatePrnId(HANDLE printer, std::u16string* id)
{
    std::u16string text;
    if (GetPrinterDataString(printer, u"", kPrnIdName, text)) {
        if (id)
            *id = std::move(text);
        return true;
    }

    UUID uuid{};
    if (UuidCreate(&uuid) != RPC_S_OK)
        return false;
    RPC_WSTR uuidText = nullptr;
    if (UuidToStringW(&uuid, &uuidText) != RPC_S_OK || !uuidText)
        return false;
    // The UUID text belongs to the RPC runtime, so it is copied here before it is freed. The cast
    // is needed because RPC_WSTR points to unsigned short.
    text = GetPrinterDriverName(printer) + u":" + reinterpret_cast<const char16_t*>(uuidText);
    RpcStringFreeW(&uuidText);

    // Stored before it is handed out: when the write fails, `*id` stays untouched and the caller
    // never holds an identity that a later call would not find.
    if (!SetPrnId(printer, text))
        return false;
    if (id)
        *id = std::move(text);
    return true;
}

} // namespace Qvpf
