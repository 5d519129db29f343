// The objects of the device-data files that the render module reads: the file header, tray
// objects (kinds 5 and 6), paper objects (kind 10), font objects (kind 11) and the geometry
// objects (kind 17) they refer to; found by kind and index, by kind and key, or by value ID.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "render/devicedata/DdFile.h"

namespace Qvpf {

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

// The 160-byte header at offset 0.
uint32_t ReadDdHeader(DdFile* file, DdObject* out);

// Object `index` (from 1) of the kind, found in the .DDD file's directory. `load` asks for a font
// object's data block.
uint32_t ReadDdObject(bool load, DdFile* ddd, DdFile* cdd, uint16_t kind, uint16_t index,
                      std::unique_ptr<DdObject>& out);
// The first object of the kind with the key.
uint32_t ReadDdObjectByKey(bool load, DdFile* ddd, DdFile* cdd, uint16_t kind, uint16_t key,
                           std::unique_ptr<DdObject>& out);
// The object a value ID addresses with the key (0 without one); `kind` receives its kind.
uint32_t GetDdValue(bool load, DdFile* ddd, DdFile* cdd, uint16_t valueId, const uint16_t* key,
                    uint16_t* kind, std::unique_ptr<DdObject>& out);
// The number of objects of the kind; 0 when the kind has no table.
[[nodiscard]] uint16_t CountDdObjects(const DdFile* ddd, uint16_t kind);
// Frees the object; `kind` -1 or its own kind: 0, another kind or none: 1.
uint32_t FreeDdObject(std::unique_ptr<DdObject>& object, int kind);

// Geometry slot 2 of a paper object: 0; 1 for another kind (outputs cleared).
uint32_t GetDdAreaPair(const DdObject* paper, DdPair* first, DdPair* second);
// Typed value `index` (from 1) of a font object: its length, type and value (the inline bytes or
// the string). 0, also for an index of 0 or past the count (outputs untouched); 1 for another
// kind.
uint32_t GetDdListItem(const DdObject* font, uint16_t index, uint16_t* length, uint16_t* type,
                       const void** value);

} // namespace Qvpf
