// The device-data files of a printer model: the .DDD file and its .cdd companion, each held as
// a private copy of its bytes, with the information block's fields, stored strings (complemented
// text or references to resource strings) and typed values. Every offset, count and length in a
// file is checked against its size; a read past it fails with kDdBadRead.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/WinTypes.h"

namespace Qvpf {

// Statuses of the device-data readers.
inline constexpr uint32_t kDdOk = 0;
inline constexpr uint32_t kDdBadRead = 1; // bad argument, file not open or read error
inline constexpr uint32_t kDdNotFound = 2;
inline constexpr uint32_t kDdNoMemory = 4;

// The file byte of a kind-table entry that names the .DDD file; any other names the .cdd.
inline constexpr uint8_t kDdInDdd = 2;

// Information-block fields the render module reads.
inline constexpr uint16_t kDdInfoFontKeys = 27;     // n x u16: keys of font objects
inline constexpr uint16_t kDdInfoJobFile = 28;      // n x string: element 0, a driver file
inline constexpr uint16_t kDdInfoResourceDlls = 35; // n x string: element 0 the primary DLL
inline constexpr uint16_t kDdInfoFieldCount = 42;

// The layout of both files: the 160-byte header, the information block at 224 (a u32 L, then
// fields 1 to 41 in L bytes), six bytes not read, then at 234 + L the kind directory of 7-byte
// entries {byte, u16, u32 table offset} in kDdDirectoryOrder; a kind table is {u32, u16 count,
// count x 7-byte entries {byte file, u16 key, u32 offset}}; an object is {u32, u16 key, fields}.
inline constexpr size_t kDdHeaderBytes = 160;
inline constexpr size_t kDdInfoBlockOffset = 224;
inline constexpr size_t kDdDirectoryBase = 234;
inline constexpr size_t kDdEntryBytes = 7;
inline constexpr uint16_t kDdDirectoryOrder[] = {3,  4,  5,  6,  17, 7,  8,  9,  10, 11, 12, 13,
                                                 14, 15, 16, 18, 19, 20, 21, 22, 23, 24, 25};

// Shapes of the information-block fields: a count of 1 or a u16 count at the field's start
// (kDdCounted), each element of a fixed size or preceded by its own u16 size (kDdSized).
inline constexpr uint8_t kDdCounted = 0xFF;
inline constexpr uint8_t kDdSized = 0;
struct DdInfoShape
{
    uint8_t count;
    uint8_t size;
};
inline constexpr DdInfoShape kDdInfoShapes[kDdInfoFieldCount] = {
    {1, 4},
    {1, 2},
    {1, 4},
    {kDdCounted, 2},
    {1, 2},
    {1, 1},
    {1, 4},
    {1, 1},
    {1, 4},
    {1, 4},
    {1, 2},
    {1, 4},
    {1, 4},
    {1, kDdSized},
    {kDdCounted, 1},
    {1, 4},
    {1, 2},
    {1, kDdSized},
    {1, kDdSized},
    {1, kDdSized},
    {1, kDdSized},
    {1, kDdSized},
    {1, kDdSized},
    {1, 1},
    {1, 2},
    {1, 2},
    {1, 4},
    {kDdCounted, 2},
    {kDdCounted, kDdSized},
    {1, kDdSized},
    {1, kDdSized},
    {1, kDdSized},
    {1, kDdSized},
    {1, kDdSized},
    {kDdCounted, 2},
    {kDdCounted, kDdSized},
    {kDdCounted, kDdSized},
    {1, kDdSized},
    {1, kDdSized},
    {kDdCounted, 4},
    {1, 2},
    {1, 2},
};
static_assert(kDdInfoShapes[28].size == kDdSized && kDdInfoShapes[39].count == kDdCounted &&
              kDdInfoShapes[41].size == 2);

// The string decoding state of a pair, owned by the .DDD record.
struct DdStringCache
{
    static constexpr size_t kScratchCount = 4;
    std::vector<uint8_t> scratch[kScratchCount];
    bool scratchInUse[kScratchCount] = {};
    HMODULE primaryDll = nullptr; // loaded as data at the first reference, freed at close
    bool resourceStrings = true;  // off for the pair once the primary DLL fails to load
    bool loadingPrimary = false;  // its name is decoded as text
    ~DdStringCache();
};

struct DdFile
{
    bool open = false;
    std::vector<uint8_t> bytes; // the whole file
    uint32_t dataVersion = 0;   // ((major * 256 + minor) << 16) | build
    uint32_t formatVersion = 0;
    DdFile* ddd = nullptr; // the .cdd record's .DDD record
    std::unique_ptr<DdStringCache> ownCache;
    DdStringCache* cache = nullptr; // the pair's, owned by the .DDD record
    std::u16string companionName;   // the .cdd file's name, kept by both records
};

// A bounded reader over a file's bytes.
class CDdCursor
{
public:
    CDdCursor(const DdFile& file, size_t position) : m_bytes(file.bytes), m_position(position) {}

