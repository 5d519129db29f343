// The device-data types the render device record holds: the pair of files, their fields and the
// objects read from them.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <variant>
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

// Object kinds.
inline constexpr uint16_t kDdKindHeader = 1;
inline constexpr uint16_t kDdKindTrayByNumber = 5;
inline constexpr uint16_t kDdKindTrayBySetting = 6;
inline constexpr uint16_t kDdKindPaper = 10;
inline constexpr uint16_t kDdKindFont = 11;
inline constexpr uint16_t kDdKindGeometry = 17;

// Value IDs of GetDdValue.
inline constexpr uint16_t kDdValuePaper = 0x8001;
inline constexpr uint16_t kDdValueTrayByNumber = 0x8002;
inline constexpr uint16_t kDdValueTrayBySetting = 0x8003;

// Format versions from which optional fields are present.
inline constexpr uint32_t kDdFormatFlags = 512;
inline constexpr uint32_t kDdFormatTexts = 1024;
inline constexpr uint32_t kDdFormatValueC = 1280;

struct DdPair
{
    int16_t x = 0;
    int16_t y = 0;
};

struct DdGeometry
{
    DdPair first;
    DdPair second;
};

struct DdHeaderObject
{
    std::u16string identification;
    std::u16string deviceName;
    std::u16string fileName; // the companion's, none while the pair is being opened
    uint16_t major = 0;
    uint16_t minor = 0;
    uint16_t build = 0;
    uint32_t formatVersion = 0;
};

struct DdTrayObject
{
    std::u16string name;
    DdGeometry geometry;
    uint16_t valueA = 0;
    std::vector<uint16_t> papers; // list 1: paper size IDs
    std::vector<uint16_t> values; // list 2: the value of the paper at the same place
    uint8_t flag = 0;             // format 512 on
    std::u16string text;          // format 1024 on
};

struct DdPaperObject
{
    std::u16string name;
    uint8_t flag = 0;
    DdGeometry slots[4]; // slots 1 to 4 at 0 to 3
    bool hasSlot4 = false;
    uint16_t mediaCode = 0; // low byte: the media code character ('Q' custom size)
    uint16_t valueB = 0;
    uint8_t flag2 = 0;   // format 512 on
    uint16_t valueC = 0; // format 1280 on
};

struct DdFontObject
{
    std::u16string name;
    std::u16string text;
    std::vector<std::u16string> list1;
    std::vector<std::u16string> list2;
    uint32_t dataLength = 0;
    std::vector<uint8_t> data; // read only with the load flag
    bool hasData = false;
    uint16_t valueD = 0;
    std::vector<DdTypedValue> values; // format 1024 on
};

struct DdObject
{
    uint16_t key = 0;
    uint16_t kind = 0;
    uint16_t file = 0; // kDdInDdd, or the .cdd's selector
    const DdFile* source = nullptr;
    std::variant<std::monostate, DdHeaderObject, DdTrayObject, DdPaperObject, DdFontObject,
                 DdGeometry>
        body;
};

struct DeviceData
{
    DdFile ddd;
    DdFile cdd;
};

} // namespace Qvpf