    [[nodiscard]] bool Skip(size_t count);
    [[nodiscard]] bool ReadU8(uint8_t& value);
    [[nodiscard]] bool ReadU16(uint16_t& value);
    [[nodiscard]] bool ReadU32(uint32_t& value);
    // A view of the next `count` bytes, advancing past them.
    [[nodiscard]] bool Take(size_t count, std::span<const uint8_t>& out);
    [[nodiscard]] size_t Position() const { return m_position; }
    [[nodiscard]] size_t Remaining() const
    {
        return m_position <= m_bytes.size() ? m_bytes.size() - m_position : 0;
    }

private:
    const std::vector<uint8_t>& m_bytes;
    size_t m_position;
};

// Opens the .DDD file of the path (extension "DDD", any case) and its .cdd companion.
// On failure both records are closed.
uint32_t OpenDeviceDataFiles(LPCWSTR path, DdFile* ddd, DdFile* cdd);
// 0 when the record was open, 1 otherwise; frees its bytes and, for the .DDD record, the pair's
// string cache.
uint32_t CloseDdFile(DdFile* file);

// The .DDD format version of the last successful open in this process.
[[nodiscard]] uint32_t ProcessDdFormatVersion();

// Element `index` (from 0) of a fixed-size field; an index at or beyond the count reads element
// 0. `out` receives `elementSize` bytes.
uint32_t ReadInfoFieldElement(const DdFile* file, uint16_t field, uint16_t elementSize,
                              uint16_t index, void* out);
// The element as a little-endian number of 1, 2 or 4 bytes; 0 on failure.
[[nodiscard]] uint32_t GetInfoFieldValue(const DdFile* file, uint16_t field, uint16_t elementSize,
                                         uint16_t index);
// String element `index` of a field; an index at or beyond the count fails with kDdBadRead.
uint32_t ReadInfoFieldString(DdFile* file, uint16_t field, uint16_t index, std::u16string& out);
// The same, or nothing on failure.
[[nodiscard]] std::optional<std::u16string> GetInfoFieldString(DdFile* file, uint16_t field,
                                                               uint16_t index);

// Decodes a stored string of the file (its bytes without the length before them).
uint32_t ReadDdString(DdFile* file, std::span<const uint8_t> stored, std::u16string& out);
// A stored string: u16 length, then the bytes; a length of 0 gives an empty string.
uint32_t ReadDdStringAt(DdFile* file, CDdCursor& cursor, std::u16string& out);
// Byte length of a decoded string with its terminator.
[[nodiscard]] inline uint32_t DdStringBytes(const std::u16string& text)
{
    return static_cast<uint32_t>((text.size() + 1) * 2);
}

// A typed value: type 1 one byte as 0 or 1, type 10 four bytes, type 6 a stored string, any
// other type its raw bytes.
struct DdTypedValue
{
    uint16_t type = 0;
    uint16_t length = 0; // as stored
    uint8_t inlineValue[8] = {};
    std::vector<uint8_t> longValue; // raw values of more than 8 bytes
    std::u16string text;            // type 6
    bool ownsString = false;
};
uint32_t ReadDdTypedValue(DdFile* file, CDdCursor& cursor, DdTypedValue& out);

} // namespace Qvpf
